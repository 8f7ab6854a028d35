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
  static_assert(std::is_standard_layout_v<CPilot>, "the aircraft reads the switches at the pilot's address");
  static_assert(offsetof(CPilot, m_Switches) == 0 && sizeof(SPilotSwitches) == PILOT_SWITCHES_COUNT,
                "the switches must be the pilot's first bytes");
}

unsigned char CPilot::getSwitch(int index) const
{
  return index >= 0 && index < PILOT_SWITCHES_COUNT ? m_Switches.m_Bytes[index] : 0;
}

bool CPilot::setSwitch(int index, bool value)
{
  if (index < 0 || index >= PILOT_SWITCHES_COUNT)
    return false;
  unsigned char* bytes = m_Switches.m_Bytes;
  bytes[index] = value ? 1 : 0;
  if (index >= FIRST_SUMMED_SWITCH && index <= LAST_SUMMED_SWITCH)
  {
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
}

void CPilot::simulation(double dt)
{
  static_assert(int(PILOT_AXIS_YAW) == int(CHANNEL_YAW) && int(PILOT_AXIS_PITCH) == int(CHANNEL_PITCH) &&
                  int(PILOT_AXIS_ROLL) == int(CHANNEL_ROLL),
                "the pilot's axes are the control system's channels");
  updateHands();
  if (!m_pAeroplane || !(dt > 0.0))
    return;
  double signals[PILOT_AXES_COUNT] = {m_Signals[0], m_Signals[1], m_Signals[2]};
  if (isControlling() && m_bCommandedDirection)
  {
    signals[PILOT_AXIS_PITCH] = std::clamp(COMMAND_GAIN * m_dCommandedPitch, -1.0, 1.0);
    signals[PILOT_AXIS_ROLL] = std::clamp(COMMAND_GAIN * m_dCommandedYaw, -1.0, 1.0);
  }
  if (isControlling() && m_iTurn != 0)
    signals[PILOT_AXIS_YAW] = m_iTurn;
  CControlSystem* controls = m_pAeroplane->getPointerToControlSystem();
  for (int axis = 0; axis < PILOT_AXES_COUNT; ++axis)
    controls->setChannelSignal(axis, signals[axis]);
}

CAeroplane* CPilot::actingOn(const char* method, RESULT& result) const
{
  if (!m_pAeroplane)
    result = CDebugInfo::errorMessage(RESULT_MISSING_OBJECT, 1, 1, __LINE__, method, "The pointer to the Airplane is NULL!");
  else
    result = isControlling() ? RESULT_OK : RESULT_NOTHING_TO_DO;
  return result == RESULT_OK ? m_pAeroplane : nullptr;
}

CLandingGear* CPilot::gearFor(const char* method, RESULT& result) const
{
  CAeroplane* plane = actingOn(method, result);
  CLandingGear* gear = plane ? plane->getPointerToLandingGear() : nullptr;
  if (plane && !gear)
    result = RESULT_NOTHING_TO_DO;
  return gear;
}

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

void CPilot::setLossOfConsciousness(double level)
{
  if (std::isfinite(level))
    m_dLossOfConsciousness = std::clamp(level, 0.0, 1.0);
  updateHands();
}

void CPilot::updateHands()
{
  const bool controlling = isControlling();
  if (controlling == m_bControlling)
    return;
  m_bControlling = controlling;
  // Hands off centre the stick; hands back on start from the centred stick, not the input's
  // stale value.
  for (int axis = 0; axis < PILOT_AXES_COUNT; ++axis)
  {
    m_Signals[axis] = 0.0;
    m_ReSet[axis] = true;
  }
}

void CPilot::setAxisSignal(int axis, double value)
{
  if (!std::isfinite(value))
  {
    CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CPilot::setAxisSignal",
                             "A non-finite signal was refused! (axis %i)", axis);
    return;
  }
  if (isControlling())
    m_Signals[axis] = std::clamp(value, -1.0, 1.0);
}

RESULT CPilot::switchCanopyCommand()
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::switchCanopyCommand", result))
    plane->getPointerToCockpitControls()->switchCanopyCommand();
  return result;
}

RESULT CPilot::removeCanopyCommand()
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::removeCanopyCommand", result))
    plane->removeCanopyCommand();
  return result;
}

RESULT CPilot::switchRadioChannelCommand()
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::switchRadioChannelCommand", result))
    plane->getPointerToCockpitControls()->switchRadioChannelCommand();
  return result;
}

RESULT CPilot::setRadioReceiverVolumeCommand(int command)
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::setRadioReceiverVolumeCommand", result))
    plane->getPointerToCockpitControls()->setRadioReceiverVolumeCommand(command);
  return result;
}

RESULT CPilot::switchAltimeterPressureCommand(double height)
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::switchAltimeterPressureCommand", result))
    plane->getPointerToCockpitControls()->switchAltimeterPressureCommand(height);
  return result;
}

RESULT CPilot::setContactAltitude(int command)
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::setContactAltitude", result))
    plane->getPointerToCockpitControls()->setContactAltitude(command);
  return result;
}

RESULT CPilot::switchAttackSirenCommand()
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::switchAttackSirenCommand", result))
    plane->switchAttackSirenCommand();
  return result;
}

RESULT CPilot::diveSystemCommand(bool on)
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::diveSystemCommand", result))
    plane->getPointerToCockpitControls()->diveSystemCommand(on);
  return result;
}

RESULT CPilot::ahead()
{
  RESULT result = RESULT_OK;
  if (actingOn("TVK::CPilot::ahead", result))
    m_iTurn = 0;
  return result;
}

RESULT CPilot::turnLeft()
{
  RESULT result = RESULT_OK;
  if (actingOn("TVK::CPilot::turnLeft", result))
    m_iTurn = -1;
  return result;
}

RESULT CPilot::turnRight()
{
  RESULT result = RESULT_OK;
  if (actingOn("TVK::CPilot::turnRight", result))
    m_iTurn = 1;
  return result;
}

RESULT CPilot::switchAirBrakesCommand()
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::switchAirBrakesCommand", result))
    result = plane->switchAirBrakesCommand();
  return result;
}

RESULT CPilot::flapsDnCommand(bool on)
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::flapsDnCommand", result))
    plane->getPointerToControlSystem()->flapsDnCommand(on);
  return result;
}

RESULT CPilot::flapsUpCommand(bool on)
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::flapsUpCommand", result))
    plane->getPointerToControlSystem()->flapsUpCommand(on);
  return result;
}

RESULT CPilot::switchGearCommand()
{
  RESULT result = RESULT_OK;
  if (CLandingGear* gear = gearFor("TVK::CPilot::switchGearCommand", result))
    result = gear->switchGearCommand();
  return result;
}

RESULT CPilot::gearUpCommand()
{
  RESULT result = RESULT_OK;
  if (CLandingGear* gear = gearFor("TVK::CPilot::gearUpCommand", result))
    result = gear->gearUpCommand();
  return result;
}

RESULT CPilot::gearDnCommand()
{
  RESULT result = RESULT_OK;
  if (CLandingGear* gear = gearFor("TVK::CPilot::gearDnCommand", result))
    result = gear->gearDnCommand();
  return result;
}

RESULT CPilot::switchTailWheelLockCommand()
{
  RESULT result = RESULT_OK;
  if (CLandingGear* gear = gearFor("TVK::CPilot::switchTailWheelLockCommand", result))
    result = gear->switchTailWheelLockCommand();
  return result;
}

RESULT CPilot::setWheelBrakesSignal(double value)
{
  RESULT result = RESULT_OK;
  if (CLandingGear* gear = gearFor("TVK::CPilot::setWheelBrakesSignal", result))
    gear->setWheelBrakesSignal(value);
  return result;
}

RESULT CPilot::setWheelBrakesLeftSignal(double value)
{
  RESULT result = RESULT_OK;
  if (CLandingGear* gear = gearFor("TVK::CPilot::setWheelBrakesLeftSignal", result))
    gear->setWheelBrakesLeftSignal(value);
  return result;
}

RESULT CPilot::setWheelBrakesRightSignal(double value)
{
  RESULT result = RESULT_OK;
  if (CLandingGear* gear = gearFor("TVK::CPilot::setWheelBrakesRightSignal", result))
    gear->setWheelBrakesRightSignal(value);
  return result;
}

RESULT CPilot::setWheelBrakesCentralSignal(double value)
{
  RESULT result = RESULT_OK;
  if (CLandingGear* gear = gearFor("TVK::CPilot::setWheelBrakesCentralSignal", result))
    gear->setWheelBrakesCentralSignal(value);
  return result;
}

RESULT CPilot::switchParkingBrakesCommand()
{
  RESULT result = RESULT_OK;
  if (CLandingGear* gear = gearFor("TVK::CPilot::switchParkingBrakesCommand", result))
    gear->switchParkingBrakesCommand();
  return result;
}

RESULT CPilot::switchCockpitLightsCommand()
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::switchCockpitLightsCommand", result))
    plane->getPointerToCockpitControls()->switchCockpitLightsCommand();
  return result;
}

RESULT CPilot::switchNavigationLightsCommand()
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::switchNavigationLightsCommand", result))
    plane->switchNavigationLightsCommand();
  return result;
}

RESULT CPilot::switchLandingLightsCommand()
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::switchLandingLightsCommand", result))
    plane->switchLandingLightsCommand();
  return result;
}

RESULT CPilot::switchFormationLightsCommand()
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::switchFormationLightsCommand", result))
    plane->getPointerToCockpitControls()->switchFormationLightsCommand();
  return result;
}

RESULT CPilot::setAdjustableStabilizerSignal(double value)
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::setAdjustableStabilizerSignal", result))
    plane->getPointerToControlSystem()->setAdjustableStabilizerSignal(value);
  return result;
}

RESULT CPilot::setAdjustableStabilizerCommand(int direction)
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::setAdjustableStabilizerCommand", result))
    plane->getPointerToControlSystem()->setAdjustableStabilizerCommand(direction);
  return result;
}

RESULT CPilot::setCommandedYaw(double yaw)
{
  RESULT result = RESULT_OK;
  if (actingOn("TVK::CPilot::setCommandedYaw", result))
    m_dCommandedYaw = std::isfinite(yaw) ? yaw : 0.0;
  return result;
}

RESULT CPilot::setCommandedPitch(double pitch)
{
  RESULT result = RESULT_OK;
  if (actingOn("TVK::CPilot::setCommandedPitch", result))
    m_dCommandedPitch = std::isfinite(pitch) ? pitch : 0.0;
  return result;
}

RESULT CPilot::switchGunsightModeCommand()
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::switchGunsightModeCommand", result))
    plane->getPointerToCockpitControls()->switchGunsightModeCommand();
  return result;
}

RESULT CPilot::switchBombDoorsOpenCommand()
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::switchBombDoorsOpenCommand", result))
    plane->setControl(CONTROL_BOMB_DOORS, plane->getControl(CONTROL_BOMB_DOORS) < 0.5 ? 1.0 : 0.0);
  return result;
}

RESULT CPilot::bombsReleaseCommand(int n)
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::bombsReleaseCommand", result))
    plane->bombRelease(n);
  return result;
}

RESULT CPilot::jettisonStoresCommand()
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::jettisonStoresCommand", result))
  {
    plane->bombRelease(plane->getBombsCount());
    plane->unloadCargo();
  }
  return result;
}

RESULT CPilot::trimmersResetCommand()
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::trimmersResetCommand", result))
    plane->getPointerToControlSystem()->trimmersResetCommand();
  return result;
}

RESULT CPilot::setTrimmerSignal(int channel, double value)
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::setTrimmerSignal", result))
    plane->getPointerToControlSystem()->setTrimmerSignal(channel, value);
  return result;
}

RESULT CPilot::setTrimmerCommand(int channel, int direction)
{
  RESULT result = RESULT_OK;
  if (CAeroplane* plane = actingOn("TVK::CPilot::setTrimmerCommand", result))
    plane->getPointerToControlSystem()->setTrimmerCommand(channel, direction);
  return result;
}

bool CPilot::takeReSet(int axis)
{
  const bool reSet = m_ReSet[axis];
  m_ReSet[axis] = false;
  return reSet;
}
} // namespace TVK
