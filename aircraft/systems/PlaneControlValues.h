#pragma once
// The pilot's controls as the aircraft's command controls read them: the control values of the
// pilot's answering controller by control id, the pair code of two buttons and the replay of a
// button's presses and releases within one step.
#include "aircraft/object/Plane.h"
#include "interfaces/input/ControlValue.h"
#include "objects/ControllerSupport.h"

#include <cstdint>
#include <span>

namespace SimulationSystem
{
class CController;

// What two buttons ask together: 2 and 3 name the one pushed down, 1 is a release or a conflict.
enum EControlPair : std::int32_t
{
  CP_NO_CHANGE = 0,
  CP_STOP = 1,
  CP_FIRST = 2,
  CP_SECOND = 3,
};

// 0 held or left alone through the step, 1 went down, 2 went up.
inline int buttonChangeCode(std::uint8_t state)
{
  const bool down = (state & inputinterface::BS_DOWN) != 0;
  const bool wasDown = (state & inputinterface::BS_WAS_DOWN) != 0;
  return down == wasDown ? 0 : down ? 1 : 2;
}

// The pair code of two button state bytes; inline, as the controls step asks for dozens of pairs.
inline std::int32_t controlPairState(std::uint8_t first, std::uint8_t second)
{
  const int a = buttonChangeCode(first);
  const int b = buttonChangeCode(second);
  if (a == b)
    return a == 0 ? CP_NO_CHANGE : CP_STOP;
  if (a == 1)
    return CP_FIRST;
  return b == 1 ? CP_SECOND : CP_STOP;
}

// The aircraft's controls of its pilot, his answering controller and its slot table found once for
// a pass that reads many: none without a pilot, while he is knocked out or without a controller.
class CPilotControls
{
public:
  explicit CPilotControls(const CPlane& plane);

  CController* getController() const { return m_pController; }
  inputinterface::IControlValue* value(std::int32_t control) const
  {
    if (control >= HEAD_VIEW_FIRST && control <= HEAD_VIEW_LAST)
      return headViewValue(control);
    return control >= 0 && std::size_t(control) < m_Slots.size() ? m_Slots[std::size_t(control)] : nullptr;
  }
  // 0 where the id holds no button.
  std::uint8_t byte(std::int32_t control) const { return inputinterface::getButtonState(value(control)); }
  // Through its response curve; 0 where the id holds no axis.
  double axis(std::int32_t control) const { return inputinterface::getCurvedAxisValue(value(control)); }
  // Null where the id holds no axis.
  inputinterface::ControlValue<double>* axisControl(std::int32_t control) const
  {
    inputinterface::IControlValue* axis = value(control);
    return axis && axis->getKind() == inputinterface::IControlValue::CVK_AXIS
             ? static_cast<inputinterface::ControlValue<double>*>(axis)
             : nullptr;
  }
  std::int32_t pair(std::int32_t first, std::int32_t second) const
  {
    return controlPairState(byte(first), byte(second));
  }

private:
  // A player controller answers the head view's ids by itself; every other id is its slot's.
  static constexpr std::int32_t HEAD_VIEW_FIRST = 279;
  static constexpr std::int32_t HEAD_VIEW_LAST = 281;

  inputinterface::IControlValue* headViewValue(std::int32_t control) const;

  CController* m_pController = nullptr;
  // The controller's slot table while it answers for aircraft; empty otherwise.
  std::span<inputinterface::IControlValue* const> m_Slots;
};

// The control's presses and releases of the step in their order: onEvent(true) for a press,
// onEvent(false) for a release. Held commands act on both.
template <class F>
void replayControl(const CPilotControls& controls, std::int32_t control, F&& onEvent)
{
  replayButtonState(controls.byte(control), onEvent);
}

template <class F>
void replayControl(const CPlane& plane, std::int32_t control, F&& onEvent)
{
  replayButtonState(plane.getControlValueByte(control), onEvent);
}

// An ordinary command: acts once for each press of the step.
template <class TControls, class F>
void forEachControlPress(const TControls& controls, std::int32_t control, F&& action)
{
  replayControl(controls, control, [&action](bool pressed) {
    if (pressed)
      action();
  });
}
} // namespace SimulationSystem
