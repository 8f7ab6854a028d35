#pragma once
// Where the aircraft's maintenance stands: what the player asked for, the refuel, rearm and repair
// states, and the rearm and repair walks over their phases and items.
#include <cstdint>

namespace SimulationSystem
{
struct SMaintenanceState
{
  std::uint32_t m_uRequestedMaintenance = 0;
  std::uint8_t m_RefuelState = 0;
  std::uint8_t m_RearmState = 0;
  std::uint8_t m_RepairState = 0;
  bool m_bRefuelRequested = false;
  bool m_bRearmRequested = false;
  // 0 not started, 1 guns, 2 turrets and crew, 3 containers, 4 bombs, 5 rockets.
  std::uint8_t m_RearmPhase = 0;
  std::int32_t m_iRearmIndex = 0;
  double m_dRearmTime = 0.0;
  std::uint8_t m_RepairPhase = 0;
  std::int32_t m_iRepairIndex = 0;
  double m_dRepairTime = 0.0;
};
} // namespace SimulationSystem
