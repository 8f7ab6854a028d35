#include "interfaces/flightmodel/Aerodynamics.h"

#include "interfaces/flightmodel/Constants.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
namespace
{
// Past the stall the lift blends into that of a flat plate over this many radians.
constexpr double STALL_BLEND = 10.0 * g_DegToRad;
} // namespace

CAerodynamics::CAerodynamics(const SAeroplaneData& data) : m_Data(data)
{
  m_dChord = data.m_dSpan > 0.0 ? data.m_dWingArea / data.m_dSpan : 1.0;
  const double aspect = data.m_dSpan * data.m_dSpan / std::max(data.m_dWingArea, 1e-9);
  m_dInduced = 1.0 / (g_Pi * std::max(data.m_dOswald, 1e-9) * aspect);
  m_dStallAngle = data.m_LiftPolar[2];
  m_dLinearLimit = data.m_LiftPolar[3] - data.m_LiftPolar[0];
}

double CAerodynamics::calcSeparation(double alpha) const
{
  return std::clamp((std::abs(alpha) - m_dStallAngle) / STALL_BLEND, 0.0, 1.0);
}

double CAerodynamics::calcLiftCoefficient(double alpha, double flaps) const
{
  const double* polar = m_Data.m_LiftPolar;
  const double flap = FLAP_LIFT * std::sin(flaps);
  const double attached = std::clamp(polar[1] * alpha, -m_dLinearLimit, m_dLinearLimit);
  const double t = calcSeparation(alpha);
  if (t <= 0.0)
    return polar[0] + flap + attached;
  // The separated flow of a flat plate broadside coefficient CD90 lifts CD90·sin α·cos α.
  const double plate = m_Data.m_DragPolar[1] * std::sin(alpha) * std::cos(alpha);
  return (1.0 - t) * (polar[0] + flap + attached) + t * plate;
}

CVector3D CAerodynamics::calcStalledHalves(double alpha, double flaps, double roll, double speed, double q) const
{
  const double station = m_Data.m_Spin[0] * 0.5 * m_Data.m_dSpan;
  // A half meets the air at most broadside.
  const double reach = std::max(0.5 * g_Pi - std::abs(alpha), 0.0);
  const double tilt = std::clamp(roll * station / speed, -reach, reach);
  const double right = alpha + tilt, left = alpha - tilt;
  if (calcSeparation(right) <= 0.0 && calcSeparation(left) <= 0.0)
    return CVector3D();
  // The halves' linear share is the roll damping derivative's already: their moment is scaled to
  // it, and that share taken off.
  const double slope = m_Data.m_LiftPolar[1];
  const double lift = calcLiftCoefficient(right, flaps) - calcLiftCoefficient(left, flaps) - slope * (right - left);
  const double scale = slope > 0.0 ? -m_Data.m_Damping[2] * m_Data.m_dSpan * m_Data.m_dSpan / (2.0 * slope * station * station) : 0.0;
  const auto separated = [this](double a) { return calcSeparation(a) * m_Data.m_DragPolar[1] * std::sin(a) * std::sin(a); };
  const double drag = separated(right) - separated(left);
  // The right half (own +z) lifting more rolls the aircraft left, dragging more yaws it right.
  const double half = 0.5 * q * m_Data.m_dWingArea * station;
  return CVector3D(-lift * scale, -drag, 0.0) * half;
}

double CAerodynamics::calcDragCoefficient(double alpha, double lift, const SAeroSurfaces& s) const
{
  const double flap = std::sin(s.m_dFlaps);
  const double polar = m_Data.m_DragPolar[0] + lift * lift * m_dInduced + FLAP_DRAG * flap * flap +
                       GEAR_DRAG * s.m_dGear + BOMB_DOOR_DRAG * s.m_dBombDoors +
                       AIR_BRAKE_DRAG * s.m_dAirBrakes + s.m_dExtraDrag;
  const double plate = m_Data.m_DragPolar[1] * std::sin(alpha) * std::sin(alpha);
  return std::max(polar, plate);
}

double CAerodynamics::calcSideForceCoefficient(double beta) const
{
  return -m_Data.m_DragPolar[1] * std::sin(beta);
}

double CAerodynamics::calcPitchCoefficient(double alpha, double elevator) const
{
  return m_Data.m_Stability[0] + m_Data.m_Stability[1] * alpha + m_Data.m_Control[0] * elevator;
}

double CAerodynamics::calcAlphaForLift(double lift, double flaps) const
{
  const double* polar = m_Data.m_LiftPolar;
  const double alpha = (lift - polar[0] - FLAP_LIFT * std::sin(flaps)) / std::max(polar[1], 1e-9);
  const double limit = std::min(m_dLinearLimit / std::max(polar[1], 1e-9), m_dStallAngle);
  return std::clamp(alpha, -limit, limit);
}

double CAerodynamics::calcElevatorForPitch(double alpha, double extra) const
{
  const double control = m_Data.m_Control[0];
  if (control == 0.0)
    return 0.0;
  const double throw_ = m_Data.m_ControlThrows[0];
  return std::clamp(-(m_Data.m_Stability[0] + m_Data.m_Stability[1] * alpha + extra) / control, -throw_, throw_);
}

double CAerodynamics::calcCompressibility(double mach) const
{
  const double critical = m_Data.m_MachLimits[0], dive = m_Data.m_MachLimits[1];
  return mach > critical && dive > critical ? (mach - critical) / (dive - critical) : 0.0;
}

void CAerodynamics::calcLoads(const CVector3D& air, double density, const SAeroSurfaces& s, SAeroLoads& out,
                              double soundSpeed, const CVector3D& rotation) const
{
  out = SAeroLoads{};
  const double speed = air.length();
  if (!(speed > MIN_AIRSPEED))
    return;
  const double alpha = std::atan2(-air.y, air.x);
  const double beta = std::asin(std::clamp(air.z / speed, -1.0, 1.0));
  const double q = 0.5 * density * speed * speed;
  const double area = m_Data.m_dWingArea, span = m_Data.m_dSpan;
  const double mach = soundSpeed > 0.0 ? speed / soundSpeed : 0.0;
  const double shock = calcCompressibility(mach);
  const double cl = calcLiftCoefficient(alpha, s.m_dFlaps);
  const double cd = calcDragCoefficient(alpha, cl, s) + MACH_DRAG_RISE * shock * shock;
  const double cy = calcSideForceCoefficient(beta);

  const CVector3D along = air * (1.0 / speed);
  const double planar = std::hypot(air.x, air.y);
  // Lift stands square to the air in the plane of symmetry.
  const CVector3D up = planar > 0.0 ? CVector3D(-air.y / planar, air.x / planar, 0.0) : CVector3D(0.0, 1.0, 0.0);
  out.m_Force_ocs = (up * cl - along * cd + CVector3D(0.0, 0.0, cy)) * (q * area);

  const double* st = m_Data.m_Stability;
  const double* dmp = m_Data.m_Damping;
  const double* ctl = m_Data.m_Control;
  const double power = 1.0 - MACH_CONTROL_LOSS * std::min(shock, 1.0);
  // At the break a sideslip drops the trailing wing, and an aileron down stalls its wing sooner,
  // so its power reverses as the flow separates.
  const double separation = calcSeparation(alpha);
  const double roll = st[3] * beta - m_Data.m_Spin[1] * separation * beta +
                      ctl[2] * s.m_dAileron * power * (1.0 - 2.0 * separation);
  const double pitch = calcPitchCoefficient(alpha, s.m_dElevator * power);
  const double yaw = st[2] * beta + ctl[1] * s.m_dRudder * power;
  // Own y is up, so a yaw to the right is a negative moment about it.
  out.m_Moment_ocs = CVector3D(roll * span, -yaw * span, pitch * m_dChord) * (q * area) +
                     calcStalledHalves(alpha, s.m_dFlaps, rotation.x, speed, q);
  const double rate = q * area / (2.0 * speed);
  out.m_RateDamping = CVector3D(dmp[2] * span * span, dmp[1] * span * span, dmp[0] * m_dChord * m_dChord) * rate;

  out.m_dAlpha = alpha;
  out.m_dBeta = beta;
  out.m_dLiftCoefficient = cl;
  out.m_dDragCoefficient = cd;
  out.m_dDynamicPressure = q;
}
} // namespace TVK
