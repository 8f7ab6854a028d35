/*
 * Runs a cargo container dropped from a carrier, from the release check to its removal. While a
 * parent holds it, simulate only passes the step to the base; once free, it drives the container
 * by update counts. The deploy tick holds the phase: negative before arming, positive while the
 * opening is awaited, zero once the canopy has been started. The open phase grows the canopy and
 * damps the spin in stepOpen, while windStep adds the drag. Landing or the end of life then sets
 * the state flag that ends it.
 */
#include "effects/ordnance/AttachedStores.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Terrain.h"
#include "interfaces/mission/DBLandscape.h"
#include "objects/DistortedHeightProperty.h"
#include "objects/GameObjectTypes.h"

#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr float STEPS_PER_SECOND = 50.0f;
constexpr unsigned HEIGHT_QUERY = 7;
constexpr double FALL_TIME_PER_METRE = 0.2;
// The three spin limits are compared with the squared length of the spin, so 0.2 stands for a
// length of about 0.45.
constexpr float SPIN_FAST = 1.0f;
constexpr float SPIN_MEDIUM = 0.2f;
constexpr float SPIN_SLOW = 0.06f;
constexpr float SPIN_ALIGN = 0.05f;

std::int32_t ticks(CFGREADER* config, const char* key, float seconds)
{
  // Seconds become whole updates, with the fraction cut off: 3 s gives 150 updates.
  return std::int32_t(config->GetVarFloat(key, seconds) * STEPS_PER_SECOND);
}

Vec3f unit(const Vec3f& v)
{
  // A zero vector comes back as it is, which avoids a division by zero for a body at rest.
  const float size = Math::length(v);
  return size > 0.0f ? v / size : v;
}
} // namespace

CParachutedContainer::CParachutedContainer(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CSolidAttachedObject(gid, typeId, world, GOT_CARGO_CONTAINER)
{
}

bool CParachutedContainer::init(CFGREADER* config, const SObjectAttr* attr)
{
  const bool ok = CSolidAttachedObject::init(config, attr);
  // Without a config the member defaults stay in force and the base's result still counts.
  if (!config)
    return ok;
  m_iParachuteDelay = ticks(config, "ParachuteDelay", 3.0f);
  CParachuteHook::readConfig(config);
  m_iHideArg = config->GetVarInt("ParachuteHideArg", 501);
  m_iLifeDelay = ticks(config, "LifeTimeDelay", 600.0f);
  m_iLandedDelay = ticks(config, "LandedDelay", 60.0f);
  m_fMinParachuteSpeed = config->GetVarFloat("MinParachuteSpeed", 20.0f);
  m_fMinDropSpeed = config->GetVarFloat("minDropSpeed", 20.0f);
  m_fMinDropAltitude = config->GetVarFloat("minDropAltitude", 5.0f);
  return ok;
}

bool CParachutedContainer::canRelease() const
{
  const CPhysicsBody* carrier = getParentBody();
  // The speed and height limits bind planes only; with no carrier, or another kind, release is
  // always allowed.
  if (!carrier || carrier->getGameObjectType() != GOT_PLANE)
    return true;
  // The aircraft's true altitude: its height over the ground below it.
  const Vec3d at = carrier->getWorldPosition();
  const MissionManagerSpace::DBLandscape* landscape = getWorldLandscape(getWorld());
  // Without a landscape the ground counts as 0, so the height test uses the plain y coordinate.
  const double ground = landscape ? landscape->getHeight(at.x, at.z, nullptr, HEIGHT_QUERY) : 0.0;
  return Math::length(carrier->getWorldVelocity()) > m_fMinDropSpeed && at.y - ground > double(m_fMinDropAltitude);
}

// The result is both input and output: it arrives holding the start point, and only its y is
// replaced, so the fall is taken as vertical, with velocity and wind ignored.
bool CParachutedContainer::aim(TVK::CVector3D& result, TVK::CVector3D, TVK::CVector3D,
                               const TVK::CEarth_Terrain* terrain, double& time, double value)
{
  if (!terrain)
    return false;
  const double ground = terrain->getGeneralSurfaceHeight(result.x, result.z);
  if (ground >= result.y && value < 0.0)
    return false;
  // A steady fall of 5 m/s: from y = 600 over ground at 100 the time is 100 s.
  time = (result.y - ground) * FALL_TIME_PER_METRE;
  result.y = ground;
  return true;
}

float CParachutedContainer::getAttachLocksValue() const
{
  return getParentBody() && isAttached() ? 0.0f : 1.0f;
}

Vec3d CParachutedContainer::getHookPoint() const
{
  return hookPointOf(*this);
}

void CParachutedContainer::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  CSolidAttachedObject::getAnimationState(list);
  appendArgument(list, m_iHideArg, m_bDeployed ? 1.0f : 0.0f, HIDE_FLAGS);
  appendArgument(list, m_iAttachLocksArg, getAttachLocksValue(), ATTACH_LOCKS_FLAGS);
}

void CParachutedContainer::receiveNetArguments(CCommandMap& arguments)
{
  CSolidAttachedObject::receiveNetArguments(arguments);
  setArgument(arguments, m_iHideArg, m_bDeployed ? 1.0f : 0.0f, HIDE_FLAGS);
  setArgument(arguments, m_iAttachLocksArg, getAttachLocksValue(), ATTACH_LOCKS_FLAGS);
}

void CParachutedContainer::simulate(float step)
{
  if (getParentBody())
  {
    CSolidAttachedObject::simulate(step);
    return;
  }
  const std::int32_t now = getUpdateCount();
  const float speed = Math::length(getWorldVelocity());
  // Arming happens once, and slowing down later doesn't cancel it. Armed at update 1000 with a
  // delay of 150, the tick is 1150 and the parachute opens at update 1151.
  if (m_iDeployTick < 0 && speed > m_fMinParachuteSpeed)
    m_iDeployTick = now + m_iParachuteDelay;
  else if (m_iDeployTick > 0 && now > m_iDeployTick)
    openParachute();
  // Life is counted from the first update without a parent, so time spent on the carrier doesn't
  // use it up.
  if (m_iLifeEnd < 0)
    m_iLifeEnd = now + m_iLifeDelay;
  keepAwake();
  if (m_iDeployTick == 0)
    stepOpen(step, speed);
  else if (m_iDeployTick > 0)
  {
    // Armed but still closed: resting starts the landed time, sliding again takes it back.
    if (m_iLandedEnd < 0 && speed < LANDED_SPEED)
      m_iLandedEnd = now + m_iLandedDelay;
    else if (m_iLandedEnd >= 0 && speed > LANDED_SPEED)
      m_iLandedEnd = -1;
  }
  // A container that never got fast enough to arm has no landed time, so only its life end removes
  // it.
  if ((m_iLandedEnd >= 0 && now > m_iLandedEnd) || (m_iLifeEnd >= 0 && now > m_iLifeEnd))
  {
    setStateFlag(1);
    return;
  }
  CSolidAttachedObject::simulate(step);
}

void CParachutedContainer::stepOpen(float dt, float speed)
{
  if (const IParachuteCanopy* canopy = findCanopy(*this))
  {
    const std::int32_t state = canopy->getCanopyState();
    if (state == IParachuteCanopy::CS_OPEN)
    {
      growCanopy(dt, canopy->isCanopyDamaged());
      Vec3f spin = getSpin();
      const float q = Math::lengthSquared(spin);
      // The damping is applied per update, not scaled by dt: a spin of length 0.5 has q = 0.25 and
      // drops to 0.49.
      spin = spin * (q > SPIN_FAST ? 0.97f : q > SPIN_MEDIUM ? 0.98f : q > SPIN_SLOW ? 0.99f : 1.0f);
      const Vec3f along = unit(getLinearVelocity());
      // Takes away up to 0.05 of spin along the flight path, scaled by the cosine between the two;
      // a spin square to the path is left alone.
      spin -= along * (Math::dot(along, unit(spin)) * SPIN_ALIGN);
      setSpin(spin);
    }
    else if (state != IParachuteCanopy::CS_NEW && m_iLandedEnd < 0 && speed < LANDED_SPEED)
      m_iLandedEnd = getUpdateCount() + m_iLandedDelay;
  }
  m_fTimeOpen += dt;
}

void CParachutedContainer::openParachute()
{
  // Zero fails both deploy tests in simulate, so the opening can't run twice, and it lets stepOpen
  // start in this same update.
  m_iDeployTick = 0;
  m_bDeployed = true;
  startCanopy(getWorldPosition(), getVelocity());
  m_fTimeOpen = 0.0f;
  createCanopy(*this);
}

void CParachutedContainer::windStep(float step)
{
  CSolidAttachedObject::windStep(step);
  const IParachuteCanopy* canopy = m_iDeployTick == 0 ? findCanopy(*this) : nullptr;
  if (!canopy || canopy->getCanopyState() != IParachuteCanopy::CS_OPEN)
    return;
  // Drag follows the motion relative to the air, so a container drifting exactly with the wind has
  // zero air velocity. The force acts at the hook point, not at the body's origin.
  const Vec3d air = Math::convert<double>(getVelocity()) - getWindVelocity();
  const Vec3d at = getHookPoint();
  addForceAtPoint(Math::convert<float>(canopyDrag(air)), &at);
}
} // namespace SimulationSystem
