#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "collision/GjkSolver.h"
#include "collision/Outliner.h"
#include "collision/PairCache.h"

#include <cmath>
#include <functional>

namespace Collision
{
using Math::Vector3d;
using Math::Vector3f;

namespace
{
constexpr float SKIN = 0.05f;
const float CONTACT_COLOUR[4] = {1.0f, 0.0f, 1.0f, 1.0f};

// Which side of the edge p→q the line s + t·d passes. Swapping p and q negates the value exactly,
// so the two faces sharing an edge always see it from opposite sides.
double edgeSide(const Vector3d& d, const Vector3d& p, const Vector3d& q, const Vector3d& s)
{
  return Math::dot(d, Math::cross(p - s, q - s));
}

// Directions across the line: an edge whose side value is exactly 0 belongs to the one face that
// runs it along the positive half of these axes, so a line through an edge or a vertex crosses once.
struct SEdgeOwner
{
  Vector3d m_U, m_W;

  explicit SEdgeOwner(const Vector3d& d)
  {
    const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    const Vector3d axis = ax <= ay && ax <= az ? Vector3d{1, 0, 0} : (ay <= az ? Vector3d{0, 1, 0} : Vector3d{0, 0, 1});
    m_U = Math::cross(d, axis);
    m_W = Math::cross(d, m_U);
  }

  bool owns(const Vector3d& p, const Vector3d& q) const
  {
    const Vector3d e = q - p;
    const double u = Math::dot(e, m_U);
    return u > 0.0 || (u == 0.0 && Math::dot(e, m_W) > 0.0);
  }
};

// Segment against triangle with half-open edges: the faces around a shared edge or vertex take a
// line through it once between them. End points of the segment count.
bool crossesFace(const Vector3d& a, const Vector3d& b, const Vector3d& c, const Vector3d& s, const Vector3d& e,
                 const SEdgeOwner& owner, Vector3d& hit)
{
  const Vector3d d = e - s;
  const double sides[3] = {edgeSide(d, a, b, s), edgeSide(d, b, c, s), edgeSide(d, c, a, s)};
  const Vector3d* corners[4] = {&a, &b, &c, &a};
  const bool positive = sides[0] > 0.0 || sides[1] > 0.0 || sides[2] > 0.0;
  for (int i = 0; i < 3; ++i)
  {
    const double v = sides[i];
    if (positive ? v < 0.0 : v > 0.0)
      return false;
    if (v == 0.0 && owner.owns(*corners[i], *corners[i + 1]) != positive)
      return false;
  }
  if (!positive && sides[0] == 0.0 && sides[1] == 0.0 && sides[2] == 0.0)
    return false;
  const Vector3d n = Math::cross(b - a, c - a);
  const double along = Math::dot(n, d);
  if (along == 0.0)
    return false;
  const double t = Math::dot(n, a - s) / along;
  if (!(t >= 0.0 && t <= 1.0))
    return false;
  hit = s + d * t;
  return true;
}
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
  const SEdgeOwner owner(end - start);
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
    if (!crossesFace(a, w[std::size_t(face.m_B)], w[std::size_t(face.m_C)], start, end, owner, hit))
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
