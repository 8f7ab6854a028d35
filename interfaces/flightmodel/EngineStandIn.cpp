/*
 * Estimates thrust from each engine's power and the air density, then sums it into a force and a
 * moment for the aeroplane. calcThrust and calcMaxThrust both go through calcEngineThrust, but
 * only calcThrust heeds the running flag and the throttle.
 */
#include "interfaces/flightmodel/EngineStandIn.h"

#include "interfaces/flightmodel/Constants.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
double CEngineStandIn::calcEngineThrust(int engine, double airspeed, double density) const
{
  const SEngineData& e = m_Data.m_Engines[std::size_t(engine)];
  const double sigma = density / g_AirDensity;
  if (e.m_sKind != "piston")
    return e.m_dPower * sigma;
  double diameter = 3.0;
  for (const SAirscrewData& screw : m_Data.m_Airscrews)
    if (screw.m_iEngine == e.m_iNumber)
      diameter = screw.m_dDiameter;
  const double power = e.m_dPower * sigma;
  const double disc = 0.25 * g_Pi * diameter * diameter;
  const double still = FIGURE_OF_MERIT * std::cbrt(2.0 * density * disc * power * power);
  // The test avoids a division by zero at rest. With power 1,000,000, density 1.225 and diameter
  // 3, still is about 19,400: at airspeed 100 the first term gives 8,000 and wins, at 20 it gives
  // 40,000 and the cap holds.
  return airspeed > 0.0 ? std::min(AIRSCREW_EFFICIENCY * power / airspeed, still) : still;
}

void CEngineStandIn::calcThrust(double throttle, double airspeed, double density, CVector3D& force_ocs,
                                CVector3D& moment_ocs) const
{
  force_ocs = moment_ocs = CVector3D();
  if (!m_bRunning || !(throttle > 0.0))
    return;
  for (std::size_t i = 0; i < m_Data.m_Engines.size(); ++i)
  {
    const CVector3D thrust(throttle * calcEngineThrust(int(i), airspeed, density), 0.0, 0.0);
    force_ocs += thrust;
    moment_ocs += CVector3D(m_Data.m_Engines[i].m_Position).cross(thrust);
  }
}

double CEngineStandIn::calcMaxThrust(double airspeed, double density) const
{
  double sum = 0.0;
  for (std::size_t i = 0; i < m_Data.m_Engines.size(); ++i)
    sum += calcEngineThrust(int(i), airspeed, density);
  return sum;
}
} // namespace TVK
