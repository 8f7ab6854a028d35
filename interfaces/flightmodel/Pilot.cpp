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
  updateHands();
  if (!m_pAeroplane || !(dt > 0.0))
    return;
  m_pAeroplane->setControl(CONTROL_ELEVATOR, m_Signals[PILOT_AXIS_PITCH]);
  m_pAeroplane->setControl(CONTROL_AILERON, m_Signals[PILOT_AXIS_ROLL]);
  m_pAeroplane->setControl(CONTROL_RUDDER, m_Signals[PILOT_AXIS_YAW]);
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

bool CPilot::takeReSet(int axis)
{
  const bool reSet = m_ReSet[axis];
  m_ReSet[axis] = false;
  return reSet;
}
} // namespace TVK
