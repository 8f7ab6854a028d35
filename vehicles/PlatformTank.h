#pragma once
// A tank built as a physics platform: its turrets by their roles (1 main, 2 and 3 the others).
// LEAST (waits for the ground and naval vehicles): finds no turrets.
#include "vehicles/PhysPlatform.h"

namespace SimulationSystem
{
class CTurret;

class CPlatformTank : public CPhysPlatform
{
public:
  CPlatformTank(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysPlatform(gid, typeId, world) {}

  // Null for a role the tank has no turret for.
  void findTurretsByRole(CTurret*& main, CTurret*& second, CTurret*& third);
};
} // namespace SimulationSystem
