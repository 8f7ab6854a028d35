#pragma once
// The aerodynamics of a type: lift linear to its maximum with a drop past the stall, a parabolic
// drag polar with flap, gear, bomb-door and other increments, side force from sideslip, and
// moments from the stability and damping derivatives and the control surfaces. Coefficients are
// the usual flight-mechanics ones (x forward, y right, z down); forces and moments come out in
// the aircraft's own axes (x forward, y up, z right).
#include "interfaces/flightmodel/AeroplaneData.h"
#include "interfaces/flightmodel/Vector3D.h"

namespace TVK
{
// Control surface throws in radians (trailing edge down positive for elevator and ailerons,
// trailing edge left for the rudder) and the drag-changing state.
struct SAeroSurfaces
{
  double m_dElevator = 0.0;
  double m_dAileron = 0.0;
  double m_dRudder = 0.0;
  double m_dFlaps = 0.0;
  // 0 up .. 1 down; 0 shut .. 1 open.
  double m_dGear = 0.0;
  double m_dBombDoors = 0.0;
  // 0 in .. 1 out.
  double m_dAirBrakes = 0.0;
  // Damage, payload and other increments of the zero-lift drag coefficient.
  double m_dExtraDrag = 0.0;
};

struct SAeroLoads
{
  CVector3D m_Force_ocs;
  // Without the rate damping, which m_RateDamping holds per own axis (N m per rad/s, ≤ 0).
  CVector3D m_Moment_ocs;
  CVector3D m_RateDamping;
  double m_dAlpha = 0.0;
  double m_dBeta = 0.0;
  double m_dLiftCoefficient = 0.0;
  double m_dDragCoefficient = 0.0;
  double m_dDynamicPressure = 0.0;
};

class CAerodynamics
{
public:
  // Lift and drag increments of fully deflected flaps per sin(deflection), sin²(deflection).
  static constexpr double FLAP_LIFT = 0.9;
  static constexpr double FLAP_DRAG = 0.12;
  static constexpr double GEAR_DRAG = 0.02;
  static constexpr double BOMB_DOOR_DRAG = 0.01;
  static constexpr double AIR_BRAKE_DRAG = 0.03;
  // Below this airspeed, m/s, the air exerts nothing.
  static constexpr double MIN_AIRSPEED = 0.5;
  // Above the critical Mach number the zero-lift drag rises by this much at the dive limit, as the
  // square of the way there (and on beyond it); the controls lose up to this share of their power.
  static constexpr double MACH_DRAG_RISE = 0.1;
  static constexpr double MACH_CONTROL_LOSS = 0.6;

  explicit CAerodynamics(const SAeroplaneData& data);

  double calcLiftCoefficient(double alpha, double flaps) const;
  double calcDragCoefficient(double alpha, double lift, const SAeroSurfaces& surfaces) const;
  double calcSideForceCoefficient(double beta) const;
  // Pitching moment coefficient without rate damping.
  double calcPitchCoefficient(double alpha, double elevator) const;
  // The angle of attack that gives the lift coefficient (within the linear part), clamped to the stall.
  double calcAlphaForLift(double lift, double flaps) const;
  // The elevator throw that cancels the pitching moment coefficient extra at alpha.
  double calcElevatorForPitch(double alpha, double extra) const;

  // 0 below the critical Mach number, 1 at the dive limit, and on beyond it.
  double calcCompressibility(double mach) const;
  // 0 up to the stall angle, 1 once the flow has fully separated.
  double calcSeparation(double alpha) const;

  // air_ocs: the aircraft's motion through the air in own axes; soundSpeed 0 leaves out the
  // compressibility; rotation_ocs: its rotation, for what the stalled wing halves do apart.
  void calcLoads(const CVector3D& air_ocs, double density, const SAeroSurfaces& surfaces, SAeroLoads& out,
                 double soundSpeed = 0.0, const CVector3D& rotation_ocs = {}) const;

  double getChord() const { return m_dChord; }
  double getStallAngle() const { return m_dStallAngle; }
  double getInducedFactor() const { return m_dInduced; }
  const SAeroplaneData& getData() const { return m_Data; }

private:
  // Past the stall the wing halves, at the type's station, meet the air at angles apart by the
  // roll; what their lift and separated drag do beyond the linear damping (roll, yaw; N m).
  CVector3D calcStalledHalves(double alpha, double flaps, double roll, double speed, double q) const;

  const SAeroplaneData& m_Data;
  double m_dChord = 1.0;
  double m_dInduced = 0.0;
  double m_dStallAngle = 0.0;
  double m_dLinearLimit = 0.0;
};
} // namespace TVK
