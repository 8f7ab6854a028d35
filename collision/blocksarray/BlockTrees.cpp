// The sphere trees of the blocks array in world space: copied per slot from the model's tree and
// walked by the queries.
#include "collision/AnimatedObject.h"
#include "collision/ConvexInstance.h"
#include "collision/blocksarray/BlocksArray.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// Recursive and post-order: both children are written before their parent, so one call on the root
// refreshes the whole tree. The children come back as copies, and m_Spheres must already hold an
// entry for each node index. Leaves take the part's current world centre, inner nodes only what
// their children yield.
CBlocksArray::SSphere worldSphere(CBlocksArray::SSlot& slot, int index)
{
  const CBlocksArray::STreeNode& node = slot.m_pModel->m_Nodes[index];
  CBlocksArray::SSphere& out = slot.m_Spheres[index];
  if (node.m_iPart >= 0)
  {
    const Collision::CConvexInstance& part = *slot.m_pObject->getInstance(node.m_iPart);
    const Vec3d& c = part.getWorldCentre();
    // Radius 0 marks a part that cannot be hit now. It adds nothing to its parent's sphere, and
    // walkTree passes over it.
    out = {float(c.x), float(c.y), float(c.z), part.isCollidable() ? node.m_fRadius : 0.0f};
    return out;
  }
  const CBlocksArray::SSphere left = worldSphere(slot, node.m_iLeft);
  const CBlocksArray::SSphere right = worldSphere(slot, node.m_iRight);
  if (left.r <= 0.0f && right.r <= 0.0f)
    out = {};
  else if (left.r <= 0.0f || right.r <= 0.0f)
    out = left.r <= 0.0f ? right : left;
  else
    out = CBlocksArray::mergeSpheres(left, right);
  return out;
}
} // namespace

// Must run after positionSlot, which sets the object's stamp and voids the slot's. Equal stamps
// mean the spheres are current.
void CBlocksArray::refreshSlotSpheres(SSlot& slot)
{
  const std::int32_t stamp = std::int32_t(slot.m_pObject->getFlags());
  if (slot.m_iStamp == stamp || !slot.m_pModel->m_TreeReady.load(std::memory_order_acquire))
    return;
  // Set only once the tree is ready. Until then the stamps differ, and walkTree falls back to
  // listing all parts.
  slot.m_iStamp = stamp;
  const int count = slot.m_pModel->m_Nodes.size();
  while (slot.m_Spheres.size() < count)
    slot.m_Spheres.push_back({});
  // The root is the last node, so the recursion starts there.
  if (count > 0)
    worldSphere(slot, count - 1);
}

// Visits the tree left first, keeping inner nodes that near() accepts; leaves add their part untested.
template <class Near>
void CBlocksArray::walkTree(const SSlot& slot, Near near)
{
  Collision::CAnimatedObject& object = *slot.m_pObject;
  if (slot.m_iStamp != std::int32_t(object.getFlags()))
  {
    for (int i = 0; i < object.getInstanceCount(); ++i)
      m_PartList.push_back(object.getInstance(i));
    return;
  }
  const int count = slot.m_pModel->m_Nodes.size();
  if (count == 0)
    return;
  CQuickVector<int, 64> stack;
  stack.push_back(count - 1);
  while (!stack.empty())
  {
    const int index = stack.back();
    stack.removeAt(stack.size() - 1);
    const SSphere& sphere = slot.m_Spheres[index];
    // Skips a part that is not collidable, or a whole branch of such parts.
    if (sphere.r <= 0.0f)
      continue;
    const STreeNode& node = slot.m_pModel->m_Nodes[index];
    if (node.m_iPart >= 0)
    {
      m_PartList.push_back(object.getInstance(node.m_iPart));
      continue;
    }
    if (!near(sphere))
      continue;
    // Left first: pushed last.
    stack.push_back(node.m_iRight);
    stack.push_back(node.m_iLeft);
  }
}

// The result is the shared m_PartList, which the next queryTree or querySegment overwrites, so use
// it up before querying again.
const CQuickVector<Collision::CConvexInstance*, 16>& CBlocksArray::queryTree(const SSlot& slot, const Vec3d& centre,
                                                                              float radius)
{
  m_PartList.clear();
  walkTree(slot, [&](const SSphere& sphere) {
    const double dx = centre.x - sphere.x, dy = centre.y - sphere.y, dz = centre.z - sphere.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) < double(sphere.r) + radius;
  });
  return m_PartList;
}

const CQuickVector<Collision::CConvexInstance*, 16>& CBlocksArray::querySegment(const SSlot& slot, const Vec3d& start,
                                                                                const Vec3d& end)
{
  m_PartList.clear();
  const Vec3d along = end - start;
  const double length = Math::length(along);
  // A segment of no length keeps a zero direction, so t becomes 0 and the test is that of the
  // start point.
  const Vec3d unit = length > 0.0 ? along * (1.0 / length) : along;
  walkTree(slot, [&](const SSphere& sphere) {
    const Vec3d centre{sphere.x, sphere.y, sphere.z};
    const double t = std::clamp(Math::dot(centre - start, unit), 0.0, length);
    // The world spheres are floats merged in floats: a margin of some float steps at their size keeps
    // every part whose own sphere the segment touches.
    const double margin = 1e-4 + 4e-6 * (std::fabs(centre.x) + std::fabs(centre.y) + std::fabs(centre.z) + sphere.r);
    // For a sphere of radius 10 at (10000, 100, 20000) the margin is 0.0001 + 0.000004 * 30110,
    // about 0.12.
    const double reach = double(sphere.r) + margin;
    return Math::lengthSquared(centre - (start + unit * t)) <= reach * reach;
  });
  return m_PartList;
}
} // namespace SimulationSystem
