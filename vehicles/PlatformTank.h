#pragma once
// A tank built as a physics platform: its turrets by their roles (1 main, 2 and 3 the others).
// LEAST (waits for the ground and naval vehicles): the turrets are looked up at each call, with
// no cache.
#include "vehicles/PhysPlatform.h"

namespace SimulationSystem
{
class CTurret;
class ITankTurret;

class CPlatformTank : public CPhysPlatform
{
public:
  static constexpr int ROLES = 3;

  CPlatformTank(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysPlatform(gid, typeId, world) {}

  // Null for a role the tank has no turret for.
  void findTurretsByRole(CTurret*& main, CTurret*& second, CTurret*& third);
  // The enabled turret attached at the site of the role (1 .. ROLES); a later one on the same site
  // wins.
  ITankTurret* findTurretByRole(int role) const;
};
} // namespace SimulationSystem
