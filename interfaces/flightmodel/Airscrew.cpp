/*
 * Turns crankshaft rpm into the airscrew's signed rpm, blade phase and blade angle, and shaft
 * power into thrust. simulate is given the thrust by its caller and stores the motion and the wake
 * speed. The calc methods change no state; those for thrust and windmilling consult the pitch and
 * damage records first, so feathered or broken blades yield zero.
 */
#include "interfaces/flightmodel/Airscrew.h"

#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Mathematics.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace TVK
{
// The rated speed is kept in airscrew revolutions a second: 2400 rpm at a gear ratio of 0.5 gives
// 2400 × 0.5 / 60 = 20.
CAirscrew::CAirscrew(const SAirscrewData& data, int rotation, bool governed, double ratedEngineRPM)
  : m_dDiameter(data.m_dDiameter), m_iBlades(data.m_iBlades), m_dGearRatio(data.m_dGearRatio),
    m_iRotation(rotation < 0 ? -1 : 1), m_dRatedSpeed(std::max(ratedEngineRPM, 0.0) * data.m_dGearRatio / 60.0)
{
  std::copy(std::begin(data.m_Efficiency), std::end(data.m_Efficiency), m_Efficiency);
  m_Blur = data.getBlurData();
  m_Pitch.m_bGovernor = governed;
}

void CAirscrew::setPhaseAngle(double angle)
{
  // The phase accumulates from step to step, so a NaN let in once would stay; a non-finite angle
  // leaves the old phase.
  if (std::isfinite(angle))
    m_dPhase = CMathematics::reduceToRange(angle, 0.0, g_Pi2);
}

void CAirscrew::simulate(double engineRPM, double thrust, double airspeed, double density, double dt)
{
  SPropPitch& p = m_Pitch;
  if (p.m_iMode == PROP_PITCH_MODE_MANUAL && p.m_iDirectControl != 0)
    p.m_dControl = std::clamp(p.m_dControl + p.m_iDirectControl * DIRECT_CONTROL_RATE * dt, 0.0, 1.0);
  m_dRPM = isBroken() ? 0.0 : m_iRotation * engineRPM * m_dGearRatio;
  setPhaseAngle(m_dPhase + m_dRPM / g_RotationSpeedToRPM * dt);
  // Momentum theory: the far wake moves at V + 2 v, T = 2 ρ A (V + v) v.
  const double disc = 0.25 * g_Pi * m_dDiameter * m_dDiameter;
  const double v = std::max(airspeed, 0.0);
  // Positive root of the thrust equation for v: at V = 0 and T / (ρ A) = 200 it is 0.5 × √400 =
  // 10, a wake of 20 m/s. Negative thrust leaves the wake at airspeed.
  const double induced = thrust > 0.0 && density > 0.0 ? 0.5 * (-v + std::sqrt(v * v + 2.0 * thrust / (density * disc))) : 0.0;
  m_dAxisWind = v + 2.0 * induced;
  // The blade angle that meets the air at the airscrew's working angle, feathered along it.
  const double tip = g_Pi * std::abs(m_dRPM) / 60.0 * 0.75 * m_dDiameter;
  p.m_dBladeAngle = p.m_bFeathered ? g_Pi05 - 0.05 : std::atan2(v, std::max(tip, 1.0)) + 0.07;
}

double CAirscrew::calcPropArc() const
{
  return std::abs(m_dRPM) / g_RotationSpeedToRPM;
}

double CAirscrew::calcThrust(double shaftPower, double airspeed, double density) const
{
  if (m_Pitch.m_bFeathered || isBroken() || !(density > 0.0))
    return 0.0;
  const double disc = 0.25 * g_Pi * m_dDiameter * m_dDiameter;
  if (!(shaftPower > 0.0))
    return airspeed > 0.0 ? -WINDMILL_DRAG * 0.5 * density * airspeed * airspeed * disc : 0.0;
  // Power over airspeed grows without bound towards standstill, so the static thrust caps it.
  const double still = FIGURE_OF_MERIT * std::cbrt(2.0 * density * disc * shaftPower * shaftPower);
  const double thrust = airspeed > 0.0 ? std::min(calcEfficiency(airspeed) * shaftPower / airspeed, still) : still;
  return thrust * m_Damage.getLife();
}

double CAirscrew::calcEfficiency(double airspeed) const
{
  // Without a rated rpm the airscrew advances without bound: the table's last point.
  constexpr int POINTS = SAirscrewData::EFFICIENCY_POINTS;
  const double* ratios = SAirscrewData::EFFICIENCY_ADVANCE_RATIOS;
  const double turns = m_dRatedSpeed * m_dDiameter;
  const double advance = turns > 0.0 ? std::max(airspeed, 0.0) / turns : ratios[POINTS - 1];
  return CInterpolationMethods::linearInterpolation(advance, ratios, m_Efficiency, POINTS);
}

double CAirscrew::calcWindmillEngineRPM(double airspeed, double advanceRatio) const
{
  if (m_Pitch.m_bFeathered || isBroken() || !(airspeed > 0.0))
    return 0.0;
  // At 60 m/s, ratio 2 and 3 m diameter the airscrew makes 10 turns a second, 600 rpm; a gear
  // ratio of 0.5 makes that 1200 at the crankshaft.
  return airspeed / (advanceRatio * m_dDiameter) * 60.0 / m_dGearRatio;
}

double CAirscrew::calcStoppedEngineRPM(double airspeed, double density) const
{
  const double pressure = 0.5 * std::max(density, 0.0) * airspeed * airspeed;
  if (!(pressure > BREAKAWAY_PRESSURE))
    return 0.0;
  // Starts from zero at the threshold without a jump; twice the breakaway pressure gives half the
  // windmill rpm.
  return calcWindmillEngineRPM(airspeed) * (1.0 - BREAKAWAY_PRESSURE / pressure);
}
} // namespace TVK
