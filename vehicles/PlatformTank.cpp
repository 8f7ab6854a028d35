#include "vehicles/PlatformTank.h"

namespace SimulationSystem
{
// LEAST (waits for the ground and naval vehicles): the tank's turret roles are not read yet.
void CPlatformTank::findTurretsByRole(CTurret*& main, CTurret*& second, CTurret*& third)
{
  main = second = third = nullptr;
}
} // namespace SimulationSystem
