#pragma once
// A test pilot's hands: wings level, the nose on the heading, and the elevator holding a speed or
// an altitude through a pitch attitude.
#include "interfaces/flightmodel/Aeroplane.h"

namespace jsbsim
{
class CTestPilot
{
public:
  static constexpr double TICK = 0.02;
  // The speed (m/s) at which the nose is raised on a take-off roll and the attitude it is raised to.
  static constexpr double ROTATE_SPEED = 45.0;
  static constexpr double TAKE_OFF_ATTITUDE = 0.17;

  explicit CTestPilot(TVK::CAeroplane& plane) : m_Plane(plane) {}

  // On the ground the stick stays neutral until the rotation speed, then raises the nose to the
  // take-off attitude; airborne the nose is held at an attitude that keeps the true airspeed.
  void holdSpeed(double targetSpeed, bool airborne, double climbAttitude);
  // Wings level and the nose at a pitch attitude (rad).
  void holdAttitude(double pitch);
  // Holds the altitude through the pitch attitude (the attitude itself found by an integrator).
  void holdAltitude(double altitude);

  // True airspeed, and the calibrated airspeed of the standard atmosphere, m/s.
  double getTrueAirspeed() const;
  double getCalibratedAirspeed() const;

private:
  void levelWings();
  void pitchTo(double attitude);

  TVK::CAeroplane& m_Plane;
  double m_dIntegral = 0.0;
  bool m_bHolding = false;
};
} // namespace jsbsim
