/*
 * Owns a running task and a waiting one, and decides by kind whether a new task replaces the
 * running one, waits behind it or puts it aside. Tasks that leave go through dispose, with the
 * pilot's retire list when the owner is a pilot. A task's step or message can change the slots, so
 * they are read again afterwards.
 */
#include "ai/aircraft/pilot/PlaneSchedule.h"

#include "ai/aircraft/pilot/PendingTasks.h"
#include "ai/aircraft/pilot/PlaneAI.h"
#include "ai/aircraft/pilot/TaskRetireList.h"

namespace AI
{
namespace
{
// The take-off that a landing aircraft given a new route flies first.
constexpr float TAKEOFF_DISTANCE = 20.0f;
// Its speed when the owner is no pilot with a type configuration.
constexpr float DEFAULT_TAKEOFF_CAS = 50.0f;

float takeOffSpeed(SimulationSystem::CController* owner)
{
  auto* pilot = dynamic_cast<CPlaneAI*>(owner);
  const SPlaneTypeAIConfig* config = pilot ? pilot->getTypeConfig() : nullptr;
  return config ? config->m_fTakeOffCAS : DEFAULT_TAKEOFF_CAS;
}

template <class... T>
bool isAnyOf(const CManeuver* task)
{
  // A dynamic_cast per listed type, so classes derived from a listed one match as well; a null
  // task matches none.
  return (... || (dynamic_cast<const T*>(task) != nullptr));
}
} // namespace

CPlaneSchedule::CPlaneSchedule(SimulationSystem::CController* owner) : CManeuver(owner, 0)
{
  if (auto* pilot = dynamic_cast<CPlaneAI*>(owner))
    m_pRetired = &pilot->getRetireList();
}

CPlaneSchedule::~CPlaneSchedule()
{
  dispose(m_pCurrent);
  dispose(m_pQueued);
}

int CPlaneSchedule::isFinished()
{
  return m_pCurrent ? m_pCurrent->isFinished() : RUNNING;
}

void CPlaneSchedule::update(double dt)
{
  CPlaneManeuver* task = m_pCurrent;
  if (!task)
    return;
  task->update(dt);
  // The step may have replaced the task (a message it sent came back): only the current one is asked.
  if (m_pCurrent == task && task->isFinished() == FINISHED)
    advance();
}

void CPlaneSchedule::onMessage(std::int32_t sender, const SimulationSystem::SObjectMessage* message)
{
  if (m_pCurrent)
    m_pCurrent->onMessage(sender, message);
  // Read again: the delivery may have changed the slots.
  if (m_pQueued)
    m_pQueued->onMessage(sender, message);
}

void CPlaneSchedule::advance()
{
  if (!m_pCurrent)
    return;
  // Both slots are settled before the old task is disposed of, so code run by its disposal finds
  // the queued task already current.
  CPlaneManeuver* old = m_pCurrent;
  m_pCurrent = m_pQueued;
  m_pQueued = nullptr;
  dispose(old);
}

void CPlaneSchedule::setTasks(CPlaneManeuver* next, CPlaneManeuver* after)
{
  // Counts by 2 here and by 1 in setCurrent; advance leaves the revision alone.
  m_iRevision += 2;
  // A task given again stays: only the ones left out go.
  if (m_pCurrent != after && m_pCurrent != next)
    dispose(m_pCurrent);
  if (m_pQueued != after && m_pQueued != next)
    dispose(m_pQueued);
  m_pCurrent = next;
  m_pQueued = after;
}

// Takes over the task, which must not already sit in a slot: unlike setTasks, the kind rules
// dispose without comparing. A task that was kept gets onScheduled again.
void CPlaneSchedule::setCurrent(CPlaneManeuver* task)
{
  ++m_iRevision;
  if (!m_pCurrent)
    m_pCurrent = task;
  else if (kindOf(task) == EKind::NAVIGATION)
    setNavigation(task);
  else
    setOther(task);
  if (m_pCurrent)
    m_pCurrent->onScheduled(this);
  if (m_pQueued)
    m_pQueued->onScheduled(this);
}

CPlaneSchedule::EKind CPlaneSchedule::kindOf(const CManeuver* task)
{
  if (!task)
    return EKind::NONE;
  if (isAnyOf<CPlaneFlyTo, CPlaneFlyFor, CPlaneFlyAround, CPlaneCruise>(task))
    return EKind::NAVIGATION;
  if (isAnyOf<CPlaneLanding, CPlaneLandAfterTarget>(task))
    return EKind::LANDING;
  return EKind::OTHER;
}

void CPlaneSchedule::setNavigation(CPlaneManeuver* task)
{
  switch (kindOf(m_pCurrent))
  {
  case EKind::NAVIGATION:
    dispose(m_pCurrent);
    m_pCurrent = task;
    break;
  case EKind::LANDING:
  {
    // A landing before its final phase is flown on and the route waits; in the final phase, or for
    // a landing task that is no CPlaneLanding, the landing is dropped for a take-off.
    const auto* landing = dynamic_cast<const CPlaneLanding*>(m_pCurrent);
    if (landing && !landing->isInFinalPhase())
      queue(task);
    else
      takeOffBefore(task);
    break;
  }
  default:
    queue(task);
    break;
  }
}

void CPlaneSchedule::setOther(CPlaneManeuver* task)
{
  const EKind kind = kindOf(m_pCurrent);
  // An air-target attack is put aside just for a fall-behind task; another kind of task replaces
  // it for good.
  const bool putAside = kind == EKind::NAVIGATION || kind == EKind::LANDING ||
                        isAnyOf<CPlaneAttackArea, CPlaneCoverTarget>(m_pCurrent) ||
                        (isAnyOf<CPlaneAttackAirTarget>(m_pCurrent) && isAnyOf<CPlaneFallBehind>(task));
  if (putAside)
  {
    // There is one waiting place, so the task already in it is given up for the one put aside.
    dispose(m_pQueued);
    m_pQueued = m_pCurrent;
  }
  else
    dispose(m_pCurrent);
  m_pCurrent = task;
}

void CPlaneSchedule::takeOffBefore(CPlaneManeuver* task)
{
  dispose(m_pCurrent);
  // The take-off carries the new route's task id, not that of the landing it replaces.
  m_pCurrent = new CPlaneTakeOffAgainstWind(getOwner(), task->getTaskId(), TAKEOFF_DISTANCE, takeOffSpeed(getOwner()));
  queue(task);
}

void CPlaneSchedule::queue(CPlaneManeuver* task)
{
  dispose(m_pQueued);
  m_pQueued = task;
}

void CPlaneSchedule::dispose(CManeuver* task)
{
  retireTask(m_pRetired, task);
}
} // namespace AI
