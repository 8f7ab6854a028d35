/*
 * Follows the throttle with the valve beat and derives thrust, exhaust flow and fuel flow from it.
 * Placement sets the beat directly, then runs a zero-length step to bring those outputs up to
 * date.
 */
#include "interfaces/flightmodel/PulseJetEngine.h"

#include "interfaces/flightmodel/Constants.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
CPulseJetEngine::CPulseJetEngine(const SEngineData& data) : CEngine(data, ENGINE_KIND_PULSEJET) {}

void CPulseJetEngine::simulateEngine(const SEngineAir& air, double dt)
{
  m_dAirTemperature = air.m_dTemperature;
  simulateRPM(m_bRunning ? calcTargetRPM(m_dThrottle) : 0.0, dt);
  const double thrust = calcThrust(air.m_dAirspeed, air.m_dDensity);
  const double mass = thrust / SPECIFIC_THRUST;
  m_Parameters.set(mass, mass > 0.0 ? std::max(air.m_dAirspeed, 0.0) + SPECIFIC_THRUST : 0.0);
  m_dFuelFlow = m_bRunning ? m_Data.m_dFuelUse * std::max(thrust, 0.05 * m_Data.m_dPower) / 1000.0 / 3600.0 : 0.0;
}

void CPulseJetEngine::place(bool running, bool warm, const SEngineAir& air)
{
  CEngine::place(running, warm, air);
  m_dRPM = running ? calcTargetRPM(m_dThrottle) : 0.0;
  simulateEngine(air, 0.0);
}

double CPulseJetEngine::calcThrust(double, double density) const
{
  if (!m_bRunning)
    return 0.0;
  // At throttle 0.5 the target is 2820 × 0.8 = 2256, so a beat of 1128 gives half the steady
  // thrust. The cap matters after the throttle is cut, while the beat is still above its new
  // target.
  const double beat = std::min(m_dRPM / calcTargetRPM(m_dThrottle), 1.0);
  return m_Data.m_dPower * density / g_AirDensity * m_dThrottle * beat * getEfficiency();
}

double CPulseJetEngine::calcSteadyThrust(double throttle, double, double density) const
{
  return m_Data.m_dPower * density / g_AirDensity * throttle * getEfficiency();
}
} // namespace TVK
