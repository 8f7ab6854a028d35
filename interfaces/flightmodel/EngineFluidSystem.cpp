/*
 * Holds a fluid's quantity, temperature and radiator shutter and moves them one step at a time.
 * simulate first settles repairs and leaks, then moves the shutter, whose opening helps set the
 * cooling and with it the temperature the fluid tends to. Holes, repairs and warming change the
 * same state between steps.
 */
#include "interfaces/flightmodel/EngineFluidSystem.h"

#include "interfaces/flightmodel/Filters.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
namespace
{
// The cooling of a full radiator with the shutter half open at 80 m/s.
constexpr double NOMINAL_COOLING = 0.625;
constexpr double NOMINAL_AIRSPEED = 80.0;
// The automatic opens the shutter fully this far above the nominal temperature.
constexpr double AUTOMATIC_SPAN = 10.0;
} // namespace

CEngineFluidSystem::CEngineFluidSystem(const SFluidSpec& spec) : m_Spec(spec), m_dQuantity(spec.m_dCapacity) {}

void CEngineFluidSystem::hitHole(double leak)
{
  if (!std::isfinite(leak) || !(leak > 0.0))
    return;
  m_dLeak += leak;
  m_bHoled = true;
  m_Damage.damage(HOLE_DAMAGE);
}

void CEngineFluidSystem::checkRepaired()
{
  // m_bHoled limits the refill to a system that was holed or fully repaired; without it every step
  // would refill an undamaged system and undo any drain.
  if (!m_bHoled || m_Damage.isNeedToRepair())
    return;
  m_bHoled = false;
  m_dLeak = 0.0;
  m_dQuantity = m_Spec.m_dCapacity;
}

void CEngineFluidSystem::setTemperature(double kelvin)
{
  if (std::isfinite(kelvin) && kelvin > 0.0)
    m_dTemperature = kelvin;
  updateWarm();
}

void CEngineFluidSystem::updateWarm()
{
  // Between 308.15 and 313.15 K the flag keeps its last value.
  if (m_dTemperature >= READY_TEMPERATURE)
    m_bWarm = true;
  else if (m_dTemperature < READY_TEMPERATURE - WARM_HYSTERESIS)
    m_bWarm = false;
}

void CEngineFluidSystem::setShutterControl(double control)
{
  if (std::isfinite(control))
    m_dShutterControl = std::clamp(control, 0.0, 1.0);
}

void CEngineFluidSystem::setShutterDirectControl(int direction)
{
  m_iDirection = std::clamp(direction, -1, 1);
}

void CEngineFluidSystem::warming(double share)
{
  if (!std::isfinite(share) || m_dTemperature >= READY_TEMPERATURE)
    return;
  const double v = std::clamp(share, 0.0, 1.0);
  // A full share assigns the limit itself, so rounding cannot leave the fluid just short of warm.
  m_dTemperature = v >= 1.0 ? READY_TEMPERATURE : m_dTemperature + (READY_TEMPERATURE - m_dTemperature) * v;
  updateWarm();
}

bool CEngineFluidSystem::isNeedToRepair() const
{
  return m_Damage.isNeedToRepair() || m_dLeak > 0.0 || m_dQuantity < m_Spec.m_dCapacity;
}

void CEngineFluidSystem::repair(double share)
{
  if (!std::isfinite(share))
    return;
  const double v = std::clamp(share, 0.0, 1.0);
  m_Damage.repair(v);
  m_dLeak *= 1.0 - v;
  // Makes checkRepaired refill also when fluid was lost without a hole.
  if (v >= 1.0)
    m_bHoled = true;
  checkRepaired();
}

void CEngineFluidSystem::drain(double kilograms)
{
  m_dQuantity = std::max(m_dQuantity - std::max(kilograms, 0.0), 0.0);
  if (m_dQuantity <= 0.0)
    m_dLeak = 0.0;
}

double CEngineFluidSystem::calcCooling(const SEngineAir& air) const
{
  const double fill = m_Spec.m_dCapacity > 0.0 ? m_dQuantity / m_Spec.m_dCapacity : 0.0;
  const double flow = 0.5 + 0.5 * std::min(std::max(air.m_dAirspeed, 0.0) / NOMINAL_AIRSPEED, 1.5);
  // The floor also keeps simulate from dividing by zero when the radiator is empty or its life is
  // 0.
  return std::max(fill * m_Damage.getLife() * (0.25 + 0.75 * m_dShutter) * flow, LEAST_COOLING);
}

double CEngineFluidSystem::calcTimeConstant(double heat, const SEngineAir& air) const
{
  if (heat > 0.0)
    return m_Spec.m_dTimeConstant;
  // The airstream still cools a stopped engine in flight; standing in still air it keeps its heat.
  const double still = 1.0 - std::min(std::max(air.m_dAirspeed, 0.0) / NOMINAL_AIRSPEED, 1.0);
  // At 40 m/s still is 0.5 and the constant grows 1 + 59 × 0.5 = 30.5 times.
  return m_Spec.m_dTimeConstant * (1.0 + (STANDING_SLOWDOWN - 1.0) * still);
}

void CEngineFluidSystem::simulate(double heat, const SEngineAir& air, double dt)
{
  // Comes before the drain, so that a damage model repaired directly ends the leak in this step.
  checkRepaired();
  drain(m_dLeak * dt);
  if (!m_bManual)
    m_dShutterControl = std::clamp(0.5 + (m_dTemperature - m_Spec.m_dNominalTemperature) / AUTOMATIC_SPAN, 0.0, 1.0);
  else if (m_iDirection != 0)
    setShutterControl(m_dShutterControl + m_iDirection * SHUTTER_RATE * dt);
  CLinearFilter::linearIncrement(m_dShutter, m_dShutterControl, SHUTTER_RATE, dt, false);
  // Full, undamaged and half open at 80 m/s, calcCooling gives 0.625 and the target at full heat
  // is the air plus the nominal rise; fully open it gives 1, and the rise is 0.625 of that.
  const double target = air.m_dTemperature + m_Spec.m_dNominalRise * std::max(heat, 0.0) * NOMINAL_COOLING / calcCooling(air);
  CAperiodicFilter::aperiodicIncrement(m_dTemperature, target, calcTimeConstant(heat, air), dt);
  updateWarm();
  simulateFluid(air, dt);
}
} // namespace TVK
