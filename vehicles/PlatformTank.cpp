/*
 * Looks up a tank's turrets among its controlled children, taking the attachment site number as
 * the role. findTurretsByRole makes one full pass over the children for each role.
 */
#include "vehicles/PlatformTank.h"

#include "vehicles/TankTurret.h"

namespace SimulationSystem
{
void CPlatformTank::findTurretsByRole(CTurret*& main, CTurret*& second, CTurret*& third)
{
  CTurret** out[ROLES] = {&main, &second, &third};
  for (int role = 1; role <= ROLES; ++role)
  {
    // Roles count from 1 and the array from 0, so role 1 fills main.
    ITankTurret* turret = findTurretByRole(role);
    *out[role - 1] = turret ? turret->getTurret() : nullptr;
  }
}

ITankTurret* CPlatformTank::findTurretByRole(int role) const
{
  ITankTurret* found = nullptr;
  for (CControlled* child : getControlledChildren())
  {
    const SAttachInfo* link = child->findParentLink();
    auto* turret = dynamic_cast<ITankTurret*>(child);
    if (turret && link && link->m_iAttachSiteID == role && child->isEnabled() && child->getObjectType() == GOT_VEHICLE_TURRET)
      found = turret;
  }
  return found;
}
} // namespace SimulationSystem
