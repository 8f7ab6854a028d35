// The aeroplane's air data, loads, frames, network pose and payload.
#include "interfaces/flightmodel/Aeroplane.h"

#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Orientation.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
namespace
{
// Turns metres per second into the km/h of the instruments: 100 m/s shows as 360. Speeds elsewhere
// in the model stay in m/s.
constexpr double KMH = 3.6;
// Time constant of the pilot's felt load, seconds.
constexpr double PILOT_LOAD_LAG = 0.1;
// The stall buffet starts at this share of the stall angle.
constexpr double BUFFET_ONSET = 0.75;

// Calibrated airspeed, m/s, from the impact pressure of the true airspeed (subsonic).
double calcCalibratedAirspeed(double tas, const SAirState& air)
{
  // The negated comparisons also catch NaN, so an air state with no usable sound speed or pressure
  // reads as zero airspeed instead of dividing by zero below.
  if (!(air.m_dSoundSpeed > 0.0) || !(air.m_dPressure > 0.0))
    return 0.0;
  const double mach = tas / air.m_dSoundSpeed;
  // At Mach 0.5 the bracket is 1.05^3.5 − 1, about 0.186, so the impact pressure is 0.186 of the
  // local static pressure.
  const double impact = air.m_dPressure * (std::pow(1.0 + 0.2 * mach * mach, 3.5) - 1.0);
  // Solves the same relation backwards with the sea-level constants. With half the sea-level
  // pressure at Mach 0.5, impact is 0.093 of g_AirPressure and the result about 0.359 of
  // g_AirSoundSpeed. In sea-level air the result equals the true airspeed.
  return g_AirSoundSpeed * std::sqrt(5.0 * (std::pow(impact / g_AirPressure + 1.0, 2.0 / 7.0) - 1.0));
}
} // namespace

// Works from the body's speed at the given point rather than at the centre of mass, so
// updateAirData can get separate values for the tail and for each wing tip.
double CAeroplane::calcPointDynamicPressure(const CVector3D& p_ocs) const
{
  // The wind is kept in the world axes, so it has to be turned into the aircraft's axes before it
  // can be subtracted from a speed given in them.
  const CVector3D wind = m_Body.getOrientation().calcVector3D_ocsByVector3D_bcs(m_Wind);
  const CVector3D air = m_Body.calcSpeed_ocsInPoint_ocs(p_ocs) - wind;
  return 0.5 * m_Air.m_dDensity * air.dot(air);
}

// Refreshes the cached loads, dynamic pressures, control forces and instrument values from the
// current body and air state. The pressures come first because the control forces and the
// equivalent airspeed are computed from them; getAerodynamicShake later reads the cached value
// too.
void CAeroplane::updateAirData(const SForces& forces, double dt)
{
  const CVector3D& f = forces.m_Specific_ocs;
  m_dNx = f.x / g_SeaLevelGravitation, m_dNy = f.y / g_SeaLevelGravitation, m_dNz = f.z / g_SeaLevelGravitation;
  // The felt load closes a share 1 − e^(−dt/0.1) of the gap to the true load: from 1 toward 5 in a
  // step of 0.1 s it reaches about 3.53. This form cannot overshoot on a long step. A step of zero
  // or less takes the true load at once.
  m_dPilotLoad = dt > 0.0 ? m_dPilotLoad + (m_dNy - m_dPilotLoad) * (1.0 - std::exp(-dt / PILOT_LOAD_LAG)) : m_dNy;

  m_dDynamicPressure = calcDynamicPressureInCoG(false);
  m_dDynamicPressureTail = calcPointDynamicPressure(m_TailPoint);
  m_dDynamicPressureWingTips = 0.5 * (calcPointDynamicPressure(m_LeftTip) + calcPointDynamicPressure(m_RightTip));
  const double top = m_pData->m_Performance[0];
  const double topPressure = 0.5 * g_AirDensity * top * top;
  const double* throws = m_pData->m_ControlThrows;
  // The force is the deflection scaled by local pressure against the pressure of top speed at sea
  // level: deflection 0.5 at a quarter of that pressure gives 0.125. Without a top speed or a
  // throw, the previous force is left as it was.
  if (topPressure > 0.0 && throws[0] > 0.0)
    m_dPitchForce =
      std::clamp(m_ControlSystem.getElevatorDeflection() * m_dDynamicPressureTail / topPressure, -1.0, 1.0);
  if (topPressure > 0.0 && throws[1] > 0.0)
    m_dRollForce =
      std::clamp(m_ControlSystem.getAileronDeflection() * m_dDynamicPressureWingTips / topPressure, -1.0, 1.0);

  CVector3D tas;
  getVectorTAS_wcs(tas);
  const double speed = tas.length();
  double alpha = 0.0, beta = 0.0;
  calcAnglesOfAttackAndSlipInCoG(alpha, beta, false);
  const CVector3D& at = m_Body.getPosition();
  m_Instruments.m_dTAS = speed * KMH;
  // The speed that would give this dynamic pressure at sea-level density; it matches the true
  // airspeed where the air has that density.
  m_Instruments.m_dEAS = std::sqrt(2.0 * m_dDynamicPressure / g_AirDensity) * KMH;
  m_Instruments.m_dCAS = calcCalibratedAirspeed(speed, m_Air) * KMH;
  m_Instruments.m_dWindSpeed = m_Wind.length();
  m_Instruments.m_dMach = m_Air.m_dSoundSpeed > 0.0 ? speed / m_Air.m_dSoundSpeed : 0.0;
  m_Instruments.m_dAngleOfAttack = alpha / g_DegToRad;
  m_dSlipAngle = beta / g_DegToRad;
  m_Instruments.m_dAltitude = at.y;
  m_Instruments.m_dAltitudeAboveGround = at.y - m_pTerrain->getGeneralSurfaceHeight(at.x, at.z);
  m_Instruments.m_dVerticalSpeed = m_Body.getVerticalSpeed();
}

// With groundSpeed set the wind is left out, so the result is what the motion over the ground
// would give in still air. The length of a vector does not depend on its axes, so no turn into
// aircraft axes is needed.
double CAeroplane::calcDynamicPressureInCoG(bool groundSpeed) const
{
  const CVector3D air = groundSpeed ? m_Body.getSpeed_bcs() : m_Body.getSpeed_bcs() - m_Wind;
  return 0.5 * m_Air.m_dDensity * air.dot(air);
}

void CAeroplane::calcAnglesOfAttackAndSlipInCoG(double& alpha, double& beta, bool groundSpeed) const
{
  const CVector3D world = groundSpeed ? m_Body.getSpeed_bcs() : m_Body.getSpeed_bcs() - m_Wind;
  const CVector3D air = m_Body.getOrientation().calcVector3D_ocsByVector3D_bcs(world);
  const double speed = air.length();
  // Air speed along x with a part pointing down gives a positive angle of attack: (100, −10, 0)
  // gives atan2(10, 100), about 5.7 degrees. The result is in radians, and zero when there is no
  // flow.
  alpha = speed > 0.0 ? std::atan2(-air.y, air.x) : 0.0;
  // The clamp keeps rounding from pushing the ratio just past 1, where asin would return NaN.
  beta = speed > 0.0 ? std::asin(std::clamp(air.z / speed, -1.0, 1.0)) : 0.0;
}

void CAeroplane::getVectorTAS_ocs(CVector3D& out) const
{
  out = m_Body.getOrientation().calcVector3D_ocsByVector3D_bcs(m_Body.getSpeed_bcs() - m_Wind);
}

void CAeroplane::getVectorEAS_wcs(CVector3D& out) const
{
  getVectorTAS_wcs(out);
  // Scales by the square root of the density ratio, so a quarter of the sea-level density halves
  // the vector. The max keeps a negative density from giving NaN.
  out = out * std::sqrt(std::max(m_Air.m_dDensity, 0.0) / g_AirDensity);
}

double CAeroplane::getAerodynamicShake() const
{
  // Without air flowing the angle of attack means nothing: no buffet at rest.
  CVector3D tas;
  getVectorTAS_wcs(tas);
  if (tas.length() < CAerodynamics::MIN_AIRSPEED)
    return 0.0;
  double alpha = 0.0, beta = 0.0;
  calcAnglesOfAttackAndSlipInCoG(alpha, beta, false);
  const double stall = m_Aero.getStallAngle();
  const double onset = BUFFET_ONSET * stall;
  // Grows from 0 at the onset to 1 at the stall, for either sign of the angle. With a stall at 16
  // degrees the onset is 12, so 14 degrees gives 0.5. A stall angle of zero or less gives no
  // buffet.
  const double nearStall = stall > onset ? std::clamp((std::abs(alpha) - onset) / (stall - onset), 0.0, 1.0) : 0.0;
  const double top = m_pData->m_Performance[0];
  const double pressure = top > 0.0 ? m_dDynamicPressure / (0.5 * g_AirDensity * top * top) : 0.0;
  // Buffet grows with pressure, and a second term shakes the aircraft at high speed even far from
  // the stall. With nearStall 0.5 and pressure 0.25 the result is 0.5 × 0.55 + 0.2 × 0.0625, about
  // 0.29.
  return std::clamp(nearStall * (0.3 + pressure) + 0.2 * pressure * pressure, 0.0, 1.0);
}

// The one place that checks an item index: the frame conversions below pass their work as a
// callback, which runs only for a valid index. On a bad index the caller's output is left
// untouched and the error names the calling method.
RESULT CAeroplane::withItemFrame(int item, const char* method, const std::function<void(const CStaticObject&)>& use) const
{
  if (item >= 0 && item < int(m_ItemFrames.size()))
  {
    use(m_ItemFrames[std::size_t(item)]);
    return RESULT_OK;
  }
  return CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, method,
                                  "The item index %i is out of range!\n\nAirplane model name: \"%s\"", item,
                                  m_pData->m_sModelName.c_str());
}

RESULT CAeroplane::calcPosition_acsByPosition_ics(int item, const CVector3D& p, CVector3D& out) const
{
  return withItemFrame(item, "TVK::CAeroplane::calcPosition_acsByPosition_ics",
                       [&](const CStaticObject& frame) { out = frame.calcPosition_bcsByPosition_ocs(p); });
}

RESULT CAeroplane::calcPosition_icsByPosition_acs(int item, const CVector3D& p, CVector3D& out) const
{
  return withItemFrame(item, "TVK::CAeroplane::calcPosition_icsByPosition_acs",
                       [&](const CStaticObject& frame) { out = frame.calcPosition_ocsByPosition_bcs(p); });
}

RESULT CAeroplane::calcVector3D_icsByVector3D_acs(int item, const CVector3D& v, CVector3D& out) const
{
  return withItemFrame(item, "TVK::CAeroplane::calcVector3D_icsByVector3D_acs", [&](const CStaticObject& frame)
                       { out = frame.getOrientation().calcVector3D_ocsByVector3D_bcs(v); });
}

RESULT CAeroplane::calcVector3D_acsByVector3D_ics(int item, const CVector3D& v, CVector3D& out) const
{
  return withItemFrame(item, "TVK::CAeroplane::calcVector3D_acsByVector3D_ics", [&](const CStaticObject& frame)
                       { out = frame.getOrientation().calcVector3D_bcsByVector3D_ocs(v); });
}

RESULT CAeroplane::calcStaticObject_icsByStaticObject_acs(int item, const CStaticObject& in, CStaticObject& out) const
{
  return withItemFrame(item, "TVK::CAeroplane::calcStaticObject_icsByStaticObject_acs",
                       [&](const CStaticObject& frame) { in.calcStaticObject_ocsByStaticObject_bcs(frame, out); });
}

// Takes over a pose received from the network. All pointers and numbers are checked before the
// first write, so a refused call leaves the body unchanged.
RESULT CAeroplane::setNetPositionAndOrientation(const double position[3], const double matrix[3][3],
                                                const float velocity[3], const float rotation[3])
{
  constexpr const char* METHOD = "TVK::CAeroplane::setNetPositionAndOrientation";
  if (!position || !matrix || !velocity || !rotation)
    return CDebugInfo::errorMessage(RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                    "NULL pointer(s) has found among the arguments of the function!");
  bool finiteState = std::isfinite(position[0]) && std::isfinite(position[1]) && std::isfinite(position[2]);
  for (int i = 0; i < 3; ++i)
    finiteState = finiteState && std::isfinite(velocity[i]) && std::isfinite(rotation[i]) &&
                  std::isfinite(matrix[i][0]) && std::isfinite(matrix[i][1]) && std::isfinite(matrix[i][2]);
  if (!finiteState)
    return reportNonFinite(__LINE__, METHOD), RESULT_BAD_INPUT;
  m_Body.setPositionX(position[0]), m_Body.setPositionY(position[1]), m_Body.setPositionZ(position[2]);
  double yaw = 0.0, pitch = 0.0, roll = 0.0;
  // The matrix is reduced to angles, and the matrix and quaternion are then rebuilt from those, so
  // the three forms of the orientation agree.
  COrientationMethods::calcAnglesByRotationMatrix(matrix, yaw, pitch, roll);
  COrientation& orientation = m_Body.getOrientation();
  orientation.setYaw(yaw), orientation.setPitch(pitch), orientation.setRoll(roll);
  orientation.updateRotationMatrixByAngles();
  orientation.updateQuaternionByRotationMatrix();
  m_Body.setSpeedX_bcs(velocity[0]), m_Body.setSpeedY_bcs(velocity[1]), m_Body.setSpeedZ_bcs(velocity[2]);
  // Needs the new orientation: turning the world speed into aircraft axes before it was set would
  // use the old attitude. The same holds for the rotation speed below.
  m_Body.calcSpeed_ocsBySpeed_bcs();
  m_Body.setRotationSpeedX_bcs(rotation[0]), m_Body.setRotationSpeedY_bcs(rotation[1]);
  m_Body.setRotationSpeedZ_bcs(rotation[2]);
  m_Body.calcRotationSpeed_ocsByRotationSpeed_bcs();
  return RESULT_OK;
}

void CAeroplane::getWorldState(SNetBodyState& out) const
{
  const CVector3D point = m_Body.getCenterOfMass_ocs();
  // The position sent is that of the centre of mass in the world, while m_Point carries the same
  // point in the aircraft's own axes.
  const CVector3D position = m_Body.calcPosition_bcsByPosition_ocs(point);
  const CVector3D vector = m_Body.getAcceleration_ocs();
  position.toArray(out.m_Position);
  const auto put = [](const CVector3D& v, float* to) { to[0] = float(v.x), to[1] = float(v.y), to[2] = float(v.z); };
  put(m_Body.getSpeed_bcs(), out.m_Velocity);
  put(m_Body.getRotationSpeed_bcs(), out.m_RotationSpeed);
  put(point, out.m_Point);
  put(vector, out.m_Vector);
  const double* q = m_Body.getOrientation().getQuaternion();
  // The body's element 0 goes last: q0, q1, q2, q3 is sent as q1, q2, q3, q0.
  out.m_Quaternion[0] = float(q[1]), out.m_Quaternion[1] = float(q[2]), out.m_Quaternion[2] = float(q[3]);
  out.m_Quaternion[3] = float(q[0]);
  out.m_fScalar = float(m_Body.getMass());
}

// Takes the new total mass, not a change. The ratio must be formed before setMass, and the current
// mass must not be zero. Going from 3000 to 3300 kg multiplies each moment by 1.1. The gear keeps
// its own mass and has to be told as well.
void CAeroplane::setPayloadMass(double mass)
{
  // The moments of inertia scale with the mass: the payload sits near the centre of mass.
  const double ratio = mass / m_Body.getMass();
  m_Body.setInertia(CVector3D(m_Body.getInertiaX() * ratio, m_Body.getInertiaY() * ratio, m_Body.getInertiaZ() * ratio));
  m_Body.setMass(mass);
  m_Gear.setMass(mass);
}

RESULT CAeroplane::addItemPointMass(int item, double mass, const CVector3D& position_ics)
{
  constexpr const char* METHOD = "TVK::CAeroplane::addItemPointMass";
  if (!std::isfinite(mass) || !std::isfinite(position_ics.x) || !std::isfinite(position_ics.y) ||
      !std::isfinite(position_ics.z))
    return reportNonFinite(__LINE__, METHOD), RESULT_BAD_INPUT;
  // An empty callback makes this a pure index check, with the error reported under this method's
  // name.
  if (const RESULT r = withItemFrame(item, METHOD, [](const CStaticObject&) {}); r != RESULT_OK)
    return r;
  // A negative mass takes load off, but the total has to stay above zero, as setPayloadMass
  // divides by it on the next change.
  if (m_Body.getMass() + mass <= 0.0)
    return CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, METHOD,
                                    "Mass %f would leave the aircraft without mass!\n\nAirplane model name: \"%s\"",
                                    mass, m_pData->m_sModelName.c_str());
  setPayloadMass(m_Body.getMass() + mass);
  return RESULT_OK;
}

RESULT CAeroplane::loadCargo(double mass, double drag)
{
  if (!std::isfinite(mass) || !std::isfinite(drag) || mass < 0.0 || drag < 0.0)
    return reportNonFinite(__LINE__, "TVK::CAeroplane::loadCargo"), RESULT_BAD_INPUT;
  setPayloadMass(m_Body.getMass() + mass);
  // Cargo adds up over several calls, and the sums are what unloadCargo later takes off in one go.
  m_dCargoMass += mass;
  m_dCargoDrag += drag;
  return RESULT_OK;
}

RESULT CAeroplane::unloadCargo()
{
  if (m_dCargoMass <= 0.0 && m_dCargoDrag <= 0.0)
    return RESULT_NOTHING_TO_DO;
  setPayloadMass(m_Body.getMass() - m_dCargoMass);
  m_dCargoMass = m_dCargoDrag = 0.0;
  return RESULT_OK;
}

RESULT CAeroplane::loadBombs(int count, double mass, double drag)
{
  if (count < 0 || !std::isfinite(mass) || !std::isfinite(drag) || mass < 0.0 || drag < 0.0)
    return reportNonFinite(__LINE__, "TVK::CAeroplane::loadBombs"), RESULT_BAD_INPUT;
  // The new load replaces the old one: at 3200 kg with four bombs of 50 kg, loading two of 250 kg
  // gives 3200 − 200 + 500 = 3500 kg.
  setPayloadMass(m_Body.getMass() - m_iBombs * m_dBombMass + count * mass);
  m_iBombs = count, m_dBombMass = mass, m_dBombDrag = drag;
  return RESULT_OK;
}

int CAeroplane::bombRelease(int n)
{
  // Asking for five bombs with three aboard releases three, and a negative request releases none.
  // The clamp needs a count of zero or more, which loadBombs ensures by refusing a negative one.
  const int released = std::clamp(n, 0, m_iBombs);
  if (released > 0)
  {
    setPayloadMass(m_Body.getMass() - released * m_dBombMass);
    m_iBombs -= released;
  }
  return released;
}

RESULT CAeroplane::setDamageDrag(double drag)
{
  if (!std::isfinite(drag) || drag < 0.0)
    return reportNonFinite(__LINE__, "TVK::CAeroplane::setDamageDrag"), RESULT_BAD_INPUT;
  // Sets the whole damage drag instead of adding to it, unlike the drag of cargo.
  m_dDamageDrag = drag;
  return RESULT_OK;
}
} // namespace TVK
