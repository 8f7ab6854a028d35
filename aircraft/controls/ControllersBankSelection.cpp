// The engine lever bank's selection of engines and the locking of engine levers to the common ones.
#include "aircraft/systems/EngineControllersBank.h"
#include "aircraft/systems/InterconnectLocker.h"

namespace SimulationSystem
{
namespace
{
constexpr std::uint8_t NO_AXIS = 255;
} // namespace

int IEAC_controllersBank::toggleEngineSelection(int engine)
{
  if (m_iEngines < 2 || engine < 1 || engine > MAX_ENGINES)
    return CInputAxisController::NOTHING_TO_DO;
  int selected = 0;
  for (int other = 1; other <= m_iEngines; ++other)
    selected += m_Sets[other].m_bSelected ? 1 : 0;
  m_bLimitsDirty = m_bReSync = 1;
  // The first engine picked out of all: the common levers collect the engines' positions anew.
  if (selected == 0)
    m_bResetPending = 1;
  m_bAllEngines = 0;
  m_Sets[engine].m_bSelected = !m_Sets[engine].m_bSelected;
  return CInputAxisController::DONE;
}

int IEAC_controllersBank::engageInterlocks(std::uint8_t axis)
{
  if (axis == NO_AXIS || axis >= AXES)
    return CInputAxisController::NOTHING_TO_DO;
  for (int engine = 1; engine <= m_iEngines; ++engine)
  {
    SInputAxisData& d = getAxis(engine, axis);
    if (d.m_LockerData.m_bEngaged)
      continue;
    if (d.m_pLocker)
    {
      d.m_pLocker->setSwitch(d.m_LockerData, true);
      d.m_pLocker->setMasterAxis(d.m_LockerData, &getAxis(0, axis));
    }
    if (d.m_pController)
      d.m_pController->unbindInput(d);
  }
  return CInputAxisController::DONE;
}
} // namespace SimulationSystem
