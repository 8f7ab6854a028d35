/*
 * Steps a jet whose thrust is derived from the spool speed and not straight from the throttle.
 * Each step first notes a fast throttle opening, then moves the rpm toward its target, and only
 * then works out thrust, air mass flow, fuel flow and exhaust temperature, since all of these read
 * the rpm or the stall timer. place() sets a settled state and runs one step of zero length to
 * fill the outputs.
 */
#include "interfaces/flightmodel/TurboJetEngine.h"

#include "interfaces/flightmodel/Constants.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
CTurboJetEngine::CTurboJetEngine(const SEngineData& data) : CEngine(data, ENGINE_KIND_TURBOJET) {}

double CTurboJetEngine::calcTargetRPM(double throttle) const
{
  const double idle = m_Data.m_dIdleRPM, max = std::max(m_Data.m_dMaxRPM, idle);
  // The inverse of calcThrustShare(): with idle 3000, max 9000 and throttle 0.5 this gives
  // sqrt(9e6 + 0.5 * 72e6) = 6708 rpm, whose share is 0.5 again.
  return std::sqrt(idle * idle + throttle * (max * max - idle * idle));
}

double CTurboJetEngine::calcThrustShare(double rpm) const
{
  const double idle = m_Data.m_dIdleRPM, max = m_Data.m_dMaxRPM;
  // Without a span above idle the division below has no meaning, so the throttle itself serves as
  // the share.
  if (!(max > idle))
    return m_bRunning ? m_dThrottle : 0.0;
  return std::clamp((rpm * rpm - idle * idle) / (max * max - idle * idle), 0.0, 1.0);
}

double CTurboJetEngine::getPowerShare() const
{
  return m_bRunning ? std::max(calcThrustShare(m_dRPM), 0.25) : 0.0;
}

void CTurboJetEngine::simulateEngine(const SEngineAir& air, double dt)
{
  m_dDensity = air.m_dDensity;
  const double opening = dt > 0.0 ? (m_dThrottle - m_dLastThrottle) / dt : 0.0;
  m_dLastThrottle = m_dThrottle;
  const double max = m_Data.m_dMaxRPM;
  if (m_bRunning && opening > STALL_THROTTLE_RATE && max > 0.0 && m_dRPM < STALL_RPM_SHARE * max)
    m_dStallTime = STALL_TIME;
  m_dStallTime = m_bRunning ? std::max(m_dStallTime - dt, 0.0) : 0.0;
  // Stopped, the spool windmills with the ram air a little.
  const double target = m_bRunning ? calcTargetRPM(m_dThrottle)
                                   : (m_AECS.getPointerToStarter()->isEngaged() ? CStarter::CRANKING_RPM * 10.0 : 0.0);
  simulateRPM(target, dt);
  const double thrust = calcThrust(air.m_dAirspeed, air.m_dDensity);
  const double mass = thrust / SPECIFIC_THRUST;
  m_Parameters.set(mass, mass > 0.0 ? std::max(air.m_dAirspeed, 0.0) + SPECIFIC_THRUST : 0.0);
  // The share is 0 at idle, so a floor of 5% of the rated thrust keeps a running engine burning
  // fuel.
  m_dFuelFlow = m_bRunning ? m_Data.m_dFuelUse * std::max(thrust, 0.05 * m_Data.m_dPower) / 1000.0 / 3600.0 : 0.0;
  m_dExhaustTemperature = air.m_dTemperature + (m_bRunning ? EXHAUST_TEMPERATURE_IDLE - g_AirTemperature +
                                                                 EXHAUST_TEMPERATURE_RISE * calcThrustShare(m_dRPM)
                                                           : 0.0);
}

void CTurboJetEngine::place(bool running, bool warm, const SEngineAir& air)
{
  CEngine::place(running, warm, air);
  m_dRPM = running ? calcTargetRPM(m_dThrottle) : 0.0;
  // Matching the throttle keeps the next step from seeing a jump and starting a stall.
  m_dLastThrottle = m_dThrottle;
  m_dStallTime = 0.0;
  simulateEngine(air, 0.0);
}

double CTurboJetEngine::calcThrust(double, double density) const
{
  if (!m_bRunning)
    return 0.0;
  const double stall = m_dStallTime > 0.0 ? 0.5 : 1.0;
  return m_Data.m_dPower * density / g_AirDensity * calcThrustShare(m_dRPM) * getEfficiency() * stall;
}

double CTurboJetEngine::calcSteadyThrust(double throttle, double, double density) const
{
  return m_Data.m_dPower * density / g_AirDensity * throttle * getEfficiency();
}
} // namespace TVK
