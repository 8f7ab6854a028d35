/*
 * Turns a rope between two bodies into a chain: nodes are created evenly along the line between
 * the ends, and neighbours are joined by segments. The build waits in updateShape until both ends
 * have been updated, and is then done once. The rope keeps the ids of what it made, and deinit
 * flags the nodes through them. A node with two or more listeners damps its motion against the
 * bodies at the far ends of its ropes.
 */
#include "effects/debris/FlexRope.h"

#include "interfaces/common/CfgReader.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"

#include <algorithm>

namespace SimulationSystem
{
CFlexRope::CFlexRope(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CRope(gid, typeId, world) {}

bool CFlexRope::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CRope::init(config, attr))
    return false;
  if (config)
  {
    const std::int32_t segments = config->GetVarInt("segments", 4);
    // A count of 1 or less becomes 2, so that the chain has at least one node to ask for; 20
    // becomes 8.
    m_iSegments = segments <= 1 ? MIN_SEGMENTS : std::min(segments, MAX_SEGMENTS);
    m_sNodePath = config->GetVarString("RopeNode");
    m_sSegmentPath = config->GetVarString("RopeSeg");
  }
  return true;
}

bool CFlexRope::deinit()
{
  // Nodes are looked up by id, so one that the world no longer finds is passed over.
  for (std::int32_t id : m_Nodes)
    if (CGameObject* node = m_pWorld ? m_pWorld->getObject(id) : nullptr)
      node->setStateFlag(1);
  m_Nodes.clear();
  m_Segments.clear();
  return CRope::deinit();
}

void CFlexRope::updateShape()
{
  if (!m_bBuilt && hasBothEnds())
    build();
}

CRope* CFlexRope::makeSegment(CPhysicsBody* first, std::int32_t firstConvex, const Vec3f* firstPoint,
                              CPhysicsBody* second, std::int32_t secondConvex, const Vec3f* secondPoint, float springK)
{
  SObjectAttr attr;
  auto* segment = dynamic_cast<CRope*>(m_pWorld->createObject(m_sSegmentPath.c_str(), 0, &attr));
  if (!segment)
    return nullptr;
  // A rope of length 10 in 4 segments gives 10 / 4 * 0.8 = 2 for each. The length goes in before
  // attach, which measures the gap against it when repositioning is on.
  segment->setLength(m_fLength / float(m_iSegments) * SEGMENT_SHARE, true);
  if (springK >= 0.0f)
    segment->setSpringK(springK);
  segment->attach(first, firstConvex, firstPoint, second, secondConvex, secondPoint);
  m_Segments.push_back(segment->getId());
  return segment;
}

void CFlexRope::build()
{
  CPhysicsBody* a = getEndBody(0);
  CPhysicsBody* b = getEndBody(1);
  // Returning here leaves m_bBuilt false, so the next updateShape tries again; past this point
  // there is no second try.
  if (!m_pWorld || !a || !b || a->getUpdateCount() < 1 || b->getUpdateCount() < 1 || m_sNodePath.empty() ||
      m_sSegmentPath.empty())
    return;
  m_bBuilt = true;
  a->unfreeze();
  b->unfreeze();
  const Vec3d from = getEndPoint(0), to = getEndPoint(1);
  std::vector<CPhysicsBody*> nodes;
  for (std::int32_t k = 1; k < m_iSegments; ++k)
  {
    SObjectAttr attr;
    auto* node = dynamic_cast<CRopeNode*>(m_pWorld->createObject(m_sNodePath.c_str(), 0, &attr));
    if (!node)
      continue;
    // With 4 segments the nodes stand at 1/4, 1/2 and 3/4 of the way.
    const Vec3d at = from + (to - from) * (double(k) / double(m_iSegments));
    node->setPosition(at.x, at.y, at.z);
    nodes.push_back(node);
    m_Nodes.push_back(node->getId());
  }
  if (nodes.empty())
    return;
  // A negative spring leaves the segment its configured one, which is read back here to work out
  // the chain's: with 4 segments, 100 becomes 300.
  CRope* first = makeSegment(a, m_EndConvex[0], &m_EndPoints[0], nodes[0], -1, nullptr, -1.0f);
  // The chain's springs are in series: each is stiffer by the number of nodes.
  const float springK = (first ? first->getSpringK() : 0.0f) * float(m_iSegments - 1);
  if (first)
    first->setSpringK(springK);
  for (std::size_t k = 0; k + 1 < nodes.size(); ++k)
    makeSegment(nodes[k], -1, nullptr, nodes[k + 1], -1, nullptr, springK);
  makeSegment(nodes.back(), -1, nullptr, b, m_EndConvex[1], &m_EndPoints[1], springK);
}

CRopeNode::CRopeNode(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CSolidTrash(gid, typeId, world) {}

bool CRopeNode::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CSolidTrash::init(config, attr))
    return false;
  m_bNetworkClone = false;
  m_fDestroyDelay = 0.0f;
  setSpin(Vec3f{});
  // Nodes of ropes stand outside the debris budget.
  releaseCount();
  m_bCounted = false;
  if (config)
    m_fBendFriction = config->GetVarFloat("NodeBendFriction", 1.0f);
  if (m_VisualImages.empty())
    m_NoPhysics = 1;
  return true;
}

void CRopeNode::simulate(float step)
{
  if (getListeners().size() >= 2)
  {
    Vec3f sum{};
    int count = 0;
    for (CLink* listener : getListeners())
    {
      const auto* rope = dynamic_cast<const CRope*>(listener);
      if (!rope || !rope->hasBothEnds())
        continue;
      const int far = rope->getEndBody(0) == this ? 1 : 0;
      const Vec3d point = rope->getEndPoint(far);
      sum += rope->getEndBody(far)->getPointVelocity(&point);
      ++count;
    }
    if (count > 0)
    {
      // The force draws the node towards the mean velocity of its neighbours: moving at 3 between
      // neighbours at 1 and 2 it is 1.5 too fast, so friction 1 and mass 2 give a force of 3
      // against its motion.
      const Vec3f force = -(getLinearVelocity() - sum * (1.0f / float(count))) * (m_fBendFriction * getTotalMass());
      addForceAtPoint(force, nullptr);
    }
  }
  CSolidTrash::simulate(step);
}
} // namespace SimulationSystem
