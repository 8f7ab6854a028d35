#pragma once
// The pilot's buttons as the aircraft's command controls read them: the pair code of two buttons
// and the replay of a button's presses and releases within one step.
#include "aircraft/object/Plane.h"
#include "objects/ControllerSupport.h"

#include <cstdint>

namespace SimulationSystem
{
// What two buttons ask together: 2 and 3 name the one pushed down, 1 is a release or a conflict.
enum EControlPair : std::int32_t
{
  CP_NO_CHANGE = 0,
  CP_STOP = 1,
  CP_FIRST = 2,
  CP_SECOND = 3,
};

// The pair code of two button state bytes.
std::int32_t controlPairState(std::uint8_t first, std::uint8_t second);

// The control's presses and releases of the step in their order: onEvent(true) for a press,
// onEvent(false) for a release. Held commands act on both.
template <class F>
void replayControl(const CPlane& plane, std::int32_t control, F&& onEvent)
{
  replayButtonState(plane.getControlValueByte(control), onEvent);
}

// An ordinary command: acts once for each press of the step.
template <class F>
void forEachControlPress(const CPlane& plane, std::int32_t control, F&& action)
{
  replayControl(plane, control, [&action](bool pressed) {
    if (pressed)
      action();
  });
}
} // namespace SimulationSystem
