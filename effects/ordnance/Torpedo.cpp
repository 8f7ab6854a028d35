/*
 * Runs a torpedo from its drop to its end. Each free step spends live and arming time, finds the
 * medium from the heights of surface and ground, and lets that choose between parachute fall,
 * underwater run and plain solid motion. Under water, forces at nose, tail, top and bottom steer
 * it to its course and cruise depth, and the solid's step then moves it. Contacts end in removal
 * or an explosion, unless the solid's own response applies. The animation methods read the state
 * left by the step, but also advance the propeller and splash timers themselves.
 */
#include "effects/ordnance/Torpedo.h"

#include "effects/ordnance/OrdnanceRandom.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/DBLandscape.h"
#include "objects/BatchObject.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SimulationSystem
{
namespace
{
constexpr float DEG = std::numbers::pi_v<float> / 180.0f;
constexpr float RAD_TO_DEG = 57.295776f;
constexpr float PRIORITY_SPREAD = 0.3f;
constexpr double ABOVE_GROUND = 0.2;
constexpr double RUNNING_DEPTH = 0.5;
constexpr float RUDDER_GAIN = 4.0f;
constexpr float ROLL_GAIN = 10.0f;
constexpr float ROLL_LIMIT = 10.0f;
constexpr float ROLL_FORCE = 0.03f;
constexpr float THRUST_ARM = 2.0f;
constexpr float AXIAL_DRAG = 0.8f;
constexpr float SIDE_DRAG = 15.8f;
constexpr float LEAST_SPEED = 1e-6f;
constexpr float HOOK_DEPTH = 10.0f;
constexpr float HOOK_SPAN = 20.0f;
constexpr float HOOK_SCALE = 0.05f;
constexpr float HOOK_DRY = 0.5f;
constexpr double SURFACE_LIFT = 0.1;
constexpr float ANIMATION_STEP = 0.02f;
// Revolutions a minute to revolutions in one 0.02 s step.
constexpr float RPM_PER_STEP = 3000.0f;
constexpr float PROP_LIMIT = 100.0f;
constexpr double NEAR_WATER = -0.25;
// Scales the largest draw, 32767, to 0.1 m/s of noise on the horizontal speed.
constexpr float WAKE_NOISE = 0.000003051851f;
// Scales the largest draw to 0.01, a slight shift away from the ends of the wake's range.
constexpr float WAKE_NUDGE = 0.0000003051851f;
constexpr std::uint16_t HOOK_FLAGS = 1;
constexpr float SPLASH_MOVING = 0.5f;
constexpr float SPLASH_DRIFT = 0.1f;
constexpr float EXPLOSION_DELAY = 0.1f;

// Water damping for one step, with strict thresholds on the squared turn rate: 0.2 gives 0.9, and
// 0.06 or less leaves the spin alone.
float spinFactor(float spinSquared)
{
  if (spinSquared > 0.3f)
    return 0.7f;
  if (spinSquared > 0.12f)
    return 0.9f;
  return spinSquared > 0.06f ? 0.99f : 1.0f;
}

Vec3f readVector(const CFGVARIABLE* variable, int first)
{
  return variable ? Vec3f{variable->getFloat(first), variable->getFloat(first + 1), variable->getFloat(first + 2)}
                  : Vec3f{};
}
} // namespace

// Expects unit vectors; a cosine rounded past ±1 is caught before acos. The sign is the reverse of
// the right-handed one: from (1, 0, 0) to (0, 0, 1) about the y axis gives +90. Where the cross
// product has no part along the axis, the result is 0.
float signedAngleDegrees(const Vec3f& a, const Vec3f& b, const Vec3f& axis)
{
  const float cosine = Math::dot(a, b);
  const float angle = cosine < -1.0f ? 180.0f : cosine > 1.0f ? 0.0f : std::acos(cosine) * RAD_TO_DEG;
  const float side = Math::dot(Math::cross(a, b), axis);
  const float sign = side > 0.0f ? 1.0f : side < 0.0f ? -1.0f : 0.0f;
  return -sign * angle;
}

CTorpedo::CTorpedo(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CParachutedContainer(gid, typeId, world) {}

bool CTorpedo::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CParachutedContainer::init(config, attr) || !config)
    return false;
  m_sHit = config->GetVarString("Hit", "");
  m_iBackTrailArg = config->GetVarInt("BackTrailArg", 63235);
  m_iPropRotationArg = config->GetVarInt("PropRotationArg", 701);
  m_fPropRotationRPM = config->GetVarFloat("PropRotationRPM", 120.0f);
  // One draw per torpedo, within ±0.15: a configured 20 becomes 19.85 to 20.15.
  m_fPrioritySpeed = config->GetVarFloat("PrioritySpeed", 20.0f) +
                     (float(drawOrdnanceRandom()) / ORDNANCE_RAND_MAX - 0.5f) * PRIORITY_SPREAD;
  m_fEngineThrust = config->GetVarFloat("EngineThrust", 1000.0f);
  m_fLiveTime = config->GetVarFloat("LiveTime", 650.0f);
  m_fCruiseDepth = config->GetVarFloat("CruiseDepth", 1.0f);
  // Its per-step trace line goes to the world's debug text, which a server does not show.
  m_bDebugInfo = config->GetVarBoolean("debuginfo", false);
  m_sOnDropWaterScript = config->GetVarString("OnDropWaterScript", "");
  m_fKPitchByDepth = config->GetVarFloat("kPitchByDepth", 7.0f);
  m_fMaxPitch = config->GetVarFloat("maxPitch", 20.0f);
  m_fMaxDepthRudderAngle = config->GetVarFloat("maxDepthRudderAngle", 10.0f);
  m_fMaxRudderAngle = config->GetVarFloat("maxRudderAngle", 20.0f);
  readHooksAndSplashes(config);
  return true;
}

void CTorpedo::readHooksAndSplashes(CFGREADER* config)
{
  // Numbering starts at 1 and reading stops at the first entry not found. Values 0 to 2 are the
  // position, 3 the argument and 4 the choice of surface query.
  for (int n = 1; const CFGVARIABLE* hook = config->GetVarN("floathook", n); ++n)
  {
    SFloatHook made;
    made.m_Position = readVector(hook, 0);
    made.m_iArg = hook->getInt(3);
    made.m_bDecks = hook->getBool(4);
    m_FloatHooks.push_back(made);
  }
  for (int n = 1; const CFGREADER* block = config->GetBlock("splash", n); ++n)
  {
    SSplashPoint point;
    point.m_Position = readVector(block->GetVar("pos", 3), 0);
    point.m_iArg = block->GetVarInt("splasharg", 63226);
    point.m_fTotalTime = block->GetVarFloat("splashtotaltime", 1.0f);
    point.m_fAttackTime = block->GetVarFloat("splashattacktime", 0.5f);
    point.m_fKoeff = block->GetVarFloat("splashkoeff", 0.5f);
    point.m_fStartValue = block->GetVarFloat("startargvalue", 0.5f);
    point.m_fDiffHeight = block->GetVarFloat("splashdiffheight", 2.0f);
    point.m_iStackCount = block->GetVarInt("splashstackcount", 30);
    point.m_fStackTime = block->GetVarFloat("splashstacktime", 0.1f);
    m_Splashes.push_back(point);
  }
}

// Share of the engine thrust, from 2 at rest through 1 at the priority speed to 0 at twice that
// speed. With a priority speed of 20, 15 m/s gives 1 + √0.25 = 1.5 and 25 m/s gives 0.5. The
// square root makes the push change steeply near the priority speed, which holds the torpedo close
// to it.
float CTorpedo::motorFactor(float speed, float prioritySpeed)
{
  // No motor without a priority speed; above a priority speed of 1 m/s or less no push either.
  if (prioritySpeed <= 0.0f)
    return 0.0f;
  if (speed <= prioritySpeed)
    return 1.0f + std::sqrt(std::min((prioritySpeed - speed) / prioritySpeed, 1.0f));
  if (prioritySpeed > 1.0f)
    return 1.0f - std::sqrt(std::min((speed - prioritySpeed) / prioritySpeed, 1.0f));
  return 0.0f;
}

double CTorpedo::surfaceHeight(const Vec3d& at, unsigned flags) const
{
  const MissionManagerSpace::DBLandscape* landscape = getLandscape();
  // Without a landscape the height is 0 for any query.
  return landscape ? landscape->getHeight(at.x, at.z, nullptr, flags) : 0.0;
}

void CTorpedo::simulate(float step)
{
  // On the carrier neither live time nor arming time runs.
  if (getParentBody())
  {
    CParachutedContainer::simulate(step);
    return;
  }
  m_fLiveTime -= step;
  // Once the time is spent the torpedo is flagged for removal and takes no further part in this
  // step.
  if (m_fLiveTime < 0.0f)
  {
    setStateFlag(1);
    return;
  }
  if (m_fArmingTime > 0.0f)
    m_fArmingTime -= step;
  // Found after the arming time is lowered, because findMedium tests that time before it lets the
  // torpedo run.
  m_iMedium = findMedium();
  switch (m_iMedium)
  {
  case MEDIUM_WATER:
    if (hasCanopyObject())
      removeCanopy(*this);
    // The first water step samples the float hooks in place of the run, so no motor or rudder
    // force acts until the next one.
    if (m_bNeedsWaterEntry)
    {
      m_bNeedsWaterEntry = false;
      updateFloatHooks();
    }
    else
      runUnderwater(step);
    sampleSplashes(step);
    // Calls the solid's step directly, past the parachute container's. It has to follow
    // runUnderwater, whose forces it is to move the body with.
    CSolidAttachedObject::simulate(step);
    break;
  case MEDIUM_LAND:
    CSolidAttachedObject::simulate(step);
    m_fEngineValue = 0.0f;
    break;
  // Air and bottom both land here: the engine is off and the container's step runs.
  default:
    m_fEngineValue = 0.0f;
    CParachutedContainer::simulate(step);
    break;
  }
}

std::int32_t CTorpedo::findMedium()
{
  if (!getLandscape())
    return MEDIUM_BOTTOM;
  const Vec3d at = getCogPosition();
  const double surface = surfaceHeight(at, SURFACE_QUERY);
  const double ground = surfaceHeight(at, GROUND_QUERY);
  // Within 0.2 of the ground the water level decides. With ground at -30 and surface at 0, a
  // height of -29.9 is the bottom; with both at 0, a height of 0.1 is land.
  if (at.y <= ground + ABOVE_GROUND)
    return surface >= at.y ? MEDIUM_BOTTOM : MEDIUM_LAND;
  if (at.y > surface)
  {
    m_bInWater = false;
    return MEDIUM_AIR;
  }
  // A torpedo that is already running does not place the entry object again when it leaps out and
  // falls back. One that has not started running does so at each entry from the air.
  if (!m_bInWater && !m_bRunning)
    placeObject(m_sOnDropWaterScript, at);
  m_bInWater = true;
  // Running starts more than 0.5 below the surface with the arming time spent, and no later medium
  // clears it here.
  if (at.y < surface - RUNNING_DEPTH && m_fArmingTime <= 0.0f)
    m_bRunning = true;
  return MEDIUM_WATER;
}

void CTorpedo::runUnderwater(float)
{
  if (getParentBody() || m_iMedium != MEDIUM_WATER)
    return;
  const float mass = getTotalMass();
  const auto& turn = getOrientation();
  const Vec3f forward = turn.getRow3(0), up = turn.getRow3(1), side = turn.getRow3(2);
  Vec3f level{forward.x, 0.0f, forward.z};
  const float levelLength = Math::length(level);
  // A torpedo pointing straight up or down has no heading, so the x axis stands in.
  level = levelLength > 0.0f ? level / levelLength : Vec3f{1.0f, 0.0f, 0.0f};
  const Vec3f vertical{0.0f, 1.0f, 0.0f};
  const Vec3d at = getCogPosition();
  const auto point = [&at](const Vec3f& offset) { return at + Math::convert<double>(offset); };

  // Four degrees of rudder for each degree off course, so the default limit of 20 is reached at 5
  // degrees. The positive direction matches the turn applied to the thrust below, which therefore
  // pulls the nose towards the course.
  const float rudder = std::clamp(RUDDER_GAIN * signedAngleDegrees(level, Math::convert<float>(m_vCourse), vertical),
                                  -m_fMaxRudderAngle, m_fMaxRudderAngle);
  const float roll = std::clamp(ROLL_GAIN * signedAngleDegrees(up, vertical, level), -ROLL_LIMIT, ROLL_LIMIT);
  // Equal and opposite forces one unit above and below the centre of gravity right the body
  // without pushing it sideways. One degree of roll already reaches the limit.
  const Vec3f keep = side * (mass * roll * ROLL_FORCE);
  const Vec3d top = point(up), bottom = point(-up);
  addForceAtPoint(-keep, &top);
  addForceAtPoint(keep, &bottom);

  const double depth = surfaceHeight(at, SURFACE_QUERY) - at.y;
  // Carries the weight under water, so the depth is held by steering and not by speed.
  if (depth > 0.0)
    addForceAtPoint(Vec3f{0.0f, GRAVITY * mass, 0.0f}, nullptr);
  // The depth error sets a wanted nose angle and the present one is set against it. With the
  // default values, 3 m deep and level, (1 - 3) × 7 = -14, limited to -10 as the dive angle, so
  // the thrust lifts the nose. At 14° nose up the sum is 0 and the lifting stops.
  const float pitch = std::clamp((m_fCruiseDepth - float(depth)) * m_fKPitchByDepth, -m_fMaxPitch, m_fMaxPitch) +
                      std::asin(std::clamp(forward.y, -1.0f, 1.0f)) * RAD_TO_DEG;
  const float dive = std::clamp(pitch, -m_fMaxDepthRudderAngle, m_fMaxDepthRudderAngle) * DEG;
  const float turnAngle = rudder * DEG;
  const Vec3f thrust = Vec3f{level.x * std::cos(turnAngle) - level.z * std::sin(turnAngle), 0.0f,
                             level.z * std::cos(turnAngle) + level.x * std::sin(turnAngle)} *
                         std::cos(dive) +
                       Vec3f{0.0f, -std::sin(dive), 0.0f};

  const Vec3f velocity = getLinearVelocity();
  const float speed = Math::length(velocity);
  m_fEngineValue = motorFactor(speed, m_fPrioritySpeed) * m_fEngineThrust;
  // The thrust has unit direction and acts two units ahead of the centre of gravity, so its
  // sideways and vertical parts turn the body.
  const Vec3d nose = point(forward * THRUST_ARM);
  addForceAtPoint(thrust * m_fEngineValue, &nose);
  // Below this speed there is no usable direction, and dividing could give NaN.
  if (speed >= LEAST_SPEED)
  {
    const Vec3f n = velocity / speed;
    const float q = speed * speed;
    // Drag is split along the body's axes, with the sides far stiffer than the length: at 10 m/s
    // it is 80 along the body but 1580 straight across. Acting one unit behind the centre, it
    // swings the nose into the direction of travel.
    const Vec3f drag = forward * (-AXIAL_DRAG * q * Math::dot(forward, n)) - up * (SIDE_DRAG * q * Math::dot(up, n)) -
                       side * (SIDE_DRAG * q * Math::dot(side, n));
    const Vec3d tail = point(-forward);
    addForceAtPoint(drag, &tail);
  }
  const Vec3f spin = getSpin();
  setSpin(spin * spinFactor(Math::lengthSquared(spin)));
}

void CTorpedo::updateFloatHooks()
{
  const Math::Matrix<4, double> transform = getTransform();
  const Vec3f up = getOrientation().getRow3(1);
  for (SFloatHook& hook : m_FloatHooks)
  {
    // Spans a line of 20 units along the body's up axis, centred on the hook.
    const Vec3d low = Math::transformPoint(Math::convert<double>(hook.m_Position - Vec3f{0.0f, HOOK_DEPTH, 0.0f}), transform);
    const Vec3d high = low + Math::convert<double>(up * HOOK_SPAN);
    const Vec3d middle = (low + high) * 0.5;
    const double level =
      surfaceHeight(middle, hook.m_bDecks ? MissionManagerSpace::LQ_MODE_FLOAT : MissionManagerSpace::LQ_MODE_REST) +
      SURFACE_LIFT;
    const bool crosses = (low.y - level) * (high.y - level) <= 0.0 && low.y != high.y;
    // The value is the fraction of the line below the raised surface: with the torpedo upright and
    // that level 3 above the hook, 0.05 × 20 × 13 / 20 = 0.65. The crossing test also excludes a
    // horizontal line, which would divide by zero.
    hook.m_fValue = crosses ? HOOK_SCALE * float(Math::length(high - low) * (level - low.y) / (high.y - low.y)) : HOOK_DRY;
  }
}

void CTorpedo::sampleSplashes(float step)
{
  const Math::Matrix<4, double> transform = getTransform();
  for (SSplashPoint& point : m_Splashes)
  {
    point.m_fTime += step;
    // The first sample is taken at once, later ones at the configured spacing. The defaults of 30
    // samples at 0.1 s cover about three seconds.
    if (!point.m_Heights.empty() && point.m_fTime - point.m_fLastSample < point.m_fStackTime)
      continue;
    const Vec3d at = Math::transformPoint(Math::convert<double>(point.m_Position), transform);
    const float height = float(at.y - (surfaceHeight(at, MissionManagerSpace::LQ_MODE_FLOAT) + SURFACE_LIFT));
    if (point.m_Heights.size() > 2)
    {
      // Looks from oldest to newest for a fall below the highest sample so far. Heights of 3, 2.5
      // and 0.8 with a limit of 2 trigger, as 3 - 0.8 = 2.2. The timer is set anew at each
      // sampling while the fall stays in the history. The height just measured is appended
      // afterwards and counts from the next sampling.
      float highest = point.m_Heights.front();
      for (float sample : point.m_Heights)
      {
        if (highest - sample > point.m_fDiffHeight)
        {
          point.m_fTimer = point.m_fTotalTime;
          break;
        }
        highest = std::max(highest, sample);
      }
    }
    point.m_Heights.push_back(height);
    if (int(point.m_Heights.size()) > point.m_iStackCount)
      point.m_Heights.pop_front();
    point.m_fLastSample = point.m_fTime;
  }
}

bool CTorpedo::resolveContact(SSolidContact& contact)
{
  // A contact before the arming time is over removes the torpedo without an explosion.
  if (m_fArmingTime > 0.0f)
  {
    setStateFlag(1);
    contact.m_Force = Vec3f{};
    return false;
  }
  // Without a "Hit" configuration, or as a network replica, the torpedo meets the contact as a
  // plain solid and spawns nothing.
  if (m_sHit.empty() || isNetworkReplica())
    return CSolidAttachedObject::resolveContact(contact);
  IObjectWorld* world = getWorld();
  if (SBatchObject* object = world ? world->spawnBatchObject(m_sHit.c_str(), SBatchExplosionRecord::SIZE) : nullptr)
  {
    auto* explosion = static_cast<SBatchExplosionRecord*>(object);
    explosion->m_iOwner = getAttr().m_BelongsToID;
    const float up[3] = {0.0f, 1.0f, 0.0f};
    const double at[3] = {contact.m_Point.x, contact.m_Point.y, contact.m_Point.z};
    setupExplosionObject(explosion, up, at, EXPLOSION_DELAY, nullptr);
  }
  setStateFlag(1);
  // The caller keeps the contact whatever is returned, so clearing the force is what stops it from
  // pushing the body.
  contact.m_Force = Vec3f{};
  return false;
}

float CTorpedo::wakeValue() const
{
  // At 0.25 or more above the surface there is no wake.
  if (surfaceHeight(getCogPosition(), SURFACE_QUERY) - getCogPosition().y <= NEAR_WATER)
    return 0.0f;
  const Vec3f velocity = getLinearVelocity();
  const float horizontal = std::hypot(velocity.x, velocity.z);
  // At 10 m/s with a priority speed of 20 this lies between 0.5 and 0.505.
  float c = m_fPrioritySpeed > 0.0f
              ? std::clamp((float(drawOrdnanceRandom()) * WAKE_NOISE + horizontal) / m_fPrioritySpeed, 0.0f, 1.0f)
              : 0.0f;
  // At either end of the range a small draw moves the value inwards, so it still varies from call
  // to call.
  if (c <= 0.0f)
    c += float(drawOrdnanceRandom()) * WAKE_NUDGE;
  else if (c >= 1.0f)
    c -= float(drawOrdnanceRandom()) * WAKE_NUDGE;
  return c;
}

float CTorpedo::splashValue(SSplashPoint& point, float relativeSpeed) const
{
  // Each call takes 0.02 s off, whatever the world's step, so the splash plays at the right rate
  // when the state is asked for once every 0.02 s.
  point.m_fTimer = std::max(point.m_fTimer - ANIMATION_STEP, 0.0f);
  const float rest = point.m_fTotalTime - point.m_fAttackTime;
  const float start = point.m_fStartValue;
  // The timer runs down from the total: first the rise to 1, then the fall back to the start
  // value. With the defaults, 0.75 left gives 0.5 × 0.5 + 0.5 = 0.75 on the way up, and 0.25 left
  // gives 0.75 on the way down. An attack time of 0 skips this branch and one equal to the total
  // ends in it, so neither divides by zero.
  if (point.m_fTimer > rest && relativeSpeed > SPLASH_MOVING)
    return (1.0f - start) * std::clamp((point.m_fTotalTime - point.m_fTimer) / point.m_fAttackTime, 0.0f, 1.0f) + start;
  if (point.m_fTimer > 0.0f && relativeSpeed > SPLASH_MOVING)
    return (1.0f - start) * std::clamp(point.m_fTimer / rest, 0.0f, 1.0f) + start;
  return relativeSpeed > SPLASH_DRIFT ? std::clamp(relativeSpeed, 0.0f, 1.0f) * start : 0.0f;
}

void CTorpedo::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  CParachutedContainer::getAnimationState(list);
  if (!getParentBody())
  {
    // At 120 revolutions a minute a call adds 0.04 of a turn. The floor keeps the angle from 0 up
    // to 1 for backward rotation too: -0.04 becomes 0.96.
    const float turned = std::clamp(m_fPropAngle + m_fPropRotationRPM / RPM_PER_STEP, -PROP_LIMIT, PROP_LIMIT);
    m_fPropAngle = turned - std::floor(turned);
    appendArgument(list, m_iPropRotationArg, m_fPropAngle, PROPELLER_FLAGS);
  }
  float wake = 0.0f;
  if (surfaceHeight(getCogPosition(), SURFACE_QUERY) - getCogPosition().y > NEAR_WATER)
  {
    // An argument number of 0 leaves a hook or splash point out of the list.
    for (const SFloatHook& hook : m_FloatHooks)
      if (hook.m_iArg != 0)
        appendArgument(list, hook.m_iArg, hook.m_fValue, HOOK_FLAGS);
    const Vec3f velocity = getLinearVelocity();
    const float relative = m_fPrioritySpeed > 0.0f ? std::hypot(velocity.x, velocity.z) / m_fPrioritySpeed : 0.0f;
    for (SSplashPoint& point : m_Splashes)
      if (point.m_iArg != 0)
        appendArgument(list, point.m_iArg, splashValue(point, relative), HOOK_FLAGS);
    wake = wakeValue();
  }
  appendArgument(list, m_iBackTrailArg, wake, 0);
  appendArgument(list, RUNNING_ARG, m_bRunning ? 1.0f : 0.0f, 0);
}

void CTorpedo::receiveNetArguments(CCommandMap& arguments)
{
  CParachutedContainer::receiveNetArguments(arguments);
  if (getParentBody())
    return;
  // Wake and hook values are worked out locally and written after the base has handled the
  // received arguments.
  setArgument(arguments, m_iBackTrailArg, wakeValue(), 0);
  for (const SFloatHook& hook : m_FloatHooks)
    if (hook.m_iArg != 0)
      setArgument(arguments, hook.m_iArg, hook.m_fValue, HOOK_FLAGS);
}
} // namespace SimulationSystem
