/*
 * Flies an aeroplane through its controls with simple feedback loops. The public hold methods
 * first level the wings, then set the elevator, mostly by choosing a pitch attitude that an inner
 * loop steers to. They are meant to be called once per tick, as the integral carried between calls
 * assumes that step.
 */
#include "bench/jsbsim/TestPilot.h"

#include "interfaces/flightmodel/Atmosphere.h"

#include <algorithm>
#include <cmath>

namespace jsbsim
{
namespace
{
constexpr double SEA_LEVEL_DENSITY = 1.225;

// Keeps a command within the full travel of a control, -1 to 1.
double clamp1(double v)
{
  return std::clamp(v, -1.0, 1.0);
}
} // namespace

double CTestPilot::getTrueAirspeed() const
{
  TVK::CVector3D tas;
  m_Plane.getVectorTAS_wcs(tas);
  return tas.length();
}

double CTestPilot::getCalibratedAirspeed() const
{
  const double density = TVK::CAtmosphere::calcSimpleAirDensity(m_Plane.getDynamicBody().getPosition().y);
  // Scales by the root of the density ratio: at a density of 0.9, 100 m/s true becomes about 85.7.
  return getTrueAirspeed() * std::sqrt(density / SEA_LEVEL_DENSITY);
}

// Each command opposes the angle and damps its rotation rate. A roll of 0.1 without rotation gives
// an aileron of -0.2, and the rudder steers the yaw back to zero.
void CTestPilot::levelWings()
{
  const TVK::CDynamicBody& body = m_Plane.getDynamicBody();
  const TVK::CVector3D& w = body.getRotationSpeed_ocs();
  m_Plane.setControl(TVK::CONTROL_AILERON, clamp1(-2.0 * body.getOrientation().getRoll() - 0.5 * w.x));
  m_Plane.setControl(TVK::CONTROL_RUDDER, clamp1(2.0 * body.getOrientation().getYaw() + 0.5 * w.y));
}

// A proportional loop with damping: a steady elevator of 0.1 needs an attitude error of 0.05 rad,
// which the callers' integrals make up for.
void CTestPilot::pitchTo(double attitude)
{
  const TVK::CDynamicBody& body = m_Plane.getDynamicBody();
  m_Plane.setControl(TVK::CONTROL_ELEVATOR,
                     clamp1(2.0 * (attitude - body.getOrientation().getPitch()) - 0.5 * body.getRotationSpeed_ocs().z));
}

void CTestPilot::holdSpeed(double targetSpeed, bool airborne, double climbAttitude)
{
  levelWings();
  const double speed = getTrueAirspeed();
  if (!airborne && speed < ROTATE_SPEED)
  {
    // Below the rotation speed only the pitch rate is damped.
    m_Plane.setControl(TVK::CONTROL_ELEVATOR, clamp1(-0.5 * m_Plane.getDynamicBody().getRotationSpeed_ocs().z));
    return;
  }
  // Too fast: raise the nose.
  const double error = speed - targetSpeed;
  // Integrates in the air only, so the slow take-off roll cannot fill it. Its limit of 50 is worth
  // 0.1 rad of attitude.
  if (airborne)
    m_dIntegral = std::clamp(m_dIntegral + error * TICK, -50.0, 50.0);
  // At 5 m/s too fast with an empty integral, a climb attitude of 0.15 becomes 0.25.
  pitchTo(airborne ? std::clamp(climbAttitude + 0.02 * error + 0.002 * m_dIntegral, -0.1, 0.35) : TAKE_OFF_ATTITUDE);
}

void CTestPilot::holdAttitude(double pitch)
{
  levelWings();
  // Firm: on the runway the wheels fight the elevator.
  const TVK::CDynamicBody& body = m_Plane.getDynamicBody();
  // Full elevator is reached at an error of 0.125 rad.
  m_Plane.setControl(TVK::CONTROL_ELEVATOR,
                     clamp1(8.0 * (pitch - body.getOrientation().getPitch()) - body.getRotationSpeed_ocs().z));
}

void CTestPilot::holdAltitude(double altitude)
{
  levelWings();
  const TVK::CDynamicBody& body = m_Plane.getDynamicBody();
  // The first call starts the integral at the present pitch, so the nose does not jump. Here the
  // field holds an attitude, whereas holdSpeed gathers speed error in it.
  if (!m_bHolding)
    m_dIntegral = body.getOrientation().getPitch(), m_bHolding = true;
  // The climb wanted closes the altitude error in about ten seconds; the attitude's integrator
  // finds the pitch that gives it at any speed.
  const double wanted = std::clamp(0.1 * (altitude - body.getPosition().y), -5.0, 5.0);
  // At 20 m too low in level flight the wanted climb is 2 m/s, and the attitude grows by 0.0004
  // rad per tick.
  m_dIntegral = std::clamp(m_dIntegral + 0.01 * (wanted - body.getVerticalSpeed()) * TICK, -0.3, 0.5);
  pitchTo(m_dIntegral + 0.01 * (wanted - body.getVerticalSpeed()));
}
} // namespace jsbsim
