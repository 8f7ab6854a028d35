// Questions world objects, cameras and the mission rules ask of the world: segment hits, bodies
// in grid cells, the next or best target, visibility and the mission-log facade.
#include "simulation/SimulationThread.h"
#include "objects/CountryCoalition.h"

#include "cameras/CameraSystem.h"
#include "cameras/GoProCamera.h"
#include "interfaces/common/CfgReader.h"
#include "effects/scenery/Spotlight.h"
#include "interfaces/math/VectorCasts.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/GameMission.h"
#include "objects/Damage.h"
#include "objects/GameObjectFactory.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "recording/MissionLogs.h"
#include "simulation/GridDB.h"
#include "simulation/WorldGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace SimulationSystem
{
using Math::distance;
namespace
{
// Used by rangeOf as the limit when the caller sets none, so the comparisons that follow need no
// separate case for an open range.
constexpr float UNLIMITED = 4294967295.0f;
constexpr double RAD_TO_DEG = 57.29577791868204;
// Below this sky visibility a target is hidden.
constexpr float SKY_HIDDEN = 0.25f;
// A squared distance, compared with lengthSquared so that no root is taken: 10000 is a distance of
// 100.
constexpr double NEAR_SIGHT_SQ = 10000.0;
// A daylight factor above this is returned as it is; at 0.1 or below getNightVisibility looks at
// the target's own light and at the searchlights.
constexpr float DUSK_LIGHT = 0.1f;
// A target this bright needs no searchlight to be seen.
constexpr float LIT_LIGHT = 0.999f;

// PLACEHOLDER: the key byte of a bomb-sight head waits for the bomb-sight class of the cameras
// (CBombSiteAim); until it comes no body carries a key.
std::int32_t bombAimKey(const CPhysicsBody*)
{
  return -1;
}

// Folds related object types into one class, and a type without a case stands for itself. Both
// sides of a comparison go through it, so a search for GOT_SHIP also accepts a GOT_TANK or a
// GOT_SUBMARINE, since all three become GOT_VEHICLE.
int targetClass(std::int32_t type)
{
  switch (type)
  {
  case GOT_AEROSTAT: return GOT_PLANE;
  case GOT_ROCKET:
  case GOT_CARGO_CONTAINER:
  case GOT_DROP_FUEL_TANK: return GOT_AMMO;
  case GOT_SHIP:
  case GOT_TANK:
  case GOT_STATIC_VEHICLE:
  case GOT_SUBMARINE:
  case GOT_PHYS_PLATFORM: return GOT_VEHICLE;
  default: return type;
  }
}

bool sameTargetClass(std::int32_t a, std::int32_t b)
{
  return targetClass(a) == targetClass(b);
}

// One matching class is enough. With a count of zero the loop does not run and nothing matches.
bool matchesAny(const CPhysicsBody* body, const std::int32_t* types, int count)
{
  for (int i = 0; i < count; ++i)
    if (sameTargetClass(body->getObjectType(), types[i]))
      return true;
  return false;
}

// Types outside 1 to 10, 36 and 37 pass whatever their flags. For the listed types bit 0x10
// refuses first, then bit 1 or bit 8 must be set: info 0x08 passes, 0x11 fails because of 0x10,
// and 0 fails for want of either bit.
bool isSelectableBody(const CPhysicsBody* body)
{
  std::int32_t type = body->getObjectType(), info = body->getInfoFlags();
  if (!((type >= 1 && type <= 10) || type == 36 || type == 37))
    return true;
  if (info & 0x10)
    return false;
  return (info & 1) || (info & 8);
}

// PLACEHOLDER: a free ballistic object joins the ammunition targets once the bullet record carries
// the marker byte that tells which may be aimed at; until then only cargo containers are.
bool isAmmoTarget(const CPhysicsBody* body)
{
  return body->getObjectType() == GOT_CARGO_CONTAINER;
}

// A negative distance means no limit. Zero stays zero, and as the reach test is a strict "less
// than", nothing is then in range.
float rangeOf(float maxDistance)
{
  return maxDistance < 0.0f ? UNLIMITED : maxDistance;
}

// Reads three doubles, so p must not be null; the target searches test their optional position
// before they call this.
Vec3d toVector(const double* p)
{
  return {p[0], p[1], p[2]};
}
} // namespace

std::int32_t CSimulationThread::getCountryCoalition(std::int32_t country) const
{
  return countryCoalition(getMissionManager(), country);
}

// Without a manager, a landscape or known limits the body counts as inside, so a search still
// finds targets when no map is loaded. The comparisons are strict: a body exactly on the border is
// outside. Component 1 of the position plays no part.
bool CSimulationThread::isInsideMapLimits(CPhysicsBody* body) const
{
  MissionManagerSpace::MissionManager* manager = getMissionManager();
  MissionManagerSpace::DBLandscape* land = manager ? manager->getDBLandscape() : nullptr;
  double minX = 0, minZ = 0, maxX = 0, maxZ = 0;
  if (!land || !land->getMapLimits(minX, minZ, maxX, maxZ))
    return true;
  Vec3d p = body->getWorldPosition();
  return p[0] > minX && p[0] < maxX && p[2] > minZ && p[2] < maxZ;
}

// Relation against the viewer's coalition; −1 (the own body) is met by no candidate.
static bool relationMet(const CSimulationThread& world, const CPhysicsBody* body, int relation, std::int32_t viewer)
{
  // −2 accepts a body of any coalition, before the coalition is looked up.
  if (relation == -2)
    return true;
  // Past this test the relation is 0 (same coalition as the viewer) or 1 (a different one). Any
  // other value refuses the candidate.
  if (relation != 0 && relation != 1)
    return false;
  bool same = world.getCountryCoalition(body->getAttr().m_CountryID) == viewer;
  return relation == 0 ? same : !same;
}

// Gathers the hits of grid bodies and of the static arrays, then returns the body of the nearest
// one. The filter is matched against each body's contact mask and one common bit is enough. Both
// out pointers may be null, and on a miss they are left unwritten.
CPhysicsBody* CSimulationThread::intersectSegment(const double start[3], const double end[3], double* outPoint,
                                                  float* outNormal, std::uint32_t filter, std::int32_t excludedGid)
{
  // Each intersectRay call writes to the same g_CollisionHits buffer, so the hits of one body are
  // put here before the next body is tested.
  std::vector<SSegmentHit> hits;
  const Vec3d from = toVector(start), to = toVector(end);
  // Faces the segment enters as well as those it leaves: the nearest hit is where it first meets
  // a body, with the normal of the face it met there.
  auto test = [&](CPhysicsBody* body) {
    const std::uint16_t count = body->intersectRay(from, to, g_CollisionHits, COLLISION_HIT_CAPACITY, 0);
    // The loop is bounded by the buffer's capacity as well, so a larger reported count cannot read
    // past its end.
    for (int i = 0; i < count && i < COLLISION_HIT_CAPACITY; ++i)
      hits.push_back({g_CollisionHits[i], float(Math::length(g_CollisionHits[i].m_Point - from))});
  };
  // The grid is searched when the filter has bit 0x10 or 0x20. A filter such as 0x40 goes straight
  // to the static arrays.
  if (filter & 0x30)
  {
    CGridDB& grid = *m_GridDB;
    int x0 = grid.cellX(start[0]), x1 = grid.cellX(end[0]);
    int z0 = grid.cellZ(start[2]), z1 = grid.cellZ(end[2]);
    // The loops below run upwards, so the smaller cell must come first whichever way the segment
    // points.
    if (x0 > x1)
      std::swap(x0, x1);
    if (z0 > z1)
      std::swap(z0, z1);
    // At most eleven cells from the smaller end, and a margin cell on each side.
    x1 = std::min(x1, x0 + 10) + 1;
    // For example, ends in cells 5 and 30 are cut to 5 and 15, and the margin makes the walk run
    // from 4 to 16. The cut counts from the smaller cell index, not from the segment's start.
    z1 = std::min(z1, z0 + 10) + 1;
    // All negative cell indices are treated as one cell. It is searched the first time one turns
    // up and skipped afterwards, or its bodies would be tested again for each cell off the grid.
    bool outsideDone = false;
    for (int ix = x0 - 1; ix <= x1; ++ix)
      for (int iz = z0 - 1; iz <= z1; ++iz)
      {
        int cell = grid.cellIndex(ix, iz);
        if (cell < 0 && outsideDone)
          continue;
        outsideDone = outsideDone || cell < 0;
        std::int32_t gid = 0;
        // getElement fills gid and returns false past the cell's last entry, which ends the loop.
        for (int n = 0; grid.getElement(cell, n, gid); ++n)
        {
          // The grid holds ids, not pointers. An id that no longer resolves gives null here and is
          // passed over.
          CPhysicsBody* body = bodyOf(getObject(gid));
          if (body && gid != excludedGid && body->isEnabled() && body->isNetworkActive() &&
              (std::uint32_t(body->getContactMask()) & filter))
            test(body);
        }
      }
  }
  // Static arrays are tested whatever cells the segment crosses, and without the enabled, network
  // and excludedGid tests used for grid bodies.
  for (CPhysicsBody* body : m_StaticArrays)
    if (body && (std::uint32_t(body->getContactMask()) & filter))
      test(body);
  // Points into hits, which must not grow from here on, since a reallocation would leave the
  // pointer dangling.
  const SSegmentHit* nearest = nullptr;
  // Hits at this distance or beyond are ignored. The comparison is strict, so of two equally near
  // hits the one gathered first wins.
  float best = 9999999.0f;
  for (const SSegmentHit& hit : hits)
    if (hit.m_fDistance < best)
    {
      best = hit.m_fDistance;
      nearest = &hit;
    }
  if (!nearest)
    return nullptr;
  for (int i = 0; i < 3; ++i)
  {
    if (outPoint)
      outPoint[i] = nearest->m_Contact.m_Point[i];
    if (outNormal)
      outNormal[i] = nearest->m_Contact.m_Normal[i];
  }
  return nearest->m_Contact.m_pOther;
}

void CSimulationThread::collectBodiesNear(double x, double z, CBodyList& out, std::uint32_t filter)
{
  collectBodiesInCells(m_GridDB->cellX(x), m_GridDB->cellZ(z), out, filter);
}

// Replaces the contents of out with the bodies of the three by three block around the cell: for
// cell 5, 8 that is x 4 to 6 and z 7 to 9. Unlike intersectSegment it does not ask whether a body
// is enabled or network-active, so callers that care must test that themselves.
void CSimulationThread::collectBodiesInCells(int cellX, int cellZ, CBodyList& out, std::uint32_t filter)
{
  out.clear();
  // As in intersectSegment, negative indices share one visit, which keeps bodies outside the grid
  // from being added several times.
  bool outsideDone = false;
  for (int iz = cellZ - 1; iz <= cellZ + 1; ++iz)
    for (int ix = cellX - 1; ix <= cellX + 1; ++ix)
    {
      int cell = m_GridDB->cellIndex(ix, iz);
      if (cell < 0 && outsideDone)
        continue;
      outsideDone = outsideDone || cell < 0;
      std::int32_t gid = 0;
      for (int n = 0; m_GridDB->getElement(cell, n, gid); ++n)
        if (CPhysicsBody* body = bodyOf(getObject(gid)); body && (std::uint32_t(body->getContactMask()) & filter))
          out.push_back(body);
    }
}

// Enabled, root, not carried, not hidden, network-active and in the map.
static bool isSearchable(const CSimulationThread& world, CPhysicsBody* body)
{
  // The null test comes first because the body list can hold empty slots between a removal and the
  // next compaction. The callers rely on it and use the candidate only after this has passed.
  return body && body->isEnabled() && !body->getParentBody() && !body->isCarriedInside() &&
         !(body->getInfoFlags() & 0x10) && body->isNetworkActive() && world.isInsideMapLimits(body);
}

// Within range, and within sight when asked (sight range: the radius over the sight divisor).
static bool isInReach(const CSimulationThread& world, CPhysicsBody* body, double d, double range, bool sight)
{
  // With a divisor of 0.005, for example, a body of radius 10 is in sight below a distance of
  // 2000, since 2000 × 0.005 is 10 and the test is strict. Sight narrows the range and does not
  // replace it.
  return d < range && (!sight || d * world.getSightDivisor() < body->getShapeRadius(0));
}

// One cyclic walk of the bodies from one past the enabled body of startGid.
static CPhysicsBody* walkTargets(CSimulationThread& world, const Vec3d& from, std::int32_t excluded,
                                 std::int32_t startGid, const std::int32_t* types, int count, int relation,
                                 float maxDistance, bool sight, std::int32_t viewer)
{
  const CSimulationThread::CBodyList& bodies = world.getBodies();
  int size = bodies.size();
  if (size == 0)
    return nullptr;
  // Stays zero when startGid is negative or names no enabled body, so the walk then begins at the
  // front of the list.
  int first = 0;
  if (startGid >= 0)
    for (int i = 0; i < size; ++i)
      if (bodies[i] && bodies[i]->isEnabled() && bodies[i]->getId() == startGid)
      {
        // The remainder wraps the last slot to the first: in a list of 5, a start body at index 4
        // gives 0.
        first = (i + 1) % size;
        break;
      }
  // Visits each slot once and comes to the start body last, so that body can be returned again
  // when nothing else fits.
  for (int k = 0; k < size; ++k)
  {
    CPhysicsBody* candidate = bodies[(first + k) % size];
    // isSearchable must stay first, as it rejects the null slots that the later tests would
    // dereference. types[0] is read here too, so callers must pass at least one type.
    if (!isSearchable(world, candidate) || !matchesAny(candidate, types, count) || candidate->getId() == excluded ||
        !isInReach(world, candidate, distance(candidate->getWorldPosition(), from), rangeOf(maxDistance), sight) ||
        !relationMet(world, candidate, relation, viewer) || (types[0] == GOT_AMMO && !isAmmoTarget(candidate)))
      continue;
    return candidate;
  }
  return nullptr;
}

// Without a camera system the viewer has coalition 0.
std::int32_t CSimulationThread::getViewerCoalition() const
{
  return m_Cameras ? m_Cameras->getViewerCoalition() : 0;
}

// A given body takes precedence over position as the point to measure from; with neither there is
// no result. Unlike findNextTarget it keeps no place in the list and returns the closest match.
CPhysicsBody* CSimulationThread::findNearestBody(CPhysicsBody* body, const std::int32_t* types, int count,
                                                 int relation, float maxDistance, bool sight, const double* position)
{
  if (!body && !position)
    return nullptr;
  Vec3d from = body ? body->getWorldPosition() : toVector(position);
  std::int32_t viewer = getViewerCoalition();
  CPhysicsBody* found = nullptr;
  // Starts as the range limit and shrinks to the distance of each accepted candidate, so a single
  // test covers both range and nearness.
  double best = rangeOf(maxDistance);
  for (CPhysicsBody* candidate : getBodies())
  {
    if (!isSearchable(*this, candidate) || !matchesAny(candidate, types, count) ||
        !relationMet(*this, candidate, relation, viewer))
      continue;
    double d = distance(candidate->getWorldPosition(), from);
    // The test for more than zero leaves out the searching body itself, and with it anything at
    // exactly the same point.
    if (d > 0 && isInReach(*this, candidate, d, best, sight))
    {
      best = d;
      found = candidate;
    }
  }
  return found;
}

// The one-type form of findNextTarget. The address of the parameter is good for the length of that
// call.
CPhysicsBody* CSimulationThread::findViewTarget(std::int32_t startGid, std::int32_t type, int relation,
                                                float maxDistance, bool sight, const double* position)
{
  return type == 0 ? nullptr : findNextTarget(startGid, &type, 1, relation, maxDistance, sight, position);
}

// The own body's first child for bots, else its parent; the body itself when there is none.
static CPhysicsBody* ownTargetOf(CPhysicsBody* own, std::int32_t type)
{
  if (type == GOT_BOT)
    return own->getChildren().empty() ? own : own->getChildren().begin()->first;
  return own->getParentBody() ? own->getParentBody() : own;
}

// Works out the player's own body, takes the related target as reference and walks on from
// startGid. The caller's position is used when there is no reference. Calling it again with the id
// of the last result steps through the targets in list order.
CPhysicsBody* CSimulationThread::findNextTarget(std::int32_t startGid, const std::int32_t* types, int count,
                                                int relation, float maxDistance, bool sight, const double* position)
{
  if (count <= 0 || types[0] == 0)
    return nullptr;
  // The own body: the first with the control focus, else the last of this machine.
  CPhysicsBody* own = nullptr;
  for (CPhysicsBody* body : getBodies())
  {
    if (!body || !body->isEnabled() || (body->getInfoFlags() & 0x10) || !isInsideMapLimits(body))
      continue;
    if (body->getLocalFlags() & 4)
    {
      own = body;
      break;
    }
    if (body->getLocalFlags() & 1)
      own = body;
  }
  // For most types this is the carrier of the own body, such as the vehicle of a crew member, and
  // the carrier is then left out of the walk below.
  CPhysicsBody* reference = own ? ownTargetOf(own, types[0]) : nullptr;
  // Relation −1 asks for the own target itself, so type, range and sight are not tested. Without a
  // reference the walk may still run, but relationMet refuses −1 and the result is null.
  if (reference && relation == -1)
    return reference;
  if (!reference && !position)
    return nullptr;
  Vec3d from = reference ? reference->getWorldPosition() : toVector(position);
  return walkTargets(*this, from, reference ? reference->getId() : -1, startGid, types, count, relation, maxDistance,
                     sight, getViewerCoalition());
}

// Like findNextTarget, but the caller supplies the reference, which is excluded from the walk and
// gives the point to measure from.
CPhysicsBody* CSimulationThread::findNextTargetFrom(CPhysicsBody* reference, const double* position,
                                                    std::int32_t startGid, std::int32_t type, int relation,
                                                    float maxDistance, bool sight)
{
  if ((!reference && !position) || type == 0)
    return nullptr;
  if (relation == -1)
  {
    // For bots the walk that follows meets no candidate: null, as the operation has it.
    if (type == GOT_BOT)
      return nullptr;
    // Takes the first body with local flag 1, whereas findNextTarget prefers flag 4 and otherwise
    // keeps the last body with flag 1.
    for (CPhysicsBody* body : getBodies())
      if (body && body->isEnabled() && isInsideMapLimits(body) && (body->getLocalFlags() & 1) &&
          !(body->getInfoFlags() & 0x10))
        return ownTargetOf(body, type);
    return nullptr;
  }
  Vec3d from = reference ? reference->getWorldPosition() : toVector(position);
  return walkTargets(*this, from, reference ? reference->getId() : -1, startGid, &type, 1, relation, maxDistance,
                     sight, getViewerCoalition());
}

// Candidates of the line and best-target searches: no enabled or network test, selectable.
static bool isLineCandidate(CSimulationThread& world, CPhysicsBody* body, const CPhysicsBody* reference,
                            std::int32_t type, int relation, std::int32_t viewer)
{
  return body && body != reference && sameTargetClass(body->getObjectType(), type) && !body->getParentBody() &&
         isSelectableBody(body) && world.isInsideMapLimits(body) && relationMet(world, body, relation, viewer);
}

// Picks the body with the smallest perpendicular distance to the line through a and b. The line
// has no ends here: from (0,0,0) to (10,0,0), bodies at (5,3,0) and (−5,3,0) both lie 3 away.
CPhysicsBody* CSimulationThread::findTargetNearLine(const double a[3], const double b[3], CPhysicsBody* reference,
                                                    const double* position, std::int32_t type, int relation,
                                                    float maxDistance, bool sight)
{
  if (!reference && !position)
    return nullptr;
  Vec3d from = reference ? reference->getWorldPosition() : toVector(position);
  Vec3d start = toVector(a), direction = toVector(b) - start;
  double length = Math::length(direction);
  // The cross product gives a distance only for a unit direction. If a and b coincide the
  // direction stays zero, each offset is then 0 and the search returns null.
  if (length > 0)
    direction = direction / length;
  // The range limits the offset from the line too, while the reach test below measures from the
  // reference or the position.
  double best = rangeOf(maxDistance);
  CPhysicsBody* found = nullptr;
  std::int32_t viewer = getViewerCoalition();
  for (CPhysicsBody* body : getBodies())
  {
    if (!isLineCandidate(*this, body, reference, type, relation, viewer) ||
        !isInReach(*this, body, distance(body->getWorldPosition(), from), rangeOf(maxDistance), sight))
      continue;
    double off = Math::length(Math::cross(direction, body->getWorldPosition() - start));
    // A body exactly on the line has offset 0 and is passed over.
    if (off > 0 && off < best)
    {
      best = off;
      found = body;
    }
  }
  return found;
}

// Works in two passes, because a candidate's score depends on all the others: the first gathers
// distance and angle, the second compares each candidate with the whole set.
CPhysicsBody* CSimulationThread::findBestTarget(CPhysicsBody* reference, std::int32_t type, int relation,
                                                float maxDistance, bool sight)
{
  if (!reference)
    return nullptr;
  struct SCandidate
  {
    CPhysicsBody* m_pBody;
    double m_dDistance;
    double m_dAngle;
  };
  std::vector<SCandidate> candidates;
  Vec3d from = reference->getWorldPosition();
  std::int32_t viewer = getViewerCoalition();
  for (CPhysicsBody* body : getBodies())
  {
    // The position is needed before the candidate test, so an empty slot gets a zero vector here
    // and is rejected just below.
    Vec3d position = body ? body->getWorldPosition() : Vec3d{};
    double d = distance(position, from);
    if (!isLineCandidate(*this, body, reference, type, relation, viewer) ||
        !isInReach(*this, body, d, rangeOf(maxDistance), sight))
      continue;
    const CPhysicsBody::Mat4d& world = body->getWorldMatrix();
    // The angle lies between the candidate's forward axis, row 0 of its matrix, and the direction
    // to the reference. It is 0 when the candidate points straight at the reference and 180 when
    // it points away.
    Vec3d forward{world.m[0][0], world.m[0][1], world.m[0][2]}, toReference = from - position;
    double lengths = Math::length(forward) * Math::length(toReference), angle = 0.0;
    // Rounding can push the quotient slightly past 1, where acos gives no number, hence the clamp.
    // Coinciding positions would divide by zero and keep angle 0.
    if (lengths > 0)
      angle = std::acos(std::clamp(Math::dot(forward, toReference) / lengths, -1.0, 1.0)) * RAD_TO_DEG;
    candidates.push_back({body, d, angle});
  }
  CPhysicsBody* found = nullptr;
  double bestScore = 0;
  for (const SCandidate& j : candidates)
  {
    double score = 0;
    // Thirty degrees weigh as much as 150 units of distance. With A at 30 degrees and 300, and B
    // at 90 degrees and 150, A scores 60/30 − 150/150 = 1 and B scores −1, so A wins. A candidate
    // compared with itself adds 0.
    for (const SCandidate& k : candidates)
      score += (k.m_dAngle - j.m_dAngle) / 30.0 + (k.m_dDistance - j.m_dDistance) / 150.0;
    // The first candidate is taken whatever its score, since a lone one scores 0 and would not
    // beat the initial value. Equal scores keep the earlier body.
    if (!found || score > bestScore)
    {
      bestScore = score;
      found = j.m_pBody;
    }
  }
  return found;
}

// Steps through the bodies of exactly this type, without the classes of targetClass. A null
// current gives the first match, and the last match wraps round to the first. A current that is
// not among the matches also gives the first, and a sole match returns itself.
CPhysicsBody* CSimulationThread::findBodyByType(std::int32_t type, CPhysicsBody* current)
{
  CPhysicsBody* first = nullptr;
  bool passed = current == nullptr;
  for (CPhysicsBody* body : getBodies())
  {
    if (!body || body->getObjectType() != type || !body->isEnabled() || body->isCarriedInside())
      continue;
    if (passed)
      return body;
    if (!first)
      first = body;
    passed = body == current;
  }
  return first;
}

CPhysicsBody* CSimulationThread::findBombAim(std::uint8_t key)
{
  for (CPhysicsBody* body : getBodies())
  {
    if (!body || body->getObjectType() != GOT_BOMBAIM)
      continue;
    const CPhysicsBody* parent = body->getParentBody();
    if (parent && (parent->getLocalFlags() & 2) != 0 && bombAimKey(body) == key)
      return body;
  }
  return nullptr;
}

// A missing body gives 0, closeness gives 1 before sky or light are asked, and an occluded target
// gives 0. Otherwise the night light decides, and that can exceed 1 when several searchlights
// cover the target.
float CSimulationThread::getTargetVisibility(CPhysicsBody* observer, CPhysicsBody* target, double time)
{
  if (!observer || !target)
    return 0.0f;
  if (Math::lengthSquared(observer->getWorldPosition() - target->getWorldPosition()) < NEAR_SIGHT_SQ)
    return 1.0f;
  return isSkyOccluded(observer, target, time) ? 0.0f : getNightVisibility(target);
}

bool CSimulationThread::isSkyOccluded(CPhysicsBody* observer, CPhysicsBody* target, double time)
{
  MissionManagerSpace::MissionManager* manager = getMissionManager();
  MissionManagerSpace::CDBSky* sky = manager ? manager->getDBSky() : nullptr;
  // Without a sky there is nothing to hide behind, so the target counts as not occluded.
  if (!sky || !observer || !target)
    return false;
  Vec3d a = observer->getWorldPosition(), b = target->getWorldPosition();
  const double from[3] = {a[0], a[1], a[2]}, to[3] = {b[0], b[1], b[2]};
  // The ids are those of the root bodies, while the points are the positions of the observer and
  // target themselves.
  return sky->getVisibility(observer->getRootBody()->getId(), target->getRootBody()->getId(), from, to, time) <
         SKY_HIDDEN;
}

// The mission's light level; in the dark a target's own light or a searchlight on it can replace it.
float CSimulationThread::getNightVisibility(CPhysicsBody* target)
{
  // Without a mission it counts as full daylight, so the function returns at the next test.
  float light = m_Mission ? m_Mission->getDaylightFactor() : 1.0f;
  if (light > DUSK_LIGHT)
    return light;
  // A target without a damage object keeps the mission's light level.
  if (CDamage* damage = target ? target->getDamage() : nullptr)
    light = damage->getLightLevel();
  if (!target || light >= LIT_LIGHT)
    return light;
  // Counts the lit, enabled lamps of this machine that cover the target. The count itself becomes
  // the result, so three beams give 3.0.
  int beams = 0;
  for (CPhysicsBody* body : getBodies())
    if (body && body->getObjectType() == GOT_SPOTLIGHT && !body->isNetworkReplica() && body->isEnabled())
    {
      const auto* lamp = dynamic_cast<const CSpotlight*>(body);
      beams += lamp && lamp->isLit() && lamp->coversBody(*target) ? 1 : 0;
    }
  return beams > 0 ? float(beams) : light;
}


// Without the flight model's atmosphere (no wind, no density change) the point's own velocity.
Vec3f CSimulationThread::getAirRelativeVelocity(CPhysicsBody* body, const Vec3d* point)
{
  return body ? body->getLocalPointVelocity(point) : Vec3f{};
}

// Without a mission the type is −1 and the answer is false. Type 3 is refused, although its
// neighbours 2 and 4 pass.
bool CSimulationThread::checkMissionType() const
{
  MissionManagerSpace::MissionManager* manager = getMissionManager();
  MissionManagerSpace::Mission* mission = manager ? manager->getMission() : nullptr;
  int type = mission ? mission->getMissionType() : -1;
  return type == 1 || type == 2 || type == 4;
}

// Attach sites of the camera mounts.
static bool isCameraSite(const char* id)
{
  // The whole text must be a number from 100 to 110. "105" passes; "105a" stops short of the end,
  // an empty text leaves end at its start, and a null id leaves end null, so these three fail.
  char* end = nullptr;
  const long site = id ? std::strtol(id, &end, 10) : -1;
  return end && end != id && *end == '\0' && site >= 100 && site <= 110;
}

// What came of a camera block that is no camera mount stays out of the world.
static void discardObject(CGameObject* object)
{
  // Nothing is freed here: the object is disabled at once, and the non-zero state flag is what
  // removeDeletedObjects looks for when it removes objects.
  object->setEnabled(false);
  object->setStateFlag(1);
}

// Reads the camera list named in the vehicle's configuration and fits one camera for each valid
// attach block. A dedicated server makes none. The given config goes before the vehicle's own.
void CSimulationThread::createAttachedCameras(CPhysicsBody* vehicle, CFGREADER* config)
{
  if ((m_NetMode == SNM_SERVER && m_Dedicated) || !vehicle || !m_Factory)
    return;
  CFGREADER* own = config ? config : vehicle->getConfig();
  const char* name = own ? own->GetVarString("AttachedCameras", "") : "";
  CFGREADER* cameras = name && *name ? m_Factory->getConfig(name) : nullptr;
  if (!cameras)
    return;
  const SObjectAttr& attr = vehicle->getAttr();
  for (int i = 0; i < cameras->GetAllBlocks(); ++i)
  {
    CFGREADER* block = cameras->GetBlockID(i, "attach") == 0 ? cameras->GetBlock(i) : nullptr;
    if (!block || !isCameraSite(block->GetParam()))
      continue;
    if (!vehicle->isNetworkReplica())
    {
      // For a vehicle that is not a replica, loadAttachSite creates and attaches the object. One
      // of another class has to be detached before it is discarded, or the vehicle would keep a
      // child that is about to go.
      CPhysicsBody* made = vehicle->loadAttachSite(block, &attr);
      if (made && !dynamic_cast<CGoProCamera*>(made))
      {
        vehicle->detachChild(made);
        discardObject(made);
      }
      continue;
    }
    const CFGVARIABLE* object = block->GetVar("object");
    if (!object)
      continue;
    vehicle->loadAttachSite(block, &attr);
    // On a replica the camera is created here from the block's object entry and attached by hand.
    // A failed creation gives null, which neither branch below touches. The site number was
    // already checked by isCameraSite.
    CGameObject* made = createObject(object->text(0), 0, &attr);
    if (auto* camera = dynamic_cast<CGoProCamera*>(made))
      vehicle->attachChild(camera, std::atoi(block->GetParam()));
    else if (made)
      discardObject(made);
  }
}

std::string CSimulationThread::getLogPartFileName(std::int32_t index) const
{
  return m_MissionLogs ? m_MissionLogs->getPartFileName(index) : std::string();
}
} // namespace SimulationSystem
