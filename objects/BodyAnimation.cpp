// Animation arguments applied to the convexes of a body's collision shapes, and the attach sites
// that follow the animated parts.
#include "collision/AnimatedObject.h"
#include "collision/Animation.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/math/VectorMath.h"
#include "objects/PhysicsBody.h"
#include "objects/RotationHelpers.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// The instance's own animation takes precedence over the one on its shared node; the result is
// null when neither has one.
const Collision::CCAnim* animationOf(const Collision::CConvexInstance& instance)
{
  return instance.getNodeAnimation() ? instance.getNodeAnimation() : instance.getNode()->getNodeAnimation();
}
} // namespace

// Climbs from each site's part through its parents, so a node also counts when the site hangs
// directly on it.
bool CPhysicsBody::hasAttachSiteBelow(const Collision::CConvex* node) const
{
  if (!node || !m_MainShape)
    return false;
  for (const auto& [id, site] : m_AttachSites)
    for (const Collision::CConvex* at = site.m_iPart >= 0 && site.m_iPart < m_MainShape->getInstanceCount()
                                           ? m_MainShape->getInstance(site.m_iPart)->getNode()
                                           : nullptr;
         at; at = at->getParent())
      if (at == node)
        return true;
  return false;
}

// The cache holds one record per list position and is rebuilt when the id there changes, so a list
// in steady order needs no new search. A record stores convex indices but not their shape, so each
// shape needs its own cache.
bool CPhysicsBody::applyCollisionAnimation(CAnimCache& cache, Collision::CAnimatedObject* shape,
                                           const CQuickVector<SAnimationVal>& list, bool onlyAttachSites)
{
  if (!shape || list.size() == 0)
    return false;
  bool changed = false;
  for (int i = 0; i < list.size(); ++i)
  {
    const SAnimationVal& argument = list[i];
    // The cast makes a negative id huge, so -1 ends up as 65535, like ids above the 16-bit range.
    const auto id = std::uint16_t(std::min<std::uint32_t>(std::uint32_t(argument.m_iId), 65535u));
    if (cache.size() <= std::size_t(i) || cache[std::size_t(i)].m_Id != id)
    {
      if (cache.size() <= std::size_t(i))
        cache.resize(std::size_t(i) + 1);
      SAnimCacheRecord& record = cache[std::size_t(i)];
      record = SAnimCacheRecord{};
      record.m_Id = id;
      for (int c = 0; c < shape->getInstanceCount() && int(record.m_Entries.size()) < MAX_ANIM_CONVEXES; ++c)
      {
        const Collision::CCAnim* animation = animationOf(*shape->getInstance(c));
        int channel = 0;
        if (!animation || !animation->findArgumentChannel(id, channel))
          continue;
        SAnimCacheEntry entry;
        entry.m_iConvex = std::int16_t(c);
        entry.m_SubIndex = std::uint8_t(channel);
        entry.m_AttachSite = hasAttachSiteBelow(shape->getInstance(c)->getNode()) ? 1 : 0;
        record.m_AnyAttachSite |= entry.m_AttachSite;
        record.m_Entries.push_back(entry);
      }
    }
    SAnimCacheRecord& record = cache[std::size_t(i)];
    // A record without entries is kept as well, so an argument that moves nothing is not searched
    // for again.
    if (record.m_Entries.empty() || (onlyAttachSites && !record.m_AnyAttachSite))
      continue;
    const float value = argument.getValue();
    for (SAnimCacheEntry& entry : record.m_Entries)
    {
      // Compared with the value last applied, not last seen, so slow drift adds up: with a
      // threshold of 0.01, steps of 0.004 are applied at the third.
      if ((onlyAttachSites && !entry.m_AttachSite) || !(std::fabs(entry.m_fLast - value) > m_ConvexAnimThreshold))
        continue;
      shape->getInstance(entry.m_iConvex)->setAnimationArgumentById(id, value, entry.m_SubIndex);
      entry.m_fLast = value;
      changed = true;
    }
  }
  // Done once after all arguments, since several may move the same shape.
  if (changed)
    shape->updateLocalTransforms();
  return changed;
}

// Reads the parts' local matrices, so it must run after applyCollisionAnimation has refreshed
// them.
void CPhysicsBody::updateAttachSiteTransforms()
{
  if (!m_MainShape)
    return;
  for (auto& [id, site] : m_AttachSites)
  {
    if (site.m_iPart < 0 || site.m_iPart >= m_MainShape->getInstanceCount())
      continue;
    // The part's matrix in body coordinates: its own and those of the parts above it.
    Math::Matrix4d part = Math::Matrix4d::identity();
    for (const Collision::CConvex* node = m_MainShape->getInstance(site.m_iPart)->getNode(); node;
         node = node->getParent())
      part = Math::multiply(part, Math::matrix4fToMatrix4d(m_MainShape->getInstance(node->getIndex())->getLocalMatrix()));
    // Starts from the fixed site matrix each time instead of the previous result, so rounding
    // errors do not build up.
    site.m_ChildMatrix = Math::multiply(site.m_SiteMatrix, part);
    site.m_Orientation = matrixToQuaternion(site.m_ChildMatrix);
  }
}
} // namespace SimulationSystem
