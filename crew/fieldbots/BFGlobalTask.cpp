/*
 * Runs the jobs of a field bot one at a time. routeJob and followJob store a job's data, call
 * notify(0) to end what is running and leave a pending job code, which the Idle state takes and
 * turns into the next state. Route, Follow and Escape leave the walking to sub-tasks. Route and
 * Follow work on copies made on entry, so storing a new job does not disturb the data of the one
 * still running.
 */
#include "crew/fieldbots/BFGlobalTask.h"

#include "crew/character/BotCharacter.h"
#include "crew/fieldbots/BFFollowTask.h"
#include "crew/fieldbots/BFNavTask.h"
#include "crew/fieldbots/BotFieldController.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "platform/CrtRandom.h"

#include <cstring>
#include <map>
#include <numbers>
#include <string>

namespace SimulationSystem
{
namespace
{
constexpr float NO_HEADING = std::numbers::pi_v<float>;
// An escape runs between 7.5 m and 30 m from the vehicle.
constexpr float ESCAPE_NEAR = 7.5f;
// 22.5 m spread over a random number of 0 to 32767.
constexpr float ESCAPE_SPREAD = 0.00068666646f;

using Bits = CBotFieldController;

// Unchecked cast: these states belong in a CBFGlobalTask only.
CBFGlobalTask& globalOf(CBFTask* task)
{
  return *static_cast<CBFGlobalTask*>(task);
}

class CBFGlobalStateIdle : public CBFState
{
public:
  explicit CBFGlobalStateIdle(CBFTask* task) : CBFState(task, CBFGlobalTask::GTS_IDLE) {}
  std::int32_t evaluate() override
  {
    CBFGlobalTask& task = globalOf(m_pTask);
    // Taking the job clears it, so it starts once. A route without waypoints falls back to
    // following with the stored follow parameters.
    switch (task.takeJob(true))
    {
    case CBFGlobalTask::GTJ_ROUTE:
      return task.getWaypoints().empty() ? CBFGlobalTask::GTS_FOLLOW : CBFGlobalTask::GTS_ROUTE;
    case CBFGlobalTask::GTJ_FOLLOW: return CBFGlobalTask::GTS_FOLLOW;
    case CBFGlobalTask::GTJ_ESCAPE: return CBFGlobalTask::GTS_ESCAPE;
    default: return CBFGlobalTask::GTS_IDLE;
    }
  }
};

class CBFGlobalStateRoute : public CBFState
{
public:
  explicit CBFGlobalStateRoute(CBFTask* task) : CBFState(task, CBFGlobalTask::GTS_ROUTE) {}

  void enter(std::int32_t previous) override
  {
    CBFState::enter(previous);
    // A private copy, because startNavLeg marks its points as dispatched.
    m_Waypoints = globalOf(m_pTask).getWaypoints();
    m_uIndex = 0;
    m_fActionTimer = m_fWait = m_fHeading = 0.0f;
    m_sAction.clear();
    m_bTurning = false;
  }
  std::int32_t evaluate() override
  {
    // The wait counts as well, so the bot also stands out its time at the last stop.
    return m_fWait > 0.0f || m_uIndex < m_Waypoints.size() ? CBFGlobalTask::GTS_ROUTE : CBFGlobalTask::GTS_IDLE;
  }
  void update(float dt) override
  {
    // The wait does not run down while the bot is still turning to the stop's heading. During a
    // leg the index rests on the leg's last point, which is already dispatched, and that keeps a
    // second leg from starting.
    if (!m_bTurning)
    {
      if (m_fWait > 0.0f)
        m_fWait -= dt;
      else if (m_uIndex < m_Waypoints.size() && !m_Waypoints[m_uIndex].m_Dispatched)
        startNavLeg();
    }
    if (!m_sAction.empty() && !playAction(dt))
      return;
    CBFState::update(dt);
  }
  void notify(std::int32_t code) override
  {
    if (code != 0)
      return;
    m_pTask->abortSubTask();
    // An index at the end and no wait left make evaluate go back to Idle.
    m_uIndex = std::uint16_t(m_Waypoints.size());
    m_fActionTimer = m_fWait = 0.0f;
    m_sAction.clear();
  }
  void onSubTaskFinished(CBFTask* task, std::int32_t code) override
  {
    // After an abort the index is at the end, so a late report from the old leg changes nothing.
    if (std::strcmp(task->getName(), "CBFNavTask") != 0 || m_uIndex >= m_Waypoints.size())
      return;
    const SBFWaypoint& stop = m_Waypoints[m_uIndex];
    auto* character = dynamic_cast<CBotCharacter*>(m_pTask->getBot());
    m_fActionTimer = 0.0f;
    // The action's duration is added to the wait, so that the next leg does not start in the
    // middle of it.
    m_fWait = stop.m_fWait + (character ? character->getAnimationDuration(stop.m_sAction.c_str()) : 0.0f);
    m_sAction = stop.m_sAction;
    m_fHeading = stop.m_fHeading;
    // A heading above pi means "any", and a stop without an action is never turned for.
    m_bTurning = !m_sAction.empty() && !(m_fHeading > NO_HEADING);
    ++m_uIndex;
  }

private:
  // Turns to the stop's heading, then plays its action a step later; false while still turning.
  bool playAction(float dt)
  {
    CBot* bot = m_pTask->getBot();
    if (m_bTurning)
    {
      const float angle = m_pOwner->getTurnAngle(m_fHeading, 1.0f);
      if (angle > CBFTask::TURN_TOLERANCE || angle < -CBFTask::TURN_TOLERANCE)
      {
        m_pTask->turnBy(angle);
        return false;
      }
      // The last bit within the tolerance is set directly, so the action starts at the exact
      // heading.
      if (bot)
        bot->setHeading(m_fHeading);
    }
    m_bTurning = false;
    // The timer starts at 0: the first call takes it below zero, the next one plays the action and
    // clears its name, so it plays once.
    if (m_fActionTimer >= 0.0f)
      m_fActionTimer -= dt;
    else
    {
      if (auto* character = dynamic_cast<CBotCharacter*>(bot))
        character->setReplicatedAnimation(-1, m_sAction.c_str());
      m_sAction.clear();
    }
    return true;
  }
  // A leg runs to the next stop: a waypoint with a wait or an action, or the last one.
  void startNavLeg()
  {
    // With five waypoints and a wait at the third, the first leg takes points one to three and the
    // second the remaining two. The index stops on the leg's last point, where onSubTaskFinished
    // looks up the wait and the action.
    std::vector<SBFNavPoint> points;
    for (;;)
    {
      SBFWaypoint& point = m_Waypoints[m_uIndex];
      point.m_Dispatched = 1;
      points.push_back({point.m_X, point.m_Y, point.m_Z, point.m_fRadius});
      if (m_uIndex + 1u >= m_Waypoints.size() || point.m_fWait != 0.0f || !point.m_sAction.empty())
        break;
      ++m_uIndex;
    }
    auto* leg = new CBFNavTask(m_pOwner, m_pTask);
    leg->setPoints(points.data(), points.size());
    m_pTask->setSubTask(leg);
  }

  std::vector<SBFWaypoint> m_Waypoints;
  std::uint16_t m_uIndex = 0;
  float m_fActionTimer = 0.0f;
  float m_fWait = 0.0f;
  float m_fHeading = 0.0f;
  std::string m_sAction;
  bool m_bTurning = false;
};

class CBFGlobalStateFollow : public CBFState
{
public:
  explicit CBFGlobalStateFollow(CBFTask* task) : CBFState(task, CBFGlobalTask::GTS_FOLLOW) {}
  void enter(std::int32_t previous) override
  {
    CBFState::enter(previous);
    m_Params = globalOf(m_pTask).getFollowParams();
    auto* follow = new CBFFollowTask(m_pOwner, m_pTask);
    follow->setParams(m_Params);
    m_pTask->setSubTask(follow);
  }
  // A job without a target leaves its follow task running under Idle.
  std::int32_t evaluate() override
  {
    return m_Params.m_iTarget == -1 ? CBFGlobalTask::GTS_IDLE : CBFGlobalTask::GTS_FOLLOW;
  }
  void notify(std::int32_t code) override
  {
    if (code != 0)
      return;
    m_pTask->abortSubTask();
    // A target of -1 is what makes evaluate leave for Idle.
    m_Params.m_iTarget = -1;
  }

private:
  SBFFollowParams m_Params;
};

class CBFGlobalStateEscape : public CBFState
{
public:
  explicit CBFGlobalStateEscape(CBFTask* task) : CBFState(task, CBFGlobalTask::GTS_ESCAPE) {}
  // Gets away from the home vehicle by a follow task with a negative distance, lying down once far
  // enough. Without a vehicle the state is done at once; otherwise it lasts until notify(0), even
  // when the bot has arrived.
  void enter(std::int32_t previous) override
  {
    CBFState::enter(previous);
    m_bDone = false;
    IObjectWorld* world = m_pTask->getWorld();
    auto* vehicle = world ? dynamic_cast<CPhysicsBody*>(world->getObject(m_pOwner->getHomeVehicle())) : nullptr;
    if (!vehicle)
    {
      m_bDone = true;
      return;
    }
    SBFFollowParams params;
    params.m_iTarget = m_pOwner->getHomeVehicle();
    params.m_fDistance = -ESCAPE_NEAR - float(world->getCrtRandom().next()) * ESCAPE_SPREAD;
    params.m_Lie = 1;
    auto* follow = new CBFFollowTask(m_pOwner, m_pTask);
    follow->setParams(params);
    m_pTask->setSubTask(follow);
  }
  std::int32_t evaluate() override { return m_bDone ? CBFGlobalTask::GTS_IDLE : CBFGlobalTask::GTS_ESCAPE; }
  void notify(std::int32_t code) override
  {
    if (code != 0)
      return;
    m_pTask->abortSubTask();
    m_bDone = true;
  }

private:
  bool m_bDone = false;
};
} // namespace

CBFGlobalTask::CBFGlobalTask(CBotFieldController* owner) : CBFTask(owner, nullptr)
{
}

void CBFGlobalTask::reset()
{
  // The owner's default job waits here until Idle first asks for one.
  m_iPendingJob = m_pOwner ? m_pOwner->getDefaultJob() : GTJ_NONE;
  addState(new CBFGlobalStateIdle(this));
  addState(new CBFGlobalStateRoute(this));
  addState(new CBFGlobalStateFollow(this));
  addState(new CBFGlobalStateEscape(this));
  setInitialStateById(GTS_IDLE);
  restart();
}

void CBFGlobalTask::step(float dt)
{
  setControlBits(0, Bits::FBC_ALL);
  CBFTask::step(dt);
}

void CBFGlobalTask::routeJob(const std::vector<SBFWaypoint>& waypoints)
{
  m_Waypoints = waypoints;
  // The old job is ended before the new code is stored for Idle to take.
  notify(0);
  m_iPendingJob = GTJ_ROUTE;
}

// A target of -1 means following the point. A null point keeps the coordinates of the previous
// job; any other must hold as many values as m_Point.
void CBFGlobalTask::followJob(std::int32_t target, float distance, bool lie, const double* point)
{
  m_Follow.m_iTarget = target;
  m_Follow.m_fDistance = distance;
  m_Follow.m_Lie = lie ? 1 : 0;
  if (point)
    std::memcpy(m_Follow.m_Point, point, sizeof(m_Follow.m_Point));
  notify(0);
  m_iPendingJob = GTJ_FOLLOW;
}

// Without clear this only looks, and the job stays pending.
std::int32_t CBFGlobalTask::takeJob(bool clear)
{
  const std::int32_t job = m_iPendingJob;
  if (clear)
    m_iPendingJob = GTJ_NONE;
  return job;
}

// Names must match exactly; null, empty and unknown ones all give GTJ_NONE.
std::int32_t CBFGlobalTask::jobCodeOfName(const char* name)
{
  static const std::map<std::string, std::int32_t> s_Jobs = {
    {"GTJ_NONE", GTJ_NONE}, {"GTJ_ROUTE", GTJ_ROUTE}, {"GTJ_FOLLOW", GTJ_FOLLOW}, {"GTJ_ESCAPE", GTJ_ESCAPE}};
  if (!name || !*name)
    return GTJ_NONE;
  const auto found = s_Jobs.find(name);
  return found == s_Jobs.end() ? GTJ_NONE : found->second;
}
} // namespace SimulationSystem
