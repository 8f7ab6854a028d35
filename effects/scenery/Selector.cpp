/*
 * Keeps a selection current by probing along a ray over several simulation steps. The position and
 * direction setters record a change in m_iPending, castRay asks the terrain for an answer on one
 * step and polls for it on later ones, and finishRay then tests the bodies and writes the nearer
 * hit into m_Selection. Once lockNearest has set the lock, simulate casts no more rays and just
 * copies the place of a live selected object. The animation argument and the world state are both
 * read from m_Selection.
 */
#include "effects/scenery/Selector.h"

#include "collision/terrain/TerrainArray.h"
#include "crew/bot/CrewWorld.h"
#include "effects/batch/BatchFactory.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/Damage.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
constexpr float KIND_ARGUMENT_SCALE = 0.2f;

// A body whose damage part has no health left.
bool isDead(CPhysicsBody* body)
{
  // A body without a damage part does not count as dead. The negated comparison also takes a
  // health that is not a number as dead.
  return body->getDamage() && !(body->getDamage()->getHealth() > 0.0f);
}

bool isDestroyed(const CPhysicsBody* body)
{
  return body->getStateFlag() != 0;
}

void copyPoint(const Vec3d& point, double (&out)[3])
{
  for (int i = 0; i < 3; ++i)
    out[i] = point[i];
}

CPhysicsBody* bodyOf(CGameObject* object)
{
  return dynamic_cast<CPhysicsBody*>(object);
}
} // namespace

CSelector::CSelector(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_SELECTOR)
{
}

bool CSelector::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CPhysicsBody::init(config, attr))
    return false;
  m_ImageAttrs = IMAGE_ATTRS;
  // A configured 5000 becomes 3000 and a configured 10 becomes 50.
  m_fRayLength = std::clamp(config->GetVarFloat("RayLength", 2000.0f), MIN_RAY_LENGTH, MAX_RAY_LENGTH);
  m_fNearestRange = config->GetVarFloat("NearestRange", 25.0f);
  return true;
}

bool CSelector::setPosition(double x, double y, double z)
{
  // A position that arrives while a change or a ray is pending is dropped, not queued, although
  // the result is still true. This keeps m_Start fixed from the request to finishRay, which
  // measures both hits from it.
  if (m_iPending != 0)
    return true;
  const Vec3d position{x, y, z};
  if (Math::length(position - m_Start) > MOVE_THRESHOLD)
  {
    m_Start = position;
    m_iPending = 1;
  }
  return true;
}

void CSelector::setRayDirection(float x, float y, float z)
{
  // At 1 the direction may still change, because no ray is out yet. At 2 it must hold still, since
  // finishRay uses it again for the body test.
  if (m_iPending > 1)
    return;
  const Vec3f direction{x, y, z};
  if (Math::length(direction - m_Direction) > TURN_THRESHOLD)
  {
    m_Direction = direction;
    ++m_iPending;
  }
}

ICrewWorld* CSelector::crewWorld() const
{
  return dynamic_cast<ICrewWorld*>(getWorld());
}

CTerrainArray* CSelector::terrain() const
{
  // Null when the world is not a crew world or has no batch factory; castRay then works without
  // ground.
  ICrewWorld* world = crewWorld();
  CBatchFactory* factory = world ? world->getBatchFactory() : nullptr;
  return factory ? factory->getTerrainArray() : nullptr;
}

void CSelector::simulate(float step)
{
  CPhysicsBody::simulate(step);
  if (!m_bLocked)
    castRay();
  else if (m_Selection.m_iKind == SEL_LIVE)
    followLocked();
}

bool CSelector::checkOwner()
{
  // A selector without an owner is valid and keeps its start offset of zero.
  if (m_iOwner == -1)
    return true;
  CPhysicsBody* owner = bodyOf(getWorld()->getObject(m_iOwner));
  // A vanished owner, or one that is not a bot, raises the selector's state flag and ends the
  // probing.
  if (!owner || owner->getObjectType() != GOT_BOT)
  {
    setStateFlag(1);
    return false;
  }
  // Taken once, from the owner's root body, so a later change of its shape is not followed.
  if (m_fStartOffset == 0.0f)
    m_fStartOffset = owner->getRootBody()->getShapeRadius(0);
  return true;
}

void CSelector::castRay()
{
  if (!checkOwner())
    return;
  CTerrainArray* ground = terrain();
  if (!m_bRayInFlight)
  {
    // A pending change is cast at once; otherwise the ray is repeated on every fourth update,
    // which lets the selection notice objects that move into it.
    if (m_iPending == 0 && m_UpdateCount % RAY_PERIOD != 0)
      return;
    if (ground)
      ground->requestRay(this, m_Start, m_Start + Math::convert<double>(m_Direction) * double(m_fRayLength));
    // Set even without terrain: the next step then skips the poll and goes straight to finishRay,
    // which tests bodies alone.
    m_bRayInFlight = true;
    m_iPending = 2;
    return;
  }
  bool hit = false;
  Vec3d point{};
  // The terrain has no answer yet, so the flag stays up and the next step polls again.
  if (ground && !ground->pollRay(this, hit, point))
    return;
  finishRay(hit, point);
}

void CSelector::finishRay(bool terrainHit, const Vec3d& terrainPoint)
{
  const Vec3d direction = Math::convert<double>(m_Direction);
  // The body test begins beyond the owner's radius so that it does not meet the owner itself,
  // while the terrain ray began at m_Start.
  const Vec3d from = m_Start + direction * double(m_fStartOffset);
  const Vec3d to = m_Start + direction * double(m_fRayLength);
  const double start[3] = {from.x, from.y, from.z}, end[3] = {to.x, to.y, to.z};
  double bodyPoint[3] = {};
  float normal[3] = {};
  ICrewWorld* world = crewWorld();
  CPhysicsBody* body = world ? world->intersectSegment(start, end, bodyPoint, normal, RAY_FILTER, -1) : nullptr;
  CTerrainArray* ground = terrain();
  if (body)
    body = body->getRootBody();
  // The ground's own body answers rays below the surface: that is the ground, not an object.
  Vec3d groundPoint = terrainPoint;
  if (body && body == ground)
  {
    // The terrain's own answer takes precedence over the point found on its body.
    if (!terrainHit)
      groundPoint = {bodyPoint[0], bodyPoint[1], bodyPoint[2]};
    terrainHit = true;
    body = nullptr;
  }
  const bool dead = body && isDead(body);
  const Vec3d hitPoint{bodyPoint[0], bodyPoint[1], bodyPoint[2]};
  SSelection& selection = m_Selection;
  // Both distances run from m_Start. With ground at 300 and a body at 250 the body is selected; at
  // equal distances the body wins too.
  if (terrainHit && (!body || Math::length(hitPoint - m_Start) > Math::length(groundPoint - m_Start)))
  {
    MissionManagerSpace::MissionManager* manager = getWorld()->getMissionManager();
    const MissionManagerSpace::DBLandscape* landscape = manager ? manager->getDBLandscape() : nullptr;
    selection.m_iKind = landscape && landscape->isWater(groundPoint.x, groundPoint.z) ? SEL_WATER : SEL_GROUND;
    copyPoint(groundPoint, selection.m_Point);
    selection.m_iObject = dead || !ground ? -1 : ground->getId();
  }
  else if (body)
  {
    selection.m_iKind = dead || isDestroyed(body) ? SEL_DEAD : SEL_LIVE;
    std::copy(bodyPoint, bodyPoint + 3, selection.m_Point);
    // A body without health loses its id here, while a destroyed one that still has health keeps
    // it under SEL_DEAD.
    selection.m_iObject = dead ? -1 : body->getId();
  }
  else
  {
    selection.m_iKind = SEL_NOTHING;
    std::copy(end, end + 3, selection.m_Point);
    selection.m_iObject = -1;
  }
  // Cleared last, which lets the setters accept a new position and direction.
  m_bRayInFlight = false;
  m_iPending = 0;
}

void CSelector::followLocked()
{
  CPhysicsBody* object = bodyOf(getWorld()->getObject(m_Selection.m_iObject));
  // Following ends when the object is gone or its state flag is set; zero health alone does not
  // end it.
  if (!object || isDestroyed(object))
  {
    m_Selection.m_iObject = -1;
    m_Selection.m_iKind = SEL_NOTHING;
    return;
  }
  copyPoint(object->getWorldPosition(), m_Selection.m_Point);
}

// The bodies the world's grid files: enabled, network-active roots with a shape that have been
// stepped; the grid's cells about the hit point hold every one of them within the range.
static bool isFiledInGrid(const CPhysicsBody* body)
{
  return body && !body->getParentBody() && body->getMainShape() && body->isEnabled() && body->isNetworkActive() &&
         body->getUpdateCount() > 0;
}

bool CSelector::lockNearest()
{
  if (m_bLocked)
    return false;
  ICrewWorld* world = crewWorld();
  // A live selection is locked as it stands; any other kind starts a search around the hit point.
  if (m_Selection.m_iKind != SEL_LIVE && world)
  {
    CPhysicsBody* owner = bodyOf(getWorld()->getObject(m_iOwner));
    CPhysicsBody* ownerRoot = owner ? owner->getRootBody() : nullptr;
    const Vec3d point{m_Selection.m_Point[0], m_Selection.m_Point[1], m_Selection.m_Point[2]};
    CPhysicsBody* nearest = nullptr;
    // The range is the first distance to beat, so a body exactly at 25 m with the default is not
    // taken, and of two equally near bodies the first in the list stays.
    double best = m_fNearestRange;
    for (CPhysicsBody* body : world->getBodies())
    {
      if (!isFiledInGrid(body) || !(std::uint32_t(body->getContactMask()) & LOCK_FILTER) || body == ownerRoot ||
          !body->getDamage() || !(body->getDamage()->getHealth() > 0.0f))
        continue;
      const double distance = Math::length(body->getWorldPosition() - point);
      if (distance < best)
      {
        best = distance;
        nearest = body;
      }
    }
    m_Selection.m_iObject = nearest ? nearest->getId() : -1;
  }
  // The lock is set even when the search found nothing.
  m_bLocked = true;
  return true;
}

void CSelector::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  SAnimationVal value;
  value.m_iId = 0;
  // Spreads the kinds over the argument: SEL_LIVE, 3, gives 0.6 and SEL_DEAD, 4, gives 0.8.
  value.setValue(float(m_Selection.m_iKind) * KIND_ARGUMENT_SCALE);
  list.push_back(value);
}

void CSelector::getWorldState(SWorldState& state)
{
  // Reports the selected point in place of the selector's own placement.
  state.m_Position = {m_Selection.m_Point[0], m_Selection.m_Point[1], m_Selection.m_Point[2]};
  state.m_Orientation = Quatf();
  state.m_Velocity = {};
  state.m_AngularVelocity = {};
}
} // namespace SimulationSystem
