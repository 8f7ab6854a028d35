/*
 * Finds the pilot's answering controller and its slot table for CPilotControls, and lets the
 * aircraft read single controls through a view built anew for each call.
 */
#include "aircraft/systems/PlaneControlValues.h"

#include "interfaces/input/ControlValue.h"
#include "objects/Controller.h"
#include "objects/CrewMember.h"
#include "objects/GameObjectTypes.h"


namespace SimulationSystem
{
CPilotControls::CPilotControls(const CPlane& plane)
{
  const ICrewMember* pilot = plane.getCrewMember();
  m_pController = pilot ? pilot->getAnsweringController() : nullptr;
  // For a suspended controller, or one that does not answer for aircraft, the table stays empty
  // and slot ids read as null.
  if (m_pController && !m_pController->isSuspended() && m_pController->isControlledType(GOT_PLANE))
    m_Slots = m_pController->getSlots();
}

inputinterface::IControlValue* CPilotControls::headViewValue(std::int32_t control) const
{
  return m_pController ? m_pController->getControlledObject(GOT_PLANE, control) : nullptr;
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
