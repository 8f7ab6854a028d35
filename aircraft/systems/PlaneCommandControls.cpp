// Flight and cockpit command controls: flaps, gear, brakes and lights from the pilot's buttons,
// the adjustable stabiliser and trimmer sync, the commanded direction and the release of every
// command when nobody flies the aircraft.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/PlaneControlValues.h"

#include "base/InList.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Orientation.h"
#include "interfaces/flightmodel/Pilot.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr std::int32_t CTRL_TRIM_AXES = 7; // yaw, pitch, roll trims follow
constexpr std::int32_t CTRL_STABILIZER = 17;
constexpr std::int32_t CTRL_STABILIZER_UP = 18;
constexpr std::int32_t CTRL_STABILIZER_DN = 19;
constexpr std::int32_t CTRL_FLAPS_UP = 22;
constexpr std::int32_t CTRL_FLAPS_DN = 23;
constexpr std::int32_t CTRL_GEAR = 24;
constexpr std::int32_t CTRL_GEAR_UP = 25;
constexpr std::int32_t CTRL_GEAR_DN = 26;
constexpr std::int32_t CTRL_TAIL_WHEEL_LOCK = 27;
constexpr std::int32_t CTRL_WHEEL_BRAKES = 28; // common, left, right, central follow
constexpr std::int32_t CTRL_PARKING_BRAKES = 32;
constexpr std::int32_t CTRL_COCKPIT_LIGHTS = 166;
constexpr std::int32_t CTRL_LANDING_LIGHTS = 167;
constexpr std::int32_t CTRL_NAVIGATION_LIGHTS = 168;
constexpr std::int32_t CTRL_FORMATION_LIGHTS = 169;
constexpr std::uint8_t SOURCE_AI = 1;
constexpr std::uint8_t SOURCE_PLAYER = 2;
// The pilot's air-start switch, kept clear while the flight model settles.
constexpr int PILOT_SWITCH_SETTLING = TVK::PILOT_SWITCH_AIR_START;
constexpr double COMMAND_CONTROLS_SETTLING_TIME = 3.0;
// Dead band around the default position, within which the driven types get a stop command.
constexpr double STABILIZER_TOLERANCE = 0.01;

// Stabilisers set straight to their default under the AI, and those driven towards it.
constexpr int STABILIZER_SET_TYPES[] = {2, 6, 14, 18, 23, 34, 35, 43, 46, 47, 53, 55, 66, 74, 79, 81};
constexpr int STABILIZER_DRIVEN_TYPES[] = {9, 24, 37, 56, 68};

// An aircraft that lacks the control gives a null pointer, and the value is then dropped.
void setAxis(const CPilotControls& controls, std::int32_t control, double value)
{
  if (inputinterface::ControlValue<double>* axis = controls.axisControl(control))
    axis->setValue(value);
}
} // namespace

// The forms without a controls argument build a view of this aircraft's controls for a single
// call; the others let a caller share one view among several.
void CPlane::gearFlapsAndBrakesControl()
{
  gearFlapsAndBrakesControl(CPilotControls(*this));
}

// Passes the pilot's inputs on in three ways: flaps follow the state of their button pair, brake
// axes are copied on each call, and gear, tail wheel lock and parking brake act on presses.
void CPlane::gearFlapsAndBrakesControl(const CPilotControls& controls)
{
  TVK::CPilot* pilot = m_pPilot;
  if (!pilot)
    return;
  // Down is given as the first of the pair, so CP_FIRST lowers the flaps. A stop withdraws both
  // commands, and any other result leaves them as they are.
  switch (controls.pair(CTRL_FLAPS_DN, CTRL_FLAPS_UP))
  {
  case CP_STOP:
    pilot->flapsDnCommand(false);
    pilot->flapsUpCommand(false);
    break;
  case CP_FIRST:
    pilot->flapsDnCommand(true);
    break;
  case CP_SECOND:
    pilot->flapsUpCommand(true);
    break;
  default:
    break;
  }
  // The switch commands toggle, so they must run per press; sent for as long as a button is held,
  // they would flip back and forth.
  forEachControlPress(controls, CTRL_GEAR, [pilot] { pilot->switchGearCommand(); });
  forEachControlPress(controls, CTRL_GEAR_UP, [pilot] { pilot->gearUpCommand(); });
  forEachControlPress(controls, CTRL_GEAR_DN, [pilot] { pilot->gearDnCommand(); });
  forEachControlPress(controls, CTRL_TAIL_WHEEL_LOCK, [pilot] { pilot->switchTailWheelLockCommand(); });
  pilot->setWheelBrakesSignal(controls.axis(CTRL_WHEEL_BRAKES));
  // The offsets rely on the left, right and central brake controls directly following the common
  // one, up to number 31.
  pilot->setWheelBrakesLeftSignal(controls.axis(CTRL_WHEEL_BRAKES + 1));
  pilot->setWheelBrakesRightSignal(controls.axis(CTRL_WHEEL_BRAKES + 2));
  pilot->setWheelBrakesCentralSignal(controls.axis(CTRL_WHEEL_BRAKES + 3));
  forEachControlPress(controls, CTRL_PARKING_BRAKES, [pilot] { pilot->switchParkingBrakesCommand(); });
}

void CPlane::lightsControl()
{
  lightsControl(CPilotControls(*this));
}

void CPlane::lightsControl(const CPilotControls& controls)
{
  TVK::CPilot* pilot = m_pPilot;
  if (!pilot)
    return;
  forEachControlPress(controls, CTRL_COCKPIT_LIGHTS, [pilot] { pilot->switchCockpitLightsCommand(); });
  forEachControlPress(controls, CTRL_NAVIGATION_LIGHTS, [pilot] { pilot->switchNavigationLightsCommand(); });
  forEachControlPress(controls, CTRL_LANDING_LIGHTS, [pilot] { pilot->switchLandingLightsCommand(); });
  forEachControlPress(controls, CTRL_FORMATION_LIGHTS, [pilot] { pilot->switchFormationLightsCommand(); });
}

void CPlane::adjustableStabilizerControl()
{
  adjustableStabilizerControl(CPilotControls(*this));
}

// Who flies the aircraft decides the path: a player's axis and buttons are passed on, the AI gets
// the default position by one of two ways depending on the type, and any other source leaves the
// stabiliser alone.
void CPlane::adjustableStabilizerControl(const CPilotControls& controls)
{
  TVK::CPilot* pilot = m_pPilot;
  if (!pilot)
    return;
  const TVK::CControlSystem* system = m_pAeroplane ? &m_pAeroplane->getControlSystem() : nullptr;
  const std::uint8_t source = m_Release.m_uPilotControlMode;
  if (source == SOURCE_PLAYER)
  {
    // The axis runs opposite to the signal. reSetAdjustableStabilizerControl writes it back with
    // the same inversion, so both signs must change together.
    pilot->setAdjustableStabilizerSignal(-controls.axis(CTRL_STABILIZER));
    // Up is the first of the pair and gives -1, down gives 1, which matches the inverted axis
    // above.
    switch (controls.pair(CTRL_STABILIZER_UP, CTRL_STABILIZER_DN))
    {
    case CP_STOP:
      pilot->setAdjustableStabilizerCommand(0);
      break;
    case CP_FIRST:
      pilot->setAdjustableStabilizerCommand(-1);
      break;
    case CP_SECOND:
      pilot->setAdjustableStabilizerCommand(1);
      break;
    default:
      break;
    }
    return;
  }
  if (source != SOURCE_AI)
    return;
  if (listed(STABILIZER_SET_TYPES, m_planeType))
    pilot->setAdjustableStabilizerSignal(system ? system->getAdjustableStabilizerDefaultPosition() : 0.0);
  else if (listed(STABILIZER_DRIVEN_TYPES, m_planeType))
  {
    if (!system)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__,
                                    "SimulationSystem::CPlane::adjustableStabilizerControl", "ASSERTE!");
      return;
    }
    // The command carries only a direction, so it is chosen anew on each call from the remaining
    // offset. With a default of 0.5 and a position of 0.3 it is 1; once within 0.01 it is 0, which
    // keeps the stabiliser from hunting around its target.
    const double offset = system->getAdjustableStabilizerDefaultPosition() - system->getAdjustableStabilizerPosition();
    pilot->setAdjustableStabilizerCommand(std::fabs(offset) <= STABILIZER_TOLERANCE ? 0 : offset > 0.0 ? 1 : -1);
  }
}

void CPlane::checkReSetTrimmersControl(bool force)
{
  checkReSetTrimmersControl(force, CPilotControls(*this));
}

// Copies the trimmers' real positions back to the input axes and the pilot's signals, so that an
// old axis value does not pull a trimmer away again. Only trimmers worked as axes take part, and
// without force only those with a reset command.
void CPlane::checkReSetTrimmersControl(bool force, const CPilotControls& controls)
{
  // The control system is the source of the positions, so without it there is nothing to copy and
  // the failure is reported with the model's name.
  const TVK::CControlSystem* system = m_pAeroplane ? &m_pAeroplane->getControlSystem() : nullptr;
  if (!system)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__,
                                  "SimulationSystem::CPlane::checkReSetTrimmersControl",
                                  "Can not get the pointer to the Control System!\n\nAirplane model name: \"%s\"",
                                  lookupModelName());
    return;
  }
  for (int channel = TVK::CHANNEL_YAW; channel < TVK::CHANNELS_COUNT; ++channel)
  {
    if (!system->isTrimmerAsAxis(channel) || !(force || system->isTrimmerResetCommand(channel)))
      continue;
    const double p = system->getTrimmerNormalizedPosition(channel);
    // The pitch and roll axes run the other way round from their trimmers.
    setAxis(controls, CTRL_TRIM_AXES + channel, channel == TVK::CHANNEL_YAW ? p : -p);
    // The axis is already written at this point, so it is brought into line even when there is no
    // pilot object.
    if (!m_pPilot)
      continue;
    // The signal takes the position unchanged for all three channels; only the axis is inverted
    // for pitch and roll. A position of 0.2 in pitch gives an axis of -0.2 and a signal of 0.2.
    if (channel == TVK::CHANNEL_YAW)
      m_pPilot->setYawTrimmerSignal(p);
    else if (channel == TVK::CHANNEL_PITCH)
      m_pPilot->setPitchTrimmerSignal(p);
    else
      m_pPilot->setRollTrimmerSignal(p);
  }
}

// Brings the stabiliser's axis and the pilot's signal back to the control system's own value. A
// value of 0.3 is stored as -0.3 on the axis, and adjustableStabilizerControl later turns it back
// into 0.3.
void CPlane::reSetAdjustableStabilizerControl()
{
  const TVK::CControlSystem* system = m_pAeroplane ? &m_pAeroplane->getControlSystem() : nullptr;
  if (!system || !system->isStabilizerAdjustable())
    return;
  const double v = system->getAdjustableStabilizerControl();
  setAxis(CPilotControls(*this), CTRL_STABILIZER, -v);
  if (m_pPilot)
    m_pPilot->setAdjustableStabilizerSignal(v);
}

// Drops gathered forces and everything held down, then lines the axes up with the stabiliser and
// trimmers as they stand.
void CPlane::releaseControls()
{
  resetExternalForcesAndMoments();
  for (SWeaponGroupTrigger& group : m_GunFiring.m_Groups)
    group.m_bHeld = false;
  // The trigger groups and the single guns each keep their own held state, so both have to be
  // cleared for firing to end.
  for (SPlaneGun& gun : m_Guns)
    if (gun.m_bPresent)
      gun.m_bFireButton = false;
  // Straight on the flight model: a pilot who left the cockpit no longer gives commands.
  if (m_pAeroplane)
  {
    m_pAeroplane->getOrdnanceControls().bombsThrowCommand(false);
    m_pAeroplane->getOrdnanceControls().rocketsLaunchCommand(false);
  }
  reSetAdjustableStabilizerControl();
  // Forced, because no reset command need be present when the pilot leaves.
  checkReSetTrimmersControl(true);
  m_ControllersBank.m_bResetPending = 1;
}

// Clears the forces and moments gathered per part together with their pending flags, so that no
// old sum is still marked for use.
void CPlane::resetExternalForcesAndMoments()
{
  // Only the flight model's items gather anything; the anchors stay with their contacts.
  const unsigned count = std::min(m_nItems, unsigned(SPartCollisionsInfo::MAX_ITEMS));
  for (unsigned i = 0; i < count; ++i)
  {
    SPartCollisionsInfo& info = m_PartCollisions[i];
    std::fill(std::begin(info.m_ForceSum), std::end(info.m_ForceSum), 0.0);
    std::fill(std::begin(info.m_MomentSum), std::end(info.m_MomentSum), 0.0);
    info.m_bForcePending = 0;
    info.m_bMomentPending = 0;
  }
  // The running totals belong to the per-part sums and must be cleared along with them.
  m_dForceMagnitudeSum = 0.0;
  m_dMomentMagnitudeSum = 0.0;
}

// Tells whether the pilot is being steered by a direction instead of by the stick. An attached
// target comes first, and the mouse is asked only for a player without one.
bool CPlane::commandedDirectionControl()
{
  TVK::CPilot* pilot = m_pPilot;
  if (!pilot)
    return false;
  double direction[3] = {};
  const bool mouse = !m_bAttachedTarget && m_Release.m_uPilotControlMode == SOURCE_PLAYER &&
                     mouseControlDirection(direction);
  // The mode is set on every call, so it also switches off once neither source applies. It is then
  // read back, and the pilot's answer decides whether to go on.
  pilot->setCommandedDirectionMode(m_bAttachedTarget || mouse);
  if (!pilot->getCommandedDirectionMode())
    return false;
  // Repeated on each call during the first 3 s of flight model time, so a switch set again in that
  // span is cleared again.
  if (m_dFlightModelTime < COMMAND_CONTROLS_SETTLING_TIME)
    pilot->setSwitch(PILOT_SWITCH_SETTLING, false);
  if (m_bAttachedTarget)
  {
    commandDirection(m_AttachedTargetDirection);
    return true;
  }
  m_Options.m_bCourseWeaponsAimingHelp = true;
  const Vec3d position = getWorldPosition();
  const double reach = commandDirection(direction) ? LOOK_AT_DISTANCE : 0.0;
  double* lookAt = m_AimingHelp.m_LookAt;
  lookAt[0] = position.x + reach * direction[0];
  lookAt[1] = position.y + reach * direction[1];
  lookAt[2] = position.z + reach * direction[2];
  return true;
}

// Turns a direction into commanded yaw and pitch. It needs m_pPilot, which the caller has checked.
// The length serves only to reject zero, infinite or NaN input, so the direction need not be
// normalised.
bool CPlane::commandDirection(const double direction[3])
{
  const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
  if (!std::isfinite(length) || length <= 0.0)
    return false;
  double yaw = 0.0;
  double pitch = 0.0;
  TVK::CDirectionMethods::calcAzimuthAndElevationByVector3D(TVK::CVector3D(direction[0], direction[1], direction[2]),
                                                           yaw, pitch);
  // Straight along the reference direction the pilot is left alone, pitch and all.
  if (yaw != 0.0)
  {
    m_pPilot->setCommandedYaw(yaw);
    m_pPilot->setCommandedPitch(pitch);
  }
  // True means the direction was usable, even if its yaw was zero and no command was given.
  return true;
}

bool CPlane::mouseControlDirection(double[3]) const
{
  return false;
}

// Detaching clears the stored direction. Attaching without one stores zeros, which
// commandDirection rejects: the commanded mode then stays on while yaw and pitch keep their last
// commands.
void CPlane::setAttachedTarget(bool attached, const double* direction)
{
  m_bAttachedTarget = attached;
  for (int i = 0; i < 3; ++i)
    m_AttachedTargetDirection[i] = attached && direction ? direction[i] : 0.0;
}
} // namespace SimulationSystem
