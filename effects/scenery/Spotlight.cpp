/*
 * Runs a searchlight that picks aircraft, turns its beam towards them with two rate-driven
 * controllers and fades its light by what the beam meets. Each step simulate runs the state
 * machine, turns the wanted world direction into body axes, steps yaw and pitch, and updates the
 * brightness. The search methods rank aircraft by distance or by score, and mission notifications
 * switch the mode, limit the search area or change the health. On the receiving side
 * receiveNetArguments aims at the transmitted target itself, or takes over the received angles
 * when there is no such aircraft.
 */
#include "effects/scenery/Spotlight.h"

#include "crew/bot/CrewWorld.h"
#include "effects/scenery/SightWorld.h"
#include "effects/scenery/SpotlightStates.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/math/VectorCasts.h"
#include "interfaces/mission/MissionMessages.h"
#include "objects/BodyNotification.h"
#include "objects/CountryCoalition.h"
#include "objects/GameObjectTypes.h"
#include "objects/InfoFlags.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"
#include "platform/CrtRandom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SimulationSystem
{
namespace
{
constexpr float DEGREE = std::numbers::pi_v<float> / 180.0f;
constexpr float NET_STEP = 0.02f;
constexpr float LEAST_GAIN = 0.0001f;
// A squared speed: 4 stands for 2 m/s, which saves the square root in the searches.
constexpr double MOVING_SQ = 4.0;
constexpr float LEAST_DETECTION = 0.05f;
constexpr float LEAST_HEALTH = 0.1f;
constexpr float SEEN_FROM = 0.5001f;
constexpr double LEAST_DISTANCE = 1.0;
constexpr float BEAM_MARGIN = 4.0f;
constexpr float BEAM_LOOKAHEAD = 0.02f;

// Into [−π, π]; what is not a number becomes 0.
float wrapPi(float angle)
{
  // The remainder gives the nearest equivalent angle, so 6.0 becomes about -0.283.
  return std::isfinite(angle) ? std::remainder(angle, 2.0f * std::numbers::pi_v<float>) : 0.0f;
}

bool isLiveAircraft(const CPhysicsBody& body)
{
  if (body.getObjectType() != GOT_PLANE || !(body.getInfoFlags() & BIF_ALIVE))
    return false;
  return getBodyHealth(&body) > 0.0f;
}

SAnimationVal argument(std::int32_t id, float value, std::uint16_t flags)
{
  SAnimationVal entry;
  entry.m_iId = id;
  entry.setValue(value);
  entry.m_uFlags = flags;
  return entry;
}

// A received argument's value, or fallback when the owner sent none.
float receivedValue(const CPhysicsBody::CCommandMap& arguments, std::int32_t id, float fallback)
{
  const int index = arguments.find(id);
  return index < 0 ? fallback : arguments.values()[index].getValue();
}

void replaceArgument(CPhysicsBody::CCommandMap& arguments, std::int32_t id, float value)
{
  SAnimationVal& entry = arguments.findOrInsert(id);
  // The entry may have just been inserted, so its id is written as well as its value.
  entry.m_iId = id;
  entry.setValue(value);
}
} // namespace

CSpotlight::CSpotlight(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_SPOTLIGHT)
{
  m_ImageAttrs = IMAGE_ATTRS;
}

CSpotlight::~CSpotlight() = default;

bool CSpotlight::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CPhysicsBody::init(config, attr))
    return false;
  readKeys(config);
  initFromConfig(config, this);
  m_pMachine = std::make_unique<AI::CStateMachine<CSpotlight>>(-1, this);
  m_pMachine->addState(new CSLIdle(this));
  m_pMachine->addState(new CSLSearch(this));
  m_pMachine->addState(new CSLRandomSearch(this));
  m_pMachine->addState(new CSLTrack(this));
  m_pMachine->setInitialStateById(SLS_IDLE);
  m_pMachine->restart();
  // setMode ignores an unchanged mode, so the mode is zeroed first to make the call below take
  // effect and restart the machine.
  m_iMode = 0;
  setMode(1);
  ISightWorld* world = sight();
  m_fSeason = world ? world->getSeasonFactor(m_pWorld) : 0.0f;
  return true;
}

void CSpotlight::readKeys(CFGREADER* config)
{
  // Without a configuration the members keep the values they already have.
  if (!config)
    return;
  std::int32_t* const args[] = {&m_iArgAxisY,   &m_iArgAxisZ,    &m_iArgDamage,     &m_iArgBeamVis,
                                &m_iArgLightPos, &m_iArgLightVis, &m_iArgLightBright};
  static const char* const ARG_KEYS[] = {"ArgAxisY",    "ArgAxisZ",    "ArgDamage",     "ArgBeamVis",
                                         "ArgLightPos", "ArgLightVis", "ArgLightBright"};
  for (std::size_t i = 0; i < std::size(ARG_KEYS); ++i)
    *args[i] = config->GetVarInt(ARG_KEYS[i], 0);
  m_fSearchRad = config->GetVarFloat("SearchRad", 2000.0f);
  // Configured in degrees and kept in radians: 30 becomes about 0.524.
  m_fSearchAngle = config->GetVarFloat("SearchAngle", 30.0f) * DEGREE;
  m_fBeamRadStart = config->GetVarFloat("BeamRadStart", 2.0f);
  m_fBeamRadEnd = config->GetVarFloat("BeamRadEnd", 40.0f);
  m_fMinZAngle = float(config->GetVarInt("MinZAngle", 10)) * DEGREE;
  static const char* const PID_KEYS[2] = {"PID_Y", "PID_Z"};
  for (int axis = 0; axis < 2; ++axis)
    config->GetVarFloatVector(PID_KEYS[axis], m_Gains[axis], 3);
  m_bStopVehicle = config->GetVarBoolean("StopVehicleWhenPointing", false);
  m_fMaxVehicleSpeed = config->GetVarFloat("MaxVehicleSpeedToAttack", 1000.0f);
  m_iSiegeArg = config->GetVarInt("SiegeArgNum", -1);
  m_fSiegeTime = config->GetVarFloat("SiegeTime", 2.0f);
  // The working controllers take no integral gain.
  for (int axis = 0; axis < 2; ++axis)
  {
    m_Pid[axis].m_fP = m_Gains[axis][0];
    m_Pid[axis].m_fD = m_Gains[axis][2];
  }
}

bool CSpotlight::deinit()
{
  CDamageCommObj::deinit();
  return CPhysicsBody::deinit();
}

void CSpotlight::setMode(std::int32_t mode)
{
  // Repeating the current mode must not restart the machine, or each repeated order would throw
  // away the state it is in.
  if (mode == m_iMode)
    return;
  m_iMode = mode;
  if (m_pMachine)
    m_pMachine->restart();
}

std::int32_t CSpotlight::getStateId() const
{
  const AI::CState<CSpotlight>* state = m_pMachine ? m_pMachine->getCurrentState() : nullptr;
  return state ? state->getId() : -1;
}

ISightWorld* CSpotlight::sight() const
{
  // Null without a world even if services are installed, so callers need one test before passing
  // m_pWorld on.
  return m_pWorld ? getSightWorld() : nullptr;
}

int CSpotlight::random() const
{
  // Draws from the world's shared generator, so an added or removed call shifts the numbers that
  // its other users get.
  return m_pWorld ? m_pWorld->getCrtRandom().next() : 0;
}

bool CSpotlight::isDaylight() const
{
  return m_pWorld && m_pWorld->getDaylightFactor() >= DAYLIGHT;
}

void CSpotlight::setTarget(std::int32_t id)
{
  m_iTarget = id;
  // The id also goes out as a command value, which receiveNetArguments reads back to aim at the
  // same aircraft.
  setCommandI(TARGET_COMMAND, std::uint32_t(id), TARGET_FLAGS);
}

void CSpotlight::restartControllers()
{
  for (SSpotlightPid& pid : m_Pid)
    pid.restart();
}

// PLACEHOLDER: "StopVehicleWhenPointing" orders the carrier's vehicle AI to hold
// (AI::CVehicleAI::limitSpeed with 0); waits for the vehicle AI.
void CSpotlight::holdVehicle() {}

void CSpotlight::simulate(float step)
{
  CPhysicsBody::simulate(step);
  CDamageCommObj::update();
  if (m_fHealth < BROKEN_BELOW)
  {
    // m_bLit is cleared just below, so the machine restarts once when a lit lamp breaks and not on
    // every later step. The early return leaves the beam and the siege value where they were.
    if (m_bLit && m_pMachine)
      m_pMachine->restart();
    m_bLit = false;
    return;
  }
  CPhysicsBody* parent = getParentBody();
  // Zero means not yet known. It is looked up before the machine runs because isEnemyAircraft
  // compares against it.
  if (m_iCoalition == 0 && parent && m_pWorld)
    m_iCoalition = countryCoalition(m_pWorld->getMissionManager(), parent->getAttr().m_CountryID);
  if (m_pMachine)
    m_pMachine->process(step);
  bool aim = true;
  if (m_bLit)
  {
    if (m_iSiegeArg >= 0)
    {
      // Deployment advances only while the root body is slower than the limit. With a step of 0.02
      // s and a SiegeTime of 2 s it gains 0.01 per step, about a hundred steps in all; aiming
      // waits until it passes 0.99.
      if (m_fSiege < 1.0f && topSpeed() < m_fMaxVehicleSpeed)
        m_fSiege = std::min(m_fSiege + step / m_fSiegeTime, 1.0f);
      aim = m_fSiege > 0.99f;
    }
    if (aim)
    {
      expressDesired(m_Desired);
      rampGains();
    }
    updateBrightness();
  }
  else
  {
    // An unlit lamp returns to yaw 0 and pitch 0 in its own body axes, with the full configured
    // gains; the next lighting starts the gain ramp from zero again.
    m_DesiredBody = Vec3d{1.0, 0.0, 0.0};
    m_iLitSteps = 0;
    for (int axis = 0; axis < 2; ++axis)
    {
      m_Pid[axis].m_fP = m_Gains[axis][0];
      m_Pid[axis].m_fD = m_Gains[axis][2];
    }
    // The mount folds only after the yaw has come back close to zero. Once the siege value is 0.99
    // or less the aiming below stops, so the lamp does not turn while folded.
    if (m_iSiegeArg >= 0 && std::fabs(wrapPi(m_fYaw)) <= STOW_YAW)
      m_fSiege = std::max(m_fSiege - step / m_fSiegeTime, 0.0f);
    m_fBrightness = std::max(m_fBrightness - BRIGHTNESS_STEP, 0.0f);
    aim = m_iSiegeArg < 0 || m_fSiege > 0.99f;
  }
  if (aim)
    aimStep(step);
  CDamage* carrier = parent ? parent->getDamage() : nullptr;
  // A broken carrier takes the lamp with it: one unit is the whole of the health range, and the
  // check at the top acts on it in the next step.
  if (carrier && carrier->getHealth() < BROKEN_BELOW)
    m_fHealth = std::max(m_fHealth - 1.0f, 0.0f);
}

float CSpotlight::topSpeed()
{
  // The root body's speed is that of the whole carrier, not of the lamp on its mount.
  return Math::length(getRootBody()->getWorldVelocity());
}

void CSpotlight::rampGains()
{
  // The counter rises after use, so the first lit step has a ramp of 0: the proportional gain is
  // 0.0001 and the derivative gain 0. Both grow linearly to the configured values, so the beam
  // starts turning gently. Halfway, a configured gain of 0.5 gives about 0.25.
  const float ramp = float(m_iLitSteps) / float(RAMP_STEPS);
  for (int axis = 0; axis < 2; ++axis)
  {
    m_Pid[axis].m_fP = LEAST_GAIN + (m_Gains[axis][0] - LEAST_GAIN) * ramp;
    m_Pid[axis].m_fD = m_Gains[axis][2] * ramp;
  }
  m_iLitSteps = std::min(m_iLitSteps + 1, RAMP_STEPS);
}

void CSpotlight::expressDesired(const Vec3d& world)
{
  const double length = Math::length(world);
  // A zero or non-finite direction keeps the last usable one instead of spreading invalid angles
  // into the controllers.
  if (!(length > 0.0) || !std::isfinite(length))
    return;
  const Vec3d way = world * (1.0 / length);
  const Mat4d& matrix = getWorldMatrix();
  // The matrix rows are the body's axes in world space, so the dot products give the direction's
  // share along each axis. getBeamDirection goes the opposite way with the same rows.
  m_DesiredBody = Vec3d{Math::dot(way, matrix.getRow3(0)), Math::dot(way, matrix.getRow3(1)),
                        Math::dot(way, matrix.getRow3(2))};
}

void CSpotlight::aimStep(float dt)
{
  const float yaw = _3DMath::Get2DAngle(float(m_DesiredBody.z), float(m_DesiredBody.x));
  // Rounding may push the component slightly past 1, where the arcsine has no value.
  const float pitch = std::asin(std::clamp(float(m_DesiredBody.y), -1.0f, 1.0f));
  stepAxis(m_Pid[0], yaw, m_fYaw, m_fYawRate, dt);
  stepAxis(m_Pid[1], pitch, m_fPitch, m_fPitchRate, dt);
  // The beam does not dip below the plane of its mount.
  m_fPitch = std::max(m_fPitch, 0.0f);
}

void CSpotlight::stepAxis(SSpotlightPid& pid, float target, float& angle, float& rate, float dt)
{
  // Wrapping makes the axis take the short way round: from -3.0 to a target of 3.0 the error is
  // about -0.283, not 6.0.
  const float error = wrapPi(target - angle);
  // The first step after a restart has no earlier error, and using one would kick the axis. The
  // difference is per step and not divided by dt, so the gain depends on the step length.
  const float derivative = pid.m_bFirst ? 0.0f : (error - pid.m_fPrevious) * pid.m_fD;
  pid.m_bFirst = false;
  pid.m_fSum += error;
  pid.m_fPrevious = error;
  // The controller output changes the turning rate, not the angle; the rate carries over between
  // steps and is limited both ways before it moves the angle.
  rate = std::clamp(rate + pid.m_fP * error + pid.m_fI * pid.m_fSum + derivative, -RATE_LIMIT, RATE_LIMIT);
  angle = wrapPi(angle + rate * dt);
}

void CSpotlight::updateBrightness()
{
  // With no aircraft held in the beam the probe, which may walk all bodies, runs once per
  // CHECK_PERIOD updates; a held aircraft is followed on every call.
  if (m_iBeamAircraft < 0 && m_UpdateCount % CHECK_PERIOD != 0)
    return;
  float target = 0.0f;
  if (!isSiegeHolding())
  {
    const float reach = probeBeam();
    if (reach > 0.001f)
    {
      m_fReach = reach / m_fSearchRad;
      // With a range of 2000, a reach of 500 gives 0.25 and a target of about 0.866. A reach of
      // 0.001 or less leaves the target at 0, and m_fReach keeps its last value.
      target = std::sqrt(std::max(1.0f - m_fReach, 0.0f));
    }
  }
  // The brightness moves towards the target by at most BRIGHTNESS_STEP per update, so the light
  // fades instead of jumping.
  m_fBrightness = std::clamp(target, m_fBrightness - BRIGHTNESS_STEP, m_fBrightness + BRIGHTNESS_STEP);
  m_fBrightness = std::clamp(m_fBrightness, 0.0f, 1.0f);
}

bool CSpotlight::isInBeam(CPhysicsBody& body, const Vec3d& lamp, const Vec3d& beam, float& reach) const
{
  // The position is led by 0.02 s of the body's own motion.
  const Vec3d to = body.getWorldPosition() + Math::toDouble(body.getWorldVelocity()) * double(BEAM_LOOKAHEAD) - lamp;
  const double along = Math::dot(to, beam);
  const double radius = body.getShapeRadius(0);
  // The body must lie ahead of the lamp, within range and farther off than its own radius, or the
  // lamp would be inside it.
  if (!(along > 0.0 && along < m_fSearchRad && along > radius))
    return false;
  // Distance from the beam's axis by Pythagoras; rounding can make the difference slightly
  // negative, hence the floor before the root.
  const double off = std::sqrt(std::max(Math::lengthSquared(to) - along * along, 0.0));
  if (!(off < radius + getBeamRadiusAt(float(along))))
    return false;
  ISightWorld* world = sight();
  // Tested last, just for bodies that pass the geometry. Without sight services nothing counts as
  // hidden.
  if (world && world->isSkyOccluded(m_pWorld, const_cast<CSpotlight*>(this), &body))
    return false;
  // Written on success alone. The beam ends short of the near side: a body 1000 m along with a
  // radius of 8 gives 988.
  reach = float(along - radius) - BEAM_MARGIN;
  return true;
}

float CSpotlight::probeBeam()
{
  const Vec3d lamp = getLampPosition(), beam = getBeamDirection();
  float reach = 0.0f;
  // The held aircraft is tried first, so the beam's end does not jump to another one while the
  // first is still lit. The id is resolved anew each time, as the aircraft may have died or gone.
  if (CPhysicsBody* held = resolveAircraft(m_iBeamAircraft))
    if (isInBeam(*held, lamp, beam, reach))
      return reach >= m_fSearchRad ? 0.0f : reach;
  m_iBeamAircraft = -1;
  auto* world = dynamic_cast<ICrewWorld*>(m_pWorld);
  // Takes the first aircraft in list order that the beam meets, not the nearest.
  if (world)
    for (CPhysicsBody* body : world->getBodies())
      if (body && !body->getParentBody() && isLiveAircraft(*body) && isInBeam(*body, lamp, beam, reach))
      {
        m_iBeamAircraft = body->getId();
        return reach >= m_fSearchRad ? 0.0f : reach;
      }
  // An empty beam reports a tenth of the range, so by the formula in updateBrightness it shines at
  // about 0.949.
  reach = 0.1f * m_fSearchRad;
  return reach >= m_fSearchRad ? 0.0f : reach;
}

float CSpotlight::getBeamRadiusAt(float distance) const
{
  // Widens linearly: with the defaults it is 2 at the lamp, 21 at 1000 and 40 at 2000.
  return m_fBeamRadStart + (m_fBeamRadEnd - m_fBeamRadStart) * distance / m_fSearchRad;
}

Vec3d CSpotlight::getBeamDirection() const
{
  const Mat4d& matrix = getWorldMatrix();
  const double yaw = m_fYaw, pitch = m_fPitch;
  return matrix.getRow3(0) * (std::cos(yaw) * std::cos(pitch)) + matrix.getRow3(1) * std::sin(pitch) +
         matrix.getRow3(2) * (std::sin(yaw) * std::cos(pitch));
}

bool CSpotlight::coversBody(const CPhysicsBody& body) const
{
  const Vec3d to = body.getWorldPosition() - getLampPosition();
  // The same cone as isInBeam, but with the present position and without the test for sky cover.
  const double along = Math::dot(to, getBeamDirection());
  if (!(along > 0.0 && along < m_fSearchRad))
    return false;
  const double off = std::sqrt(std::max(Math::lengthSquared(to) - along * along, 0.0));
  return off < body.getShapeRadius(0) + getBeamRadiusAt(float(along));
}

float CSpotlight::getElevationTo(const CPhysicsBody& body) const
{
  const Vec3d to = body.getWorldPosition() - getLampPosition();
  const double distance = Math::length(to);
  // Measured against the world's vertical, not the mount's; a body exactly at the lamp gives 0,
  // which avoids a division by zero.
  return distance > 0.0 ? float(std::asin(std::clamp(to.y / distance, -1.0, 1.0))) : 0.0f;
}

CPhysicsBody* CSpotlight::resolveAircraft(std::int32_t id) const
{
  if (id == -1 || !m_pWorld)
    return nullptr;
  auto* body = dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(id));
  // An id may outlive its object, so this gives null for one that is gone, not an aircraft or no
  // longer alive.
  return body && isLiveAircraft(*body) ? body : nullptr;
}

bool CSpotlight::isEnemyAircraft(const CPhysicsBody& body) const
{
  if (!isLiveAircraft(body) || !(getElevationTo(body) > m_fMinZAngle))
    return false;
  // Any coalition other than the lamp's own counts as enemy. The world is used without a test, so
  // call this with one present; both searches return earlier when it is missing.
  return countryCoalition(m_pWorld->getMissionManager(), body.getAttr().m_CountryID) != m_iCoalition;
}

CPhysicsBody* CSpotlight::findVisibleTarget(float limit)
{
  auto* world = dynamic_cast<ICrewWorld*>(m_pWorld);
  ISightWorld* seeing = sight();
  if (!world)
    return nullptr;
  const Vec3d lamp = getLampPosition();
  CPhysicsBody* nearest = nullptr;
  // Starts at the squared range, so one comparison enforces both the range and the nearest choice.
  double nearestSq = double(m_fSearchRad) * m_fSearchRad;
  for (CPhysicsBody* body : world->getBodies())
  {
    if (!body || Math::lengthSquared(body->getWorldVelocity()) <= float(MOVING_SQ) || !isEnemyAircraft(*body))
      continue;
    const CDamage* damage = body->getDamage();
    // An aircraft without a damage part skips the detection test and stays a candidate.
    if (damage && !(damage->getDetectionLevel() > LEAST_DETECTION))
      continue;
    const Vec3d position = body->getWorldPosition();
    if (m_bArea && Math::distance(position, m_AreaCentre) > m_fAreaRadius)
      continue;
    const double distanceSq = Math::lengthSquared(position - lamp);
    if (!(distanceSq < nearestSq))
      continue;
    // Asked after the cheaper tests have passed. The visibility has to lie below the limit;
    // without services this condition is not applied.
    if (seeing && !(seeing->getTargetVisibility(m_pWorld, this, body) < limit))
      continue;
    nearest = body;
    nearestSq = distanceSq;
  }
  return nearest;
}

float CSpotlight::getTargetScore(CPhysicsBody& body, float& visibility)
{
  const float health = getBodyHealth(&body);
  const double distance = Math::distance(body.getWorldPosition(), getLampPosition());
  // These early exits leave visibility untouched, so the caller must initialise it.
  if (Math::lengthSquared(body.getWorldVelocity()) < float(MOVING_SQ) || health < LEAST_HEALTH ||
      distance > m_fSearchRad)
    return 0.0f;
  ISightWorld* world = sight();
  float seen = world ? world->getTargetVisibility(m_pWorld, this, &body) : 0.0f;
  // Visibility below about a half counts as none, which brings the score to 0.
  if (seen < SEEN_FROM)
    seen = 0.0f;
  visibility = seen;
  // A target at the lamp scores as at 1 m, not without bound.
  return float(double(seen * health) / std::max(distance, LEAST_DISTANCE));
}

CPhysicsBody* CSpotlight::findBestTarget()
{
  auto* world = dynamic_cast<ICrewWorld*>(m_pWorld);
  if (!world)
    return nullptr;
  CPhysicsBody* best = nullptr;
  // The least score worth a target; a zero score can therefore not win, and the result is null
  // when nobody beats it.
  float bestScore = 0.0001f;
  for (CPhysicsBody* body : world->getBodies())
  {
    if (!body || !isEnemyAircraft(*body))
      continue;
    float visibility = 0.0f;
    const float score = getTargetScore(*body, visibility);
    if (score > bestScore && visibility < VISIBILITY_LIMIT)
    {
      best = body;
      bestScore = score;
    }
  }
  return best;
}

void CSpotlight::setDesiredDirection(const Vec3d& direction)
{
  const double length = Math::length(direction);
  // Stored at unit length; a zero or non-finite direction leaves the previous one in place.
  if (length > 0.0 && std::isfinite(length))
    m_Desired = direction * (1.0 / length);
}

void CSpotlight::notifyChildren(const SBodyNotification* notification)
{
  CPhysicsBody::notifyChildren(notification);
  if (!notification)
    return;
  // Every notification drops the area limit first, including commands not handled below, so an
  // area lasts until the next notification.
  m_bArea = false;
  m_AreaCentre = Vec3d{0.0, 1.0, 0.0};
  m_fAreaRadius = DEFAULT_AREA_RADIUS;
  switch (notification->m_iCommand)
  {
  case MissionManagerSpace::MSPM_CMD_MOVETO:
  case MissionManagerSpace::MSPM_CMD_ATTACK:
  case MissionManagerSpace::MSPM_CMD_FORCECOMPLETE:
    setMode(notification->m_bFlag);
    break;
  case MissionManagerSpace::MSPM_CMD_ATTACK_AREA:
    m_bArea = true;
    m_AreaCentre = Vec3d{notification->m_Centre[0], notification->m_Centre[1], notification->m_Centre[2]};
    m_fAreaRadius = notification->m_fRadius;
    setMode(notification->m_bFlag);
    break;
  case MissionManagerSpace::MSPM_CMD_SETDAMAGE:
  {
    // Kept as the command gives it: any level breaks or repairs the lamp whole.
    const float change = float(notification->m_iParam) + 1.0f;
    // With a parameter of 0 the change is 1, which takes a health of 0.3 to 0 when the flag is set
    // and to 1 when it is not.
    m_fHealth = std::clamp(m_fHealth + (notification->m_bFlag ? -change : change), 0.0f, 1.0f);
    break;
  }
  default:
    break;
  }
}

void CSpotlight::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  CPhysicsBody::getAnimationState(list);
  appendArguments(list);
}

void CSpotlight::appendArguments(CQuickVector<SAnimationVal>& list) const
{
  const float visible = m_bLit && m_fBrightness > 0.005f ? 1.0f : 0.0f;
  list.push_back(argument(m_iArgDamage, m_fHealth >= BROKEN_BELOW ? 0.0f : 1.0f, 2));
  list.push_back(argument(m_iArgBeamVis, visible, 2));
  // Maps the yaw to 0 to 1 with straight ahead at 0.5, and the pitch below so that a right angle
  // is 1. receiveNetArguments inverts both, so the formulas must change together.
  list.push_back(argument(m_iArgAxisY, m_fYaw / (2.0f * std::numbers::pi_v<float>) + 0.5f, 136));
  list.push_back(argument(m_iArgAxisZ, m_fPitch * 2.0f / std::numbers::pi_v<float>, 136));
  list.push_back(argument(m_iArgLightPos, m_fReach, 1));
  list.push_back(argument(m_iArgLightBright, m_fBrightness, 1));
  list.push_back(argument(m_iArgLightVis, visible, 0));
  list.push_back(argument(0, 1.0f, 2));
  list.push_back(argument(SEASON_ARGUMENT, m_fSeason, 0));
  if (m_iSiegeArg >= 0)
    list.push_back(argument(m_iSiegeArg, m_fSiege, 3));
}

void CSpotlight::receiveNetArguments(CCommandMap& arguments)
{
  CPhysicsBody::receiveNetArguments(arguments);
  std::int32_t target = -1;
  // No stored command means no target, which leads to the received angles below.
  if (!getCommandRaw(TARGET_COMMAND, target))
    target = -1;
  if (CPhysicsBody* aircraft = resolveAircraft(target))
  {
    Vec3d to = aircraft->getWorldPosition() + Math::toDouble(aircraft->getWorldVelocity()) * double(NET_STEP) -
               getLampPosition();
    // Keeps the aim from going below the lamp's own level.
    to.y = std::max(to.y, 0.0);
    expressDesired(to);
    // No step length is passed in, so each call advances the aim by a fixed 0.02 s. The angles
    // worked out here then replace the received ones.
    aimStep(NET_STEP);
    replaceArgument(arguments, m_iArgAxisY, m_fYaw / (2.0f * std::numbers::pi_v<float>) + 0.5f);
    replaceArgument(arguments, m_iArgAxisZ, m_fPitch * 2.0f / std::numbers::pi_v<float>);
  }
  else
  {
    // A received 0.75 gives a quarter turn, about 1.571. When the argument is absent the fallback
    // encodes the present angle, so decoding returns it unchanged.
    const float yaw = (receivedValue(arguments, m_iArgAxisY, m_fYaw / (2.0f * std::numbers::pi_v<float>) + 0.5f) - 0.5f) * 2.0f * std::numbers::pi_v<float>;
    const float pitch = receivedValue(arguments, m_iArgAxisZ, m_fPitch * 2.0f / std::numbers::pi_v<float>) * std::numbers::pi_v<float> / 2.0f;
    // Values off the wire that are not numbers leave the beam where it is.
    if (std::isfinite(yaw) && std::isfinite(pitch))
    {
      m_fYaw = wrapPi(yaw);
      m_fPitch = std::max(wrapPi(pitch), 0.0f);
    }
    // The angles were set directly, so an old turning rate must not carry over into the next aimed
    // step.
    m_fYawRate = m_fPitchRate = 0.0f;
  }
  updateBrightness();
  replaceArgument(arguments, m_iArgLightPos, m_fReach);
  replaceArgument(arguments, m_iArgLightBright, m_fBrightness);
  // The light's visibility follows the received beam visibility, or is 0 when none came; the
  // sender gives both the same value.
  replaceArgument(arguments, m_iArgLightVis, receivedValue(arguments, m_iArgBeamVis, 0.0f));
  replaceArgument(arguments, SEASON_ARGUMENT, m_fSeason);
}
} // namespace SimulationSystem
