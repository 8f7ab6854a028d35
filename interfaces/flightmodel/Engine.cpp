/*
 * Steps what the kinds of engine share. The start unit decides when the ignition goes on and the
 * engine catches; the derived kind then works out rpm and power, which feed the rotor, the oil and
 * the water. Their temperatures, with overspeed, boost and dry oil, give the wear taken from the
 * damage model, whose life goes back to the start unit as its condition. Hits draw on the same
 * life.
 */
#include "interfaces/flightmodel/Engine.h"

#include "interfaces/flightmodel/AnimatedObject.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Filters.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace TVK
{
namespace
{
// Each kelvin over the limit adds this much to the damage-time factor.
constexpr double OVERHEAT_PER_KELVIN = 0.1;
// The puff as the engine catches.
constexpr double START_SMOKE = 0.3;
} // namespace

CEngine::CEngine(const SEngineData& data, EEngineKind kind)
  : m_Data(data), m_eKind(kind), m_AECS(data.m_dColdStartTime, data.m_dHotStartTime)
{
  if (data.m_dOilCapacity > 0.0)
    m_pOil = std::make_unique<COilSystem>(data.m_dOilCapacity);
  if (data.m_dWaterCapacity > 0.0)
    m_pCooling = std::make_unique<CCoolingSystem>(data.m_dWaterCapacity);
  // One argument id is enough for a rotor; oil, water and rotor stay null otherwise, and the step
  // tests each before use.
  if (data.m_RotorArgs[0] >= 0 || data.m_RotorArgs[1] >= 0)
    m_pRotor = std::make_unique<CAnimatedRotationObject>(data.m_RotorArgs[0], data.m_RotorArgs[1]);
}

// Defined here because the header only forward-declares CAnimatedRotationObject, and unique_ptr
// needs the complete type to delete it.
CEngine::~CEngine() = default;

const CAnimatedRotationObject* CEngine::getConstPointerToRotor(int index) const
{
  return index == 1 ? m_pRotor.get() : nullptr;
}

double CEngine::getRPM(int units) const
{
  return units == 1 ? m_dRPM : m_dRPM / g_RotationSpeedToRPM;
}

double CEngine::getVibrationAmplitude() const
{
  // Without a maximum rpm the divisor is 1, never 0. With life 0.6 at half the maximum rpm the
  // amplitude is 0.4 × 0.5 = 0.2.
  const double max = m_Data.m_dMaxRPM > 0.0 ? m_Data.m_dMaxRPM : 1.0;
  return m_bRunning ? (1.0 - getEfficiency()) * std::min(std::abs(m_dRPM) / max, 1.0) : 0.0;
}

void CEngine::repair(double share)
{
  if (m_Damage.repair(share) >= 1.0)
    m_dBoostTime = 0.0;
}

void CEngine::hitDirect(double damage)
{
  takeHitDamage(damage);
}

void CEngine::hitExplosion(int fragments, double damage)
{
  if (fragments > 0)
    takeHitDamage(fragments * damage);
}

// The hit that leaves the engine with a quarter of its life or less sets it on fire.
void CEngine::takeHitDamage(double damage)
{
  // The life before the hit is kept so that only crossing FIRE_LIFE lights the fire: a fall from
  // 0.4 to 0.2 does, a further hit at 0.2 only damages.
  const double before = m_Damage.getLife();
  if (before > FIRE_LIFE && m_Damage.damage(damage) <= FIRE_LIFE)
    m_Damage.setFire(1.0);
  else if (before <= FIRE_LIFE)
    m_Damage.damage(damage);
}

void CEngine::directHit(const SDirectHitToArmored& hit)
{
  hitDirect(hit.getEffectiveDamage() / HIT_STRENGTH);
}

void CEngine::explosionHit(const SExplosionHitToArmored& hit)
{
  hitDirect(hit.m_dBlastDamageProtected / HIT_STRENGTH);
  hitExplosion(hit.m_iFragmentHits, hit.m_dFragmentDamageProtected / HIT_STRENGTH);
}

bool CEngine::takeAxisReSet(int axis)
{
  // An invalid axis gives an empty mask, so it reads as not raised and is never used as a shift
  // count.
  const std::uint16_t bit = CEngineLevers::isValidAxis(axis) ? std::uint16_t(1u << axis) : 0;
  if (!(m_uAxisReSet & bit))
    return false;
  m_uAxisReSet &= std::uint16_t(~bit);
  return true;
}

void CEngine::markAxisReSet(int axis)
{
  if (CEngineLevers::isValidAxis(axis))
    m_uAxisReSet |= std::uint16_t(1u << axis);
}

bool CEngine::reSetEngineAxisCommand(int axis, double value)
{
  if (!CEngineLevers::setSignal(*this, axis, value))
    return false;
  markAxisReSet(axis);
  return true;
}

void CEngine::place(bool running, bool warm, const SEngineAir& air)
{
  // Every lever counts as moved after a placement. Rpm and damage are left as they are here.
  for (int axis = 0; axis < ENGINE_AXES_COUNT; ++axis)
    markAxisReSet(axis);
  m_AECS.setRunning(running);
  m_bRunning = running;
  m_bFuel = true;
  m_dBoostTime = 0.0;
  m_iCriticalMode = CRITICAL_MODE_NONE;
  m_dDamageTimeFactor = 0.0;
  for (CEngineFluidSystem* fluid : {static_cast<CEngineFluidSystem*>(m_pOil.get()), static_cast<CEngineFluidSystem*>(m_pCooling.get())})
    if (fluid)
      fluid->setTemperature(running ? fluid->getNominalTemperature()
                                    : (warm ? CEngineFluidSystem::READY_TEMPERATURE + 10.0 : air.m_dTemperature));
}

void CEngine::stop(bool failure)
{
  // Keeps the start unit from being told twice of one stop.
  if (!m_bRunning)
    return;
  m_bRunning = false;
  m_AECS.engineStopped(failure);
}

void CEngine::simulateRPM(double target, double dt)
{
  CAperiodicFilter::aperiodicIncrement(m_dRPM, target, m_Data.m_dRPMTimeConstant, dt);
}

void CEngine::simulate(const SEngineAir& air, bool fuel, double dt)
{
  m_bFuel = fuel;
  // The start unit sees the rpm left by the previous step, as simulateEngine runs later.
  const bool able = fuel && !m_Damage.isDestroyed() && canRun();
  switch (m_AECS.simulate(dt, able, m_dRPM))
  {
  case AECS_EVENT_IGNITION_ON:
    onIgnition(true);
    break;
  case AECS_EVENT_CATCH:
    m_bRunning = true;
    break;
  case AECS_EVENT_IGNITION_OFF:
    onIgnition(false);
    break;
  default:
    break;
  }
  // Asked afresh, since the event may have changed what canRun answers; a catch without fuel is
  // undone in the same step.
  if (m_bRunning && !(fuel && !m_Damage.isDestroyed() && canRun()))
    stop(m_Damage.isDestroyed());
  simulateEngine(air, dt);
  if (m_pRotor)
    m_pRotor->rotate(m_dRPM, m_Data.m_dMaxRPM, dt);
  const double heat = m_bRunning ? getPowerShare() : 0.0;
  // The automatics move the radiator levers themselves.
  if (m_pOil)
  {
    m_pOil->simulate(heat, air, dt);
    if (!m_pOil->getInbuiltAutomaticRadiatorManualMode())
      markAxisReSet(ENGINE_AXIS_OIL_RADIATOR);
  }
  if (m_pCooling)
  {
    m_pCooling->simulate(heat, air, dt);
    if (!m_pCooling->getInbuiltAutomaticRadiatorManualMode())
      markAxisReSet(ENGINE_AXIS_WATER_RADIATOR);
  }
  // May stop the engine, so the condition and the smoke are taken after it.
  updateCriticalModes(air, dt);
  m_AECS.setCondition(getEfficiency());
  const double smoke = m_AECS.getStartMode() == CAECS::START_MODE_CATCH ? START_SMOKE : 0.0;
  m_dSmoke = m_bRunning ? std::max(1.0 - getEfficiency(), smoke) : 0.0;
}

void CEngine::updateCriticalModes(const SEngineAir& air, double dt)
{
  m_iCriticalMode = CRITICAL_MODE_NONE;
  m_dDamageTimeFactor = 0.0;
  m_dHeatFactor = 0.0;
  // Boost time runs back as fast as it built up, also with the engine stopped: after 400 s of
  // boost, 100 s without it bring the time back to BOOST_FREE_TIME.
  m_dBoostTime = m_bRunning && m_bBoost ? m_dBoostTime + dt : std::max(m_dBoostTime - dt, 0.0);
  if (!m_bRunning)
    return;
  double overheat = 0.0;
  for (const CEngineFluidSystem* fluid : {static_cast<const CEngineFluidSystem*>(m_pOil.get()),
                                          static_cast<const CEngineFluidSystem*>(m_pCooling.get())})
    if (fluid)
      overheat += std::max(fluid->getTemperature() - fluid->getMaxTemperature(), 0.0);
  overheat += calcOwnOverheat(air);
  // The comma keeps both assignments under the if. 20 K over in total gives a factor of 2.
  if (overheat > 0.0)
    m_iCriticalMode |= CRITICAL_MODE_OVERHEAT, m_dHeatFactor = overheat * OVERHEAT_PER_KELVIN;
  m_dDamageTimeFactor = m_dHeatFactor;
  const double max = m_Data.m_dMaxRPM;
  // At 1.10 of the maximum rpm this adds (1.10 − 1.05) / 0.05 = 1.
  if (max > 0.0 && m_dRPM > max * OVERSPEED_SHARE)
    m_iCriticalMode |= CRITICAL_MODE_OVERSPEED, m_dDamageTimeFactor += (m_dRPM / max - OVERSPEED_SHARE) / 0.05;
  if (m_dBoostTime > BOOST_FREE_TIME)
    m_iCriticalMode |= CRITICAL_MODE_BOOST, m_dDamageTimeFactor += BOOST_FACTOR;
  if (m_pOil && m_pOil->getOil() <= 0.0)
    m_iCriticalMode |= CRITICAL_MODE_NO_OIL, m_dDamageTimeFactor += DRY_OIL_FACTOR;
  // The factors add up: dry oil alone, 3, takes a whole life in 60 / 3 = 20 s.
  if (m_Damage.damage(m_dDamageTimeFactor / WEAR_TIME * dt) <= 0.0)
    stop(true);
}
} // namespace TVK
