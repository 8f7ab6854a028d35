/*
 * Walks a field bot to a goal that computeGoal derives from a point or a body and a signed
 * distance. The idle, forward and backward states each ask for the goal afresh: evaluate chooses
 * the next state from the remaining distance, and update turns the bot and sets its control bits.
 * step clears those bits before the base class step, so a state has to set what it wants every
 * time.
 */
#include "crew/fieldbots/BFFollowTask.h"

#include "crew/fieldbots/BotFieldController.h"
#include "interfaces/math/3DMath.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
using Bits = CBotFieldController;
// A cosine: the goal lies more than about 134 degrees away from the facing.
constexpr float BACK_UP_DOT = -0.7f;
constexpr float BACK_UP_REACH = 1.5f;
// 45 degrees, in radians.
constexpr float WALK_CONE = 0.7853982f;
constexpr float RUN_BEYOND = 3.0f;
constexpr int SCAN_PERIOD = 10;
constexpr int PROBES = 6;
// Six probes 18 degrees apart cover -45 to 45 degrees.
constexpr float PROBE_FIRST = -0.7853982f;
constexpr float PROBE_STEP = 0.31415927f;
constexpr double PROBE_LENGTH = 2.0;
// Far above any probe angle, so that steer can tell "nothing blocked" by comparing with 99.
constexpr float NO_OBSTACLE = 100.0f;
constexpr float SWEEP_SECONDS = 2.0f;

// The cast is unchecked, so these states may only be added to a CBFFollowTask, as its reset does.
CBFFollowTask& followOf(CBFTask* task)
{
  return *static_cast<CBFFollowTask*>(task);
}

// The goal and its distance from the bot; false without a goal.
bool goalOf(CBFTask* task, Vec3d& goal, float& radius, double& distance)
{
  if (!followOf(task).computeGoal(goal, radius))
    return false;
  distance = Math::length(goal - task->getBotPosition());
  return true;
}

// The share of a turn that still lets the bot walk: none close to the goal.
float walkShare(double distance)
{
  // 1 at the goal, 0.5 at 2.5 m and 0 from 5 m on. Multiplied into the turn angle and compared
  // with the 45 degree cone, it lets a bot 2.5 m away walk during turns below 90 degrees, and one
  // beyond 5 m during any turn.
  return std::clamp(float(1.0 - 0.2 * distance), 0.0f, 1.0f);
}

class CBFFollowStateIdle : public CBFState
{
public:
  explicit CBFFollowStateIdle(CBFTask* task) : CBFState(task, CBFFollowTask::FTS_IDLE) {}
  std::int32_t evaluate() override
  {
    Vec3d goal{};
    float radius = 0.0f;
    double distance = 0.0;
    // Leaving here within the radius also keeps the division below away from zero.
    if (!goalOf(m_pTask, goal, radius, distance) || distance <= radius)
      return CBFFollowTask::FTS_IDLE;
    const Vec3d facing = m_pTask->getBotFacing();
    const double along = Math::dot(facing, goal - m_pTask->getBotPosition()) / distance;
    // With the radius of 1 m, a goal behind the bot and nearer than 2.5 m is reached by backing
    // up; anything else is walked to forwards.
    return along >= BACK_UP_DOT || distance >= radius + BACK_UP_REACH ? CBFFollowTask::FTS_MOVE
                                                                      : CBFFollowTask::FTS_MOVE_BACK;
  }
  void update(float dt) override
  {
    const SBFFollowParams& params = followOf(m_pTask).getParams();
    IObjectWorld* world = m_pTask->getWorld();
    // A bot that keeps near a body goes on facing it while it stands. One that gets away (negative
    // distance) or follows a point does not turn here.
    if (params.m_fDistance > 0.0f && params.m_iTarget != -1 && world)
      if (auto* body = dynamic_cast<CPhysicsBody*>(world->getObject(params.m_iTarget)))
        m_pTask->turnBy(m_pOwner->getTurnAngleTo(body->getWorldPosition(), 1.0f));
    Vec3d goal{};
    float radius = 0.0f;
    double distance = 0.0;
    if (params.m_Lie && (!goalOf(m_pTask, goal, radius, distance) || distance <= radius))
      m_pTask->setControlBits(Bits::FBC_LIE, Bits::FBC_LIE);
    CBFState::update(dt);
  }
};

class CBFFollowStateMove : public CBFState
{
public:
  explicit CBFFollowStateMove(CBFTask* task) : CBFState(task, CBFFollowTask::FTS_MOVE) {}
  void enter(std::int32_t previous) override
  {
    CBFState::enter(previous);
    m_fObstacleAngle = NO_OBSTACLE;
    // A second before time 0, so even a timer at 0 passes the one-second wait in steer and the bot
    // may head for the goal at once.
    m_fLastObstacle = -1.0f;
    m_bForwardWhileAvoiding = false;
  }
  std::int32_t evaluate() override
  {
    Vec3d goal{};
    float radius = 0.0f;
    double distance = 0.0;
    // Movement starts beyond the radius but ends only at half of it, so a bot at the edge does not
    // switch to and fro.
    return goalOf(m_pTask, goal, radius, distance) && distance > radius * 0.5 ? CBFFollowTask::FTS_MOVE
                                                                               : CBFFollowTask::FTS_IDLE;
  }
  void update(float dt) override
  {
    Vec3d goal{};
    float radius = 0.0f;
    double distance = 0.0;
    if (goalOf(m_pTask, goal, radius, distance))
      steer(goal, radius, distance);
    ++m_iSteps;
    CBFState::update(dt);
  }

private:
  void steer(const Vec3d& goal, float radius, double distance)
  {
    // The probes run on every tenth step only; in between, the last result stays in force.
    if (m_iSteps % SCAN_PERIOD == 0)
      m_fObstacleAngle = scanObstacles(m_fObstacleDistance);
    if (m_fObstacleAngle < 99.0f)
    {
      // While something blocks the way the goal is ignored: the bot turns aside and walks on only
      // if the mean hit is more than 1 m away. Blocked probes at -45 and -27 degrees average -36,
      // so it turns right; a mean of 0 turns it left.
      m_bForwardWhileAvoiding = m_fObstacleDistance > 1.0f;
      if (m_bForwardWhileAvoiding)
        m_pTask->setControlBits(Bits::FBC_FORWARD, Bits::FBC_FORWARD);
      // Away from the obstacles' side.
      const std::uint32_t away = m_fObstacleAngle >= 0.0f ? Bits::FBC_TURN_LEFT : Bits::FBC_TURN_RIGHT;
      m_pTask->setControlBits(away, away);
      m_fLastObstacle = m_fTimer;
    }
    else if (m_fTimer - m_fLastObstacle >= 1.0f)
    {
      const float angle = m_pOwner->getTurnAngleTo(goal, 1.0f);
      m_pTask->turnBy(angle);
      if (std::fabs(angle) * walkShare(distance) < WALK_CONE)
        m_pTask->setControlBits(Bits::FBC_FORWARD, Bits::FBC_FORWARD);
    }
    else if (m_bForwardWhileAvoiding)
      m_pTask->setControlBits(Bits::FBC_FORWARD, Bits::FBC_FORWARD);
    // Without a global task at the root only the distance makes the bot run.
    const auto* root = dynamic_cast<const CBFGlobalTask*>(m_pTask->getRootTask());
    if ((root && root->getRunFlag()) || distance > RUN_BEYOND)
      m_pTask->setControlBits(Bits::FBC_RUN, Bits::FBC_RUN);
    // The bot goes down inside the radius, while the state still moves it on to half of that.
    if (followOf(m_pTask).getParams().m_Lie && distance < radius)
      m_pTask->setControlBits(Bits::FBC_LIE, Bits::FBC_LIE);
  }
  // Six 2 m probes across the facing; the mean angle of the blocked ones (NO_OBSTACLE: none) and
  // their mean hit distance.
  float scanObstacles(float& meanDistance) const
  {
    const Vec3d bot = m_pTask->getBotPosition();
    const Vec3d facing = m_pTask->getBotFacing();
    // The angle runs from the x axis towards z, to match the cosine on x and the sine on z below.
    const float ahead = float(_3DMath::Get2DAngle(facing.z, facing.x));
    float angles = 0.0f, distances = 0.0f;
    int blocked = 0;
    for (int i = 0; i < PROBES; ++i)
    {
      const float relative = PROBE_FIRST + float(i) * PROBE_STEP;
      Vec3d end{bot.x + PROBE_LENGTH * std::cos(double(ahead + relative)), 0.0,
                bot.z + PROBE_LENGTH * std::sin(double(ahead + relative))};
      end.y = m_pTask->getGroundHeight(end.x, end.z) + 1.0;
      Vec3d hit{};
      if (m_pOwner->isPathClear(bot, end, 0.6f, 1.0f, &hit))
        continue;
      distances += float(Math::length(hit - bot));
      angles += relative;
      ++blocked;
    }
    meanDistance = blocked ? distances / float(blocked) : 0.0f;
    return blocked ? angles / float(blocked) : NO_OBSTACLE;
  }

  std::int32_t m_iSteps = 0;
  float m_fObstacleAngle = NO_OBSTACLE;
  float m_fObstacleDistance = 0.0f;
  float m_fLastObstacle = -1.0f;
  bool m_bForwardWhileAvoiding = false;
};

class CBFFollowStateMoveBack : public CBFState
{
public:
  explicit CBFFollowStateMoveBack(CBFTask* task) : CBFState(task, CBFFollowTask::FTS_MOVE_BACK) {}
  std::int32_t evaluate() override
  {
    Vec3d goal{};
    float radius = 0.0f;
    double distance = 0.0;
    if (!goalOf(m_pTask, goal, radius, distance))
      return CBFFollowTask::FTS_IDLE;
    // The same limit as in Idle: a goal that has moved 2.5 m away is worth turning round for.
    if (distance >= radius + BACK_UP_REACH)
      return CBFFollowTask::FTS_MOVE;
    return distance > radius * 0.5 ? CBFFollowTask::FTS_MOVE_BACK : CBFFollowTask::FTS_IDLE;
  }
  void update(float dt) override
  {
    Vec3d goal{};
    float radius = 0.0f;
    double distance = 0.0;
    if (goalOf(m_pTask, goal, radius, distance))
    {
      // Measured from the bot's back.
      const float angle = m_pOwner->getTurnAngleTo(goal, -1.0f);
      m_pTask->turnBy(angle);
      if (std::fabs(angle) * walkShare(distance) < WALK_CONE)
        m_pTask->setControlBits(Bits::FBC_BACKWARD, Bits::FBC_BACKWARD);
    }
    CBFState::update(dt);
  }
};
} // namespace

void CBFFollowTask::reset()
{
  addState(new CBFFollowStateIdle(this));
  addState(new CBFFollowStateMove(this));
  addState(new CBFFollowStateMoveBack(this));
  setInitialStateById(FTS_IDLE);
  restart();
}

void CBFFollowTask::step(float dt)
{
  // Value 0 under the full mask drops everything the previous step asked for.
  setControlBits(0, Bits::FBC_ALL);
  CBFTask::step(dt);
}

bool CBFFollowTask::computeGoal(Vec3d& goal, float& radius) const
{
  const Vec3d bot = getBotPosition();
  const double distance = m_Params.m_fDistance;
  radius = 1.0f;
  // Unit vector from one point to the other; for equal points it stays zero instead of dividing by
  // zero.
  auto away = [](const Vec3d& from, const Vec3d& to) {
    const Vec3d d = to - from;
    const double length = Math::length(d);
    return length > 0.0 ? d * (1.0 / length) : d;
  };
  auto onGround = [this](Vec3d point) {
    point.y = getGroundHeight(point.x, point.z) + 1.0;
    return point;
  };
  if (m_Params.m_iTarget == -1)
  {
    const Vec3d point{m_Params.m_Point[0], m_Params.m_Point[1], m_Params.m_Point[2]};
    const Vec3d u = away(point, bot);
    // The goal lies on the line to the bot: at distance 5 and 12 m from the point, the bot has 7 m
    // to walk.
    if (distance >= 0.0)
      goal = point + u * distance;
    else
    {
      // At distance -10 and 4 m from the point, the goal is 6 m further out, set on the ground
      // there. Once the gap is 10 m the goal is the bot's own position, which reads as reached.
      const double gap = Math::length(bot - point);
      goal = gap >= -distance ? bot : onGround(bot + u * (-distance - gap));
    }
    return true;
  }
  IObjectWorld* world = getWorld();
  const auto* body = world ? dynamic_cast<const CPhysicsBody*>(world->getObject(m_Params.m_iTarget)) : nullptr;
  if (!body)
    return false;
  if (distance >= 0.0)
  {
    const Vec3d centre = body->getWorldPosition();
    goal = centre + away(centre, bot) * distance;
    return true;
  }
  Vec3d direction{};
  // Measured against the body's movement over the next two seconds; the call also fills in the
  // direction to leave by, and only the missing part of the distance is added.
  const float clearance = m_pOwner->getClearanceFromBody(*body, bot, SWEEP_SECONDS, direction);
  goal = clearance >= -distance ? bot : onGround(bot + direction * (-distance - double(clearance)));
  return true;
}
} // namespace SimulationSystem
