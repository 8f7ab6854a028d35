/*
 * Walks a bot along a list of points with four states that hand over to one another by returned
 * id. Idle starts a walk when the last point is out of reach, Move steers, and a failed detour
 * search leads to WaitSolution and from there back to Move. The list, its version and the resume
 * index live in the task, while the current target lives in the Move object, which is created once
 * in reset, so a wait loses neither. Calling setPoints during a walk raises the version, on which
 * Move falls back to Idle and the walk starts afresh.
 */
#include "crew/fieldbots/BFNavTask.h"

#include "crew/fieldbots/BotFieldController.h"
#include "interfaces/math/3DMath.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
using Bits = CBotFieldController;
constexpr float IDLE_DONE_AFTER = 1.0f;
constexpr float WAIT_SOLUTION_TIME = 4.0f;
constexpr float ARRIVAL_SHARE = 0.8f;
constexpr float LOOK_AHEAD_PERIOD = 0.5f;
constexpr int DETOUR_TRIES = 12;
constexpr float DETOUR_STEP = 0.2617994f;
constexpr double DETOUR_REACH = 2.5;
constexpr float PROBE_START_WIDTH = 0.6f;
constexpr float PROBE_END_WIDTH = 1.0f;
constexpr double POINT_HEIGHT = 1.0;

Vec3d positionOf(const SBFNavPoint& point)
{
  return Vec3d{point.m_X, point.m_Y, point.m_Z};
}

CBFNavTask& navOf(CBFTask* task)
{
  // The cast holds because these states are created only in CBFNavTask::reset, with that task as
  // their argument.
  return *static_cast<CBFNavTask*>(task);
}

class CBFNavStateIdle : public CBFState
{
public:
  explicit CBFNavStateIdle(CBFTask* task) : CBFState(task, CBFNavTask::NTS_IDLE) {}
  std::int32_t evaluate() override
  {
    const auto& points = navOf(m_pTask).getPoints();
    // Only the last point decides. A bot already within its radius does not walk the list at all
    // and is done after one second, as with an empty list.
    if (!points.empty() &&
        Math::length(positionOf(points.back()) - m_pTask->getBotPosition()) > double(points.back().m_fRadius))
      return CBFNavTask::NTS_MOVE;
    return m_fTimer > IDLE_DONE_AFTER ? CBFNavTask::NTS_DONE : CBFNavTask::NTS_IDLE;
  }
};

class CBFNavStateDone : public CBFState
{
public:
  explicit CBFNavStateDone(CBFTask* task) : CBFState(task, CBFNavTask::NTS_DONE) {}
  std::int32_t evaluate() override { return CBFNavTask::NTS_DONE; }
};

class CBFNavStateWaitSolution : public CBFState
{
public:
  explicit CBFNavStateWaitSolution(CBFTask* task) : CBFState(task, CBFNavTask::NTS_WAIT_SOLUTION) {}
  std::int32_t evaluate() override
  {
    return m_fTimer < WAIT_SOLUTION_TIME ? CBFNavTask::NTS_WAIT_SOLUTION : CBFNavTask::NTS_MOVE;
  }
};

class CBFNavStateMove : public CBFState
{
public:
  explicit CBFNavStateMove(CBFTask* task) : CBFState(task, CBFNavTask::NTS_MOVE) {}

  void enter(std::int32_t previous) override
  {
    CBFState::enter(previous);
    CBFNavTask& task = navOf(m_pTask);
    m_uVersionSeen = task.getPathVersion();
    m_iIndex = task.getResumeIndex();
    // After a wait the walk resumes where it stopped, toward the target it had.
    if (m_iIndex < 0)
    {
      // A negative resume index means a fresh start. From −1, advance steps to point 0 and loads
      // it as the target.
      m_iIndex = -1;
      advance();
    }
    m_iSteps = 0;
    m_fLastLook = 0.0f;
    m_bBlocked = false;
    m_fWalkWhileTurning = 1.0f;
  }
  std::int32_t evaluate() override
  {
    const CBFNavTask& task = navOf(m_pTask);
    // The version is compared first because the index means nothing in a replaced list. Only
    // inequality counts, so the 16-bit counter may wrap from 65535 to 0.
    if (task.getPathVersion() != m_uVersionSeen)
      return CBFNavTask::NTS_IDLE;
    if (m_iIndex >= std::int32_t(task.getPoints().size()))
      return CBFNavTask::NTS_DONE;
    return m_bBlocked ? CBFNavTask::NTS_WAIT_SOLUTION : CBFNavTask::NTS_MOVE;
  }
  void update(float dt) override
  {
    CBFState::update(dt);
    const auto& points = navOf(m_pTask).getPoints();
    const Vec3d bot = m_pTask->getBotPosition();
    if (inside())
    {
      const float angle = m_pOwner->getTurnAngleTo(positionOf(m_Target), 1.0f);
      m_pTask->turnBy(angle);
      // At factor 1 the product is 0 and the bot walks at any angle. At 0.1 the angle must be
      // below about 0.078 rad (4.4°) before it walks.
      if (std::fabs(angle) * (1.0f - m_fWalkWhileTurning) < CBFTask::TURN_TOLERANCE)
        m_pTask->setControlBits(Bits::FBC_FORWARD, Bits::FBC_FORWARD);
      const SBFNavPoint& point = points[std::size_t(m_iIndex)];
      // The list point is tested before the detour target. Reaching a detour while the point is
      // still out of reach leads to a search for the next detour.
      if (Math::length(positionOf(point) - bot) < double(ARRIVAL_SHARE * point.m_fRadius))
        advance();
      else if (Math::length(positionOf(m_Target) - bot) < double(ARRIVAL_SHARE * m_Target.m_fRadius))
        findDetour();
    }
    // Checked again because advance may have run past the last point. The factor also sets the
    // pace of looking: every 0.5 s at 1, every 0.05 s at 0.1. Each look gives back 0.1 of it.
    if (inside() && m_fTimer - m_fLastLook >= m_fWalkWhileTurning * LOOK_AHEAD_PERIOD)
    {
      m_fLastLook = m_fTimer;
      m_fWalkWhileTurning = std::min(m_fWalkWhileTurning + 0.1f, 1.0f);
      checkAhead();
    }
    ++m_iSteps;
  }

private:
  bool inside() const { return m_iIndex >= 0 && m_iIndex < std::int32_t(navOf(m_pTask).getPoints().size()); }
  void advance()
  {
    // Past the last point the target stays as it was, and evaluate reports done because the index
    // has reached the list's size.
    ++m_iIndex;
    if (inside())
      m_Target = navOf(m_pTask).getPoints()[std::size_t(m_iIndex)];
  }
  void checkAhead()
  {
    const Vec3d bot = m_pTask->getBotPosition();
    const Vec3d point = positionOf(navOf(m_pTask).getPoints()[std::size_t(m_iIndex)]);
    Vec3d hit{};
    if (m_pOwner->isPathClear(bot, positionOf(m_Target), PROBE_START_WIDTH, PROBE_END_WIDTH, &hit))
    {
      // Back to the real point once it is in sight again.
      if (Math::length(positionOf(m_Target) - point) > double(m_Target.m_fRadius) &&
          m_pOwner->isPathClear(bot, point, PROBE_START_WIDTH, PROBE_END_WIDTH))
        m_Target = navOf(m_pTask).getPoints()[std::size_t(m_iIndex)];
      return;
    }
    // The nearer the obstacle, the more the bot turns before it walks: a hit 2 m away gives 0.5, 4
    // m or more gives 1, and below 0.4 m the floor of 0.1 holds.
    m_fWalkWhileTurning = std::clamp(float(0.25 * Math::length(hit - bot)), 0.1f, 1.0f);
    findDetour();
  }
  // Headings 15° apart, turning away from the halfway heading between facing and the point.
  void findDetour()
  {
    CBFNavTask& task = navOf(m_pTask);
    const Vec3d bot = m_pTask->getBotPosition();
    const Vec3d point = positionOf(task.getPoints()[std::size_t(m_iIndex)]);
    Vec3d toPoint = point - bot;
    const double length = Math::length(toPoint);
    if (length > 0.0)
      toPoint = toPoint * (1.0 / length);
    const Vec3d facing = m_pTask->getBotFacing();
    const float side = m_pOwner->getTurnAngleTo(point, 1.0f);
    // With a facing of 0° and a point 40° to the right, the search starts from 20° and tries 5°,
    // −10°, −25° and so on to −160°, on the side away from the point.
    float heading = float(_3DMath::Get2DAngle((facing.z + toPoint.z) * 0.5, (facing.x + toPoint.x) * 0.5));
    for (int i = 0; i < DETOUR_TRIES; ++i)
    {
      heading += side >= 0.0f ? -DETOUR_STEP : DETOUR_STEP;
      const double c = std::cos(double(heading)), s = std::sin(double(heading));
      m_Target.m_X = bot.x + DETOUR_REACH * c;
      m_Target.m_Z = bot.z + DETOUR_REACH * s;
      m_Target.m_Y = m_pTask->getGroundHeight(m_Target.m_X, m_Target.m_Z) + POINT_HEIGHT;
      m_Target.m_fRadius = 1.0f;
      // The probe runs one metre past the detour target, so a target with a body right behind it
      // is rejected.
      Vec3d beyond{m_Target.m_X + c, 0.0, m_Target.m_Z + s};
      beyond.y = m_pTask->getGroundHeight(beyond.x, beyond.z) + POINT_HEIGHT;
      if (m_pOwner->isPathClear(bot, beyond, PROBE_START_WIDTH, PROBE_END_WIDTH))
        return;
    }
    // The index is kept in the task so that enter picks up the same point after the wait. The
    // target stays at the last heading tried.
    task.setResumeIndex(std::int16_t(m_iIndex));
    m_bBlocked = true;
  }

  SBFNavPoint m_Target;
  std::int32_t m_iIndex = -1;
  std::uint16_t m_uVersionSeen = 0;
  std::int32_t m_iSteps = 0;
  float m_fLastLook = 0.0f;
  // 1: walk while turning; toward 0.1 the bot first turns nearly onto the target.
  float m_fWalkWhileTurning = 1.0f;
  bool m_bBlocked = false;
};
} // namespace

void CBFNavTask::reset()
{
  addState(new CBFNavStateIdle(this));
  addState(new CBFNavStateMove(this));
  addState(new CBFNavStateDone(this));
  addState(new CBFNavStateWaitSolution(this));
  setInitialStateById(NTS_IDLE);
  restart();
  m_iResume = -1;
}

void CBFNavTask::step(float dt)
{
  // The bits are rebuilt each step. Clearing them first keeps a button from staying held when no
  // state sets it again, and the full mask keeps the parent's bits from showing through.
  setControlBits(0, Bits::FBC_ALL);
  CBFTask::step(dt);
  if (m_pCurrent && m_pCurrent->getId() == NTS_DONE)
    notifyParent(DONE_CODE);
}

void CBFNavTask::setPoints(const SBFNavPoint* points, std::size_t count)
{
  m_Points.assign(points, points + count);
  for (SBFNavPoint& point : m_Points)
    point.m_Y = getGroundHeight(point.m_X, point.m_Z) + POINT_HEIGHT;
  ++m_uVersion;
  // An old index would point into the previous list.
  m_iResume = -1;
}
} // namespace SimulationSystem
