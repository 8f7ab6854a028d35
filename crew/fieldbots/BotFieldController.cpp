/*
 * Turns the task chain's control word into button states and offers the geometry the tasks steer
 * by. In each control step the base class runs first, then the global task's chain, then
 * applyControlBits, so the buttons show what the tasks decided in that same step. The previous
 * word is kept to tell a fresh press from a held button. The steering helpers are const and read
 * the bot's pose afresh on each call, with neutral answers when there is no bot.
 */
#include "crew/fieldbots/BotFieldController.h"

#include "crew/bot/Bot.h"
#include "crew/bot/CrewWorld.h"
#include "crew/fieldbots/BFGlobalTask.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/math/3DMath.h"
#include "objects/CrewMember.h"

#include <cmath>
#include <numbers>

namespace SimulationSystem
{
namespace
{
constexpr double NO_HIT = 10000000000.0;
constexpr double PROBE_HEIGHTS[] = {0.0, 0.35, 0.70};
// Fractions of the strip's width to either side of its centre line: a width of 0.6 puts the probes
// 0.3 off it.
constexpr double PROBE_SIDES[] = {-0.5, 0.5};
// A body that moves less than this within the look-ahead counts as standing, which also keeps the
// division by its speed away from zero.
constexpr float STILL_SWEEP = 0.001f;
// The bot inputs of buttons 0 to 6; button 5 has none.
constexpr std::int32_t BUTTON_INPUTS[CBotFieldController::BUTTONS] = {
  CBot::BC_GO_FORWARD, CBot::BC_GO_BACKWARD, CBot::BC_GO_LEFT, CBot::BC_GO_RIGHT, CBot::BC_RUN, -1, CBot::BC_LIE};
constexpr std::uint8_t HELD = 0x80, PRESSED = 0x08, RELEASED = 0x01;

// Corrects by one turn at most, which is enough for the difference of two angles within −π..π.
// Heading 3.0 less facing −3.0 is 6.0, which becomes about −0.28, the short way round.
float wrap(float angle)
{
  if (angle > std::numbers::pi_v<float>)
    return angle - 2.0f * std::numbers::pi_v<float>;
  if (angle < -std::numbers::pi_v<float>)
    return angle + 2.0f * std::numbers::pi_v<float>;
  return angle;
}
} // namespace

CBotFieldController::CBotFieldController(std::int32_t gid, IObjectWorld* world) : CBotController(gid, world)
{
}

// Defined here because the unique_ptr needs the complete CBFGlobalTask to delete it, and the
// header only declares that type.
CBotFieldController::~CBotFieldController() = default;

bool CBotFieldController::init(CFGREADER* config, const SObjectAttr* attr)
{
  // Stored before the global task is built and reset, so that getDefaultJob already answers for
  // both.
  m_iDefaultJob = CBFGlobalTask::jobCodeOfName(config ? config->GetVarString("defaultjob", "") : "");
  m_pGlobalTask = std::make_unique<CBFGlobalTask>(this);
  m_pGlobalTask->reset();
  return CBotController::init(config, attr);
}

bool CBotFieldController::deinit()
{
  // The subtask chain is ended and the tasks are destroyed while the base class is still
  // initialised.
  if (m_pGlobalTask)
    m_pGlobalTask->terminate();
  m_pGlobalTask.reset();
  return CBotController::deinit();
}

void CBotFieldController::registerControls()
{
  CBotController::registerControls();
  // The three head inputs share one value that stays at 0.
  for (std::int32_t id : {CBot::BC_HEAD_TRANS_X, CBot::BC_HEAD_TRANS_Y, CBot::BC_HEAD_TRANS_Z})
    setSlot(id, &m_Analogue);
  for (int k = 0; k < BUTTONS; ++k)
    if (BUTTON_INPUTS[k] >= 0)
      setSlot(BUTTON_INPUTS[k], &m_Buttons[k]);
}

void CBotFieldController::setActiveType(std::int32_t type)
{
  if (type != 0)
  {
    // Any nonzero type records afresh the root body the bot is attached to, or −1 when it is
    // attached to none; type 0 keeps the earlier record. This is read before the base class
    // handles the change.
    m_iHomeVehicle = -1;
    if (CBot* bot = getBot(); bot && bot->getParentBody())
      m_iHomeVehicle = bot->getRootBody()->getId();
  }
  CBotController::setActiveType(type);
}

void CBotFieldController::controlStep(double dt)
{
  CBotController::controlStep(dt);
  if (m_pGlobalTask)
    m_pGlobalTask->process(float(dt));
  applyControlBits();
}

void CBotFieldController::applyControlBits()
{
  std::uint32_t value = 0, mask = 0;
  if (m_pGlobalTask)
    m_pGlobalTask->getControlBits(value, mask);
  // A value bit that no task has claimed does not press its button.
  const std::uint32_t bits = value & mask;
  for (int k = 0; k < BUTTONS; ++k)
  {
    const bool now = (bits >> k) & 1u, before = (m_uPreviousBits >> k) & 1u;
    std::uint8_t state = 0;
    // If the word goes 1, 9, 1, button 3 shows 0x88 (pressed and held), then 0x01 (released), and
    // 0 a step later, while button 0 stays at 0x80.
    if (now)
      state = before ? HELD : HELD | PRESSED;
    else if (before)
      state = RELEASED;
    m_Buttons[k].setStored(char(state));
  }
  m_uPreviousBits = bits;
}

CBot* CBotFieldController::getBot() const
{
  ICrewMember* crew = getControlledBody();
  return crew ? dynamic_cast<CBot*>(crew->getCrewBody()) : nullptr;
}

bool CBotFieldController::isPathClear(const Vec3d& from, const Vec3d& to, float startWidth, float endWidth,
                                      Vec3d* hit) const
{
  auto* world = dynamic_cast<ICrewWorld*>(m_pWorld);
  if (!world)
    return true;
  // The ground-plane perpendicular to the path: a path along +x gives +z. A purely vertical path
  // leaves it at zero, and both sides then probe the same line.
  Vec3d side{-(to.z - from.z), 0.0, to.x - from.x};
  if (const double length = Math::length(side); length > 0.0)
    side = side * (1.0 / length);
  const CBot* bot = getBot();
  // The bot's own id goes into the probes so that it does not block itself.
  const std::int32_t self = bot ? bot->getId() : -1;
  double best = NO_HIT;
  bool clear = true;
  for (double height : PROBE_HEIGHTS)
    for (double s : PROBE_SIDES)
    {
      const Vec3d a = from + side * (double(startWidth) * s) + Vec3d{0.0, height, 0.0};
      const Vec3d b = to + side * (double(endWidth) * s) + Vec3d{0.0, height, 0.0};
      double point[3] = {};
      float normal[3] = {};
      const double start[3] = {a.x, a.y, a.z}, end[3] = {b.x, b.y, b.z};
      if (!world->intersectSegment(start, end, point, normal, PROBE_MASK, self))
        continue;
      // A face seen from behind does not stand in the way.
      const Vec3d d = b - a;
      if (d.x * normal[0] + d.y * normal[1] + d.z * normal[2] >= 0.0)
        continue;
      // Without a hit pointer the first obstacle settles the answer. With one, all six probes run
      // to find the nearest hit, and the pointer's target stays untouched when the path is clear.
      if (!hit)
        return false;
      const Vec3d at{point[0], point[1], point[2]};
      if (const double distance = Math::length(at - a); distance < best)
      {
        best = distance;
        *hit = at;
      }
      clear = false;
    }
  return clear;
}

float CBotFieldController::getTurnAngleTo(const Vec3d& target, float sign) const
{
  const CBot* bot = getBot();
  if (!bot)
    return 0.0f;
  const Vec3d position = bot->getWorldPosition();
  return getTurnAngle(float(_3DMath::Get2DAngle(target.z - position.z, target.x - position.x)), sign);
}

float CBotFieldController::getTurnAngle(float heading, float sign) const
{
  const CBot* bot = getBot();
  if (!bot)
    return 0.0f;
  const Vec3d facing = bot->getWorldMatrix().getRow3(0);
  // A sign of −1 reverses both components, so the angle is measured from the bot's back.
  return wrap(heading - float(_3DMath::Get2DAngle(sign * facing.z, sign * facing.x)));
}

float CBotFieldController::getClearanceFromBody(const CPhysicsBody& body, const Vec3d& point, float lookAhead,
                                                Vec3d& direction) const
{
  const Vec3f velocity = body.getVelocity();
  const Vec3d centre = body.getWorldPosition();
  const double radius = body.getShapeRadius(0);
  const double speed = Math::length(Math::convert<double>(velocity));
  const double sweep = speed * double(lookAhead);
  double distance = 0.0;
  const Vec3d w = point - centre;
  if (sweep > double(STILL_SWEEP))
  {
    // The body's path is a segment from its centre along its velocity. The projection of the point
    // onto it decides the case: behind the start the present centre counts, beyond the end the
    // final one, and in between the perpendicular.
    const Vec3d u = Math::convert<double>(velocity) * (1.0 / speed);
    const double along = Math::dot(u, w);
    if (along < 0.0)
      direction = w;
    else if (along > sweep)
      direction = point - (centre + u * sweep);
    else
    {
      direction = w - u * along;
      // With a body at the origin moving at 10 along x, a look-ahead of 2 and a radius of 1, the
      // point (12, 0, 5) lies 12 along and 5 aside, so the clearance is 4. The max keeps rounding
      // from putting a negative number under the root.
      distance = std::sqrt(std::max(0.0, Math::dot(w, w) - along * along)) - radius;
    }
    if (along < 0.0 || along > sweep)
      distance = Math::length(direction) - radius;
  }
  else
  {
    direction = w;
    distance = Math::length(direction) - radius;
  }
  // A point exactly on the path leaves the direction at zero, so callers cannot count on a unit
  // vector. The distance is negative when the point lies within the radius.
  if (const double length = Math::length(direction); length > 0.0)
    direction = direction * (1.0 / length);
  return float(distance);
}
} // namespace SimulationSystem
