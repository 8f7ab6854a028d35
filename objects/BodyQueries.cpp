// Collision queries of a physics body: shape radii and centres, the segment (ray), sphere and
// body-against-body tests, which pass on to the body's children.
#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/math/VectorCasts.h"
#include "objects/PhysicsBody.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
using Math::distance;
using Math::toFloat;
namespace
{
using Collision::CAnimatedObject;
using Collision::CConvexInstance;

// First radius: the part itself; second: with its motion sweep.
float innerRadius(const CConvexInstance& part)
{
  return part.getBoundingRadius(false);
}

float outerRadius(const CConvexInstance& part)
{
  return part.getBoundingRadius(true);
}

} // namespace

// The ends are tested first, so the rest only has to decide whether the sphere reaches the inside
// of the segment.
bool segmentTouchesSphere(const Vec3d& a, const Vec3d& b, const Vec3d& c, double r)
{
  if (distance(c, a) <= r || distance(c, b) <= r)
    return true;
  const Vec3d ab = b - a;
  const double length = Math::length(ab);
  // With a equal to b the length is 0 and ab stays a zero vector, which avoids a division by zero;
  // t is then 0, t >= length holds, and the result is false.
  const Vec3d d = length > 0.0 ? ab * (1.0 / length) : ab;
  const Vec3d ac = c - a;
  const double t = Math::dot(ac, d);
  // By Pythagoras, ac² − t² is the squared distance from c to the line. For a = (0,0,0), b =
  // (10,0,0), c = (5,3,0), t is 5 and 34 − 25 = 9: a radius of 4 touches (9 <= 16), a radius of 2
  // does not (9 > 4).
  return !(Math::dot(ac, ac) - t * t > r * r || t < 0.0 || t >= length);
}

// Index 1 asks for the hit shape and falls back to the main shape when there is none. A kept
// radius above 0 comes from updateBoundingRadius and also covers the children; until one is kept,
// the shape's own radius serves.
float CPhysicsBody::getShapeRadius(int index) const
{
  if (!m_MainShape)
    return 0.5f;
  CAnimatedObject* shape = index == 1 && m_HitShape ? m_HitShape : m_MainShape;
  const float kept = m_BoundingRadius[index == 1 ? 1 : 0];
  return kept > 0.0f ? kept : shape->getBoundingRadius();
}

// The centre is in the body's own space; getWorldPointCached turns it into a world point.
Vec3f CPhysicsBody::getShapeCenter(int index) const
{
  if (!m_MainShape)
    return Vec3f{};
  CAnimatedObject* shape = index == 1 && m_HitShape ? m_HitShape : m_MainShape;
  return shape->getBoundingCenter();
}

float CPhysicsBody::getCollisionRadius() const
{
  return std::max(getShapeRadius(0), m_VisualRadius);
}

const Vec3d& CPhysicsBody::getWorldPointCached(int index)
{
  const int slot = index == 1 ? 1 : 0;
  // One world centre is kept per slot and worked out again only when m_UpdateCount differs from
  // the slot's stamp, so repeated queries within one count share it.
  if (m_ShapeCentreStamps[slot] != m_UpdateCount)
  {
    const Vec3f centre = getShapeCenter(slot);
    m_ShapeCentres[slot] = Math::transformPoint(Vec3d{centre.x, centre.y, centre.z}, getWorldMatrix());
    m_ShapeCentreStamps[slot] = m_UpdateCount;
  }
  return m_ShapeCentres[slot];
}

// Returns the other body's velocity relative to this one, scaled, or zero when the other is
// attached to a parent, either body does not extrude, or the squared speed is below the threshold.
// collideWithBody widens the other's radius by its length.
Vec3f CPhysicsBody::getPushAway(const CPhysicsBody& other) const
{
  if (other.m_Parent || !m_ExtrudeCollisions || !other.m_ExtrudeCollisions)
    return Vec3f{};
  const Vec3f closing = other.getWorldVelocity() - getWorldVelocity();
  return Math::dot(closing, closing) >= PUSH_SPEED_SQUARED ? closing * PUSH_SCALE : Vec3f{};
}

void CPhysicsBody::updateBoundingRadius(int shape)
{
  const int slot = shape == 1 ? 1 : 0;
  if (m_UpdateCount == 0 || m_NoPhysics || !m_MainShape || !isEnabled() || m_CarriedInside)
    return;
  // A root recomputes only on its collision steps; an attached body follows whenever its parent's
  // call reaches it. Any early return leaves the last kept radius in place.
  if (!m_Parent && !isCollisionStep())
    return;
  CAnimatedObject* own = slot == 1 && m_HitShape ? m_HitShape : m_MainShape;
  // Starting from the shape's own radius, not the kept one, lets the result shrink again when a
  // child moves closer or is detached.
  float radius = own->getBoundingRadius();
  // Children go first, so that the radius read from each below already includes its own children.
  for (auto& [child, link] : m_Children)
    child->updateBoundingRadius(slot);
  for (auto& [child, link] : m_Children)
    if (child->m_UpdateCount != 0 && child->m_MainShape && child->isEnabled() && !child->m_CarriedInside)
      radius = std::max(radius, float(distance(getWorldPointCached(slot), child->getWorldPointCached(slot))) +
                                  child->getShapeRadius(slot));
  m_BoundingRadius[slot] = radius;
}

void CPhysicsBody::syncCollisionShapes(const Vec3d*, float, const Vec3f* reference)
{
  bool moved = false;
  // The shapes are posed once per m_StateCounter value, however many queries ask for them.
  if (m_MainShape && m_StateCounter != m_ShapeSyncStamp)
  {
    applyCollisionAnimation(m_MainAnimCache, m_MainShape, m_CurrentState->m_Animation, false);
    m_MainShape->applyAnimation(getWorldMatrix());
    m_MainShape->setFlags(std::uint32_t(m_UpdateCount));
    if (m_HitShape)
    {
      applyCollisionAnimation(m_HitAnimCache, m_HitShape, m_CurrentState->m_Animation, false);
      m_HitShape->applyAnimation(getWorldMatrix());
    }
    m_ShapeSyncStamp = m_StateCounter;
    moved = true;
  }
  if (!m_MainShape)
    return;
  // A null or zero reference, such as getPushAway gives for slow bodies, clears the reference
  // point instead of setting one.
  if (reference && Math::dot(*reference, *reference) > 0.0f)
    m_MainShape->updateReferencePoint(reference, moved);
  else
    m_MainShape->updateReferencePoint(nullptr, false);
}

// Contacts come in part order and then child by child, not sorted by distance along the ray.
std::uint16_t CPhysicsBody::intersectRay(const Vec3d& start, const Vec3d& end, SBodyContact* results,
                                         std::int16_t capacity, std::int8_t side)
{
  if (!m_MainShape || capacity <= 0 || !results)
    return 0;
  // The kept radius spans the children too, so a miss here ends the query for them as well.
  if (!segmentTouchesSphere(start, end, getWorldPointCached(1), getShapeRadius(1)))
    return 0;
  const Vec3d middle = (start + end) * 0.5;
  syncCollisionShapes(&middle, float(distance(start, end) * 0.5), nullptr);
  int filled = 0;
  CAnimatedObject* bounds = getActiveCollisionBounds();
  for (int i = 0; i < bounds->getInstanceCount() && filled < capacity; ++i)
  {
    CConvexInstance& part = *bounds->getInstance(i);
    if (!part.isCollidable() || !segmentTouchesSphere(start, end, part.getWorldCentre(), innerRadius(part)))
      continue;
    Vec3d points[2];
    Vec3d normals[2];
    const int hits = part.intersectSegment(start, end, points, normals, 2, side);
    // A part gives at most two points, and the capacity may cut between them: with room for three,
    // two parts hit twice each fill three records.
    for (int h = 0; h < hits && filled < capacity; ++h)
    {
      SBodyContact& record = results[filled++];
      record = SBodyContact{};
      record.m_Point = points[h];
      record.m_Normal = toFloat(normals[h]);
      record.m_pOtherPart = &part;
      record.m_pOther = this;
    }
  }
  for (auto& [child, link] : m_Children)
  {
    if (filled >= capacity)
      break;
    if (child->isEnabled() && !child->m_CarriedInside)
      filled += child->intersectRay(start, end, results + filled, std::int16_t(capacity - filled), side);
  }
  return std::uint16_t(filled);
}

std::int16_t CPhysicsBody::intersectSphere(const Vec3d& centre, float radius, SBodyContact* results,
                                           std::int16_t capacity)
{
  if (!m_MainShape || capacity <= 0 || !results)
    return 0;
  CAnimatedObject* bounds = getActiveCollisionBounds();
  // Spheres that just touch do not count: centres 6 apart with radii 4 and 2 return 0.
  if (distance(centre, getWorldPointCached(0)) >= getShapeRadius(0) + radius)
    return 0;
  syncCollisionShapes(&centre, radius, nullptr);
  int filled = 0;
  for (int i = 0; i < bounds->getInstanceCount() && filled < capacity; ++i)
  {
    CConvexInstance& part = *bounds->getInstance(i);
    if (!part.isCollidable() || distance(part.getWorldCentre(), centre) >= innerRadius(part) + radius)
      continue;
    Vec3d closest;
    Vec3f normal;
    const double gap = part.sphereDistance(centre, radius, closest, normal);
    // The gap is negative when the sphere overlaps the part, and it is stored unchanged, so
    // m_fDepth is below zero in these records.
    if (gap >= 0.0)
      continue;
    SBodyContact& record = results[filled++];
    record = SBodyContact{};
    record.m_Point = closest;
    record.m_Normal = normal;
    record.m_fDepth = float(gap);
    record.m_pOtherPart = &part;
    record.m_pOther = this;
  }
  for (auto& [child, link] : m_Children)
  {
    if (filled >= capacity)
      break;
    filled += child->intersectSphere(centre, radius, results + filled, std::int16_t(capacity - filled));
  }
  return std::int16_t(filled);
}

// Returns the new total in results, not the number added.
int CPhysicsBody::collideWithChildrenOf(CPhysicsBody* other, SBodyContact* results, int filled,
                                        std::uint16_t capacity)
{
  for (auto& [child, link] : other->m_Children)
  {
    if (filled >= capacity)
      break;
    const int added = collideWithBody(child, results + filled, std::uint16_t(capacity - filled));
    for (int k = filled; k < filled + added; ++k)
    {
      // The contact is credited to the body whose children were tested; at each level of nesting
      // the caller overwrites it again, so the outermost body remains. The part belongs to a
      // child, hence the null.
      results[k].m_pOther = other;
      results[k].m_pOtherPart = nullptr;
    }
    filled += added;
  }
  return filled;
}

bool CPhysicsBody::pairContact(CConvexInstance& mine, CConvexInstance& theirs, const CPhysicsBody& other,
                               SBodyContact& record)
{
  // The collision library finds one deepest contact per pair.
  Vec3d point;
  Vec3f normal;
  float depth = 0.0f;
  // On no contact the record is left untouched, so the caller can offer the same slot to the next
  // pair.
  if (mine.getNode()->collide(mine, theirs, point, normal, depth) <= 0)
    return false;
  record = SBodyContact{};
  record.m_Point = point;
  record.m_Normal = normal;
  record.m_fDepth = depth;
  // With the point at the origin, normal (0,1,0) and depth 0.2, the other body's velocity is taken
  // at (0,−0.2,0).
  const Vec3d back = point - Vec3d{normal.x, normal.y, normal.z} * double(depth);
  record.m_OtherVelocity = other.getPointVelocity(&back);
  record.m_pPart = &mine;
  record.m_pOtherPart = &theirs;
  record.m_pOther = const_cast<CPhysicsBody*>(&other);
  return true;
}

std::uint16_t CPhysicsBody::collideWithBody(CPhysicsBody* other, SBodyContact* results, std::uint16_t capacity)
{
  // Both bodies must have been updated at least once before they can collide.
  if (!other || !results || capacity == 0 || !m_MainShape || !other->m_MainShape || m_UpdateCount <= 0 ||
      other->m_UpdateCount <= 0)
    return 0;
  const Vec3f push = getPushAway(*other);
  const float otherRadius = other->getShapeRadius(0) + Math::length(push);
  const float ownRadius = getShapeRadius(0);
  const Vec3d ownCentre = getWorldPointCached(0);
  const Vec3d otherCentre = other->getWorldPointCached(0);
  if (distance(ownCentre, otherCentre) >= ownRadius + otherRadius)
    return 0;
  // Both shapes must be posed before the part loops read world centres; only the other body
  // receives the push as its reference.
  syncCollisionShapes(&otherCentre, otherRadius, nullptr);
  if (m_MainShape->getInstanceCount() == 0)
    return 0;
  other->syncCollisionShapes(&ownCentre, ownRadius, &push);

  int filled = 0;
  for (int i = 0; i < m_MainShape->getInstanceCount() && filled < capacity; ++i)
  {
    CConvexInstance& mine = *m_MainShape->getInstance(i);
    // Parts with a radius of 0.01 or less are skipped, and the negated comparisons also reject NaN
    // radii and distances.
    if (!(innerRadius(mine) > 0.01f) || !mine.isCollidable() ||
        !(distance(mine.getWorldCentre(), otherCentre) < outerRadius(mine) + otherRadius))
      continue;
    for (int j = 0; j < other->m_MainShape->getInstanceCount() && filled < capacity; ++j)
    {
      CConvexInstance& theirs = *other->m_MainShape->getInstance(j);
      if (!theirs.isCollidable() ||
          !(distance(theirs.getWorldCentre(), mine.getWorldCentre()) < outerRadius(mine) + outerRadius(theirs)))
        continue;
      if (!pairContact(mine, theirs, *other, results[filled]))
        continue;
      results[filled].m_Velocity = getPointVelocity(&results[filled].m_Point);
      ++filled;
    }
  }
  const std::uint8_t collideChildren = m_CollideChildren;
  if (other->m_CollideChildren)
  {
    // With the flag down, the nested calls test only this body against the other's children. For A
    // with child a and B with child b, this step finds A–b, and the loop below calls a against B,
    // which covers a–B and a–b; otherwise a–b would be reported twice.
    m_CollideChildren = 0;
    filled = collideWithChildrenOf(other, results, filled, capacity);
    m_CollideChildren = collideChildren;
  }
  if (collideChildren)
    for (auto& [child, link] : m_Children)
    {
      if (filled >= capacity)
        break;
      const int added = child->collideWithBody(other, results + filled, std::uint16_t(capacity - filled));
      for (int k = filled; k < filled + added; ++k)
        results[k].m_pPart = nullptr;
      filled += added;
    }
  return std::uint16_t(filled);
}
} // namespace SimulationSystem
