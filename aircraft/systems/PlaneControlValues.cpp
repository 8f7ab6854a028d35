#include "aircraft/systems/PlaneControlValues.h"

#include "crew/bot/Bot.h"
#include "interfaces/input/ControlValue.h"
#include "objects/GameObjectTypes.h"

namespace SimulationSystem
{
namespace
{
// The pilot's current controller answers for the aircraft's controls; none while he is knocked
// out or the aircraft has no crew member.
const inputinterface::IControlValue* pilotControl(const ICrewMember* pilot, std::int32_t control)
{
  const auto* bot = dynamic_cast<const CBot*>(pilot);
  return bot ? bot->getControl(GOT_PLANE, control) : nullptr;
}

// 0 held or left alone through the step, 1 went down, 2 went up.
int changeCode(std::uint8_t state)
{
  const bool down = (state & inputinterface::BS_DOWN) != 0;
  const bool wasDown = (state & inputinterface::BS_WAS_DOWN) != 0;
  return down == wasDown ? 0 : down ? 1 : 2;
}
} // namespace

std::int32_t controlPairState(std::uint8_t first, std::uint8_t second)
{
  const int a = changeCode(first);
  const int b = changeCode(second);
  if (a == b)
    return a == 0 ? CP_NO_CHANGE : CP_STOP;
  if (a == 1)
    return CP_FIRST;
  return b == 1 ? CP_SECOND : CP_STOP;
}

std::uint8_t CPlane::getControlValueByte(std::int32_t control) const
{
  return inputinterface::getButtonState(pilotControl(getPilotBot(), control));
}

double CPlane::getControlValueDouble(std::int32_t control) const
{
  return inputinterface::getCurvedAxisValue(pilotControl(getPilotBot(), control));
}

std::int32_t CPlane::getControlPairState(std::int32_t first, std::int32_t second) const
{
  return controlPairState(getControlValueByte(first), getControlValueByte(second));
}
} // namespace SimulationSystem
