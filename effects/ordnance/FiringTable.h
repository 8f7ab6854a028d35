#pragma once
// The precomputed ballistics of one ammunition type: for each barrel elevation row, the height and
// flight time of the trajectory at fixed steps of horizontal distance. Guns and turrets ask it for
// the elevation and time that put a projectile at a distance and height.
#include <cstddef>
#include <cstdint>

namespace SimulationSystem
{
struct SFiringTable
{
  static constexpr std::int32_t ROWS = 90;
  static constexpr std::int32_t POINTS = 201;
  static constexpr std::int32_t FILE_SIZE = 145452;

  struct SRow
  {
    float m_fElevation;
    std::int32_t m_iFilled;
    float m_Heights[POINTS];
    float m_Times[POINTS];
  };

  // Heights above it are outside the table (m).
  std::int32_t m_iMaxHeight = 0;
  // Distance step (m); 0 is the empty table.
  std::int32_t m_iStep = 0;
  std::int32_t m_iRows = 0;
  SRow m_Rows[ROWS] = {};

  // Reads the file whole through the package file system. A missing, short or malformed file
  // leaves the zero table, on which every lookup fails; false then.
  bool load(const char* path);
  // The elevation (the table's unit) and flight time that reach the horizontal distance and
  // height; false outside the table.
  bool lookup(double distance, double height, double& elevationDeg, double& time) const;
  void clear();
};

static_assert(sizeof(SFiringTable::SRow) == 1616);
static_assert(offsetof(SFiringTable::SRow, m_Heights) == 8);
static_assert(offsetof(SFiringTable::SRow, m_Times) == 812);
static_assert(offsetof(SFiringTable, m_Rows) == 12);
static_assert(sizeof(SFiringTable) == SFiringTable::FILE_SIZE);
static_assert(12 + SFiringTable::ROWS * 1616 == SFiringTable::FILE_SIZE);
} // namespace SimulationSystem
