#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "collision/GjkSolver.h"
#include "collision/Outliner.h"
#include "collision/PairCache.h"
#include "interfaces/math/3DMath.h"

#include <functional>

namespace Collision
{
using Math::Vector3d;
using Math::Vector3f;

namespace
{
constexpr float SKIN = 0.05f;
const float CONTACT_COLOUR[4] = {1.0f, 0.0f, 1.0f, 1.0f};
} // namespace

int CConvex::collide(const CConvexInstance& first, const CConvexInstance& second, Vector3d& point, Vector3f& normal,
                     float& depth) const
{
  if (m_Faces.empty())
    return -1;
  if (first.getSerial() == -1 || second.getSerial() == -1)
    return 0;
  CAnimatedObject* owner1 = first.getOwner();
  CAnimatedObject* owner2 = second.getOwner();
  if (!owner1 || !owner2)
    return 0;
  float d;
  if (owner1->getMotionLength() > 0.0f || owner2->getMotionLength() > 0.0f)
  {
    d = gjkDistance(second, first, nullptr, normal, point);
    if (owner2->getMotionLength() > 0.0f)
      normal = -Math::normalizedVector3f(owner2->getMotionVector());
    else
      normal = Math::normalizedVector3f(owner1->getMotionVector());
  }
  else
  {
    // Both orders of a pair use the cache of the same object.
    CAnimatedObject* keeper = std::less<CAnimatedObject*>()(owner1, owner2) ? owner1 : owner2;
    d = keeper->getPairCache().distance(first, second, point, normal);
  }
  if (d == 0.0f)
    return 0;
  depth = SKIN - d;
  if (!(depth > 0.0f))
    return 0;
  IOutliner* outliner = getOutliner();
  if (outliner && outliner->isOutlineEnabled())
  {
    Vector3d end = point - Math::vector3fToVector3d(normal) * double(depth);
    double from[3] = {point.x, point.y, point.z};
    double to[3] = {end.x, end.y, end.z};
    outliner->drawLine(from, to, CONTACT_COLOUR);
  }
  return 1;
}

int CConvex::intersectSegment(const Vector3d& start, const Vector3d& end, Vector3d* points, Vector3d* normals,
                              int maxCount, const CConvexInstance& instance, std::int8_t side) const
{
  const auto& w = instance.getWorldVertices();
  const auto& n = instance.getWorldFaceNormals();
  if (w.empty())
    return 0;
  Vector3f d = Math::vector3dToVector3f(end - start);
  int count = 0;
  for (std::size_t f = 0; f < m_Faces.size() && count < 2 && count < maxCount; ++f)
  {
    const SConvexFace& face = m_Faces[f];
    const Vector3f& normal = n[f];
    if (side != 0 && !(Math::dot(normal, d) * float(side) < 0.0f))
      continue;
    // Starting on the face's plane without entering it.
    const Vector3d& a = w[std::size_t(face.m_A)];
    if (Math::dot(start - a, Math::vector3fToVector3d(normal)) == 0.0 && Math::dot(d, normal) >= 0.0f)
      continue;
    Vector3d hit;
    if (!_3DMath::LineCrossFace(a, w[std::size_t(face.m_B)], w[std::size_t(face.m_C)], start, end, hit))
      continue;
    if (points)
      points[count] = hit;
    if (normals)
      normals[count] = Math::vector3fToVector3d(normal);
    ++count;
  }
  return count;
}

double CConvex::sphereDistance(const Vector3d& centre, float radius, Vector3d& closest, Vector3f& normal,
                               const CConvexInstance& instance) const
{
  const auto& w = instance.getWorldVertices();
  if (w.empty())
    return 1.0;
  SPointSet sphere{&centre, 1};
  SPointSet shape{w.data(), int(w.size())};
  Vector3f start = Math::vector3dToVector3f(centre - instance.getWorldCentre());
  return double(CGjkSolver::local().distance(sphere, shape, start, nullptr, normal, closest)) - radius;
}
} // namespace Collision
