/*
 * Moves two kinds of light debris step by step. Both are physics bodies that init sets up, that
 * take a position and a velocity from outside, and that simulate then advances. One integrates
 * gravity and drag and tumbles from a random start frame; the other coasts under friction alone,
 * is held to the terrain by settle and derives an animation value from its age. Each raises state
 * flag 1 once its time is up, and getWorldState copies out the current motion.
 */
#include "effects/debris/Trash.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"
#include "objects/StaticBody.h"
#include "platform/CrtRandom.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr int TRASH_RANGE_VALUES = 4;
constexpr int LANDSCAPE_MODE = 6;
// A crossing closer to level than this is taken as landed where it is.
constexpr double LEVEL_CROSSING = 0.01;
constexpr float MIN_TIME = 1e-6f;

MissionManagerSpace::MissionManager* missionOf(IObjectWorld* world)
{
  return world ? world->getMissionManager() : nullptr;
}
} // namespace

CTrash::CTrash(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_TRASH)
{
}

CTrash::~CTrash() = default;

// With a world the numbers come from that world's own generator; crtRand serves only a piece
// without one.
float CTrash::draw()
{
  IObjectWorld* world = getWorld();
  return float(world ? world->getCrtRandom().next() : crtRand());
}

bool CTrash::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CPhysicsBody::init(config, attr))
    return false;
  // A draw of 0 maps to -1 and CRT_RAND_MAX to 1 on each axis. With the two vectors, the spin axis
  // and the spin rate, init takes ten draws, so adding or reordering one changes every later
  // result of the same generator.
  auto unit = [this] {
    Vec3f v;
    for (int i = 0; i < 3; ++i)
      v[i] = 2.0f * draw() / float(CRT_RAND_MAX) - 1.0f;
    return normalized(v);
  };
  const Vec3f a = unit();
  const Vec3f b = unit();
  const Vec3f c = normalized(cross(a, b));
  // a × c, not c × a: the frame must turn, not mirror, for its quaternion to be a unit one.
  const Vec3f f = cross(a, c);
  float rotation[16] = {};
  for (int i = 0; i < 3; ++i)
  {
    rotation[i * 4 + 0] = f[i];
    rotation[i * 4 + 1] = a[i];
    rotation[i * 4 + 2] = c[i];
  }
  rotation[15] = 1.0f;
  float q[4];
  quaternionFromMatrix(rotation, q);
  m_Orientation = Quatf(q[0], q[1], q[2], q[3]);
  const Vec3f axis = unit();
  m_Spin = axis * (draw() * MAX_SPIN / float(CRT_RAND_MAX));
  return true;
}

bool CTrash::setPosition(double x, double y, double z)
{
  m_Position = {x, y, z};
  return true;
}

void CTrash::setInitialVelocity(const Vec3f& velocity, float spread)
{
  for (int i = 0; i < 3; ++i)
    m_Velocity[i] = velocity[i] + (2.0f * draw() / float(CRT_RAND_MAX) - 1.0f) * spread;
}

void CTrash::simulate(float step)
{
  CPhysicsBody::simulate(step);
  const float rate = length(m_Spin);
  // Without spin there is no axis, and the division by rate would be by zero.
  if (rate > 0.0f)
  {
    Quatf turn;
    turn.setAngleAxis(rate * step, m_Spin / rate);
    m_Orientation *= turn;
  }
  // A piece at rest has no direction to drag along: gravity alone.
  const float speed = length(m_Velocity);
  const Vec3f along = speed > 0.0f ? m_Velocity / speed : Vec3f{};
  // Drag grows with the square of the speed: at 10 the force is about 8.48, which over the mass of
  // 0.1 decelerates by 84.8. In a fall it balances the weight of 0.98 at a speed of about 3.4.
  const float drag = DRAG * speed * speed;
  const Vec3f change = (along * -drag + Vec3f{0.0f, -GRAVITY * MASS, 0.0f}) / MASS * step;
  // Moves by the mean of the old and the new velocity, so the position must be advanced before
  // m_Velocity takes the change.
  m_Position += convert<double>((m_Velocity + change * 0.5f) * step);
  m_Velocity += change;
  // Applied once per step whatever its length: 100 steps keep about 99% of the spin.
  m_Spin *= SPIN_KEPT;
  if (float(getUpdateCount()) * step > LIFE)
    setStateFlag(1);
}

void CTrash::getWorldState(SWorldState& state)
{
  state.m_Position = m_Position;
  state.m_Velocity = m_Velocity;
  state.m_Orientation = m_Orientation;
  state.m_AngularVelocity = {};
}

CTrashAnimated::CTrashAnimated(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_TRASH)
{
  MissionManagerSpace::MissionManager* mission = missionOf(world);
  m_pLandscape = mission ? mission->getDBLandscape() : nullptr;
}

CTrashAnimated::~CTrashAnimated() = default;

bool CTrashAnimated::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CPhysicsBody::init(config, attr))
    return false;
  // Without a configuration, or without "Ranges" below, the member defaults stand and init still
  // succeeds.
  if (!config)
    return true;
  m_fLiveTime = config->GetVarFloat("LiveTime", 10.0f);
  m_fAnimationTime = config->GetVarFloat("AnimationTime", 1.0f);
  m_iAnimation = config->GetVarInt("Animation", 63760);
  const CFGVARIABLE* ranges = config->GetVar("Ranges", TRASH_RANGE_VALUES);
  if (!ranges)
    return true;
  // Fewer than one range is one.
  m_iRanges = std::max(ranges->getInt(0), 1);
  MissionManagerSpace::MissionManager* mission = missionOf(getWorld());
  // Picks a range from 0 to m_iRanges - 1, or leaves 0 without a mission. The lower bound of 1 on
  // m_iRanges also keeps the modulo from dividing by zero.
  if (mission)
    m_uIndex = mission->getPhysicsRandom().step() % std::uint32_t(m_iRanges);
  m_fMin = ranges->getFloat(1);
  m_fMax = ranges->getFloat(2);
  m_fOffset = ranges->getFloat(3);
  return true;
}

bool CTrashAnimated::setPosition(double x, double y, double z)
{
  m_Position = {float(x), float(y), float(z)};
  return true;
}

// Without a landscape the ground is level at height 0, so pieces settle at GROUND_OFFSET.
double CTrashAnimated::groundHeight(float x, float z) const
{
  return m_pLandscape ? m_pLandscape->getHeight(double(x), double(z), nullptr, LANDSCAPE_MODE) : 0.0;
}

void CTrashAnimated::simulate(float step)
{
  CPhysicsBody::simulate(step);
  const Vec3f previous = m_Position;
  if (!m_bResting)
    m_Position += m_Velocity * step;
  float friction = AIR_FRICTION;
  // Comes before the slowing below because it raises the friction to the ground value for a piece
  // that touches down in this step.
  settle(previous, friction);
  if (!m_bResting && m_fLife > FREE_AGE)
  {
    const float speed = length(m_Velocity);
    // The loss grows with the square of the speed: at 10 on the ground with a step of 0.02 the
    // factor is 1 - 10 * 0.4 * 0.02 = 0.92. The floor of 0 keeps a long step from reversing the
    // motion.
    if (speed >= REST_SPEED)
      m_Velocity *= std::max(1.0f - speed * friction * step, 0.0f);
    else
    {
      m_bResting = true;
      m_Velocity = {};
    }
  }
  if (m_fLife > m_fLiveTime)
    setStateFlag(1);
  m_fLife += step;
}

// Acts only when both ends of the step are at or below the settling height at the new spot. On
// level ground a falling piece is therefore caught one step after it passes that height.
void CTrashAnimated::settle(const Vec3f& previous, float& friction)
{
  const double ground = groundHeight(m_Position.x, m_Position.z) + GROUND_OFFSET;
  if (double(m_Position.y) > ground || double(previous.y) > ground)
    return;
  friction = GROUND_FRICTION;
  const double before = groundHeight(previous.x, previous.z) + GROUND_OFFSET;
  // How fast the ground gains on the piece over the step. With the ground going from 10 to 12 and
  // the piece level at 11, rise is 2 and t below is (11 - 10) / 2 = 0.5, so the piece is put back
  // to the middle of its path, where it met the slope.
  const double rise = (ground - before) - (double(m_Position.y) - double(previous.y));
  if (double(previous.y) <= before || std::fabs(rise) < LEVEL_CROSSING)
  {
    m_Position.y = float(ground);
    return;
  }
  const double t = (double(previous.y) - before) / rise;
  if (t > 0.0 && t < 1.0)
    m_Position = previous + (m_Position - previous) * float(t);
  else
    m_Position.y = float(ground);
}

float CTrashAnimated::getAnimationValue() const
{
  // Age over animation time, held at 1 once the animation has run out; MIN_TIME keeps a configured
  // 0 from dividing by zero. With a range of 0 to 0.2, offset 0.25 and index 2, half the time
  // gives 0.1 + 0.5 = 0.6.
  const float share = std::min(m_fLife / std::max(m_fAnimationTime, MIN_TIME), 1.0f);
  return share * (m_fMax - m_fMin) + m_fMin + float(m_uIndex) * m_fOffset;
}

void CTrashAnimated::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  SAnimationVal value;
  value.m_iId = m_iAnimation;
  value.setValue(getAnimationValue());
  list.push_back(value);
}

void CTrashAnimated::getWorldState(SWorldState& state)
{
  state.m_Position = convert<double>(m_Position);
  state.m_Velocity = m_Velocity;
  // Written so since the first clients; they draw the piece from it.
  state.m_Orientation = Quatf(1.0f, 0.0f, 0.0f, 0.0f);
  state.m_AngularVelocity = {};
}
} // namespace SimulationSystem
