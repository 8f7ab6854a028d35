/*
 * Keeps the process-wide list of live tasks and gives aircraft tasks access to their pilot's
 * payload and engine switches.
 */
#include "ai/aircraft/pilot/Maneuver.h"

#include "ai/aircraft/pilot/PlaneAI.h"

#include <algorithm>

namespace AI
{
namespace
{
// Simulation thread only, as every task.
std::vector<const CManeuver*>& liveTasks()
{
  // Built on first use, so it exists before any task registers.
  static std::vector<const CManeuver*> tasks;
  return tasks;
}
} // namespace

CManeuver::CManeuver(SimulationSystem::CController* owner, std::int32_t taskId) : m_iTaskId(taskId), m_pOwner(owner)
{
  // Listed before the derived constructors have run, so a listed task may still be incomplete.
  liveTasks().push_back(this);
}

CManeuver::~CManeuver()
{
  auto& tasks = liveTasks();
  // Tasks mostly die young: search from the back.
  auto it = std::find(tasks.rbegin(), tasks.rend(), this);
  // A reverse iterator's base lies one element further on. For B in {A, B, C}, base() points at C
  // and the stepped one at B.
  if (it != tasks.rend())
    tasks.erase(std::next(it).base());
}

const std::vector<const CManeuver*>& CManeuver::getLiveTasks()
{
  return liveTasks();
}

CPlaneManeuver::CPlaneManeuver(SimulationSystem::CController* owner, std::int32_t taskId)
  : CManeuver(owner, taskId), m_pPilot(dynamic_cast<CPlaneAI*>(owner))
{
}

bool CPlaneManeuver::isSalvo2WeaponSet() const
{
  return m_pPilot && m_pPilot->isCurrentPayloadIn(EWeaponSet::SALVO_2);
}

bool CPlaneManeuver::isSalvo4WeaponSet() const
{
  return m_pPilot && m_pPilot->isCurrentPayloadIn(EWeaponSet::SALVO_4);
}

bool CPlaneManeuver::isSalvoAllWeaponSet() const
{
  return m_pPilot && m_pPilot->isCurrentPayloadIn(EWeaponSet::SALVO_ALL);
}

CPlaneIgnitionController::CPlaneIgnitionController(SimulationSystem::CController* owner, std::int32_t taskId)
  : CPlaneManeuver(owner, taskId)
{
}

void CPlaneIgnitionController::pulseIgnition()
{
  // The timer starts at 0, so the first pulse needs an update first. With steps of 0.1 s it runs
  // 0.25, 0.15, 0.05, -0.05: the third update frees the next pulse.
  if (m_fIgnitionTimer >= 0.0f)
    return;
  m_fIgnitionTimer = IGNITION_REPEAT;
  if (CPlaneAI* pilot = getPilot())
    pilot->getEngineSwitch(0).setStored(SWITCH_IGNITION);
}

void CPlaneIgnitionController::switchEngine(int engine)
{
  CPlaneAI* pilot = getPilot();
  if (pilot && engine >= 1 && engine <= 4)
    pilot->getEngineSwitch(engine).setStored(SWITCH_IGNITION);
}
} // namespace AI
