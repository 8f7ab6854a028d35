/*
 * Keeps the fuel of all tanks as one total plus an amount per tank, and changes the two together.
 * Engine use, leaks and dumping all end in drain, which lowers every tank by the same factor,
 * while setFuel fills them all to the same share. Holes add to one common leak rate that simulate
 * turns into lost fuel each step.
 */
#include "interfaces/flightmodel/FuelSystem.h"

#include "interfaces/flightmodel/DebugInfo.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
CFuelSystem::CFuelSystem(const std::vector<STankData>& tanks)
{
  // The tanks start full and without fire.
  for (const STankData& t : tanks)
  {
    m_Tanks.push_back({t.m_dCapacity, t.m_dCapacity, 0.0});
    m_dCapacity += t.m_dCapacity;
  }
  m_dFuel = m_dCapacity;
}

double CFuelSystem::getTankFuel(int tank) const
{
  return validTank(tank) ? m_Tanks[std::size_t(tank)].m_dFuel : 0.0;
}

RESULT CFuelSystem::setFuel(double fuel, bool)
{
  if (!std::isfinite(fuel))
    return CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CFuelSystem::setFuel",
                                    "The fuel %f is not a number!", fuel);
  m_dFuel = std::clamp(fuel, 0.0, m_dCapacity);
  const double share = m_dCapacity > 0.0 ? m_dFuel / m_dCapacity : 0.0;
  for (STank& t : m_Tanks)
    t.m_dFuel = t.m_dCapacity * share;
  // Clearing the leak here means that a system run dry does not start leaking again when it is
  // refuelled.
  if (m_dFuel <= 0.0)
    m_dLeak = 0.0;
  return RESULT_OK;
}

void CFuelSystem::hitHole(double leak)
{
  if (!std::isfinite(leak) || !(leak > 0.0))
    return;
  m_Damage.damage(HOLE_DAMAGE);
  // A hit on an empty system still costs life but starts no leak.
  if (m_dFuel > 0.0)
    m_dLeak += leak;
}

double CFuelSystem::explosion()
{
  const double burnt = m_dFuel;
  setFuel(0.0, false);
  return burnt;
}

double CFuelSystem::drain(double kilograms)
{
  const double taken = std::clamp(kilograms, 0.0, m_dFuel);
  if (taken <= 0.0)
    return 0.0;
  // A positive taken implies a positive m_dFuel, so the division holds. Draining 30 from tanks of
  // 100 and 50 gives keep = 0.8 and leaves 80 and 40.
  const double keep = std::max(1.0 - taken / m_dFuel, 0.0);
  // The total is summed again from the tanks so that rounding cannot pull the two apart.
  m_dFuel = 0.0;
  for (STank& t : m_Tanks)
    m_dFuel += (t.m_dFuel *= keep);
  if (m_dFuel <= 0.0)
    m_dLeak = 0.0;
  return taken;
}

double CFuelSystem::consume(double kilograms)
{
  if (!std::isfinite(kilograms) || kilograms < 0.0)
  {
    CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CFuelSystem::consume",
                             "A negative fuel use %f was refused!", kilograms);
    return 0.0;
  }
  if (!isFuelAvailable())
    return 0.0;
  // Unlimited fuel still needs some in the tanks and the selector on, as the test above comes
  // first.
  return m_bUnlimited ? kilograms : drain(kilograms);
}

void CFuelSystem::setFuelSelector(int selector)
{
  // Any value other than off selects all tanks.
  m_iSelector = selector == FUEL_SELECTOR_OFF ? FUEL_SELECTOR_OFF : FUEL_SELECTOR_ALL;
}

RESULT CFuelSystem::setFuelIndicator(int tank)
{
  if (tank != -1 && !validTank(tank))
    return CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "TVK::CFuelSystem::setFuelIndicator",
                                    "The tank %i is out of range: [-1...%i]!", tank, getTanksCount() - 1);
  m_iIndicator = tank;
  return RESULT_OK;
}

double CFuelSystem::getFuelIndicatorValue() const
{
  return m_iIndicator < 0 ? m_dFuel : getTankFuel(m_iIndicator);
}

RESULT CFuelSystem::setTankFire(int tank, double fire)
{
  if (!validTank(tank))
    return CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "TVK::CFuelSystem::setTankFire",
                                    "The tank %i is out of range: [0...%i]!", tank, getTanksCount() - 1);
  if (std::isfinite(fire))
    m_Tanks[std::size_t(tank)].m_dFire = std::clamp(fire, 0.0, 1.0);
  return RESULT_OK;
}

double CFuelSystem::getTankFire(int tank) const
{
  return validTank(tank) ? m_Tanks[std::size_t(tank)].m_dFire : 0.0;
}

void CFuelSystem::repair(double share)
{
  if (!std::isfinite(share))
    return;
  const double v = std::clamp(share, 0.0, 1.0);
  m_Damage.repair(v);
  m_dLeak = v >= 1.0 ? 0.0 : m_dLeak * (1.0 - v);
}

void CFuelSystem::simulate(double dt)
{
  if (!m_Damage.isNeedToRepair())
    m_dLeak = 0.0;
  // Leak and dump bypass the selector and the unlimited setting, so they empty the tanks even
  // then.
  drain((m_dLeak + (m_bDump ? DUMP_RATE : 0.0)) * dt);
}
} // namespace TVK
