#pragma once
// Builds the firing table of one projectile: point-mass flights at sea level in the standard
// atmosphere, without wind, one per elevation row.
#include "effects/ordnance/FiringTable.h"
#include "interfaces/flightmodel/DragLaw.h"

#include <string>

namespace SimulationSystem
{
struct SProjectileBallistics
{
  double m_dSpeed = 0.0;
  double m_dMass = 0.0;
  double m_dArea = 0.0;
  double m_dMaxDistance = 0.0;
  TVK::SDragLaw m_Law;
};

class CFiringTableGenerator
{
public:
  // The rows run from -44° to 45° by 1°.
  static constexpr double FIRST_ELEVATION = -44.0;
  static constexpr double ROW_ELEVATION = 1.0;
  static constexpr double STEP_TIME = 0.002;
  // No flight of a table lasts longer.
  static constexpr double LONGEST_FLIGHT = 120.0;

  // "DefaultStartSpeed", "Mass", "MaxDistance" and the drag keys of a projectile configuration
  // read from disk; false with the reason when it cannot be read or a value cannot fly.
  static bool readProjectile(const std::string& path, SProjectileBallistics& out, std::string& error);
  // The distance step covers the projectile's maximum distance in 200 steps (at least 1 m); the
  // maximum height is that range too.
  static void generate(const SProjectileBallistics& projectile, SFiringTable& table);
  // The row of one elevation (degrees) with the table's step and maximum height.
  static void generateRow(const SProjectileBallistics& projectile, double elevation, std::int32_t step,
                          std::int32_t maxHeight, SFiringTable::SRow& row);
  // The table's 145452 bytes, little-endian.
  static bool write(const SFiringTable& table, const std::string& path, std::string& error);
};
} // namespace SimulationSystem
