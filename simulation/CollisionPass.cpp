// The collision step of the frame: which pairs of bodies are tested, once each, and the contact
// response of a pair.
#include "simulation/SimulationThread.h"

#include "objects/PhysicsBody.h"
#include "objects/PhysicsLink.h"
#include "simulation/ContactCache.h"
#include "simulation/GridDB.h"
#include "simulation/WorldGlobals.h"

#include <OpenThreads/ScopedLock>

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr float IMPULSE_SUM_MIN = 0.0001f;

// Network-active bodies gathered for one cell and its neighbours, reused every frame.
CQuickVector<CPhysicsBody*> g_GatheredBodies;
CQuickVector<CGameObject*> g_GatheredObjects;

// The sphere beyond which a gathered body's shape test finds nothing: its main shape's bounding
// sphere; infinite for a body the test does not measure that way, and for an extruding body,
// whose push grows with speeds that contacts may change.
struct SReach
{
  Vec3d m_Centre;
  double m_dRadius;
};
CQuickVector<SReach> g_GatheredReach;

SReach reachOf(CPhysicsBody* body)
{
  if (!body->getMainShape() || body->getUpdateCount() <= 0 || body->getExtrudeCollisions())
    return {Vec3d{}, HUGE_VAL};
  return {body->getWorldPointCached(0), double(body->getShapeRadius(0))};
}

// True only when the two spheres are clearly apart, so the pair's shape test can find no contact
// (the margin covers the test's single-precision sum).
bool apart(const SReach& a, const SReach& b)
{
  const double reach = (a.m_dRadius + b.m_dRadius) * 1.0001 + 0.001;
  return Math::lengthSquared(a.m_Centre - b.m_Centre) > reach * reach;
}

// A full test moves the two bodies' shapes to their current state, which may change their radii.
void refreshReach(const CPhysicsBody* a, const CPhysicsBody* b)
{
  for (int k = 0; k < g_GatheredReach.size(); ++k)
    if (g_GatheredBodies[k] == a || g_GatheredBodies[k] == b)
      g_GatheredReach[k] = reachOf(g_GatheredBodies[k]);
}

bool outOfPlay(const CPhysicsBody* body)
{
  return body->hasNoPhysics() || body->isFrozen() || !body->isEnabled();
}

bool masksMeet(const CPhysicsBody* a, const CPhysicsBody* b)
{
  return (b->getContactMask() & a->getControlState()) != 0 || (b->getControlState() & a->getContactMask()) != 0;
}

// A replica answers for its contacts only when it collides as one.
bool takesContacts(const CPhysicsBody* body)
{
  return !body->isNetworkReplica() || body->collidesAsReplica();
}

float impulseSum(const SBodyContact* contacts, int count)
{
  float sum = 0.0f;
  for (int i = 0; i < count; ++i)
    sum += Math::length(contacts[i].m_Impulse);
  return sum;
}

void respond(CPhysicsBody* body, const SBodyContact* contacts, int count)
{
  for (int i = 0; i < count; ++i)
    if (body->handleContact(contacts[i], count))
      body->unfreeze();
  const float sum = impulseSum(contacts, count);
  if (sum > IMPULSE_SUM_MIN)
    for (int i = 0; i < count; ++i)
      body->recordCollisionWith(contacts[i], sum);
}

// The contact as the second body sees it.
void mirror(SBodyContact& contact, CPhysicsBody* first)
{
  const Vec3d normal{contact.m_Normal.x, contact.m_Normal.y, contact.m_Normal.z};
  contact.m_Point = contact.m_Point - normal * double(contact.m_fDepth);
  contact.m_Normal = -contact.m_Normal;
  std::swap(contact.m_Velocity, contact.m_OtherVelocity);
  std::swap(contact.m_pPart, contact.m_pOtherPart);
  contact.m_pOther = first;
  contact.m_Impulse = -contact.m_Impulse;
  contact.m_Second = -contact.m_Second;
}
} // namespace

bool CSimulationThread::isFiledInGrid(std::int32_t type)
{
  switch (type)
  {
  case GOT_AMMO:
  case GOT_EXPLOSION:
  case GOT_ROCKET:
  case GOT_STATICARRAY:
  case GOT_WIRE: return false;
  default: return true;
  }
}

std::uint64_t CSimulationThread::pairKey(std::int32_t a, std::int32_t b)
{
  const std::uint32_t low = std::uint32_t(std::min(a, b)), high = std::uint32_t(std::max(a, b));
  return std::uint64_t(high) << 32 | low;
}

void CSimulationThread::runCollisions(float dt)
{
  buildLinkMap();
  refileBodiesInGrid();
  m_ContactCache->nextFrame();
  m_PushInfo.clear();
  m_VisitedCells.resize(std::size_t(m_GridDB->getCellCount()) + 1);
  for (std::int32_t cell : m_ContactKeys)
    m_VisitedCells[std::size_t(cell + 1)] = false;
  m_ContactKeys.clear();
  // Only a root the grid files can have cells.
  compactWorldLists();
  for (CPhysicsBody* root : m_FiledRoots)
    if (root && root->getStateBlock().m_iCellCount)
      collideCell(root->getStateBlock().m_Cells[0]);
  for (auto& [key, links] : m_LinkMap)
  {
    CPhysicsBody* a = bodyOf(getObject(std::int32_t(key & 0xFFFFFFFFu)));
    CPhysicsBody* b = bodyOf(getObject(std::int32_t(key >> 32)));
    if (a && b && a->isNetworkActive() && b->isNetworkActive())
      collideBodies(a, b, links);
  }
  m_LinkMap.clear();
  collideProjectiles();
  collideBallistics(dt);
  collideExplosions();
  m_ContactCache->purgeStale();
}

void CSimulationThread::buildLinkMap()
{
  m_LinkMap.clear();
  // Without links the roots' listeners hold none: the walk over every root is spared.
  if (m_iLinks == 0)
    return;
  auto live = [](const CPhysicsBody* body) { return body && body->isEnabled() && body->isNetworkActive(); };
  for (CPhysicsBody* root : getRootBodies())
  {
    if (!root)
      continue;
    for (CLink* listener : root->getListeners())
    {
      auto* link = dynamic_cast<CPhysicsLink*>(listener);
      CPhysicsBody* a = link ? bodyOf(getObject(link->getEndId(0))) : nullptr;
      CPhysicsBody* b = link ? bodyOf(getObject(link->getEndId(1))) : nullptr;
      if (!live(a) || !live(b) || (a->isNetworkReplica() && b->isNetworkReplica()))
        continue;
      // A link listens to both of its ends, so it is met twice.
      CLinkList& links = m_LinkMap[pairKey(a->getId(), b->getId())];
      if (std::find(links.begin(), links.end(), link) == links.end())
        links.push_back(link);
    }
  }
}

void CSimulationThread::collideCell(int cell)
{
  // The outside list (−1) has the first flag; a cell of a grid since closed has none.
  if (cell < -1 || std::size_t(cell + 1) >= m_VisitedCells.size())
    return;
  auto visited = m_VisitedCells[std::size_t(cell + 1)];
  if (visited)
    return;
  visited = true;
  m_ContactKeys.push_back(cell);
  const int own = gatherCellBodies(cell);
  static const CLinkList noLinks;
  const int gathered = g_GatheredBodies.size();
  g_GatheredReach.clear();
  if (own > 0 && gathered > 1)
    for (int i = 0; i < gathered; ++i)
      g_GatheredReach.push_back(reachOf(g_GatheredBodies[i]));
  for (int i = 0; i < own; ++i)
  {
    CPhysicsBody* a = g_GatheredBodies[i];
    for (int j = i + 1; j < gathered; ++j)
    {
      CPhysicsBody* b = g_GatheredBodies[j];
      if (b == a)
        continue;
      auto linked = m_LinkMap.empty() ? m_LinkMap.end() : m_LinkMap.find(pairKey(a->getId(), b->getId()));
      if (linked == m_LinkMap.end())
      {
        // Without links only the shape test could make contacts.
        if (apart(g_GatheredReach[i], g_GatheredReach[j]))
          continue;
        collideBodies(a, b, noLinks);
      }
      else
      {
        collideBodies(a, b, linked->second);
        m_LinkMap.erase(linked);
      }
      refreshReach(a, b);
    }
    if (cell < 0)
      continue;
    for (CPhysicsBody* statics : m_StaticArrays)
      if (statics && statics != a)
      {
        collideBodies(a, statics, noLinks);
        refreshReach(a, statics);
      }
    for (CGameObject* wire : m_Wires)
      if (CPhysicsBody* body = bodyOf(wire); body && body != a)
      {
        collideBodies(a, body, noLinks);
        refreshReach(a, body);
      }
  }
}

int CSimulationThread::gatherCellBodies(int cell)
{
  CGridDB& grid = *m_GridDB;
  int cells[4] = {cell, CGridDB::OUTSIDE, CGridDB::OUTSIDE, CGridDB::OUTSIDE};
  if (cell >= 0)
  {
    const int ix = cell / grid.getCellsZ(), iz = cell % grid.getCellsZ();
    cells[1] = grid.cellIndex(ix + 1, iz);
    cells[2] = grid.cellIndex(ix, iz + 1);
    cells[3] = grid.cellIndex(ix + 1, iz + 1);
  }
  g_GatheredBodies.clear();
  // One lock for the lookups of the cell and its neighbours.
  OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_WorldMutex);
  int listed = std::max(grid.getCount(cell), 0);
  for (int i = 1; i < 4; ++i)
    if (cells[i] >= 0)
      listed += grid.getCount(cells[i]);
  // A body alone has no partner to look up unless static arrays or wires stand in for one.
  if (listed == 0 || (listed == 1 && (cell < 0 || (m_StaticArrays.empty() && m_Wires.empty()))))
    return 0;
  // All GIDs are looked up before any object is read, so that their lookups overlap.
  g_GatheredObjects.clear();
  int ownObjects = 0;
  for (int i = 0; i < 4; ++i)
  {
    if (i > 0 && cells[i] < 0)
      continue;
    std::int32_t gid = 0;
    for (int n = 0; grid.getElement(cells[i], n, gid); ++n)
      g_GatheredObjects.push_back(m_GlobalIds.find(gid));
    if (i == 0)
      ownObjects = g_GatheredObjects.size();
  }
  int own = 0;
  for (int k = 0; k < g_GatheredObjects.size(); ++k)
  {
    if (CPhysicsBody* body = bodyOf(g_GatheredObjects[k]); body && body->isNetworkActive())
      g_GatheredBodies.push_back(body);
    if (k + 1 == ownObjects)
      own = g_GatheredBodies.size();
  }
  return own;
}

bool CSimulationThread::collideBodies(CPhysicsBody* a, CPhysicsBody* b, const CLinkList& links)
{
  if (outOfPlay(a) && outOfPlay(b))
    return false;
  if (a->isNetworkReplica() && b->isNetworkReplica() && !a->collidesAsReplica() && !b->collidesAsReplica())
    return false;
  if (a->getOriginatorId() == b->getId() || b->getOriginatorId() == a->getId())
    return false;
  const bool meet = masksMeet(a, b);
  if (links.empty() && !meet)
    return false;
  CPhysicsBody* first = b->hasNoPhysics() ? b : a;
  CPhysicsBody* second = first == a ? b : a;
  int count = 0;
  for (CPhysicsLink* link : links)
    count += link->buildConstraint(first, second, g_CollisionHits + count, COLLISION_HIT_CAPACITY - count);
  if (meet && count < COLLISION_HIT_CAPACITY)
    count += first->collideWithBody(second, g_CollisionHits + count, std::uint16_t(COLLISION_HIT_CAPACITY - count));
  if (count == 0)
    return false;
  count = m_ContactCache->update(first, second, g_CollisionHits, count, COLLISION_HIT_CAPACITY);
  if (takesContacts(first))
    respond(first, g_CollisionHits, count);
  if (!second->hasNoPhysics() && takesContacts(second))
  {
    for (int i = 0; i < count; ++i)
      mirror(g_CollisionHits[i], first);
    respond(second, g_CollisionHits, count);
  }
  return true;
}

void CSimulationThread::refileBodiesInGrid()
{
  // As the bodies list reads: nothing off the simulation thread.
  if (!isSimulationThread())
    return;
  compactWorldLists();
  for (CPhysicsBody* body : m_FiledBodies)
  {
    if (!body || !body->isEnabled() || !body->isNetworkActive() || !body->getMainShape() ||
        body->getUpdateCount() == 0)
      continue;
    SGridBlock& block = body->getStateBlock();
    if (body->getParentBody())
    {
      if (block.m_iCellCount)
        m_GridDB->removeBody(body->getId(), block);
      continue;
    }
    Vec3d p = body->getWorldPosition();
    // A new body's block is empty with zero bounds, so it is filed in its first frame.
    if (block.m_iCellCount && p[0] >= block.m_Bounds[0] && p[0] <= block.m_Bounds[2] && p[2] >= block.m_Bounds[1] &&
        p[2] <= block.m_Bounds[3])
      continue;
    m_GridDB->removeBody(body->getId(), block);
    m_GridDB->insertBody(body, block);
  }
}
} // namespace SimulationSystem
