// The aeroplane's dynamics: placement, the step and its forces, contact timers.
#include "interfaces/flightmodel/Aeroplane.h"

#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
namespace
{
constexpr const char* NON_FINITE_TEXT = "A non-finite value was refused!\n\nAirplane model name: \"%s\"";

// Stops at the first NaN or infinity. A count of 0 passes, as there is nothing to refuse.
bool finite(const double* values, int count)
{
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i]))
      return false;
  return true;
}

bool finite(const CVector3D& v)
{
  return isFinite(v);
}

// The attitude is judged by its four quaternion components. One bad component in the position, the
// speed, the spin or the attitude fails the whole body.
bool finite(const CDynamicBody& body)
{
  const double* q = body.getOrientation().getQuaternion();
  return finite(body.getPosition()) && finite(body.getSpeed_bcs()) && finite(body.getRotationSpeed_ocs()) &&
         finite(q, 4);
}

// Sets position and attitude only; the callers write the speeds afterwards. The angles are in
// radians. The matrix has to be built from them before the quaternion, which is derived from the
// matrix.
void placeBody(CDynamicBody& body, const CVector3D& position, double yaw, double pitch, double roll)
{
  body.setPosition(position);
  COrientation& orientation = body.getOrientation();
  orientation.setYaw(yaw), orientation.setPitch(pitch), orientation.setRoll(roll);
  orientation.updateRotationMatrixByAngles();
  orientation.updateQuaternionByRotationMatrix();
}
} // namespace

// Prepares the aeroplane from its type data, which must already be set. It belongs to a single
// call per object, because item frames are appended to the list and the extreme points start from
// the list's first entry.
void CAeroplane::initFlightModel()
{
  const SAeroplaneData& data = *m_pData;
  m_Body.setMass(data.m_dMass);
  m_Body.setInertia(CVector3D(data.m_Inertia));
  m_Gear.init(data);
  // getPointerToWW1ASS repeats this test to decide on its cast, so the two conditions must change
  // together.
  if (data.m_iContentType == CContentType::CONTENT_WWI)
    m_pASS = std::make_unique<CWW1ASS>();
  else
    m_pASS = std::make_unique<CASS>();
  for (const SItemData& item : data.m_Items)
  {
    CStaticObject frame;
    frame.setPosition(CVector3D(item.m_Position));
    COrientation& axes = frame.getOrientation();
    axes.setYaw(item.m_Axes[0]), axes.setPitch(item.m_Axes[1]), axes.setRoll(item.m_Axes[2]);
    axes.updateRotationMatrixByAngles();
    axes.updateQuaternionByRotationMatrix();
    m_ItemFrames.push_back(frame);
    // The first item seeds all three points, so the initial values of the members don't matter.
    // After that the smallest x gives the tail and the smallest and largest z the wing tips: items
    // at x = 2, −5 and −1 leave the tail point at −5.
    const CVector3D at(item.m_Position);
    if (m_ItemFrames.size() == 1 || at.x < m_TailPoint.x)
      m_TailPoint = at;
    if (m_ItemFrames.size() == 1 || at.z < m_LeftTip.z)
      m_LeftTip = at;
    if (m_ItemFrames.size() == 1 || at.z > m_RightTip.z)
      m_RightTip = at;
  }
  initDamage();
  readAir();
}

// The static cast holds because initFlightModel creates a CWW1ASS under exactly this condition.
// Other content types get null.
CWW1ASS* CAeroplane::getPointerToWW1ASS()
{
  return m_pData->m_iContentType == CContentType::CONTENT_WWI ? static_cast<CWW1ASS*>(m_pASS.get()) : nullptr;
}

// The result suits the placement methods. Callers that answer with RESULT_BAD_INPUT drop it and
// return their own.
RESULT CAeroplane::reportNonFinite(int line, const char* method) const
{
  CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, line, method, NON_FINITE_TEXT, m_pData->m_sModelName.c_str());
  return PLACEMENT_REFUSED;
}

// Controls with a system behind them are passed on to it, and the rest are kept in m_Controls as 0
// to 1. A refused control number or value changes nothing.
RESULT CAeroplane::setControl(int control, double value)
{
  if (control < 0 || control >= CONTROLS_COUNT)
    return CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "TVK::CAeroplane::setControl",
                                    "The control %i is unknown!\n\nAirplane model name: \"%s\"", control,
                                    m_pData->m_sModelName.c_str());
  // This has to come before the switch: std::clamp lets a NaN through, since its comparisons with
  // the limits are all false.
  if (!std::isfinite(value))
  {
    reportNonFinite(__LINE__, "TVK::CAeroplane::setControl");
    return RESULT_BAD_INPUT;
  }
  switch (control)
  {
  case CONTROL_ELEVATOR: m_ControlSystem.setChannelPosition(CHANNEL_PITCH, value); break;
  case CONTROL_AILERON: m_ControlSystem.setChannelPosition(CHANNEL_ROLL, value); break;
  case CONTROL_RUDDER: m_ControlSystem.setChannelPosition(CHANNEL_YAW, value); break;
  case CONTROL_ELEVATOR_TRIM: m_ControlSystem.setTrimmerPosition(CHANNEL_PITCH, value); break;
  case CONTROL_AILERON_TRIM: m_ControlSystem.setTrimmerPosition(CHANNEL_ROLL, value); break;
  case CONTROL_RUDDER_TRIM: m_ControlSystem.setTrimmerPosition(CHANNEL_YAW, value); break;
  case CONTROL_FLAPS: m_ControlSystem.setFlapsAngle(value); break;
  case CONTROL_BRAKES: m_LandingGear.setWheelBrakesSignal(value); break;
  case CONTROL_GEAR: m_LandingGear.setGearPosition(value); break;
  // The range check at the top makes the index valid here. A value of 1.3 is stored as 1.0.
  default: m_Controls[control] = std::clamp(value, 0.0, 1.0); break;
  }
  // The power plant gets the clamped value from m_Controls, not the raw argument.
  if (control == CONTROL_THROTTLE)
    m_PowerPlant.setThrottle(m_Controls[control]);
  return RESULT_OK;
}

CEngine* CAeroplane::getPointerToEngine(int engine) const
{
  return m_PowerPlant.getEngine(engine, "TVK::CAeroplane::getPointerToEngine");
}

CAirscrew* CAeroplane::getPointerToAirscrew(int engine) const
{
  CEngine* e = m_PowerPlant.getEngine(engine, "TVK::CAeroplane::getPointerToAirscrew");
  return e ? e->getPointerToAirscrew() : nullptr;
}

double CAeroplane::getEngineThrottle(int engine) const
{
  const CEngine* e = m_PowerPlant.getEngine(engine, "TVK::CAeroplane::getEngineThrottle");
  return e ? e->getThrottle() : 0.0;
}

// Reads each control back from the system that setControl handed it to. An unknown number quietly
// gives 0 here, without the error message setControl shows.
double CAeroplane::getControl(int control) const
{
  const CControlSystem& c = m_ControlSystem;
  switch (control)
  {
  case CONTROL_ELEVATOR: return c.getStickPitchPosition();
  case CONTROL_AILERON: return c.getStickRollPosition();
  case CONTROL_RUDDER: return c.getPedalsPosition();
  case CONTROL_ELEVATOR_TRIM: return c.getTrimmerNormalizedPosition(CHANNEL_PITCH);
  case CONTROL_AILERON_TRIM: return c.getTrimmerNormalizedPosition(CHANNEL_ROLL);
  case CONTROL_RUDDER_TRIM: return c.getTrimmerNormalizedPosition(CHANNEL_YAW);
  case CONTROL_FLAPS: return c.getFlapsAngle();
  case CONTROL_BRAKES: return m_LandingGear.getWheelBrakes();
  // A type without wheels reads 0, which also keeps gear drag out of calcSurfaces.
  case CONTROL_GEAR: return m_pData->m_Wheels.empty() ? 0.0 : m_LandingGear.getGearPosition();
  default: return control >= 0 && control < CONTROLS_COUNT ? m_Controls[control] : 0.0;
  }
}

// The checks all come before the first change, so a refused placement leaves the aeroplane as it
// was. position[1] is an absolute height here, unlike in setOnTheGround. Names ending in _ocs are
// along the aircraft's own axes, those ending in _bcs along the axes of terrain and wind.
RESULT CAeroplane::setInTheFlight(const double position[3], const double angles[3], const double speed_ocs[3],
                                  const double rotation_ocs[3], bool trim)
{
  constexpr const char* METHOD = "TVK::CAeroplane::setInTheFlight";
  if (!position || !angles || !speed_ocs || !rotation_ocs)
    return CDebugInfo::errorMessage(RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                    "NULL pointer(s) has found among the arguments of the function!"),
           PLACEMENT_REFUSED;
  if (!finite(position, 3) || !finite(angles, 3) || !finite(speed_ocs, 3) || !finite(rotation_ocs, 3))
    return reportNonFinite(__LINE__, METHOD);
  // Flying backwards through the air or starting below the surface is refused; exactly zero speed
  // or surface height is accepted.
  if (speed_ocs[0] < 0.0 || position[1] < m_pTerrain->getGeneralSurfaceHeight(position[0], position[2]))
    return PLACEMENT_REFUSED;
  placeBody(m_Body, CVector3D(position), angles[0], angles[1], angles[2]);
  // Needs the new position, and must run before the speed is composed because it also sets m_Wind.
  readAir();
  // The speed is through the air: the wind carries the aircraft besides.
  const CVector3D speed = m_Body.getOrientation().calcVector3D_bcsByVector3D_ocs(CVector3D(speed_ocs)) + m_Wind;
  m_Body.setSpeedX_bcs(speed.x), m_Body.setSpeedY_bcs(speed.y), m_Body.setSpeedZ_bcs(speed.z);
  m_Body.calcSpeed_ocsBySpeed_bcs();
  m_Body.setRotationSpeed_ocs(CVector3D(rotation_ocs));
  m_LandingGear.reset(false);
  m_Cockpit.reset(false);
  // Taking the wind off again gives the speed through the air: 100 m/s with a 10 m/s tailwind
  // moves the body at 110 m/s, yet the airspeed is 100.
  const double airspeed = (m_Body.getSpeed_bcs() - m_Wind).length();
  if (trim)
    trimLevel(airspeed);
  // Comes after trimLevel, which may have just replaced the throttle setting. Without trim the
  // earlier setting stays in force.
  m_PowerPlant.setThrottle(m_Controls[CONTROL_THROTTLE]);
  m_PowerPlant.place(true, true, m_Air, airspeed);
  // A positive timer belongs to the present state and a negative one to the other, as in
  // updateTimers, so the aircraft counts as long airborne.
  m_dInFlightTimer = LONG_AGO;
  m_dInContactTimer = -LONG_AGO;
  // The forces are worked out once without moving the body, so the air data already fits the new
  // placement before the first step.
  SForces forces;
  calcForces(forces);
  updateAirData(forces, 0.0);
  return RESULT_OK;
}

// position[1] is the height above the terrain: ground at 120 m and a value of 1.5 put the
// reference point at 121.5 m. The aircraft stands still with wings level and its controls reset.
RESULT CAeroplane::setOnTheGround(const double position[3], double heading, double pitch, int mode)
{
  constexpr const char* METHOD = "TVK::CAeroplane::setOnTheGround";
  if (!position)
    return CDebugInfo::errorMessage(RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                    "NULL pointer(s) has found among the arguments of the function!");
  if (!finite(position, 3) || !std::isfinite(heading) || !std::isfinite(pitch))
    return reportNonFinite(__LINE__, METHOD), RESULT_BAD_INPUT;
  const double ground = m_pTerrain->getGeneralSurfaceHeight(position[0], position[2]);
  placeBody(m_Body, CVector3D(position[0], ground + position[1], position[2]), heading, pitch, 0.0);
  m_Body.setSpeed_ocs(CVector3D());
  m_Body.setRotationSpeed_ocs(CVector3D());
  std::fill(std::begin(m_Controls), std::end(m_Controls), 0.0);
  m_ControlSystem.reset();
  m_LandingGear.reset(true);
  m_Cockpit.reset(false);
  m_dInFlightTimer = -LONG_AGO;
  m_dInContactTimer = 0.0;
  readAir();
  m_PowerPlant.setThrottle(0.0);
  // Mode 2 passes true for both flags, as a placement in flight does, mode 1 only for the second,
  // and mode 0 for neither.
  m_PowerPlant.place(mode == 2, mode >= 1, m_Air, 0.0);
  SForces forces;
  calcForces(forces);
  updateAirData(forces, 0.0);
  return RESULT_OK;
}

// Expects the body placed and the air read. It changes the throttle, the pitch trimmer, the stick
// and the attitude, but keeps the velocity over the ground.
void CAeroplane::trimLevel(double airspeed)
{
  // Lift and the thrust's lift share carry the weight, thrust balances drag, the elevator cancels
  // the pitching moment; the nose is raised by the angle of attack about the own z axis.
  const double area = m_pData->m_dWingArea;
  const double q = 0.5 * m_Air.m_dDensity * airspeed * airspeed;
  const double weight = m_Body.getMass() * g_SeaLevelGravitation;
  const double flaps = m_ControlSystem.getFlapsAngle();
  const SAeroSurfaces surfaces = calcSurfaces();
  const double maxThrust = m_PowerPlant.calcMaxThrust(airspeed, m_Air.m_dDensity);
  double alpha = 0.0, thrust = 0.0;
  // Angle and thrust depend on each other, so they are refined in turn over 50 passes. With a
  // weight of 30000 N, a thrust of 5000 N and an angle of 0.1 rad, the wing has to carry about
  // 29501 N. Without dynamic pressure or wing area the loop is skipped, which avoids the division
  // by zero and leaves both at 0.
  for (int i = 0; i < 50 && q * area > 0.0; ++i)
  {
    alpha = m_Aero.calcAlphaForLift((weight - thrust * std::sin(alpha)) / (q * area), flaps);
    const double lift = m_Aero.calcLiftCoefficient(alpha, flaps);
    thrust = std::min(q * area * m_Aero.calcDragCoefficient(alpha, lift, surfaces) / std::cos(alpha), maxThrust);
  }
  const double throttle = maxThrust > 0.0 ? std::clamp(thrust / maxThrust, 0.0, 1.0) : 0.0;
  CVector3D force, moment;
  // Only the moment is used: its z part, divided by pressure, area and chord, becomes the pitching
  // coefficient the elevator has to cancel as well.
  m_PowerPlant.calcSteadyThrust(throttle, airspeed, m_Air.m_dDensity, force, moment);
  const double extra = q * area > 0.0 ? moment.z / (q * area * m_Aero.getChord()) : 0.0;
  const double elevator = m_Aero.calcElevatorForPitch(alpha, extra);
  const double elevatorThrow = m_pData->m_ControlThrows[0];
  m_Controls[CONTROL_THROTTLE] = throttle;
  m_ControlSystem.setChannelPosition(CHANNEL_PITCH, 0.0);
  // The trimmer holds the elevator so that the stick can stay centred. The minus matches the one
  // in calcSurfaces: an elevator of −0.05 rad with a throw of 0.5 rad needs a trim of 0.1.
  m_ControlSystem.setTrimmerPosition(CHANNEL_PITCH, elevatorThrow > 0.0 ? std::clamp(-elevator / elevatorThrow, -1.0, 1.0) : 0.0);

  // Speed and spin are saved in the fixed axes and written back after the turn, so the nose rises
  // while the path stays. The own-axes values must then be derived again, or they would still
  // belong to the old attitude.
  const CVector3D speed = m_Body.getSpeed_bcs(), rotation = m_Body.getRotationSpeed_bcs();
  m_Body.getOrientation().rotate(CVector3D(0.0, 0.0, alpha), 1.0);
  m_Body.setSpeedX_bcs(speed.x), m_Body.setSpeedY_bcs(speed.y), m_Body.setSpeedZ_bcs(speed.z);
  m_Body.setRotationSpeedX_bcs(rotation.x), m_Body.setRotationSpeedY_bcs(rotation.y);
  m_Body.setRotationSpeedZ_bcs(rotation.z);
  m_Body.calcSpeed_ocsBySpeed_bcs();
  m_Body.calcRotationSpeed_ocsByRotationSpeed_bcs();
}

SAeroSurfaces CAeroplane::calcSurfaces() const
{
  const double* throws = m_pData->m_ControlThrows;
  const CControlSystem& c = m_ControlSystem;
  SAeroSurfaces s;
  // Stick back raises the elevator's trailing edge, as does nose-up stabiliser trim; the right
  // pedal swings the rudder's to the right.
  s.m_dElevator = -c.getElevatorDeflection() * throws[0] - c.getStabilizerAngle();
  // The throws are ordered elevator, aileron, rudder, which differs from the order of the
  // effectiveness values in m_Control.
  s.m_dAileron = c.getAileronDeflection() * throws[1];
  s.m_dRudder = -c.getRudderDeflection() * throws[2];
  s.m_dFlaps = c.getFlapsAngle();
  s.m_dGear = getControl(CONTROL_GEAR);
  s.m_dBombDoors = m_Controls[CONTROL_BOMB_DOORS];
  s.m_dAirBrakes = c.getAirBrakesPosition();
  s.m_dExtraDrag = m_dCargoDrag + m_iBombs * m_dBombDrag + m_dDamageDrag + m_pAirframe->getDamageDrag() + m_dAdditionalDrag;
  return s;
}

// Pressures are given as shares of the one at top speed in air of g_AirDensity, so half the top
// speed in such air gives 0.25. simulate calls this before the step's forces are known, so the
// forces and pressures are those left from before. A type without a top speed keeps the default
// pressures.
SStickLoads CAeroplane::calcStickLoads() const
{
  const double top = m_pData->m_Performance[0];
  const double topPressure = 0.5 * g_AirDensity * top * top;
  SStickLoads loads;
  loads.m_dPitchForce = m_dPitchForce;
  loads.m_dRollForce = m_dRollForce;
  if (topPressure > 0.0)
    loads.m_dTailPressure = m_dDynamicPressureTail / topPressure, loads.m_dTipPressure = m_dDynamicPressureWingTips / topPressure;
  loads.m_dShake = getAerodynamicShake();
  return loads;
}

// Shows the starting engine with the largest state value; on a tie the higher number wins. With
// engines 1 and 3 starting at 2.0 and 5.0, engine 3 is shown. If none is starting, both readings
// are 0.
void CAeroplane::showStartReadings()
{
  double x = 0.0, y = 0.0;
  for (int n = 1; n <= m_PowerPlant.getEnginesCount(); ++n)
  {
    const CAECS* unit = getPointerToEngine(n)->getPointerToAECS();
    if (unit->getState() != AECS_STATE_STARTING || unit->getStateValue() < y)
      continue;
    x = unit->getStartReading();
    y = unit->getStateValue();
  }
  m_CockpitInstruments.setStartReadings(x, y);
}

// Refreshes air and wind for the body's present position, so it must follow any change of place.
// Without an atmosphere object it falls back on standard air and a calm.
void CAeroplane::readAir()
{
  const CVector3D& at = m_Body.getPosition();
  m_Air = SAirState{};
  if (m_pAtmosphere)
  {
    m_pAtmosphere->calcAirState(at.y, m_Air);
    double point[3], wind[3] = {};
    at.toArray(point);
    m_pAtmosphere->getWind(point, false, 1.0, wind);
    m_Wind = CVector3D(wind);
  }
  else
  {
    CAtmosphere::calcStandardAirState(at.y, m_Air);
    m_Wind = CVector3D();
  }
}

// Sums air loads, thrust and ground contact. Weight is left out, because simulate gives gravity to
// the integration separately.
void CAeroplane::calcForces(SForces& out, double dt)
{
  const COrientation& axes = m_Body.getOrientation();
  const CVector3D air_ocs = axes.calcVector3D_ocsByVector3D_bcs(m_Body.getSpeed_bcs() - m_Wind);
  m_Aero.calcLoads(air_ocs, m_Air.m_dDensity, calcSurfaces(), out.m_Aero, m_Air.m_dSoundSpeed,
                   m_Body.getRotationSpeed_ocs());
  // Must run before the air force is added to the thrust, so that the gear and the body are given
  // the reduced load.
  applyLostLift(out.m_Aero, air_ocs, out.m_Aero.m_Force_ocs, out.m_Aero.m_Moment_ocs);
  CVector3D thrust, thrustMoment;
  m_PowerPlant.calcThrust(air_ocs.length(), m_Air.m_dDensity, thrust, thrustMoment);
  const CVector3D carried_ocs = out.m_Aero.m_Force_ocs + thrust;
  const CVector3D carried_bcs = axes.calcVector3D_bcsByVector3D_ocs(carried_ocs);
  SGroundControls ground;
  m_LandingGear.fillGroundControls(m_ControlSystem.getPedalsPosition(), ground);
  CVector3D contact, contactMoment;
  // The gear is told what air and thrust already carry, so this sum has to be complete before the
  // contact is solved.
  out.m_iContacts = m_Gear.calcForces(m_Body, *m_pTerrain, ground, contact, contactMoment, dt, carried_bcs);
  m_LandingGear.update(m_Gear, *m_pTerrain);

  out.m_Force_bcs = carried_bcs + contact;
  out.m_Moment_ocs = out.m_Aero.m_Moment_ocs + thrustMoment + contactMoment;
  out.m_RateDamping = out.m_Aero.m_RateDamping;
  // Force per mass without gravity, as an accelerometer feels it: 30000 N on 3000 kg gives 10
  // m/s².
  out.m_Specific_ocs = (carried_ocs + axes.calcVector3D_ocsByVector3D_bcs(contact)) * (1.0 / m_Body.getMass());
}

// Advances the aeroplane by one step. The systems move first, as the forces depend on their new
// positions; the body is integrated next, and timers, air data, weapons and animation follow from
// the result.
RESULT CAeroplane::simulate(double dt)
{
  constexpr const char* METHOD = "TVK::CAeroplane::simulate";
  // Written as a negated range so that a NaN step, which fails both comparisons, is refused too.
  if (!(dt > 0.0 && dt <= MAX_STEP))
    return CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, METHOD,
                                    "The step %g s is outside 0 .. %g s!\n\nAirplane model name: \"%s\"", dt, MAX_STEP,
                                    m_pData->m_sModelName.c_str());
  readAir();
  m_ControlSystem.simulate(dt, calcStickLoads());
  m_LandingGear.simulate(dt);
  // A wrecked cockpit jams the canopy until it is repaired.
  m_Cockpit.setCanopyJammed(m_pAirframe->isCockpitWrecked());
  m_Cockpit.simulate(dt);
  m_PowerPlant.simulate(m_Air, (m_Body.getSpeed_bcs() - m_Wind).length(), m_Body.getPosition().y, dt);
  showStartReadings();
  m_pAirframe->simulate(dt);
  applyAirframeLosses();
  if (m_pPipeline)
  {
    double alpha = 0.0, beta = 0.0;
    calcAnglesOfAttackAndSlipInCoG(alpha, beta, false);
    m_pPipeline->setAirData(m_Instruments.m_dEAS, beta);
    m_pPipeline->simulate(dt);
    m_pPipeline->showSensors(m_CockpitInstruments);
  }
  SForces forces;
  calcForces(forces, dt);
  // Fragments skip impact and load-factor handling. The factor is the air force along the
  // aircraft's own y axis over its weight: 29420 N on 1000 kg is about 3.
  if (!m_bFragment)
  {
    applyImpacts();
    applyLoadFactor(forces.m_Aero.m_Force_ocs.y / (m_Body.getMass() * g_SeaLevelGravitation));
  }
  CVector3D external, externalMoment;
  if (m_pAirframe->takeExternalLoads(external, externalMoment))
  {
    forces.m_Force_bcs += m_Body.getOrientation().calcVector3D_bcsByVector3D_ocs(external);
    forces.m_Moment_ocs += externalMoment;
  }
  // Kept so that a step ending in a non-finite state can be undone. Only the body is put back; the
  // systems advanced above keep their new state, and the rest of the step is left out.
  const CDynamicBody before = m_Body;
  m_Body.integrate(forces.m_Force_bcs, forces.m_Moment_ocs, forces.m_RateDamping,
                   CVector3D(0.0, -g_SeaLevelGravitation, 0.0), dt);
  if (!finite(m_Body))
  {
    m_Body = before;
    reportNonFinite(__LINE__, METHOD);
    return RESULT_BAD_INPUT;
  }
  updateTimers(forces.m_iContacts > 0, dt);
  updateAirData(forces, dt);
  simulateWeapons(dt);
  m_pASS->update(getClosestDistanceToTerrainGeneralSurfaceWithMaxRoughnessDuringTheTime(CASS::LOOK_AHEAD),
                 getContactDistance());
  writeAnimationArguments();
  return RESULT_OK;
}

// Each timer counts up from zero in its own state and down from zero in the other, so its sign
// tells the state and its size the time. The std::min and std::max drop the old count at a change:
// 5 s in flight becomes −0.02 on the first contact step of 0.02 s.
void CAeroplane::updateTimers(bool contact, double dt)
{
  if (contact)
  {
    // The first step of contact reads exactly 0 and later ones add dt, whereas the flight timer
    // already starts at dt.
    m_dInContactTimer = m_dInContactTimer < 0.0 ? 0.0 : m_dInContactTimer + dt;
    m_dInFlightTimer = std::min(m_dInFlightTimer, 0.0) - dt;
  }
  else
  {
    m_dInContactTimer = std::min(m_dInContactTimer, 0.0) - dt;
    m_dInFlightTimer = std::max(m_dInFlightTimer, 0.0) + dt;
  }
}

double CAeroplane::getClosestDistanceToTerrainGeneralSurfaceWithMaxRoughnessDuringTheTime(double t) const
{
  // Ends and middle of the straight path ahead.
  const CVector3D& at = m_Body.getPosition();
  const CVector3D& v = m_Body.getSpeed_bcs();
  // A negative or non-finite time counts as 0, so that only the present position is measured. At
  // 60 m/s and 4 s the samples lie 0, 120 and 240 m along the path.
  const double span = std::isfinite(t) ? std::max(t, 0.0) : 0.0;
  double closest = m_pTerrain->getDistanceToGeneralSurfaceWithMaxRoughness(at);
  for (double share : {0.5, 1.0})
    closest = std::min(closest, m_pTerrain->getDistanceToGeneralSurfaceWithMaxRoughness(at + v * (span * share)));
  return closest;
}
} // namespace TVK
