/*
 * Keeps what changes about one convex node inside one live object, while the geometry stays in the
 * shared node, to which drawing and collision queries are forwarded together with the instance.
 * Argument values enter through the animation setters, which update the animation state and then
 * mark dependent data stale. Stale mass travels from an instance through its parents to the owner;
 * this relies on an instance's mass being valid only while its children's is. Anchors are stored
 * in the instance's frame and carried along by its world matrix.
 */
#include "collision/ConvexInstance.h"

#include "collision/AnimatedObject.h"

#include <algorithm>
#include <atomic>

namespace Collision
{
using Math::Vector3d;
using Math::Vector3f;

namespace
{
// Atomic, so that instances may be built and anchors pinned on the physics workers.
std::atomic<std::int32_t> g_NextSerial{0};
std::atomic<std::int32_t> g_NextAnchorKey{0};

// fetch_add returns the value before the increment, so the first serial is 0. Once the counter has
// wrapped and yields −1, a second draw gives 0, or a later number if another thread drew in
// between.
std::int32_t takeSerial()
{
  std::int32_t serial = g_NextSerial.fetch_add(1);
  // −1 is the "out of pair tests" mark.
  return serial != -1 ? serial : g_NextSerial.fetch_add(1);
}
} // namespace

// Owner and node may both be null. Mass and local matrix start out stale, so the frame matrix
// copied here is only an initial value.
CConvexInstance::CConvexInstance(CAnimatedObject* owner, const CConvex* node)
  : m_iSerial(takeSerial())
  , m_pOwner(owner)
  , m_pNode(node)
  , m_pAnimation(node ? node->getNodeAnimation() : nullptr)
  , m_LocalMatrix(node ? node->getFrameMatrix() : Math::Matrix4f::identity())
  , m_ObjectCentre(node ? node->getObjectCentre() : Vector3f{0.0f, 0.0f, 0.0f})
{
  if (!node)
    return;
  // Sized once to match the node, so a face, edge or vertex number of the node also indexes these
  // arrays. The contents stay zero until world geometry is written; the swept points start empty.
  m_WorldFaceNormals.resize(node->getFaces().size(), Vector3f{0.0f, 0.0f, 0.0f});
  m_WorldEdgeNormals.resize(node->getEdges().size(), Vector3f{0.0f, 0.0f, 0.0f});
  m_WorldVertices.resize(node->getVertices().size(), Vector3d{0.0, 0.0, 0.0});
}

// Owner, node and animation are borrowed pointers and are not released here.
CConvexInstance::~CConvexInstance() = default;

void CConvexInstance::drawOutline(const float colour[4]) const
{
  if (m_pNode)
    m_pNode->drawOutline(*this, colour);
}

// Adding the motion length makes the sphere cover the travel in whatever direction it goes: radius
// 2 with a motion of 3 gives 5.
float CConvexInstance::getBoundingRadius(bool withMotion) const
{
  float radius = m_pNode ? m_pNode->getRadius() : 0.0f;
  if (withMotion && m_pOwner)
    radius += m_pOwner->getMotionLength();
  return radius;
}

int CConvexInstance::intersectSegment(const Vector3d& start, const Vector3d& end, Vector3d* points, Vector3d* normals,
                                      int maxCount, std::int8_t side) const
{
  return m_pNode ? m_pNode->intersectSegment(start, end, points, normals, maxCount, *this, side) : 0;
}

// Without a node the result is 1.0, which reads as outside, and closest and normal are left
// unwritten.
double CConvexInstance::sphereDistance(const Vector3d& centre, float radius, Vector3d& closest, Vector3f& normal) const
{
  return m_pNode ? m_pNode->sphereDistance(centre, radius, closest, normal, *this) : 1.0;
}

// This also decides whether the node's own solid counts towards mass, so a change of the result
// has to be reported through invalidate(true).
bool CConvexInstance::isCollidable() const
{
  return m_pNode && m_pNode->hasVertices() && isConvexStateActive(m_State);
}

// Channels outside the range are ignored. Collidability is sampled before and after the write,
// because a visibility change adds or removes the node's own mass while a mere movement does not.
void CConvexInstance::setAnimationArgument(int channel, float value)
{
  if (channel < 0 || channel > CCAnim::CHANNEL_VISIBILITY)
    return;
  bool present = isCollidable();
  const CCAnim& animation = m_pAnimation ? *m_pAnimation : CCAnim::empty();
  float mapped = animation.mapChannel(channel, value);
  if (mapped != m_State.m_Channels[channel])
    m_State.m_Channels[channel] = mapped;
  invalidate(isCollidable() != present);
}

void CConvexInstance::setAnimationArgumentById(int argument, float value, int channel)
{
  if (channel < 0)
  {
    // An argument that matches none of the angle or visibility channels is treated as a keyframed
    // one.
    channel = CCAnim::CHANNEL_KEYFRAMED;
    if (m_pAnimation && m_pAnimation->isAngleAnimated())
      for (int c = 0; c < CCAnim::CHANNEL_KEYFRAMED; ++c)
        if (m_pAnimation->getChannelArgument(c) == argument)
        {
          channel = c;
          break;
        }
  }
  if (channel < CCAnim::CHANNEL_KEYFRAMED)
  {
    setAnimationArgument(channel, value);
    return;
  }
  // Keyframed arguments are kept in 0..1, and the comparison uses the clamped value: with 1.0
  // stored, passing 1.4 changes nothing and returns without invalidating. An argument seen for the
  // first time counts as changed, even at 0.
  float clamped = std::clamp(value, 0.0f, 1.0f);
  CArgumentValues& values = m_State.m_Arguments;
  int at = values.find(argument);
  bool changed = at < 0 || values.valueAt(at) != clamped;
  if (changed)
    m_State.m_bDirty = m_State.m_bMatrixStale = 1;
  if (at >= 0)
    values.valueAt(at) = clamped;
  else
    values.insert(argument, clamped);
  if (!changed)
    return;
  if (m_pAnimation && m_pAnimation->drivesArgument(argument))
  {
    // Evaluated at once, so that the second isCollidable call sees the new state and a change of
    // presence is not missed.
    bool present = isCollidable();
    CCAnim::evaluate(m_State, m_pAnimation);
    invalidate(isCollidable() != present);
  }
  else
    invalidate(false);
}

// Null means there is no instance to climb to: a root, no owner, or a parent index outside the
// owner's instances. Callers then clear the owner's mass instead.
CConvexInstance* CConvexInstance::parentInstance() const
{
  const CConvex* parent = m_pNode ? m_pNode->getParent() : nullptr;
  if (!parent || !m_pOwner || parent->getIndex() < 0 || parent->getIndex() >= m_pOwner->getInstanceCount())
    return nullptr;
  return m_pOwner->getInstance(parent->getIndex());
}

void CConvexInstance::clearOwnerMass() const
{
  if (m_pOwner)
    m_pOwner->clearMassValid();
}

// Mass data is held in the node's own frame. A pure movement therefore leaves this instance's mass
// valid and only stales the parent or owner, which combine it through the local matrix. A change
// of presence stales this instance's mass as well, and the owner's bounds.
void CConvexInstance::invalidate(bool presenceChanged)
{
  m_bLocalStale = true;
  CConvexInstance* parent = parentInstance();
  if (presenceChanged)
  {
    // If this mass is already stale, everything above it is too, so no climb is needed.
    if (m_bMassValid)
    {
      m_bMassValid = false;
      if (parent)
        parent->invalidateMassUpward();
      else
        clearOwnerMass();
    }
    if (m_pOwner)
      m_pOwner->invalidateBounds();
    return;
  }
  if (parent)
  {
    if (parent->m_bMassValid)
      parent->invalidateMassUpward();
  }
  else
    clearOwnerMass();
}

void CConvexInstance::invalidateMassUpward()
{
  // Stops at the first stale ancestor, since those above it were cleared before. The owner is
  // cleared only when the climb reaches the top.
  for (CConvexInstance* instance = this; instance && instance->m_bMassValid;)
  {
    instance->m_bMassValid = false;
    CConvexInstance* parent = instance->parentInstance();
    if (!parent)
      instance->clearOwnerMass();
    instance = parent;
  }
}

void CConvexInstance::setNodeAnimation(const CCAnim* animation)
{
  // Channels, rotation and keyframe matrix belong to the previous animation and are reset; the
  // stored argument values are kept.
  m_pAnimation = animation ? animation : (m_pNode ? m_pNode->getNodeAnimation() : nullptr);
  std::fill(std::begin(m_State.m_Channels), std::end(m_State.m_Channels), 0.0f);
  m_State.m_Rotation = {};
  m_State.m_KeyframeMatrix = Math::Matrix4f::identity();
  m_State.m_bDirty = m_State.m_bMatrixStale = 1;
  m_State.m_bVisible = true;
  m_bLocalStale = true;
  // Setting the node visible again can change its own mass, so this instance is staled along with
  // its ancestors.
  if (m_bMassValid)
  {
    m_bMassValid = false;
    if (CConvexInstance* parent = parentInstance())
      parent->invalidateMassUpward();
    else
      clearOwnerMass();
  }
  if (m_pOwner)
    m_pOwner->invalidateBounds();
}

void CConvexInstance::renewSerial()
{
  m_iSerial = takeSerial();
}

// Keys come from one counter shared by all instances. The owner's flags are recorded as they are
// at this moment and updateAnchors does not refresh them.
std::int32_t CConvexInstance::addAnchor(const Vector3d& worldPoint, const Vector3f& worldDirection)
{
  std::int32_t key = g_NextAnchorKey.fetch_add(1);
  // The world rotation is orthonormal: its inverse is its transpose.
  const Math::Matrix4d& w = m_WorldMatrix;
  // Subtracting in double before narrowing keeps precision far from the world origin. With row 0 =
  // {0, 1, 0}, translation {10, 0, 0} and point {10, 2, 0}, the offset is {0, 2, 0} and the local
  // x is 2.
  Vector3d offset = worldPoint - Vector3d{w.m[3][0], w.m[3][1], w.m[3][2]};
  TAnchorPoint anchor;
  anchor.m_OwnerFlags = m_pOwner ? m_pOwner->getFlags() : 0;
  for (int r = 0; r < 3; ++r)
  {
    Vector3d axis{w.m[r][0], w.m[r][1], w.m[r][2]};
    anchor.m_LocalPosition[r] = float(Math::dot(offset, axis));
    anchor.m_LocalDirection[r] = float(Math::dot(Math::vector3fToVector3d(worldDirection), axis));
  }
  anchor.m_WorldDirection = worldDirection;
  anchor.m_WorldPosition = worldPoint;
  m_Anchors.insert(key, anchor);
  return key;
}

const TAnchorPoint* CConvexInstance::findAnchor(std::int32_t key) const
{
  int at = m_Anchors.find(key);
  return at >= 0 ? &m_Anchors.valueAt(at) : nullptr;
}

void CConvexInstance::removeAnchor(std::int32_t key)
{
  m_Anchors.erase(key);
}

// Call after the world matrix has changed; until then anchors report their earlier world place.
// Positions go through the double matrix, directions through a float copy.
void CConvexInstance::updateAnchors()
{
  Math::Matrix4f rotation = Math::matrix4dToMatrix4f(m_WorldMatrix);
  for (int i = 0; i < m_Anchors.size(); ++i)
  {
    TAnchorPoint& anchor = m_Anchors.valueAt(i);
    anchor.m_WorldPosition = Math::transformPoint(Math::vector3fToVector3d(anchor.m_LocalPosition), m_WorldMatrix);
    anchor.m_WorldDirection = Math::transformVector(anchor.m_LocalDirection, rotation);
  }
}

// An override replaces the whole result, so the motion length is not added to it. Zero is a valid
// override; a negative value means none.
float CForestConvexInstance::getBoundingRadius(bool withMotion) const
{
  return m_fRadiusOverride >= 0.0f ? m_fRadiusOverride : CConvexInstance::getBoundingRadius(withMotion);
}
} // namespace Collision
