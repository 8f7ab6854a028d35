/*
 * Turns the pilot's inputs into control signals and passes cockpit commands on to the aeroplane's
 * parts. Stick signals are stored by setAxisSignal and sent to the control system once per step by
 * simulation, which may replace them with a commanded direction or a turn. Commands go through act
 * or actOnGear, which check for an aeroplane and for a pilot able to control it before running the
 * action. Changes in life, consciousness or presence in the cockpit run updateHands, which centres
 * the stick whenever control is lost or regained.
 */
#include "interfaces/flightmodel/Pilot.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace TVK
{
namespace
{
// The switches whose OR switch 0 keeps.
constexpr int FIRST_SUMMED_SWITCH = 1;
constexpr int LAST_SUMMED_SWITCH = 7;
} // namespace

CPilot::CPilot(CAeroplane* aeroplane) : m_pAeroplane(aeroplane)
{
  // Standard layout guarantees that the object's address is also the address of its first member,
  // which readers of the raw switch bytes depend on. A virtual method or a member placed before
  // m_Switches would break this, and the build stops here instead.
  static_assert(std::is_standard_layout_v<CPilot>, "the aircraft reads the switches at the pilot's address");
  static_assert(offsetof(CPilot, m_Switches) == 0 && sizeof(SPilotSwitches) == PILOT_SWITCHES_COUNT,
                "the switches must be the pilot's first bytes");
}

unsigned char CPilot::getSwitch(int index) const
{
  return index >= 0 && index < PILOT_SWITCHES_COUNT ? m_Switches.m_Bytes[index] : 0;
}

// Refuses an index out of range with false. Switch 0 can be written directly too, but the next
// write to a switch from 1 to 7 recomputes it.
bool CPilot::setSwitch(int index, bool value)
{
  if (index < 0 || index >= PILOT_SWITCHES_COUNT)
    return false;
  unsigned char* bytes = m_Switches.m_Bytes;
  bytes[index] = value ? 1 : 0;
  if (index >= FIRST_SUMMED_SWITCH && index <= LAST_SUMMED_SWITCH)
  {
    // The OR is rebuilt from the whole group because clearing one switch says nothing about the
    // others. With 3 and 5 on, clearing 3 leaves byte 0 at 1, and clearing 5 as well brings it to
    // 0.
    unsigned char any = 0;
    for (int i = FIRST_SUMMED_SWITCH; i <= LAST_SUMMED_SWITCH; ++i)
      any |= bytes[i];
    bytes[0] = any;
  }
  return true;
}

void CPilot::setAeroplane(CAeroplane* aeroplane)
{
  m_pAeroplane = aeroplane;
  // The revision rises on every call, even for the same or a null pointer, so whoever compares
  // revisions sees that the engine axis limits may have changed.
  ++m_uEngineAxisLimitsRevision;
}

void CPilot::simulation(double dt)
{
  static_assert(int(PILOT_AXIS_YAW) == int(CHANNEL_YAW) && int(PILOT_AXIS_PITCH) == int(CHANNEL_PITCH) &&
                  int(PILOT_AXIS_ROLL) == int(CHANNEL_ROLL),
                "the pilot's axes are the control system's channels");
  // This comes before the early return so that a change of control is noticed even in a step
  // without an aeroplane or with no time to run.
  updateHands();
  // Written as a negation so that a NaN dt is turned away along with zero and negative ones.
  if (!m_pAeroplane || !(dt > 0.0))
    return;
  // The overrides below work on a copy, so the stored stick signals survive them and apply again
  // as soon as the command or turn ends.
  double signals[PILOT_AXES_COUNT] = {m_Signals[0], m_Signals[1], m_Signals[2]};
  if (isControlling() && m_bCommandedDirection)
  {
    signals[PILOT_AXIS_PITCH] = std::clamp(COMMAND_GAIN * m_dCommandedPitch, -1.0, 1.0);
    // The commanded yaw is flown by banking: it drives the roll axis and leaves the yaw channel to
    // the pedals or to a turn. The clamp makes a large command a full deflection.
    signals[PILOT_AXIS_ROLL] = std::clamp(COMMAND_GAIN * m_dCommandedYaw, -1.0, 1.0);
  }
  // A turn of −1 or 1 becomes full deflection on the yaw axis in place of the stored signal, while
  // 0 lets the stored signal through.
  if (isControlling() && m_iTurn != 0)
    signals[PILOT_AXIS_YAW] = m_iTurn;
  CControlSystem* controls = m_pAeroplane->getPointerToControlSystem();
  // The axis number doubles as the channel number, which the static_assert at the top of the
  // method guarantees.
  for (int axis = 0; axis < PILOT_AXES_COUNT; ++axis)
    controls->setChannelSignal(axis, signals[axis]);
}

// The common gate of the commands. No aeroplane is reported as an error, while a pilot who is not
// in control gets RESULT_NOTHING_TO_DO without a message. The pointer comes back non-null just
// when the action may run; otherwise the reason is in result.
CAeroplane* CPilot::actingOn(const char* method, RESULT& result) const
{
  if (!m_pAeroplane)
    result =
      CDebugInfo::errorMessage(RESULT_MISSING_OBJECT, 1, 1, __LINE__, method, "The pointer to the Airplane is NULL!");
  else
    result = isControlling() ? RESULT_OK : RESULT_NOTHING_TO_DO;
  return result == RESULT_OK ? m_pAeroplane : nullptr;
}

namespace
{
// An action that answers nothing succeeded.
template <class TAction, class TObject>
RESULT perform(TAction& action, TObject& object)
{
  // The branch is chosen at compile time from the action's return type: a lambda without a return
  // statement yields RESULT_OK, one that returns a RESULT has it passed through to the caller.
  if constexpr (std::is_void_v<decltype(action(object))>)
    return action(object), RESULT_OK;
  else
    return action(object);
}
} // namespace

// Runs the action on the aeroplane if actingOn allows it, and otherwise returns the reason without
// calling it. The method name serves the error message.
template <class TAction>
RESULT CPilot::act(const char* method, TAction&& action)
{
  RESULT result = RESULT_OK;
  CAeroplane* plane = actingOn(method, result);
  return plane ? perform(action, *plane) : result;
}

template <class TAction>
RESULT CPilot::actOnGear(const char* method, TAction&& action)
{
  RESULT result = RESULT_OK;
  CAeroplane* plane = actingOn(method, result);
  if (!plane)
    return result;
  CLandingGear* gear = plane->getPointerToLandingGear();
  // An aeroplane without landing gear is a normal case, so it is answered with
  // RESULT_NOTHING_TO_DO and no error message.
  return gear ? perform(action, *gear) : RESULT_NOTHING_TO_DO;
}

// A non-finite life is ignored and the old one stays. The hands are updated at once, so a pilot
// who loses control here has a centred stick before the next step.
void CPilot::setLife(double life)
{
  if (std::isfinite(life))
    m_dLife = std::clamp(life, 0.0, 1.0);
  updateHands();
}

void CPilot::outCockpit()
{
  m_bInCockpit = false;
  updateHands();
}

// Follows the same pattern as setLife: the level is limited to 0..1, a non-finite one is ignored,
// and control is judged again immediately.
void CPilot::setLossOfConsciousness(double level)
{
  if (std::isfinite(level))
    m_dLossOfConsciousness = std::clamp(level, 0.0, 1.0);
  updateHands();
}

void CPilot::updateHands()
{
  const bool controlling = isControlling();
  // Acting on changes alone is essential, because simulation calls this every step and would
  // otherwise wipe the stick signals each time.
  if (controlling == m_bControlling)
    return;
  m_bControlling = controlling;
  // Hands off centre the stick; hands back on start from the centred stick, not the input's
  // stale value.
  for (int axis = 0; axis < PILOT_AXES_COUNT; ++axis)
  {
    m_Signals[axis] = 0.0;
    // The flag stays up until takeReSet collects it, so the input side learns of the reset even if
    // it looks several steps later.
    m_ReSet[axis] = true;
  }
}

void CPilot::setAxisSignal(int axis, double value)
{
  // This check must precede the clamp, since std::clamp hands a NaN straight back and it would
  // reach the control system.
  if (!std::isfinite(value))
  {
    CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CPilot::setAxisSignal",
                             "A non-finite signal was refused! (axis %i)", axis);
    return;
  }
  // Input that arrives while the pilot is not in control is dropped, which keeps the stick where
  // updateHands centred it.
  if (isControlling())
    m_Signals[axis] = std::clamp(value, -1.0, 1.0);
}

RESULT CPilot::switchCanopyCommand()
{
  return act("TVK::CPilot::switchCanopyCommand",
             [](CAeroplane& p) { p.getPointerToCockpitControls()->switchCanopyCommand(); });
}

RESULT CPilot::removeCanopyCommand()
{
  return act("TVK::CPilot::removeCanopyCommand", [](CAeroplane& p) { p.removeCanopyCommand(); });
}

RESULT CPilot::switchRadioChannelCommand()
{
  return act("TVK::CPilot::switchRadioChannelCommand",
             [](CAeroplane& p) { p.getPointerToCockpitControls()->switchRadioChannelCommand(); });
}

RESULT CPilot::setRadioReceiverVolumeCommand(int command)
{
  return act("TVK::CPilot::setRadioReceiverVolumeCommand",
             [command](CAeroplane& p) { p.getPointerToCockpitControls()->setRadioReceiverVolumeCommand(command); });
}

RESULT CPilot::switchAltimeterPressureCommand(double height)
{
  return act("TVK::CPilot::switchAltimeterPressureCommand",
             [height](CAeroplane& p) { p.getPointerToCockpitControls()->switchAltimeterPressureCommand(height); });
}

RESULT CPilot::setContactAltitude(int command)
{
  return act("TVK::CPilot::setContactAltitude",
             [command](CAeroplane& p) { p.getPointerToCockpitControls()->setContactAltitude(command); });
}

RESULT CPilot::switchAttackSirenCommand()
{
  return act("TVK::CPilot::switchAttackSirenCommand", [](CAeroplane& p) { p.switchAttackSirenCommand(); });
}

RESULT CPilot::diveSystemCommand(bool on)
{
  return act("TVK::CPilot::diveSystemCommand",
             [on](CAeroplane& p) { p.getPointerToCockpitControls()->diveSystemCommand(on); });
}

// The turn commands do not touch the aeroplane themselves; they go through act for its checks and
// leave m_iTurn for the next simulation step to read.
RESULT CPilot::ahead()
{
  return act("TVK::CPilot::ahead", [this](CAeroplane&) { m_iTurn = 0; });
}

// The turn holds until ahead or the opposite turn replaces it.
RESULT CPilot::turnLeft()
{
  return act("TVK::CPilot::turnLeft", [this](CAeroplane&) { m_iTurn = -1; });
}

RESULT CPilot::turnRight()
{
  return act("TVK::CPilot::turnRight", [this](CAeroplane&) { m_iTurn = 1; });
}

RESULT CPilot::switchAirBrakesCommand()
{
  // This lambda returns the aeroplane's own answer, so a refusal reaches the caller instead of a
  // plain RESULT_OK.
  return act("TVK::CPilot::switchAirBrakesCommand", [](CAeroplane& p) { return p.switchAirBrakesCommand(); });
}

RESULT CPilot::flapsDnCommand(bool on)
{
  return act("TVK::CPilot::flapsDnCommand", [on](CAeroplane& p) { p.getPointerToControlSystem()->flapsDnCommand(on); });
}

RESULT CPilot::flapsUpCommand(bool on)
{
  return act("TVK::CPilot::flapsUpCommand", [on](CAeroplane& p) { p.getPointerToControlSystem()->flapsUpCommand(on); });
}

RESULT CPilot::switchGearCommand()
{
  return actOnGear("TVK::CPilot::switchGearCommand", [](CLandingGear& g) { return g.switchGearCommand(); });
}

// CLandingGear::GEAR_UP_REFUSED equals RESULT_NOTHING_TO_DO, so from the result alone a caller
// cannot tell a refusal on the ground from an aeroplane without gear or a pilot not in control.
RESULT CPilot::gearUpCommand()
{
  return actOnGear("TVK::CPilot::gearUpCommand", [](CLandingGear& g) { return g.gearUpCommand(); });
}

RESULT CPilot::gearDnCommand()
{
  return actOnGear("TVK::CPilot::gearDnCommand", [](CLandingGear& g) { return g.gearDnCommand(); });
}

RESULT CPilot::switchTailWheelLockCommand()
{
  return actOnGear("TVK::CPilot::switchTailWheelLockCommand",
                   [](CLandingGear& g) { return g.switchTailWheelLockCommand(); });
}

// The brake setters return nothing, so RESULT_OK here means that the signal was handed to the
// gear, not that a wheel is braking.
RESULT CPilot::setWheelBrakesSignal(double value)
{
  return actOnGear("TVK::CPilot::setWheelBrakesSignal", [value](CLandingGear& g) { g.setWheelBrakesSignal(value); });
}

RESULT CPilot::setWheelBrakesLeftSignal(double value)
{
  return actOnGear("TVK::CPilot::setWheelBrakesLeftSignal",
                   [value](CLandingGear& g) { g.setWheelBrakesLeftSignal(value); });
}

RESULT CPilot::setWheelBrakesRightSignal(double value)
{
  return actOnGear("TVK::CPilot::setWheelBrakesRightSignal",
                   [value](CLandingGear& g) { g.setWheelBrakesRightSignal(value); });
}

RESULT CPilot::setWheelBrakesCentralSignal(double value)
{
  return actOnGear("TVK::CPilot::setWheelBrakesCentralSignal",
                   [value](CLandingGear& g) { g.setWheelBrakesCentralSignal(value); });
}

RESULT CPilot::switchParkingBrakesCommand()
{
  return actOnGear("TVK::CPilot::switchParkingBrakesCommand", [](CLandingGear& g) { g.switchParkingBrakesCommand(); });
}

RESULT CPilot::switchCockpitLightsCommand()
{
  return act("TVK::CPilot::switchCockpitLightsCommand",
             [](CAeroplane& p) { p.getPointerToCockpitControls()->switchCockpitLightsCommand(); });
}

RESULT CPilot::switchNavigationLightsCommand()
{
  return act("TVK::CPilot::switchNavigationLightsCommand", [](CAeroplane& p) { p.switchNavigationLightsCommand(); });
}

RESULT CPilot::switchLandingLightsCommand()
{
  return act("TVK::CPilot::switchLandingLightsCommand", [](CAeroplane& p) { p.switchLandingLightsCommand(); });
}

RESULT CPilot::switchFormationLightsCommand()
{
  return act("TVK::CPilot::switchFormationLightsCommand",
             [](CAeroplane& p) { p.getPointerToCockpitControls()->switchFormationLightsCommand(); });
}

RESULT CPilot::setAdjustableStabilizerSignal(double value)
{
  return act("TVK::CPilot::setAdjustableStabilizerSignal",
             [value](CAeroplane& p) { p.getPointerToControlSystem()->setAdjustableStabilizerSignal(value); });
}

RESULT CPilot::setAdjustableStabilizerCommand(int direction)
{
  return act("TVK::CPilot::setAdjustableStabilizerCommand",
             [direction](CAeroplane& p) { p.getPointerToControlSystem()->setAdjustableStabilizerCommand(direction); });
}

// A non-finite yaw becomes 0, meaning no bank, rather than keeping the previous command.
// simulation uses the value while m_bCommandedDirection is set.
RESULT CPilot::setCommandedYaw(double yaw)
{
  return act("TVK::CPilot::setCommandedYaw",
             [this, yaw](CAeroplane&) { m_dCommandedYaw = std::isfinite(yaw) ? yaw : 0.0; });
}

RESULT CPilot::setCommandedPitch(double pitch)
{
  return act("TVK::CPilot::setCommandedPitch",
             [this, pitch](CAeroplane&) { m_dCommandedPitch = std::isfinite(pitch) ? pitch : 0.0; });
}

RESULT CPilot::switchGunsightModeCommand()
{
  return act("TVK::CPilot::switchGunsightModeCommand",
             [](CAeroplane& p) { p.getPointerToCockpitControls()->switchGunsightModeCommand(); });
}

RESULT CPilot::switchGunsightAdjustmentCommand()
{
  return act("TVK::CPilot::switchGunsightAdjustmentCommand",
             [](CAeroplane& p) { p.getPointerToCockpitControls()->switchGunsightAdjustmentCommand(); });
}

RESULT CPilot::switchGunsightFilterCommand()
{
  return act("TVK::CPilot::switchGunsightFilterCommand",
             [](CAeroplane& p) { p.getPointerToCockpitControls()->switchGunsightFilterCommand(); });
}

// Distance, base and angle go to the cockpit instruments, whereas the gunsight's mode, adjustment
// and filter go to the cockpit controls.
RESULT CPilot::setGunsightDistanceSignal(double value)
{
  return act("TVK::CPilot::setGunsightDistanceSignal",
             [value](CAeroplane& p) { p.getPointerToCockpitInstruments()->setGunsightDistanceSignal(value); });
}

RESULT CPilot::setGunsightBaseSignal(double value)
{
  return act("TVK::CPilot::setGunsightBaseSignal",
             [value](CAeroplane& p) { p.getPointerToCockpitInstruments()->setGunsightBaseSignal(value); });
}

RESULT CPilot::setGunsightAngleSignal(double value)
{
  return act("TVK::CPilot::setGunsightAngleSignal",
             [value](CAeroplane& p) { p.getPointerToCockpitInstruments()->setGunsightAngleSignal(value); });
}

RESULT CPilot::switchBombDoorsOpenCommand()
{
  // The toggle goes by which half the control is in, so it also works from a position between the
  // ends: 0.3 commands 1, and 0.7 commands 0.
  return act("TVK::CPilot::switchBombDoorsOpenCommand", [](CAeroplane& p)
             { return p.setControl(CONTROL_BOMB_DOORS, p.getControl(CONTROL_BOMB_DOORS) < 0.5 ? 1.0 : 0.0); });
}

RESULT CPilot::setBombDoorsOpenCommand(bool open)
{
  return act("TVK::CPilot::setBombDoorsOpenCommand",
             [open](CAeroplane& p) { return p.setControl(CONTROL_BOMB_DOORS, open ? 1.0 : 0.0); });
}

RESULT CPilot::switchBombExplosionCommand()
{
  return act("TVK::CPilot::switchBombExplosionCommand",
             [](CAeroplane& p) { p.getOrdnanceControls().switchBombExplosionCommand(); });
}

RESULT CPilot::switchBombsThrowModeCommand()
{
  return act("TVK::CPilot::switchBombsThrowModeCommand",
             [](CAeroplane& p) { p.getOrdnanceControls().switchBombsThrowModeCommand(); });
}

RESULT CPilot::switchBombsThrowDelayModeCommand()
{
  return act("TVK::CPilot::switchBombsThrowDelayModeCommand",
             [](CAeroplane& p) { p.getOrdnanceControls().switchBombsThrowDelayModeCommand(); });
}

RESULT CPilot::switchRocketsLaunchModeCommand()
{
  return act("TVK::CPilot::switchRocketsLaunchModeCommand",
             [](CAeroplane& p) { p.getOrdnanceControls().switchRocketsLaunchModeCommand(); });
}

// The command is held: on sets it and a second call with false must release it, as with the rocket
// and jettison commands below.
RESULT CPilot::bombsThrowCommand(bool on)
{
  return act("TVK::CPilot::bombsThrowCommand", [on](CAeroplane& p) { p.getOrdnanceControls().bombsThrowCommand(on); });
}

RESULT CPilot::rocketsLaunchCommand(bool on)
{
  return act("TVK::CPilot::rocketsLaunchCommand",
             [on](CAeroplane& p) { p.getOrdnanceControls().rocketsLaunchCommand(on); });
}

RESULT CPilot::storesJettisonCommand(bool on)
{
  return act("TVK::CPilot::storesJettisonCommand",
             [on](CAeroplane& p) { p.getOrdnanceControls().storesJettisonCommand(on); });
}

RESULT CPilot::bombsReleaseCommand(int n)
{
  // The lambda returns nothing, so the caller gets RESULT_OK whatever bombRelease did with n.
  return act("TVK::CPilot::bombsReleaseCommand", [n](CAeroplane& p) { p.bombRelease(n); });
}

RESULT CPilot::jettisonStoresCommand()
{
  return act("TVK::CPilot::jettisonStoresCommand",
             [](CAeroplane& p)
             {
               // The count is read at this moment, so the release asks for as many bombs as the
               // aeroplane now reports, and the cargo follows.
               p.bombRelease(p.getBombsCount());
               p.unloadCargo();
             });
}

RESULT CPilot::trimmersResetCommand()
{
  return act("TVK::CPilot::trimmersResetCommand",
             [](CAeroplane& p) { p.getPointerToControlSystem()->trimmersResetCommand(); });
}

RESULT CPilot::setTrimmerSignal(int channel, double value)
{
  return act("TVK::CPilot::setTrimmerSignal",
             [channel, value](CAeroplane& p) { p.getPointerToControlSystem()->setTrimmerSignal(channel, value); });
}

RESULT CPilot::setTrimmerCommand(int channel, int direction)
{
  return act("TVK::CPilot::setTrimmerCommand", [channel, direction](CAeroplane& p)
             { p.getPointerToControlSystem()->setTrimmerCommand(channel, direction); });
}

// Reading the flag also clears it, so each reset is reported once per axis. If control is lost and
// regained between two calls, the two resets merge into a single true.
bool CPilot::takeReSet(int axis)
{
  const bool reSet = m_ReSet[axis];
  m_ReSet[axis] = false;
  return reSet;
}
} // namespace TVK
