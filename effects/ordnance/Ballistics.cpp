#include "effects/ordnance/Ballistics.h"

#include "effects/ordnance/BulletReader.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "objects/BodyStepInline.h"
#include "objects/BatchObject.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
using TVK::CVector3D;

constexpr float ENGINE_EFFECT_MIN = 0.01f;
// A projectile's own glow flickers only at (almost) full strength.
constexpr float GLOW_FLICKER_THRESHOLD = 0.99f;
// HitDefaultDelay × this, clamped to 0..1, blends the vane turns from instant to rocket.
constexpr float DELAY_VANE_BLEND = 0.2f;
constexpr float MIN_REDIRECT_SPEED = 0.01f;
constexpr float DELAYED_ACTION_LINGER = 1.0f;
constexpr std::uint16_t HIDDEN_FLAGS = 2;
constexpr std::uint16_t MASS_FLAGS = 4;
constexpr float MIN_INITIAL_MASS = 0.00001f;

CVector3D toVector(const Vec3d& v)
{
  return CVector3D(v.x, v.y, v.z);
}

// Below this many degrees a vane's whole turns and the rest are exact in double.
constexpr float VANE_EXACT_DEGREES = 16777216.0f;

// The vane's share of a turn, bit for bit what fmod gives, at a fraction of its cost: within one
// turn fmod gives the angle back, and below the limit the floored quotient is the true count of
// whole turns (the angle lies at least a float step off any other multiple of 360).
float vaneTurnShare(float degrees)
{
  if (std::fabs(degrees) < 360.0f)
    return degrees / 360.0f;
  if (degrees > 0.0f && degrees < VANE_EXACT_DEGREES)
  {
    const double rest = double(degrees) - std::floor(double(degrees) / 360.0) * 360.0;
    if (rest >= 0.0 && rest < 360.0)
      return float(rest) / 360.0f;
  }
  return std::fmod(degrees, 360.0f) / 360.0f;
}
} // namespace

CBallistics::CBallistics(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CBallistics(gid, typeId, world, GOT_AMMO)
{
}

CBallistics::CBallistics(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t kind)
  : CAttachedObject(gid, typeId, world, kind)
{
}

CBallistics::~CBallistics() = default;

bool CBallistics::init(CFGREADER* config, const SObjectAttr* attr)
{
  m_bProcessNetwork = config && config->GetVarBoolean("ProcessNetwork", false);
  if (!CPhysicsBody::init(config, attr) || !readStoreKeys(config, false))
    return false;
  m_iVertushkaArg = config->GetVarInt("VertushkaArg", DEFAULT_VANE_ARG);
  m_iVertushkaHideArg = config->GetVarInt("VertushkaHideArg", DEFAULT_VANE_HIDE_ARG);
  m_iStabAnimArg = config->GetVarInt("StabAnimArg", 0);
  m_fStabAnimTime = config->GetVarFloat("StabAnimTime", 0.0f);
  m_fStabAnimLeft = m_fStabAnimTime;
  m_pParameters = std::make_unique<TVK::BulletParameters>();
  readBulletParameters(m_pParameters.get(), config);
  m_pBullet = std::make_unique<TVK::CBullet>();
  m_pBullet->init(m_pParameters.get(), config->GetVarString("object_name", ""));
  m_fLiveTime = config->GetVarFloat("LiveTime", DEFAULT_LIVE_TIME);
  m_fExplodeTime = config->GetVarFloat("ExplodeTime", 0.0f);
  m_bExplosionExternalControl = config->GetVarBoolean("ExplosionExternalControl", false);
  m_bHasExplodeTime = m_fExplodeTime != 0.0f;
  return true;
}

bool CBallistics::deinit()
{
  m_pBullet.reset();
  return CPhysicsBody::deinit();
}

bool CBallistics::isFuseEnabled() const
{
  return m_pParameters && m_pParameters->m_bFuseEnabled;
}

void CBallistics::animateGlow(float step, bool burning, float fadeRate, float flickerThreshold)
{
  if (m_bStopped)
  {
    m_fThrustLevel = 0.0f;
    m_fFlameFlicker = 0.0f;
    return;
  }
  if (burning)
  {
    m_fThrustLevel = 1.0f;
    updateFlameFlicker(m_fFlameFlicker, 1.0f, 0.0f);
    return;
  }
  if (m_fThrustLevel > 0.0f)
    m_fThrustLevel = std::clamp(m_fThrustLevel - step * fadeRate, 0.0f, 1.0f);
  updateFlameFlicker(m_fFlameFlicker, m_fThrustLevel, flickerThreshold);
}

void CBallistics::simulate(float step)
{
  CPhysicsBody::simulate(step);
  simulateOwn(step);
}

void CBallistics::simulateOwn(float step)
{
  m_fLastStep = step;
  if (!m_bAttached && m_pBullet)
  {
    glowInFlight(step);
    flyStep(step, true);
    return;
  }
  const float stopTime = m_pParameters ? m_pParameters->m_fEngineEffectStopTime : 1.0f;
  animateGlow(step, m_bEngineBurning, 1.0f / stopTime, GLOW_FLICKER_THRESHOLD);
}

void CBallistics::glowInFlight(float step)
{
  // Most stores in flight neither burn nor glow: only the flicker is put out (as the fade would).
  if (!m_bEngineBurning && !m_bStopped && !(m_fThrustLevel > 0.0f))
  {
    m_fFlameFlicker = 0.0f;
    return;
  }
  // A free store has its parameters: the bullet was made after them.
  const bool burning = m_bEngineBurning && m_pBullet->getEngineEffect() > ENGINE_EFFECT_MIN;
  animateGlow(step, burning, 1.0f / m_pParameters->m_fEngineEffectStopTime, GLOW_FLICKER_THRESHOLD);
}

bool CBallistics::isInPlainFlight() const
{
  return m_Initialised && isEnabled() && !m_bAttached && m_pBullet && !m_Parent && m_Children.empty() &&
         !isNetworkReplica() && m_OnSimulate <= 0 && (!m_pScript || m_iUpdateHandler <= 0) && !m_MainShape &&
         m_Contacts.empty();
}

// Flattened: the pass runs it for every free store at every step, and its parts are small.
[[gnu::flatten]] bool CBallistics::stepAlone(double dt)
{
  // Checked again only after a change that could end plain flight.
  if (!m_PlainRoot)
  {
    if (!isInPlainFlight())
    {
      m_SteppedAlone = 0;
      return false;
    }
    m_PlainRoot = 1;
  }
  const int slot = openAloneStep(dt);
  const auto step = float(dt);
  // The body's own part of simulate has neither a handler nor contacts to age; the store is free.
  m_fLastStep = step;
  glowInFlight(step);
  flyStep(step, true);
  if (isRestTestStep())
    decideFreezing(restsInFlight());
  afterRestTest(step);
  SWorldState& state = *m_WriteState;
  state.m_Animation.clear();
  // No shape: the arguments wait for a reader unless the body has its own.
  if (m_OwnArgs.empty())
  {
    takeArgumentValues(m_StepRecords[slot].m_Arguments, *m_pParameters);
    deferArguments(slot);
  }
  else
    getAnimationState(state.m_Animation);
  putStepMotion(state, slot);
  closeAloneStep(slot);
  return true;
}

bool CBallistics::restsInFlight()
{
  // A root that is no replica and does not turn moves at its own velocity: the body's test
  // without its calls.
  const Vec3f spin = getStateSpin();
  if (spin.x != 0.0f || spin.y != 0.0f || spin.z != 0.0f)
    return updateSmoothedSpeed();
  return smoothRestSpeed(getVelocity(), spin);
}

SStoreContact CBallistics::contactAtBullet() const
{
  const CVector3D& at = m_pBullet->getPosition();
  SStoreContact contact;
  contact.m_Point = Vec3d{at.x, at.y, at.z};
  return contact;
}

void CBallistics::flyStep(float step, bool stabilise)
{
  TVK::BulletParameters& p = *m_pParameters;
  m_fLiveTime -= step;
  if (m_fLiveTime < 0.0f)
    setStateFlag(1);
  if (m_bStopped || m_bHitThisStep)
  {
    m_bHitThisStep = false;
    return;
  }
  armFuse(step);
  if (stabilise)
    stepStabiliser(step);
  if (p.m_bFuseEnabled)
    m_fExplodeTime -= step;
  if (m_bHasExplodeTime && m_fExplodeTime < 0.0f)
  {
    const SStoreContact contact = contactAtBullet();
    if (p.m_bFuseEnabled && !m_bInert)
      spawnHitEffect(0, contact);
    stop(contact.m_Point, m_fLiveTime - m_fExplodeTime);
  }
  if (p.m_iHitCount != 0 && isFuseArmed(&p))
  {
    p.m_fDelayedActionTimer -= step;
    if (p.m_fDelayedActionTimer <= 0.0f)
    {
      const SStoreContact contact = contactAtBullet();
      if (p.m_bFuseEnabled && !m_bInert)
      {
        p.m_fHitDelay = 0.0f;
        spawnHitEffect(0, contact);
      }
      stop(contact.m_Point, DELAYED_ACTION_LINGER);
      return;
    }
  }
  // The first update places the body; the bullet flies from the second on.
  if (m_UpdateCount <= 1)
    return;
  const int result = m_pBullet->simulation(&p, double(step));
  if (result == TVK::CBullet::FLIGHT_OVER)
    setStateFlag(1);
  else if (result == TVK::CBullet::FLIGHT_OVER_DETONATED)
  {
    if (p.m_bFuseEnabled && !m_bInert)
      spawnHitEffect(0, contactAtBullet());
    setStateFlag(1);
  }
}

void CBallistics::armFuse(float step)
{
  TVK::BulletParameters& p = *m_pParameters;
  if (!p.m_bFuseEnabled)
    return;
  if (p.m_bArmByDelay)
  {
    if (p.m_fArmDelayLeft > 0.0f)
      p.m_fArmDelayLeft = std::max(p.m_fArmDelayLeft - step, 0.0f);
    p.m_bVaneArmed = false;
    p.m_fVaneAngle = 0.0f;
    return;
  }
  if (p.m_bVaneArmed)
    return;
  if (p.m_fEngineThrust > 0.0f)
    p.m_fVaneAngleToArm = ROCKET_VANE_DEGREES;
  else
  {
    const float b = std::clamp(p.m_fHitDelay * DELAY_VANE_BLEND, 0.0f, 1.0f);
    p.m_fVaneAngleToArm = (1.0f - b) * INSTANT_FUSE_VANE_DEGREES + b * ROCKET_VANE_DEGREES;
  }
  const Vec3f v = getVelocity();
  const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  p.m_fVaneAngle += speed * VANE_DEGREES_PER_METRE * step;
  if (p.m_fVaneAngle > p.m_fVaneAngleToArm)
    p.m_bVaneArmed = true;
}

void CBallistics::stepStabiliser(float step)
{
  if (m_iStabAnimArg <= 0)
  {
    m_fStabAnimValue = 0.0f;
    return;
  }
  m_fStabAnimLeft -= step;
  if (m_fStabAnimLeft >= m_fStabAnimTime)
    m_fStabAnimValue = 0.0f;
  else if (m_fStabAnimLeft > 0.0f)
    m_fStabAnimValue = (m_fStabAnimTime - m_fStabAnimLeft) / m_fStabAnimTime;
  else
  {
    m_fStabAnimLeft = 0.0f;
    m_fStabAnimValue = 1.0f;
  }
}

const char* CBallistics::getHitEffectPath(std::int32_t type) const
{
  if (!m_pParameters || type < 0 || type >= HIT_TYPES)
    return "";
  // The direct-action types 8..10 share the paths of 5..7.
  return m_pParameters->m_sEffects[type >= 8 ? type - 3 : type];
}

bool CBallistics::mayShowHitEffect() const
{
  if (!m_pParameters || !isFuseArmed(m_pParameters.get()))
    return false;
  return !isNetworkReplica() && !m_bHitEffectSpawned;
}

bool CBallistics::effectGoesOffAtOnce() const
{
  return m_pParameters->m_fHitDelay <= 0.0f;
}

void CBallistics::placeHitEffect(const char* path, std::int32_t type, const Vec3d& point, const Vec3f& normal)
{
  m_bHitEffectSpawned = true;
  std::int32_t size = 0;
  SBatchObject* object = spawnAnyBatchObject(getWorld(), path, &size);
  if (!object)
    return;
  const double position[3] = {point.x, point.y, point.z};
  if (size != SBatchExplosionRecord::SIZE)
  {
    std::copy(position, position + 3, object->m_Position);
    return;
  }
  auto* explosion = static_cast<SBatchExplosionRecord*>(object);
  explosion->m_iOwner = getAttr().m_BelongsToID;
  const CVector3D d = m_pBullet ? m_pBullet->getDirection() : CVector3D(1.0, 0.0, 0.0);
  const float direction[3] = {float(d.x), float(d.y), float(d.z)};
  const float delay = type >= 8 ? 0.0f : m_pParameters->m_fHitDelay;
  const float surface[3] = {normal.x, normal.y, normal.z};
  setupExplosionObject(explosion, direction, position, delay, type == 1 || type == 2 ? surface : nullptr);
}

bool CBallistics::spawnHitEffect(std::int32_t type, const SStoreContact& contact)
{
  const char* path = getHitEffectPath(type);
  if (!mayShowHitEffect() || path[0] == '\0')
    return false;
  const Vec3d at{contact.m_Point.x + double(contact.m_Normal.x * EFFECT_LIFT),
                 contact.m_Point.y + double(contact.m_Normal.y * EFFECT_LIFT),
                 contact.m_Point.z + double(contact.m_Normal.z * EFFECT_LIFT)};
  placeHitEffect(path, type, at, contact.m_Normal);
  return effectGoesOffAtOnce();
}

void CBallistics::takeArgumentValues(SArgumentValues& values) const
{
  if (const TVK::BulletParameters* p = m_pParameters.get())
  {
    takeArgumentValues(values, *p);
    return;
  }
  values = SArgumentValues{};
  takeOwnValues(values);
}

void CBallistics::takeArgumentValues(SArgumentValues& values, const TVK::BulletParameters& p) const
{
  // Written in place, every field: the record of a state slot is reused.
  takeOwnValues(values);
  values.m_fMass = p.m_fMass;
  values.m_fInitialMass = p.m_fInitialMass;
  values.m_fSizeValue = p.m_fSizeArgValue;
  values.m_fVaneAngle = p.m_fVaneAngle;
  values.m_bVaneArmed = p.m_bVaneArmed;
}

void CBallistics::takeOwnValues(SArgumentValues& values) const
{
  // The test before the stores: the record's address is then worked out once.
  const bool hidden = m_bStopped || isHidden();
  values.m_bYoung = m_UpdateCount <= YOUNG_STEPS;
  values.m_bHidden = hidden;
  values.m_fThrust = m_fThrustLevel;
  values.m_fFlicker = m_fFlameFlicker;
  values.m_fStabiliser = m_fStabAnimValue;
}

void CBallistics::appendProjectileArguments(CQuickVector<SAnimationVal>& list) const
{
  // A free store rarely has arguments of its own: the base's walk is skipped when there are none.
  if (!getOwnArgs().empty())
    CPhysicsBody::getAnimationState(list);
  SArgumentValues values;
  takeArgumentValues(values);
  appendArgumentValues(list, values);
}

void CBallistics::appendArgumentValues(CQuickVector<SAnimationVal>& list, const SArgumentValues& values) const
{
  // The entries are written through one pointer into room made once, not pushed one by one (each
  // push reloads the list's count through the stores of the last).
  const int start = list.size();
  list.reserve(start + MAX_PROJECTILE_ARGS);
  SAnimationVal* out = list.data() + start;
  out = putArgument(out, YOUNG_ARG, values.m_bYoung ? 1.0f : 0.0f, 0);
  if (const TVK::BulletParameters* p = m_pParameters.get())
    out = putFlightArguments(out, *p, values);
  list.resize(int(out - list.data()), false);
}

SAnimationVal* CBallistics::putFlightArguments(SAnimationVal* out, const TVK::BulletParameters& p,
                                               const SArgumentValues& values) const
{
  if (p.m_iVisibilityArg != 0)
    out = putArgument(out, p.m_iVisibilityArg, values.m_bHidden ? 1.0f : 0.0f, HIDDEN_FLAGS);
  if (p.m_iMassAnimation != 0 && values.m_fInitialMass > MIN_INITIAL_MASS)
    out = putArgument(out, p.m_iMassAnimation, values.m_fMass / values.m_fInitialMass, MASS_FLAGS);
  else if (p.m_iSizeArg != 0)
    out = putArgument(out, p.m_iSizeArg, values.m_fSizeValue, MASS_FLAGS);
  if (m_iThrustArg != 0)
    out = putArgument(out, m_iThrustArg, values.m_fThrust, ANIM_SNAPSHOT);
  if (m_iFlameArg != 0)
    out = putArgument(out, m_iFlameArg, values.m_fFlicker, 0);
  out = putArgument(out, m_iVertushkaHideArg, values.m_bVaneArmed ? 1.0f : 0.0f, VANE_FLAGS);
  if (!values.m_bVaneArmed)
    out = putArgument(out, m_iVertushkaArg, vaneTurnShare(values.m_fVaneAngle), VANE_FLAGS);
  if (m_iStabAnimArg != 0)
    out = putArgument(out, m_iStabAnimArg, values.m_fStabiliser, 0);
  return out;
}

void CBallistics::getStepAnimationState(SWorldState& state) const
{
  // Arguments of its own, or a shape that the arguments move, take the list now.
  if (!getOwnArgs().empty() || getMainShape())
  {
    getAnimationState(state.m_Animation);
    return;
  }
  const int slot = stateSlot(state);
  takeArgumentValues(m_StepRecords[slot].m_Arguments);
  deferArguments(slot);
}

void CBallistics::buildDeferredArguments(SWorldState& state) const
{
  appendArgumentValues(state.m_Animation, m_StepRecords[stateSlot(state)].m_Arguments);
}

void CBallistics::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  appendProjectileArguments(list);
}

namespace
{
// Where the bullet is and how it moves; a store in flight does not spin.
void putMotion(SWorldState& state, const CVector3D& at, const CVector3D& v)
{
  state.m_Position = Vec3d{at.x, at.y, at.z};
  state.m_Velocity = Vec3f{float(v.x), float(v.y), float(v.z)};
  state.m_AngularVelocity = {};
}

// Along the path, rolled by minus its angle to the horizon, whose cosine and sine the velocity
// gives; speed is |v| > 0.
Quatf pathOrientation(const CVector3D& v, double speed)
{
  const float direction[3] = {float(v.x / speed), float(v.y / speed), float(v.z / speed)};
  const double horizontal = std::sqrt(v.x * v.x + v.z * v.z);
  // −v.y / speed is exactly −(v.y / speed): rounding is the same either side of zero.
  return orientationFromDirection(direction, float(horizontal / speed), -direction[1]);
}
} // namespace

void CBallistics::getWorldState(SWorldState& state)
{
  if (!m_pBullet)
    return;
  const CVector3D& v = m_pBullet->getVelocity();
  putMotion(state, m_pBullet->getPosition(), v);
  const double speed = v.length();
  if (!(speed > 0.0))
  {
    const CVector3D d = m_pBullet->getDirection();
    const float direction[3] = {float(d.x), float(d.y), float(d.z)};
    state.m_Orientation = orientationFromDirection(direction, 1.0f, 0.0f);
    return;
  }
  state.m_Orientation = pathOrientation(v, speed);
}

void CBallistics::getStepWorldState(SWorldState& state)
{
  putStepMotion(state, stateSlot(state));
}

void CBallistics::putStepMotion(SWorldState& state, int slot)
{
  // At rest the bullet's own direction, not kept, gives it: built now. (|v| > 0 exactly when
  // v·v > 0.)
  const CVector3D* v = m_pBullet ? &m_pBullet->getVelocity() : nullptr;
  if (!v || !(v->dot(*v) > 0.0))
  {
    getWorldState(state);
    return;
  }
  putMotion(state, m_pBullet->getPosition(), *v);
  m_StepRecords[slot].m_PathVelocity = *v;
  deferOrientation(slot);
}

void CBallistics::buildDeferredOrientation(SWorldState& state) const
{
  const CVector3D& v = m_StepRecords[stateSlot(state)].m_PathVelocity;
  state.m_Orientation = pathOrientation(v, v.length());
}

void CBallistics::initNetState(SWorldState& state)
{
  CAttachedObject::initNetState(state);
  if (m_pParameters)
    state.m_fMass = m_pParameters->m_fMass;
}

void CBallistics::preProcessNetworkData(float step)
{
  CPhysicsBody::preProcessNetworkData(step);
  if (!m_pParameters)
    return;
  armFuse(step);
  stepStabiliser(step);
}

void CBallistics::receiveProjectileArguments(CCommandMap& arguments)
{
  CPhysicsBody::receiveNetArguments(arguments);
  receiveFlame(arguments, GLOW_FLICKER_THRESHOLD);
  const TVK::BulletParameters* p = m_pParameters.get();
  if (!p)
    return;
  setArgument(arguments, m_iVertushkaHideArg, p->m_bVaneArmed ? 1.0f : 0.0f, VANE_FLAGS);
  if (!p->m_bVaneArmed)
    setArgument(arguments, m_iVertushkaArg, vaneTurnShare(p->m_fVaneAngle), VANE_FLAGS);
  if (m_iStabAnimArg != 0)
    setArgument(arguments, m_iStabAnimArg, m_fStabAnimValue, ANIM_SMOOTH_LINEAR);
}

void CBallistics::receiveNetArguments(CCommandMap& arguments)
{
  receiveProjectileArguments(arguments);
}

float CBallistics::getShapeRadius(int) const
{
  const Vec3f v = getVelocity();
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * m_fLastStep * 0.5f;
}

Vec3f CBallistics::getShapeCenter(int) const
{
  m_vShapeCentre = Vec3f{getShapeRadius(0), 0.0f, 0.0f};
  return m_vShapeCentre;
}

std::int32_t CBallistics::launch(const Vec3d& position, const Vec3d& velocity, const Vec3d&, float)
{
  if (!m_pBullet)
    return 1;
  m_pBullet->setPositionAndVelocity(toVector(position), toVector(velocity));
  m_bReleased = true;
  return 0;
}

std::int32_t CBallistics::setFlightState(const Vec3d& position, const Vec3d& velocity, const Vec3d*)
{
  // Without a direction the bullet keeps its own: it follows the velocity.
  return launch(position, velocity, velocity, 0.0f);
}

bool CBallistics::aim(TVK::CVector3D& result, TVK::CVector3D velocity, TVK::CVector3D wind,
                      const TVK::CEarth_Terrain* terrain, double& time, double altitude)
{
  if (!m_pParameters)
    return false;
  return TVK::CBullet::Aim(result, m_pParameters.get(), velocity, wind, terrain, time, altitude);
}

bool CBallistics::aimSimulation(TVK::CVector3D& result, const TVK::CEarth_Terrain* terrain, float distance)
{
  if (!m_pBullet || !m_pParameters)
    return false;
  result = m_pBullet->getPosition();
  return TVK::CBullet::AimSimulation(result, m_pBullet->getVelocity(), m_pParameters.get(), terrain, distance);
}

void CBallistics::setInert(bool inert, std::uint8_t releaseByte, float releaseValue)
{
  CAttachedObject::setInert(inert, releaseByte, releaseValue);
  if (!m_pParameters)
    return;
  m_pParameters->m_uRelease = releaseByte;
  m_pParameters->m_fReleaseValue = releaseValue;
}

void CBallistics::stop(const Vec3d& position, float remainingLife)
{
  if (m_bStopped)
    return;
  if (m_pBullet)
    m_pBullet->setPositionAndVelocity(toVector(position), CVector3D());
  m_fLiveTime = std::min(m_fLiveTime, remainingLife);
  m_bStopped = true;
}

void CBallistics::setEngineBurning(bool burning)
{
  CAttachedObject::setEngineBurning(burning);
  if (m_pParameters)
    m_pParameters->m_fEngineOn = burning ? 1.0f : 0.0f;
}

void CBallistics::setHitDelay(float delay)
{
  if (m_bExplosionExternalControl && m_pParameters)
    m_pParameters->m_fHitDelay = delay;
}

bool CBallistics::redirect(const float velocity[3], const double position[3])
{
  const Vec3d at{position[0], position[1], position[2]};
  const float speed = std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
  if (speed >= MIN_REDIRECT_SPEED)
  {
    m_bHitThisStep = true;
    if (m_pBullet)
      m_pBullet->setPositionAndVelocity(toVector(at), CVector3D(velocity[0], velocity[1], velocity[2]));
    return false;
  }
  if (m_pParameters && m_pParameters->m_fTimeToDestroy > 0.0f)
    stop(at, m_pParameters->m_fTimeToDestroy);
  else
    setStateFlag(1);
  return true;
}
} // namespace SimulationSystem
