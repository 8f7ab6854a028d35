#pragma once
// The named hit parts of every plane type: for each hit-convex name of a type's model, the
// flight-model item and part a hit on it damages, the materials it meets and the item-hit flag.
#include <cstdint>

namespace SimulationSystem
{
struct SNamedPlanePart
{
  // Stores the row and corrects a material or share that breaks the row rules, with a report.
  SNamedPlanePart(const char* name, std::int32_t item, std::int32_t part, bool itemHitFlag, std::int32_t material,
                  std::int32_t material2, double share);

  // −2: no part; −1 only in the end row.
  std::int32_t m_iItemIdx;
  std::int32_t m_iPartIdx;
  bool m_bItemHitFlag;
  std::int32_t m_iMaterial;
  std::int32_t m_iMaterial2;
  // Probability that a hit meets the primary material.
  double m_dMaterialShare;
  // Null only in the end row.
  const char* m_szName;
};

inline constexpr int NAMED_PLANE_PART_TABLES = 84;

// Entry t − 1: the first row of plane type t's table, ended by a row without a name.
extern const SNamedPlanePart* const aaNamedPlaneParts[NAMED_PLANE_PART_TABLES];

// The table of a plane type; null for a type outside 1 .. the flight model's total, and for one
// beyond the tables (the flight model may count more types than there are tables).
const SNamedPlanePart* findNamedPlaneParts(int planeType);

// The engine, 1 .. 4, whose propeller a node name denotes: its spinner "Eng<e>_Spin0", a blade
// "Eng<e>_Blade<1..7>" (e counted from 0), or an internal screw "~eng0<e>_scr<1..7>" (e counted from
// 1); 0 for any other name.
int countEngineSpinners(const char* name);
} // namespace SimulationSystem
