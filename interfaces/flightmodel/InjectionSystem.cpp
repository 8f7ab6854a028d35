/*
 * Drains the fluid by injection and spill, stopping at zero, and refills it once the damage
 * model's repair returns 1 or more.
 */
#include "interfaces/flightmodel/InjectionSystem.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
void CInjectionSystem::repair(double share)
{
  if (!std::isfinite(share))
    return;
  if (m_Damage.repair(share) >= 1.0)
    m_dFluid = m_dCapacity;
}

void CInjectionSystem::simulate(double dt)
{
  const double used = (isInjecting() && !m_bUnlimited ? FLOW : 0.0) + getFluidSpill();
  m_dFluid = std::max(m_dFluid - used * dt, 0.0);
}
} // namespace TVK
