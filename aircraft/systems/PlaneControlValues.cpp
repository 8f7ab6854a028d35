#include "aircraft/systems/PlaneControlValues.h"

#include "interfaces/input/ControlValue.h"
#include "objects/Controller.h"
#include "objects/CrewMember.h"
#include "objects/GameObjectTypes.h"


namespace SimulationSystem
{
namespace
{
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

CPilotControls::CPilotControls(const CPlane& plane)
{
  const ICrewMember* pilot = plane.getCrewMember();
  m_pController = pilot ? pilot->getAnsweringController() : nullptr;
  if (m_pController && !m_pController->isSuspended() && m_pController->isControlledType(GOT_PLANE))
    m_Slots = m_pController->getSlots();
}

inputinterface::IControlValue* CPilotControls::headViewValue(std::int32_t control) const
{
  return m_pController ? m_pController->getControlledObject(GOT_PLANE, control) : nullptr;
}

double CPilotControls::axis(std::int32_t control) const
{
  return inputinterface::getCurvedAxisValue(value(control));
}

inputinterface::ControlValue<double>* CPilotControls::axisControl(std::int32_t control) const
{
  inputinterface::IControlValue* axis = value(control);
  return axis && axis->getKind() == inputinterface::IControlValue::CVK_AXIS
           ? static_cast<inputinterface::ControlValue<double>*>(axis)
           : nullptr;
}

std::uint8_t CPlane::getControlValueByte(std::int32_t control) const
{
  return CPilotControls(*this).byte(control);
}

double CPlane::getControlValueDouble(std::int32_t control) const
{
  return CPilotControls(*this).axis(control);
}

std::int32_t CPlane::getControlPairState(std::int32_t first, std::int32_t second) const
{
  return CPilotControls(*this).pair(first, second);
}
} // namespace SimulationSystem
