/*
 * Runs a chain of tasks in which each one owns at most one subtask. process steps a task and then
 * its subtask, and getControlBits merges the chain's words from the top down. A subtask reports
 * its end through notifyParent while its own step is still running, so the parent only marks it
 * and frees it after the call returns. endSubTask does the freeing for replacement, abortion and
 * destruction alike.
 */
#include "crew/fieldbots/BFTask.h"

#include "crew/bot/Bot.h"
#include "crew/fieldbots/BotFieldController.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/ObjectWorld.h"

namespace SimulationSystem
{
CBFState::CBFState(CBFTask* task, std::int32_t id)
  : AI::CState<CBotFieldController>(id, task->getOwner()), m_pTask(task), m_pWorld(task->getWorld())
{
}

void CBFState::enter(std::int32_t previous)
{
  m_pTask->setControlBits(0, CBotFieldController::FBC_ALL);
  m_fTimer = 0.0f;
}

CBFTask::CBFTask(CBotFieldController* owner, CBFTask* parent)
  : AI::CStateMachine<CBotFieldController>(0, owner), m_pParent(parent)
{
}

CBFTask::~CBFTask()
{
  endSubTask();
}

void CBFTask::step(float dt)
{
  AI::CStateMachine<CBotFieldController>::process(dt);
  ++m_iSteps;
}

// Ends the chain from the deepest task up and unhooks this one from its parent, but does not free
// it; endSubTask, the caller for subtasks, does that.
void CBFTask::terminate()
{
  endSubTask();
  if (m_pParent)
    m_pParent->onSubTaskRemoved(this);
}

void CBFTask::endSubTask()
{
  // The local pointer is needed because terminate clears m_pSubTask through onSubTaskRemoved
  // before the delete.
  if (CBFTask* sub = m_pSubTask)
  {
    sub->terminate();
    // terminate told this task to forget it; a task that did not is forgotten here all the same.
    m_pSubTask = nullptr;
    if (m_pFinished == sub)
      m_pFinished = nullptr;
    delete sub;
  }
}

void CBFTask::process(float dt)
{
  // The subtask is tested again after the step, so one created during the step already runs in
  // this same call.
  if (!pausesForSubTask(dt) || !m_pSubTask)
    step(dt);
  if (!m_pSubTask)
    return;
  m_pSubTask->process(dt);
  if (m_pFinished && m_pFinished == m_pSubTask)
    endSubTask();
  // The mark holds for one pass only, so it cannot match a later subtask.
  m_pFinished = nullptr;
}

void CBFTask::onSubTaskRemoved(CBFTask* task)
{
  if (m_pSubTask == task)
    m_pSubTask = nullptr;
}

void CBFTask::onSubTaskFinished(CBFTask* task, std::int32_t code)
{
  if (auto* state = dynamic_cast<CBFState*>(m_pCurrent))
    state->onSubTaskFinished(task, code);
  if (task == m_pSubTask)
    m_pFinished = task;
}

void CBFTask::setControlBits(std::uint32_t value, std::uint32_t mask)
{
  // The mask only grows: a bit once claimed stays claimed for the life of the task. Writing value
  // 1 with mask 1 over a stored 8 gives 9.
  m_uMask |= mask;
  m_uValue = (value & mask) | (m_uValue & ~mask);
}

void CBFTask::turnBy(float angle)
{
  // Neither branch clears the opposite bit, and within the tolerance nothing is written, so the
  // turn bits should be cleared earlier in the step.
  if (angle > TURN_TOLERANCE)
    setControlBits(CBotFieldController::FBC_TURN_RIGHT, CBotFieldController::FBC_TURN_RIGHT);
  else if (angle < -TURN_TOLERANCE)
    setControlBits(CBotFieldController::FBC_TURN_LEFT, CBotFieldController::FBC_TURN_LEFT);
}

void CBFTask::getControlBits(std::uint32_t& value, std::uint32_t& mask) const
{
  value = m_uValue;
  mask = m_uMask;
  if (!m_pSubTask)
    return;
  std::uint32_t subValue = 0, subMask = 0;
  m_pSubTask->getControlBits(subValue, subMask);
  // Own value 1 with mask 127 under a subtask's value 8 with mask 12 gives value 9 and mask 127:
  // forward is kept and the turn comes from below.
  value = (value & ~subMask) | (subValue & subMask);
  mask |= subMask;
}

void CBFTask::setSubTask(CBFTask* task)
{
  endSubTask();
  if (!m_pSubTask && acceptsSubTask() && task)
  {
    // The parent link is not set here. The task must have been constructed with this one as its
    // parent, or its reports do not arrive here.
    m_pSubTask = task;
    task->reset();
  }
  else
    delete task;
}

bool CBFTask::abortSubTask()
{
  if (!m_pSubTask)
    return false;
  endSubTask();
  return true;
}

void CBFTask::notifyParent(std::int32_t code)
{
  if (m_pParent)
    m_pParent->onSubTaskFinished(this, code);
}

CBFTask* CBFTask::getRootTask()
{
  CBFTask* task = this;
  while (task->m_pParent)
    task = task->m_pParent;
  return task;
}

CBFTask* CBFTask::getDeepestTask()
{
  CBFTask* task = this;
  while (task->m_pSubTask)
    task = task->m_pSubTask;
  return task;
}

CBot* CBFTask::getBot() const
{
  return m_pOwner ? m_pOwner->getBot() : nullptr;
}

Vec3d CBFTask::getBotPosition() const
{
  const CBot* bot = getBot();
  return bot ? bot->getWorldPosition() : Vec3d{};
}

Vec3d CBFTask::getBotFacing() const
{
  const CBot* bot = getBot();
  if (!bot)
    return Vec3d{1.0, 0.0, 0.0};
  const Vec3d axis = bot->getWorldMatrix().getRow3(0);
  // Not scaled back to length 1, so a tilted bot yields a shorter vector.
  return Vec3d{axis.x, 0.0, axis.z};
}

double CBFTask::getGroundHeight(double x, double z) const
{
  IObjectWorld* world = getWorld();
  const auto* manager = world ? world->getMissionManager() : nullptr;
  const auto* landscape = manager ? manager->getDBLandscape() : nullptr;
  return landscape ? landscape->getHeight(x, z) : 0.0;
}

IObjectWorld* CBFTask::getWorld() const
{
  return m_pOwner ? m_pOwner->getWorld() : nullptr;
}
} // namespace SimulationSystem
