/*
 * Tracks one tank's fuel, leak rate and fire. Holes add to the leak, and simulate takes leak and
 * fire off the fuel and returns the litres lost. Dropping and exploding both empty the tank, but
 * only dropping takes it off its item and unfits it.
 */
#include "interfaces/flightmodel/Tank.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
// A droppable tank starts unfitted, until setFitted says otherwise.
CTank::CTank(int number, const char* name, const CTankSpecification& description, int item)
  : m_iNumber(number), m_Specification(description), m_iItem(item), m_bFitted(!description.isDroppable())
{
  m_Name.setName(name);
}

void CTank::setQuantity(double litres)
{
  if (std::isfinite(litres))
    m_dQuantity = std::clamp(litres, 0.0, getCapacity());
}

void CTank::hitHole(double litresPerSecond)
{
  // A protector of 0.8 turns a hole of 2 litres a second into 0.4.
  if (std::isfinite(litresPerSecond) && litresPerSecond > 0.0)
    m_dLeak += litresPerSecond * std::clamp(1.0 - m_Specification.m_dProtector, 0.0, 1.0);
}

void CTank::setFire(double fire)
{
  if (std::isfinite(fire))
    m_dFire = std::clamp(fire, 0.0, 1.0);
}

double CTank::getLeakAnimation(double fullLeak) const
{
  return m_dLeak > 0.0 && m_dQuantity > 0.0 ? std::min(m_dLeak / fullLeak, 1.0) : 0.0;
}

void CTank::drop()
{
  m_dQuantity = 0.0;
  m_dLeak = 0.0;
  m_dFire = 0.0;
  m_iItem = -1;
  m_bFitted = false;
}

void CTank::setExploded()
{
  m_bExploded = true;
  m_dQuantity = m_dLeak = m_dFire = 0.0;
}

double CTank::calcFlameKnockingDownRate(double equivalentAirspeed, double sideslip)
{
  if (!std::isfinite(equivalentAirspeed) || !std::isfinite(sideslip))
    return 0.0;
  // Zero up to 250 km/h and full from 500. At 375 the share is 0.5, so the rate is 0.05 without
  // sideslip and 0.075 at 30° of it.
  const double speed = std::clamp(equivalentAirspeed / FLAME_KNOCK_DOWN_SPEED - 1.0, 0.0, 1.0);
  return FLAME_KNOCK_DOWN_RATE * speed * (1.0 + std::abs(std::sin(sideslip)));
}

double CTank::simulate(double dt, double knockDown, bool unlimited)
{
  const double before = m_dQuantity;
  // With unlimited fuel the answer is 0, yet the airflow still knocks the fire down.
  if (!unlimited)
    m_dQuantity = std::max(m_dQuantity - (m_dLeak + m_Specification.m_dFireRate * m_dFire) * dt, 0.0);
  // A fire needs fuel; the airflow knocks it down.
  if (m_dFire > 0.0)
    m_dFire = m_dQuantity > 0.0 ? std::max(m_dFire - knockDown * dt, 0.0) : 0.0;
  return before - m_dQuantity;
}
} // namespace TVK
