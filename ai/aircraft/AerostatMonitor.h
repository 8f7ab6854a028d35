#pragma once
// The tethered balloon's command monitor: what the mission's orders mean for a balloon (its
// vulnerability, engageability, ammunition limit, damage levels and country).
#include "objects/CommandMonitor.h"

#include <cstdint>

namespace SimulationSystem
{
class CAerostatMonitor : public CCommandMonitor
{
public:
  // Set-damage levels 0..2: what the flag's damage takes, and what a repair gives back.
  static constexpr float LEVEL_DAMAGE[3] = {0.01f, 0.19f, 0.5f};
  static constexpr float LEVEL_REPAIR[3] = {-0.1f, -0.5f, -1.0f};

  CAerostatMonitor(std::int32_t gid, IObjectWorld* world);

  void onMissionCommand(std::int32_t code, const SMissionCommand* record) override;
};
} // namespace SimulationSystem
