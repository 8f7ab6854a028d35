/*
 * Holds the per-body state of a shared template: one instance for each template node, in the same
 * order, so a node's index also finds its instance. Placement and motion sweeps enter through the
 * template's roots, while animation binding and bounds go over the instances. Bounds are computed
 * on demand, when the transform stamp has moved on from the stamp of the last computation.
 */
#include "collision/AnimatedObject.h"

#include "collision/AnimatedObjectTemplate.h"
#include "collision/ConvexInstance.h"
#include "collision/PairCache.h"

#include <algorithm>

namespace Collision
{
using Math::Matrix4f;
using Math::Vector3f;

namespace
{
const float PALETTE[8][4] = {{1.0f, 0.0f, 0.0f, 1.0f},   {0.0f, 1.0f, 0.0f, 1.0f}, {0.25f, 0.25f, 1.0f, 1.0f},
                             {1.0f, 1.0f, 0.0f, 1.0f},   {1.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f, 1.0f},
                             {1.0f, 0.5f, 0.5f, 1.0f},   {0.5f, 1.0f, 0.5f, 1.0f}};
constexpr float REFERENCE_THRESHOLD = 0.1f;
} // namespace

CAnimatedObject::CAnimatedObject(const CAnimatedObjectTemplate* objectTemplate)
  : m_PairCache(std::make_unique<CPairCache>(this))
  , m_pTemplate(objectTemplate)
  , m_fBoundingRadius(objectTemplate->getRadius())
{
  const auto& nodes = objectTemplate->getNodes();
  m_Instances.reserve(int(nodes.size()));
  // The instances are owned here and deleted in the destructor; the nodes stay with the template,
  // which must outlive this object.
  for (const CConvex* node : nodes)
    m_Instances.push_back(new CConvexInstance(this, node));
}

CAnimatedObject::~CAnimatedObject()
{
  for (CConvexInstance* instance : m_Instances)
    delete instance;
}

void CAnimatedObject::setAnimation(const CAnimation* animation)
{
  // An animation that covers fewer nodes than the object has leaves the rest with null, the same
  // as no animation.
  for (int i = 0; i < m_Instances.size(); ++i)
    m_Instances[i]->setNodeAnimation(animation && i < animation->getBoundCount() ? animation->getNodeAnimation(i)
                                                                                  : nullptr);
}

void CAnimatedObject::updateLocalTransforms()
{
  for (int i = m_Instances.size() - 1; i >= 0; --i)
    m_Instances[i]->getNode()->updateLocalMatrix(*m_Instances[i]);
}

void CAnimatedObject::applyAnimation(const Math::Matrix4d& world)
{
  for (const CConvex* root : m_pTemplate->getRoots())
    root->updateWorldGeometry(world, *m_Instances[root->getIndex()]);
}

void CAnimatedObject::updateReferencePoint(const Vector3f* motion, bool force)
{
  if (!motion)
  {
    m_fMotionLength = 0.0f;
    if (force)
      m_MotionVector = {0.0f, 0.0f, 0.0f};
    return;
  }
  // The comparison is with the motion last applied, not with the previous call's, so small changes
  // add up until they pass the threshold.
  if (!force && Math::lengthSquared(*motion - m_MotionVector) <= REFERENCE_THRESHOLD)
    return;
  m_fMotionLength = Math::vectorLength3f(*motion);
  for (const CConvex* root : m_pTemplate->getRoots())
    root->updateSweep(*motion, *m_Instances[root->getIndex()]);
  m_MotionVector = *motion;
}

float CAnimatedObject::getBoundingRadius()
{
  // The stamps start out different (0 and 0xFFFF), so the first query computes the bounds even if
  // nothing has moved.
  if (m_TransformStamp != m_BoundsStamp)
    updateBounds();
  return m_fBoundingRadius;
}

const Vector3f& CAnimatedObject::getBoundingCenter()
{
  if (m_TransformStamp != m_BoundsStamp)
    updateBounds();
  return m_BoundingCentre;
}

void CAnimatedObject::updateBounds()
{
  const Matrix4f identity = Matrix4f::identity();
  // Refreshes the centres that both loops below read; starting from identity keeps them in the
  // object's own frame.
  for (const CConvex* root : m_pTemplate->getRoots())
    root->updateObjectCentre(identity, *m_Instances[root->getIndex()]);
  Vector3f low{999999.0f, 999999.0f, 999999.0f};
  Vector3f high{-999999.0f, -999999.0f, -999999.0f};
  bool any = false;
  for (const CConvexInstance* instance : m_Instances)
  {
    if (!instance->isCollidable())
      continue;
    any = true;
    float radius = instance->getNode()->getRadius();
    const Vector3f& centre = instance->getObjectCentre();
    for (int k = 0; k < 3; ++k)
    {
      low[k] = std::min(low[k], centre[k] - radius);
      high[k] = std::max(high[k], centre[k] + radius);
    }
  }
  m_BoundingCentre = any ? (low + high) * 0.5f : Vector3f{0.0f, 0.0f, 0.0f};
  // The radius needs the finished centre, hence a second pass. Spheres of radius 1 at x = 0 and
  // radius 2 at x = 5 span -1 to 7, so the centre is 3 and the radius max(1 + 3, 2 + 2) = 4.
  m_fBoundingRadius = 0.0f;
  for (const CConvexInstance* instance : m_Instances)
    if (instance->isCollidable())
      m_fBoundingRadius =
          std::max(m_fBoundingRadius,
                   instance->getNode()->getRadius() + Math::vectorLength3f(instance->getObjectCentre() - m_BoundingCentre));
  m_BoundsStamp = m_TransformStamp;
}

void CAnimatedObject::resetInstanceCaches()
{
  for (int i = m_Instances.size() - 1; i >= 0; --i)
    m_Instances[i]->renewSerial();
}

void CAnimatedObject::drawDebugShapes(const float* colour) const
{
  // The low three bits of the name key choose the colour, so equally named nodes look alike: key
  // 13 takes entry 5.
  for (const CConvexInstance* instance : m_Instances)
    if (instance->isCollidable())
      instance->drawOutline(colour ? colour : PALETTE[instance->getNode()->getNameKey() & 7]);
}
} // namespace Collision
