/*
 * Each step sets the flow from altitude, valve, remaining life and pressure, then drains the
 * bottle by that flow and by the damage leak.
 */
#include "interfaces/flightmodel/OxygenSystem.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
void COxygenSystem::setOxygenValve(double valve)
{
  if (std::isfinite(valve))
    m_dValve = std::clamp(valve, 0.0, 1.0);
}

void COxygenSystem::repair(double share)
{
  if (std::isfinite(share) && m_Damage.repair(share) >= 1.0)
    m_dPressure = 1.0;
}

void COxygenSystem::simulate(double altitude, double dt)
{
  const double demand = std::clamp((altitude - FLOW_FROM_ALTITUDE) / (FULL_FLOW_ALTITUDE - FLOW_FROM_ALTITUDE), 0.0, 1.0);
  // At 6000 m demand is 0.5, so an open valve on an undamaged system gives 5 l/min.
  m_dFlow = m_dPressure > 0.0 ? m_dValve * FULL_FLOW * std::max(demand, 0.1) * m_Damage.getLife() : 0.0;
  const double leak = (1.0 - m_Damage.getLife()) / LEAK_TIME;
  m_dPressure = std::max(m_dPressure - (m_dFlow / 60.0 / BOTTLE + leak) * dt, 0.0);
}
} // namespace TVK
