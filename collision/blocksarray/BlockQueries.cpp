// The blocks array in the collision pass: bodies, segments and spheres against the parts of the
// gathered slots that their trees leave, and the block part a reported hit struck.
#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "collision/Outliner.h"
#include "collision/blocksarray/BlocksArray.h"
#include "interfaces/math/VectorCasts.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/ObjectWorld.h"
#include "objects/PackedHit.h"

#include <cmath>

namespace SimulationSystem
{
using Math::distance;
using Math::toFloat;
namespace
{
using Collision::CConvexInstance;

// The landscape height under a point; false without a landscape.
bool groundHeight(const IObjectWorld* world, double x, double z, double& height)
{
  MissionManagerSpace::MissionManager* manager = world ? world->getMissionManager() : nullptr;
  const MissionManagerSpace::DBLandscape* landscape = manager ? manager->getDBLandscape() : nullptr;
  // On false, height is left as it was, so callers must test the result before they read it.
  if (!landscape)
    return false;
  height = landscape->getHeight(x, z, nullptr, CStaticBody::HEIGHT_QUERY_FLAGS);
  return true;
}
} // namespace

std::uint16_t CBlocksArray::collideWithBody(CPhysicsBody* other, SBodyContact* results, std::uint16_t capacity)
{
  // Both sides must have been updated at least once before they can collide.
  if (!other || !results || capacity == 0 || !other->getMainCollisionBounds() || m_UpdateCount <= 0 ||
      other->getUpdateCount() <= 0)
    return 0;
  const Vec3d at = other->getWorldPosition();
  double ground = 0.0;
  // A body at or above the skip height over the landscape cannot meet a block, so the costly part
  // is avoided. Without a landscape there is no such shortcut and the test goes on.
  if (groundHeight(m_pWorld, at.x, at.z, ground) && !(at.y < ground + SKIP_HEIGHT))
    return 0;
  const Vec3d centre = other->getWorldPointCached(0);
  // The search radius grows by the length of the push-away vector: a radius of 3 with a push of
  // 0.5 searches 3.5 around the centre.
  const float reach = other->getShapeRadius(0) + Math::length(getPushAway(*other));
  bool tested = false;
  int filled = collideParts(*other, centre, reach, results, capacity, tested);
  // Children are tried only if at least one pair of parts came close enough to be tested, even if
  // that pair made no contact. Their contacts are appended after those already filled.
  if (tested && other->getCollideChildren())
    filled = collideWithChildrenOf(other, results, filled, capacity);
  m_iLastClass = other->getContactMask();
  return std::uint16_t(filled);
}

// Narrows the work in steps: gathered slots, the slot's sphere, its tree, then the spheres of each
// pair of parts, and only then the exact pair test. It sets tested to true but never to false, so
// the caller must clear it first.
int CBlocksArray::collideParts(CPhysicsBody& body, const Vec3d& centre, float reach, SBodyContact* results,
                               int capacity, bool& tested)
{
  gatherSlots(centre, reach);
  if (m_Gathered.empty())
    return 0;
  // The body's shapes are synced only once some slot is near, and before their world centres are
  // read in the loops below.
  body.syncCollisionShapes(&centre, reach, nullptr);
  Collision::IOutliner* outliner = m_pWorld ? m_pWorld->getOutliner() : nullptr;
  if (outliner && outliner->isOutlineEnabled())
    for (SSlot* slot : m_Gathered)
      slot->m_pObject->drawDebugShapes(nullptr);
  Collision::CAnimatedObject& shape = *body.getMainCollisionBounds();
  int filled = 0;
  for (SSlot* slot : m_Gathered)
  {
    if (filled >= capacity)
      break;
    // Spheres that merely touch do not count: with a slot radius of 10 and a reach of 3, a
    // distance of 13 is skipped and 12.9 goes on.
    if (!(distance(slot->m_WorldCentre, centre) < double(reach + slot->m_fRadius)))
      continue;
    const CQuickVector<CConvexInstance*, 16>& parts = queryTree(*slot, centre, reach);
    for (int p = 0; p < parts.size() && filled < capacity; ++p)
    {
      CConvexInstance& block = *parts[p];
      if (!block.isCollidable())
        continue;
      for (int m = 0; m < shape.getInstanceCount() && filled < capacity; ++m)
      {
        CConvexInstance& theirs = *shape.getInstance(m);
        if (!theirs.isCollidable() || !(distance(block.getWorldCentre(), theirs.getWorldCentre()) <
                                         double(block.getBoundingRadius(true) + theirs.getBoundingRadius(true))))
          continue;
        tested = true;
        // The pair test writes straight into the next free record. The count moves only on
        // success, so a failed pair's record is overwritten by the next one.
        if (pairContact(block, theirs, body, results[filled]))
          ++filled;
      }
    }
  }
  return filled;
}

std::uint16_t CBlocksArray::intersectRay(const Vec3d& start, const Vec3d& end, SBodyContact* results,
                                         std::int16_t capacity, std::int8_t side)
{
  m_iLastClass = 0;
  if (!results || capacity <= 0 || m_UpdateCount <= 0)
    return 0;
  // A segment whose ends agree within 1e-5 on all three axes is treated as a point and hits
  // nothing.
  if (std::fabs(start.x - end.x) <= 1e-5 && std::fabs(start.y - end.y) <= 1e-5 && std::fabs(start.z - end.z) <= 1e-5)
    return 0;
  // The segment is enclosed in a sphere to gather slots: from (0, 0, 0) to (8, 6, 0) the middle is
  // (4, 3, 0) and the half length 5. The ground is sampled under the middle only, and both ends
  // must be high enough for the early exit.
  const Vec3d middle = (start + end) * 0.5;
  double ground = 0.0;
  if (groundHeight(m_pWorld, middle.x, middle.z, ground) && start.y >= ground + SKIP_HEIGHT &&
      end.y >= ground + SKIP_HEIGHT)
    return 0;
  const float half = float(distance(start, end) * 0.5);
  gatherSlots(middle, half);
  int filled = 0;
  for (SSlot* slot : m_Gathered)
  {
    if (filled >= capacity)
      break;
    // Spheres apart first: most gathered blocks are far from a short segment.
    const double reach = double(slot->m_fRadius) + half;
    // Comparing squares saves a square root for each slot. With a half length of 5 and a slot
    // radius of 10, a centre 16 away is dropped because 256 exceeds 225. Only the rest get the
    // closer segment test.
    if (Math::lengthSquared(slot->m_WorldCentre - middle) > reach * reach ||
        !segmentTouchesSphere(start, end, slot->m_WorldCentre, slot->m_fRadius))
      continue;
    const CQuickVector<CConvexInstance*, 16>& parts = querySegment(*slot, start, end);
    for (int p = 0; p < parts.size() && filled < capacity; ++p)
    {
      CConvexInstance& part = *parts[p];
      if (!part.isCollidable() ||
          !segmentTouchesSphere(start, end, part.getWorldCentre(), part.getBoundingRadius(false)))
        continue;
      Vec3d points[RAY_HITS];
      Vec3d normals[RAY_HITS];
      // One part can give up to RAY_HITS points, each with its own record. Records follow slot and
      // part order and are not sorted here by distance from the start.
      const int hits = part.intersectSegment(start, end, points, normals, RAY_HITS, side);
      const std::string& name = part.getNode()->getName();
      // A '#' as the second character marks a weak part: "a#1" is weak, "#1" is not. The size test
      // keeps the index valid for shorter names.
      const bool weak = name.size() > 1 && name[1] == '#';
      for (int h = 0; h < hits && filled < capacity; ++h)
      {
        SBodyContact& record = results[filled++];
        // The record is reset first because only some of its fields are set below, and the
        // caller's array may hold old contacts.
        record = SBodyContact{};
        record.m_Point = points[h];
        record.m_Normal = toFloat(normals[h]);
        record.m_iFlags = weak ? FLAG_WEAK : 0;
        record.m_pOtherPart = &part;
        record.m_pOther = this;
      }
    }
  }
  return std::uint16_t(filled);
}

std::int16_t CBlocksArray::intersectSphere(const Vec3d& centre, float radius, SBodyContact* results,
                                           std::int16_t capacity)
{
  m_iLastClass = 0;
  if (!results || capacity <= 0 || radius < 0.001f)
    return 0;
  gatherSlots(centre, radius);
  int filled = 0;
  for (SSlot* slot : m_Gathered)
  {
    if (filled >= capacity)
      break;
    // The same strict sphere test as for bodies, with the query radius as the reach.
    if (!(distance(slot->m_WorldCentre, centre) < double(radius + slot->m_fRadius)))
      continue;
    const CQuickVector<CConvexInstance*, 16>& parts = queryTree(*slot, centre, radius);
    for (int p = 0; p < parts.size() && filled < capacity; ++p)
    {
      CConvexInstance& part = *parts[p];
      if (!part.isCollidable() ||
          !(distance(part.getWorldCentre(), centre) < double(part.getBoundingRadius(false) + radius)))
        continue;
      Vec3d closest;
      Vec3f normal;
      const double value = part.sphereDistance(centre, radius, closest, normal);
      // Only a negative distance is an overlap; exact touching is dropped.
      if (!(value < 0.0))
        continue;
      SBodyContact& record = results[filled++];
      record = SBodyContact{};
      // The reported point is the centre of the part, not the closest point found. The depth keeps
      // its sign, so an overlap of 0.2 is stored as -0.2.
      record.m_Point = part.getWorldCentre();
      record.m_Normal = normal;
      record.m_fDepth = float(value);
      record.m_pOtherPart = &part;
      record.m_pOther = this;
    }
  }
  return std::int16_t(filled);
}

// Tests a short segment reaching 0.1 to each side of the point, so d must have unit length. All
// instances of the gathered slots are tried without the tree, and the first one hit in that order
// wins, not the nearest. hitSlot is written only on a hit.
CConvexInstance* CBlocksArray::firstPartOnSegment(const Vec3d& point, const Vec3d& d, SSlot** hitSlot)
{
  gatherSlots(point, 0.0f);
  const Vec3d from = point - d * 0.1, to = point + d * 0.1;
  for (SSlot* slot : m_Gathered)
    for (int i = 0; i < slot->m_pObject->getInstanceCount(); ++i)
    {
      CConvexInstance* part = slot->m_pObject->getInstance(i);
      Vec3d points[1];
      Vec3d normals[1];
      if (part->intersectSegment(from, to, points, normals, 1, 0) > 0)
      {
        *hitSlot = slot;
        return part;
      }
    }
  return nullptr;
}

const CDamage::energyLossRecord* CBlocksArray::getArmorFor(const SDamageHit& hit)
{
  const std::string* name = hit.m_pPart ? &hit.m_pPart->getName() : nullptr;
  // A weak part uses the "#" armour record if there is one; otherwise it falls through to the
  // ordinary choice.
  if (name && name->size() > 1 && (*name)[1] == '#')
    if (const energyLossRecord* weak = getEnergyLoss("#"))
      return weak;
  return CDamage::getArmorFor(hit);
}

std::int32_t CBlocksArray::findHitPart(const SPackedHit& hit, std::int32_t& part)
{
  // Only the direction matters, as the offset is normalised below. A velocity of (0, 0, -40) gives
  // an offset of (0, 0, -2), length 2 and direction (0, 0, -1).
  const Vec3d offset{hit.m_Velocity[0] * 0.05, hit.m_Velocity[1] * 0.05, hit.m_Velocity[2] * 0.05};
  const double length = Math::length(offset);
  // A zero offset has no direction to test along.
  if (!(length > 0.0))
    return -1;
  SSlot* slot = nullptr;
  const Vec3d at{hit.m_Position[0], hit.m_Position[1], hit.m_Position[2]};
  const CConvexInstance* found = firstPartOnSegment(at, offset * (1.0 / length), &slot);
  if (!found)
    return -1;
  // A struck part without an id gives part -1 but still returns the slot's object. If nothing is
  // struck, the function returns -1 and leaves part untouched.
  const std::uint32_t word = partIdWord(found->getNode()->getName()) & PART_NONE;
  part = word == PART_NONE ? -1 : std::int32_t(word);
  return slot->m_iObject;
}
} // namespace SimulationSystem
