/*
 * Turns throttle, ignition, boost and the surrounding air into a piston engine's power, rpm,
 * thrust, fuel flow and head temperature. Each simulateEngine step runs in a fixed order: power
 * sets a target rpm, the rpm moves toward it, and the ratio of the two sets the shaft power from
 * which thrust is worked out. The airscrew, injection, supercharger, turbo and cooling parts may
 * be null, so the code tests for them before use. place sets the same state at once, without the
 * lags.
 */
#include "interfaces/flightmodel/PistonEngine.h"

#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Filters.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
namespace
{
constexpr double PISTON_ENGINE_NOMINAL_AIRSPEED = 80.0;
constexpr double NOMINAL_COWL_COOLING = 0.65;

// The critical altitude becomes a standard-air density once, so later checks compare densities; on
// a hot day the thinner air brings the power loss on at a lower height.
double criticalDensity(double altitude)
{
  SAirState air;
  CAtmosphere::calcStandardAirState(altitude, air);
  return air.m_dDensity;
}
} // namespace

CPistonEngine::CPistonEngine(const SEngineData& data, const SAirscrewData* screw)
  : CEngine(data, ENGINE_KIND_PISTON), m_dCriticalDensity(criticalDensity(data.m_dCriticalAltitude))
{
  if (screw)
    m_pAirscrew = std::make_unique<CAirscrew>(*screw, data.m_iRotation, data.m_bGoverned, data.m_dMaxRPM);
  if (data.m_dInjectionCapacity > 0.0)
    m_pInjection = std::make_unique<CInjectionSystem>(data.m_dInjectionCapacity);
  if (data.m_bSupercharger)
    m_pSupercharger = std::make_unique<CSupercharger>();
  if (data.m_bTurboSupercharger)
    m_pTurbo = data.m_TurboRotorArgs[0] >= 0 || data.m_TurboRotorArgs[1] >= 0
                 ? std::make_unique<CTurboSupercharger>(data.m_TurboRotorArgs[0], data.m_TurboRotorArgs[1])
                 : std::make_unique<CTurboSupercharger>();
}

CPistonEngine::~CPistonEngine() = default;

void CPistonEngine::setIgnitionMode(int mode)
{
  // Out-of-range modes go to the nearest end: 7 becomes IGNITION_BOTH, -1 IGNITION_OFF.
  m_iIgnitionMode = std::clamp(mode, int(IGNITION_OFF), int(IGNITION_BOTH));
}

double CPistonEngine::calcAltitudeThrottle(double density) const
{
  // Written as a negation so that NaN, like zero or negative density, gives no power instead of
  // reaching pow.
  if (!(density > 0.0))
    return 0.0;
  return density >= m_dCriticalDensity ? 1.0 : std::pow(density / m_dCriticalDensity, m_Data.m_dDensityExponent);
}

double CPistonEngine::calcPower(double throttle, double density) const
{
  // With an injection system, boost counts only while it is injecting; without one the switch is
  // enough.
  double boost = 1.0;
  if (m_bBoost && (!m_pInjection || m_pInjection->isInjecting()))
    boost = m_Data.m_dBoostFactor;
  return m_Data.m_dPower * calcAltitudeThrottle(density) * throttle * getEfficiency() * boost;
}

double CPistonEngine::getGovernedRPM() const
{
  const double control = m_pAirscrew ? m_pAirscrew->getPitch().m_dControl : 1.0;
  return m_Data.m_dIdleRPM + (m_Data.m_dMaxRPM - m_Data.m_dIdleRPM) * control;
}

double CPistonEngine::calcTargetRPM(double power, const SEngineAir& air) const
{
  const double airspeed = air.m_dAirspeed;
  if (!m_bRunning)
  {
    // A stopped engine turns at the faster of what the airstream and the starter give, or not at
    // all.
    const double turned = m_pAirscrew ? m_pAirscrew->calcStoppedEngineRPM(airspeed, air.m_dDensity) : 0.0;
    return std::max(turned, m_AECS.getPointerToStarter()->isEngaged() ? CStarter::CRANKING_RPM : 0.0);
  }
  const double windmill = m_pAirscrew ? m_pAirscrew->calcWindmillEngineRPM(airspeed) : 0.0;
  const double idle = m_Data.m_dIdleRPM, share = power / m_Data.m_dPower;
  if (m_pAirscrew && m_pAirscrew->getPitch().m_bFeathered)
    return idle;
  if (m_pAirscrew && m_pAirscrew->getPitch().m_bGovernor)
  {
    // Below the load share the rpm rises linearly from idle: with idle 600, governed 2600 and
    // share 0.125, 0.125 / 0.25 gives half the range, 1600.
    const double governed = getGovernedRPM();
    // Driven by the air the governor flattens the blades and holds its rpm.
    const double loaded = idle + (governed - idle) * std::min(share / GOVERNOR_LOAD_SHARE, 1.0);
    const double driven = m_pAirscrew->calcWindmillEngineRPM(airspeed, CAirscrew::FINE_PITCH_ADVANCE_RATIO);
    return std::max(loaded, std::min(driven, governed));
  }
  // Fixed pitch absorbs power with the cube of rpm, hence the cube root: an eighth of the power
  // gives half the range above idle. The airstream can drive it faster.
  return std::max(idle + (m_Data.m_dMaxRPM - idle) * std::cbrt(std::max(share, 0.0)), windmill);
}

double CPistonEngine::getPowerShare() const
{
  return std::max(m_dPower / m_Data.m_dPower, IDLE_HEAT);
}

void CPistonEngine::simulateEngine(const SEngineAir& air, double dt)
{
  m_dAltitudeThrottle = calcAltitudeThrottle(air.m_dDensity);
  // A held blip zeroes the power but leaves m_bRunning set, so the target rpm stays at idle or
  // above.
  const double magnetos = m_bBlip ? 0.0 : (m_iIgnitionMode == IGNITION_BOTH ? 1.0 : SINGLE_MAGNETO);
  m_dPower = m_bRunning ? calcPower(m_dThrottle, air.m_dDensity) * magnetos : 0.0;
  m_dTargetRPM = calcTargetRPM(m_dPower, air);
  simulateRPM(m_dTargetRPM, dt);
  if (m_pTurbo)
    m_pTurbo->simulate(m_dPower / m_Data.m_dPower, dt);
  // The airscrew takes the power in step with the rpm.
  const double lag = m_dTargetRPM > 0.0 ? std::min(m_dRPM / m_dTargetRPM, 1.0) : 0.0;
  // Cubed like the airscrew's load: at half the target rpm an eighth of the power arrives. A zero
  // target gives zero lag, avoiding the division.
  m_dShaftPower = m_dPower * lag * lag * lag;
  const double boostShare = m_bBoost ? m_Data.m_dBoostFactor : 1.0;
  m_dManifoldPressure = m_bRunning ? RATED_MANIFOLD_PRESSURE * m_dAltitudeThrottle *
                                       (IDLE_MANIFOLD_SHARE + (1.0 - IDLE_MANIFOLD_SHARE) * m_dThrottle * boostShare)
                                   : air.m_dPressure;
  // A running engine burns for an extra 5% of rated power (0.25 * 0.2), so fuel still flows at
  // zero power.
  const double kw = (m_dPower + (m_bRunning ? IDLE_HEAT * 0.2 * m_Data.m_dPower : 0.0)) / 1000.0;
  m_dFuelFlow = m_bRunning ? m_Data.m_dFuelUse * kw / 3600.0 : 0.0;
  if (m_pInjection)
  {
    // Set after calcPower has run, so a change here reaches the power on the next step.
    m_pInjection->setInjection(m_bBoost && m_bRunning);
    m_pInjection->simulate(dt);
  }
  // Liquid-cooled heads follow the water; air-cooled ones the cowl gills and the airstream.
  double headTarget = 0.0;
  if (m_pCooling)
    headTarget = m_pCooling->getWaterTemperature() + (m_bRunning ? HEAD_ABOVE_WATER : 0.0);
  else
  {
    const double flow = 0.5 + 0.5 * std::min(std::max(air.m_dAirspeed, 0.0) / PISTON_ENGINE_NOMINAL_AIRSPEED, 1.5);
    // At half-open gills and nominal airspeed this is 0.65 * 1, cancelling NOMINAL_COWL_COOLING.
    // Closed gills in still air leave 0.15, so the divisor stays above zero.
    const double cooling = (0.3 + 0.7 * m_dOutCowl) * flow;
    headTarget = air.m_dTemperature + (m_bRunning ? HEAD_RISE * getPowerShare() * NOMINAL_COWL_COOLING / cooling : 0.0);
  }
  CAperiodicFilter::aperiodicIncrement(m_dHeadTemperature, headTarget, HEAD_TIME_CONSTANT, dt);
  if (m_pAirscrew)
    m_pAirscrew->simulate(m_dRPM, calcThrust(air.m_dAirspeed, air.m_dDensity), air.m_dAirspeed, air.m_dDensity, dt);
}

double CPistonEngine::calcOwnOverheat(const SEngineAir&) const
{
  return m_pCooling ? 0.0 : std::max(m_dHeadTemperature - HEAD_MAX_TEMPERATURE, 0.0);
}

void CPistonEngine::place(bool running, bool warm, const SEngineAir& air)
{
  CEngine::place(running, warm, air);
  m_iIgnitionMode = running ? IGNITION_BOTH : IGNITION_OFF;
  m_bBlip = false;
  m_dAltitudeThrottle = calcAltitudeThrottle(air.m_dDensity);
  m_dPower = running ? calcPower(m_dThrottle, air.m_dDensity) : 0.0;
  // Starts on target, so shaft power equals full power below. calcTargetRPM goes by m_bRunning,
  // not the running argument.
  m_dRPM = m_dTargetRPM = calcTargetRPM(m_dPower, air);
  m_dShaftPower = m_dPower;
  m_dHeadTemperature = m_pCooling ? m_pCooling->getWaterTemperature() + (running ? HEAD_ABOVE_WATER : 0.0)
                                  : (running ? air.m_dTemperature + HEAD_RISE * getPowerShare()
                                             : (warm ? CEngineFluidSystem::READY_TEMPERATURE + 10.0 : air.m_dTemperature));
  // A zero time step hands the airscrew its new rpm and thrust without advancing time.
  if (m_pAirscrew)
    m_pAirscrew->simulate(m_dRPM, calcThrust(air.m_dAirspeed, air.m_dDensity), air.m_dAirspeed, air.m_dDensity, 0.0);
}

double CPistonEngine::calcThrust(double airspeed, double density) const
{
  return m_pAirscrew ? m_pAirscrew->calcThrust(m_dShaftPower, airspeed, density) : 0.0;
}

double CPistonEngine::calcSteadyThrust(double throttle, double airspeed, double density) const
{
  // Uses calcPower directly, leaving out rpm lag and magneto loss; present boost and efficiency
  // still count.
  return m_pAirscrew ? m_pAirscrew->calcThrust(calcPower(throttle, density), airspeed, density) : 0.0;
}
} // namespace TVK
