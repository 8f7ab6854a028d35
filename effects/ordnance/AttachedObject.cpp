/*
 * Keeps the state of a store while it hangs on a carrier and provides the plain behaviour that
 * flying stores override. init reads the argument keys and clears the pose; the carrier then sets
 * the pose, which is combined with the attach site and the carrier's matrix whenever a world
 * position or orientation is asked for. Each step turns the stopped and burning flags into a
 * thrust level and a flame flicker, while a receiver rebuilds the flicker from the thrust value it
 * is sent. Release goes through detachFromCarrier, and the parent links are followed in setParent
 * and clearParent.
 */
#include "effects/ordnance/AttachedObject.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Vector3D.h"
#include "objects/GameObjectTypes.h"
#include "objects/RotationHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SimulationSystem
{
namespace
{
using Vec3 = Math::Vector<3, float>;

// A zero vector comes back unchanged instead of being divided by zero.
Vec3 normalised(const Vec3& v)
{
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0.0f ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}

Vec3 cross(const Vec3& a, const Vec3& b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Pointing (nearly) straight up or down, the side axis is taken from the horizontal instead.
constexpr float VERTICAL = 0.9999f;
constexpr float FLICKER_STEP = 0.05f;
constexpr float FLICKER_RESTART = 0.1f;
} // namespace

Quatf orientationFromDirection(const float direction[3], float roll)
{
  return orientationFromDirection(direction, std::cos(roll), std::sin(roll));
}

// Builds forward, up and side as rows and turns the last two about the first. Forward (1, 0, 0)
// without roll gives up (0, 1, 0) and side (0, 0, 1); a quarter roll (c = 0, n = 1) makes them (0,
// 0, -1) and (0, 1, 0). The direction may have any length but zero, which would leave all rows
// zero.
Quatf orientationFromDirection(const float direction[3], float c, float n)
{
  const Vec3 d = normalised(Vec3{direction[0], direction[1], direction[2]});
  Vec3 u, s;
  // The cross product of two unit vectors at right angles is unit already.
  if (std::fabs(d.y) < VERTICAL)
  {
    s = normalised(Vec3{-d.z, 0.0f, d.x});
    u = cross(s, d);
  }
  else
  {
    // Straight up or down, d.x and d.z vanish and the side axis above would have no length. Here
    // d.y is close to 1 in size, so this vector always has one: (0, 1, 0) gives up (-1, 0, 0) and
    // side (0, 0, 1).
    u = normalised(Vec3{-d.y, d.x, 0.0f});
    s = cross(d, u);
  }
  const Vec3 up{c * u.x - n * s.x, c * u.y - n * s.y, c * u.z - n * s.z};
  const Vec3 side{n * u.x + c * s.x, n * u.y + c * s.y, n * u.z + c * s.z};
  const float rows[3][3] = {{d.x, d.y, d.z}, {up.x, up.y, up.z}, {side.x, side.y, side.z}};
  return rowsToQuaternion(rows);
}

void updateFlameFlicker(float& flicker, float level, float threshold)
{
  // Written as a negation so that a level that is not a number also puts the flame out.
  if (!(level > threshold))
  {
    flicker = 0.0f;
    return;
  }
  // Advances per call and not by time. From 0.1 it climbs to 1 and starts again after about 19
  // calls.
  flicker += FLICKER_STEP;
  if (flicker > 1.0f)
    flicker = FLICKER_RESTART;
}

CAttachedObject::CAttachedObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CAttachedObject(gid, typeId, world, GOT_AMMO)
{
}

CAttachedObject::CAttachedObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t kind)
  : CPhysicsBody(gid, typeId, world, kind)
{
}

bool CAttachedObject::init(CFGREADER* config, const SObjectAttr* attr)
{
  m_bProcessNetwork = config && config->GetVarBoolean("ProcessNetwork", false);
  if (!CPhysicsBody::init(config, attr))
    return false;
  return readStoreKeys(config, true);
}

bool CAttachedObject::readStoreKeys(CFGREADER* config, bool withLocks)
{
  // A store without a name is refused before any key is read, and init then fails.
  if (!config || config->GetVarString("object_name", "")[0] == '\0')
    return false;
  m_bDebug = config->GetVarBoolean("debug", false);
  m_iThrustArg = config->GetVarInt("ThrustArg", DEFAULT_THRUST_ARG);
  m_iFlameArg = config->GetVarInt("FlameArg", DEFAULT_FLAME_ARG);
  // Without locks the id keeps the -1 it was declared with.
  if (withLocks)
    m_iAttachLocksArg = config->GetVarInt("AttachLocksArg", DEFAULT_ATTACH_LOCKS_ARG);
  // Puts the store at the origin of its site, so a pose set before init is lost.
  m_qAttachOrientation = Quatf{};
  std::fill(std::begin(m_vAttachPosition), std::end(m_vAttachPosition), 0.0f);
  return true;
}

void CAttachedObject::initNetChannels()
{
  if (m_bProcessNetwork)
    CPhysicsBody::initNetChannels();
}

void CAttachedObject::setParent(CPhysicsBody* parent)
{
  CPhysicsBody::setParent(parent);
  m_bAttached = true;
}

void CAttachedObject::clearParent(CPhysicsBody* parent)
{
  CPhysicsBody::clearParent(parent);
  // A store may hang frozen or disabled; it is woken here so that it can move on its own once it
  // has left.
  if (isFrozen() || !isEnabled())
    unfreeze();
  m_bAttached = false;
}

void CAttachedObject::simulate(float step)
{
  CPhysicsBody::simulate(step);
  // Stopping wins over a burning engine, and nothing here clears the flag again.
  if (m_bStopped)
  {
    m_fThrustLevel = 0.0f;
    m_fFlameFlicker = 0.0f;
    return;
  }
  if (m_bEngineBurning)
  {
    m_fThrustLevel = 1.0f;
    updateFlameFlicker(m_fFlameFlicker, 1.0f, 0.0f);
    return;
  }
  // After the engine goes out the glow falls from 1 to 0 in 8 s. The flicker runs only while it is
  // above 0.5, so the flame disappears after about 4 s.
  m_fThrustLevel = std::clamp(m_fThrustLevel - GLOW_FADE_RATE * step, 0.0f, 1.0f);
  updateFlameFlicker(m_fFlameFlicker, m_fThrustLevel, FLICKER_THRESHOLD);
}

void CAttachedObject::setArgument(CCommandMap& arguments, std::int32_t id, float value, std::uint16_t flags)
{
  SAnimationVal& entry = arguments.findOrInsert(id);
  entry.m_iId = id;
  entry.setValue(value);
  entry.m_uFlags = flags;
}

void CAttachedObject::appendYoungArgument(CQuickVector<SAnimationVal>& list) const
{
  // The entry is appended at every age, going to 0 after update 50, so that a reader sees the
  // change and not a missing argument.
  appendArgument(list, YOUNG_ARG, getUpdateCount() <= YOUNG_STEPS ? 1.0f : 0.0f, 0);
}

void CAttachedObject::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  CPhysicsBody::getAnimationState(list);
  appendYoungArgument(list);
  appendArgument(list, m_iAttachLocksArg, getAttachLocksValue(), ATTACH_LOCKS_FLAGS);
}

void CAttachedObject::initNetState(SWorldState& state)
{
  CPhysicsBody::initNetState(state);
  // Overwrites what the body has just filled in, so the base call must stay first. The pose is
  // relative to the site and means a world place only together with the carrier.
  state.m_Position = Vec3d{m_vAttachPosition[0], m_vAttachPosition[1], m_vAttachPosition[2]};
  state.m_Orientation = m_qAttachOrientation;
}

void CAttachedObject::receiveFlame(CCommandMap& arguments, float threshold)
{
  const int thrust = arguments.find(m_iThrustArg);
  // Without a thrust entry the flicker stays as it was; a flame id of 0 turns the flame off for
  // this store.
  if (thrust < 0 || m_iFlameArg == 0)
    return;
  // The thrust is read before setArgument, which may insert an entry and so make the found index
  // stale.
  updateFlameFlicker(m_fFlameFlicker, arguments.valueAt(thrust).getValue(), threshold);
  setArgument(arguments, m_iFlameArg, m_fFlameFlicker, 0);
}

void CAttachedObject::receiveNetArguments(CCommandMap& arguments)
{
  CPhysicsBody::receiveNetArguments(arguments);
  receiveFlame(arguments, FLICKER_THRESHOLD);
}

float CAttachedObject::getAttachLocksValue() const
{
  // 0 while a parent holds the store, 1 once it is free.
  return getParentBody() ? 0.0f : 1.0f;
}

void CAttachedObject::setAttachOrientation(const float direction[3], float roll)
{
  m_qAttachOrientation = orientationFromDirection(direction, roll);
}

void CAttachedObject::setAttachPosition(const float position[3])
{
  std::memcpy(m_vAttachPosition, position, sizeof(m_vAttachPosition));
}

bool CAttachedObject::detachFromCarrier()
{
  CPhysicsBody* parent = getParentBody();
  if (!parent)
    return false;
  parent->detachChild(this);
  // Set only here and only after the parent has let go. clearParent resets m_bAttached but not
  // this, so a store that loses its parent another way does not count as released.
  m_bReleased = true;
  return true;
}

// The base store has no flight of its own: the inputs are ignored and 0 is returned, here and in
// setFlightState.
std::int32_t CAttachedObject::launch(const Vec3d&, const Vec3d&, const Vec3d&, float)
{
  return 0;
}

std::int32_t CAttachedObject::setFlightState(const Vec3d&, const Vec3d&, const Vec3d*)
{
  return 0;
}

// Reports success with result and time left as they were passed in, so the impact equals the start
// unless a subclass computes one.
bool CAttachedObject::aim(TVK::CVector3D&, TVK::CVector3D, TVK::CVector3D, const TVK::CEarth_Terrain*, double&,
                          double)
{
  return true;
}

bool CAttachedObject::aimSimulation(TVK::CVector3D&, const TVK::CEarth_Terrain*, float)
{
  return true;
}

void CAttachedObject::setInert(bool inert, std::uint8_t, float)
{
  m_bInert = inert;
}

// Only the flag is kept, for simulate to act on; the position and remaining life matter to
// overriding classes alone.
void CAttachedObject::stop(const Vec3d&, float)
{
  m_bStopped = true;
}

const SAttachSite* CAttachedObject::findSite() const
{
  CPhysicsBody* parent = getParentBody();
  return parent ? parent->getAttachSiteOfChild(this) : nullptr;
}

Vec3d CAttachedObject::getStoreWorldPosition() const
{
  const SAttachSite* site = findSite();
  if (!site)
    return getWorldPosition();
  // A site exists only with a parent, so getParentBody is not null here. The point goes through
  // the site first and then the carrier: with an unrotated site at (2, 0, 1), a pose of (0, -0.5,
  // 0) and an unrotated carrier at (100, 50, 0), the store is at (102, 49.5, 1).
  const Mat4d frame = Math::multiply(site->m_ChildMatrix, getParentBody()->getWorldMatrix());
  return Math::transformPoint(Vec3d{m_vAttachPosition[0], m_vAttachPosition[1], m_vAttachPosition[2]}, frame);
}

void CAttachedObject::getStoreOrientation(float out[3][3]) const
{
  const SAttachSite* site = findSite();
  Mat4d frame = getWorldMatrix();
  if (site)
  {
    Mat4d pose = Mat4d::identity();
    quaternionToMatrix(Math::Rotation3<double>(m_qAttachOrientation.x, m_qAttachOrientation.y, m_qAttachOrientation.z,
                                               m_qAttachOrientation.w),
                       pose);
    // The store's own turn comes first, then the site, then the carrier; another order would apply
    // the roll about the wrong axes. Without a site the body's own matrix is used as it is.
    frame = Math::multiply(pose, Math::multiply(site->m_ChildMatrix, getParentBody()->getWorldMatrix()));
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      out[r][c] = float(frame.m[r][c]);
}
} // namespace SimulationSystem
