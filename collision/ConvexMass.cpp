/*
 * Computes volume, centre of mass and inertia at unit density, so mass equals volume. A node's own
 * solid is integrated once from its faces and shared; each instance then merges it with its
 * children's results in its own frame, and the object merges its roots the same way. Both merges
 * take two passes, because tensors can only be shifted to the common centre once all masses are
 * summed. Results are cached behind valid flags that the instances clear on change.
 */
#include "base/QuickVector.h"
#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"

#include <algorithm>

namespace Collision
{
using Math::Vector3f;

// With row vectors a point maps as v × R, which puts the transpose on the left. A quarter turn
// about Y takes the diagonal (1, 2, 3) to (3, 2, 1).
void rotateInertiaTensor(Matrix3f& tensor, const Math::Matrix4f& m)
{
  Matrix3f r = Math::rotationPart(m);
  tensor = Math::multiply(Math::multiply(Math::transpose(r), tensor), r);
}

// Adds mass × (|offset|² on the diagonal − offset[i] × offset[j]), so the sign of offset does not
// matter. Mass 2 and offset {3, 0, 0} give s = 18: xx gains 18 − 18 = 0, yy and zz gain 18 each.
void shiftInertiaTensor(Matrix3f& tensor, float mass, const Vector3f& offset)
{
  float s = mass * Math::dot(offset, offset);
  if (s == 0.0f)
    return;
  for (int i = 0; i < 3; ++i)
  {
    for (int j = 0; j < 3; ++j)
      tensor.m[i][j] -= mass * offset[i] * offset[j];
    tensor.m[i][i] += s;
  }
}

void CConvex::calcVolumeAndInertia() const
{
  double volume = 0.0;
  double sxx = 0.0, syy = 0.0, szz = 0.0, sxy = 0.0, sxz = 0.0, syz = 0.0;
  auto square = [](double a, double b, double c) { return a * a + b * b + c * c + a * b + a * c + b * c; };
  auto product = [](const Vector3f& a, const Vector3f& b, const Vector3f& c, int i, int j) {
    return 2.0 * a[i] * a[j] + 2.0 * b[i] * b[j] + 2.0 * c[i] * c[j] + double(a[i]) * b[j] + double(a[j]) * b[i] +
           double(a[i]) * c[j] + double(a[j]) * c[i] + double(b[i]) * c[j] + double(b[j]) * c[i];
  };
  for (const SConvexFace& face : m_Faces)
  {
    // Tetrahedra with the centre as common apex.
    Vector3f a = m_Vertices[std::size_t(face.m_A)] - m_Centre;
    Vector3f b = m_Vertices[std::size_t(face.m_B)] - m_Centre;
    Vector3f c = m_Vertices[std::size_t(face.m_C)] - m_Centre;
    // Six times the signed volume of the tetrahedron. Faces seen from behind by the centre count
    // negative, so the sum also holds when the centre lies outside the solid.
    double d = Math::dot(a, Math::cross(b, c));
    volume += d;
    sxx += d * square(a.x, b.x, c.x);
    syy += d * square(a.y, b.y, c.y);
    szz += d * square(a.z, b.z, c.z);
    sxy += d * product(a, b, c, 0, 1);
    sxz += d * product(a, b, c, 0, 2);
    syz += d * product(a, b, c, 1, 2);
  }
  // The divisors complete the integrals over a tetrahedron: 1/60 for squares, 1/120 for products,
  // whose terms are counted double. Corners at the three unit points give d = 1, a volume of 1/6
  // and an x² integral of 1/60.
  double x2 = sxx / 60.0, y2 = syy / 60.0, z2 = szz / 60.0;
  double xy = sxy / 120.0, xz = sxz / 120.0, yz = syz / 120.0;
  m_Inertia = {{{float(y2 + z2), float(-xy), float(-xz)},
                {float(-xy), float(x2 + z2), float(-yz)},
                {float(-xz), float(-yz), float(x2 + y2)}}};
  m_fVolume = float(std::max(volume, 0.0) / 6.0);
}

// Nodes are shared, so several threads may ask first at the same time; call_once lets one compute
// while the others wait.
float CConvex::getVolume() const
{
  std::call_once(m_MassOnce, [this] { calcVolumeAndInertia(); });
  return m_fVolume;
}

const Matrix3f& CConvex::getInertia() const
{
  // Called for its side effect of filling m_Inertia.
  getVolume();
  return m_Inertia;
}

void CConvex::calcMassProperties(CConvexInstance& instance) const
{
  if (instance.m_bMassValid)
    return;
  updateLocalMatrix(instance);
  float volume = 0.0f;
  Vector3f sum{0.0f, 0.0f, 0.0f};
  Matrix3f inertia{};
  instance.m_fMass = 0.0f;
  // A node that is not collidable adds no mass of its own, but its children are still gathered
  // below.
  if (instance.isCollidable())
  {
    volume = getVolume();
    instance.m_fMass = volume;
    sum = m_Centre * volume;
    // Read directly, which is valid only because getVolume has just run.
    inertia = m_Inertia;
  }

  struct SChildMass
  {
    Matrix3f m_Inertia;
    Vector3f m_Centre;
    float m_fMass;
  };
  CQuickVector<SChildMass, 4> children;
  for (const CConvex* child : m_Children)
  {
    CConvexInstance* next = childInstance(instance, *child);
    if (!next)
      continue;
    child->calcMassProperties(*next);
    if (!(next->m_fMass > 0.0f))
      continue;
    // The child's result is copied into this node's frame and its own cached data stays untouched,
    // so that can be reused when the child moves.
    SChildMass mass{next->m_Inertia, Math::transformPoint(next->m_CentreOfMass, next->m_LocalMatrix), next->m_fMass};
    rotateInertiaTensor(mass.m_Inertia, next->m_LocalMatrix);
    children.push_back(mass);
    sum += mass.m_Centre * mass.m_fMass;
    instance.m_fMass += mass.m_fMass;
  }
  // With no mass at all, sum is still zero and serves as the centre.
  instance.m_CentreOfMass = instance.m_fMass > 0.0f ? sum / instance.m_fMass : sum;
  // Own volume 2 at x = 0 and a child of mass 1 at x = 3 put the centre at x = 1. The own tensor
  // then shifts by 1 and the child's by 2, adding 2 and 4 to yy and zz.
  shiftInertiaTensor(inertia, volume, instance.m_CentreOfMass - m_Centre);
  for (SChildMass& mass : children)
  {
    shiftInertiaTensor(mass.m_Inertia, mass.m_fMass, mass.m_Centre - instance.m_CentreOfMass);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        inertia.m[i][j] += mass.m_Inertia.m[i][j];
  }
  instance.m_Inertia = inertia;
  // Set for a massless subtree too, so it is not walked again until something invalidates it.
  instance.m_bMassValid = true;
}

// The result is in the object's frame. Each root's index must name an existing instance, as it is
// dereferenced unchecked.
void CAnimatedObject::calcMassProperties()
{
  if (m_Mass.m_bValid)
    return;
  // Mass and inertia are accumulated directly in m_Mass, so the previous result has to be dropped
  // first.
  m_Mass = SMassProperties();
  struct SRootMass
  {
    Matrix3f m_Inertia;
    Vector3f m_Centre;
    float m_fMass;
  };
  CQuickVector<SRootMass, 4> roots;
  Vector3f sum{0.0f, 0.0f, 0.0f};
  for (const CConvex* root : m_pTemplate->getRoots())
  {
    CConvexInstance& instance = *m_Instances[root->getIndex()];
    root->calcMassProperties(instance);
    if (!(instance.getMass() > 0.0f))
      continue;
    SRootMass mass{instance.getInertia(), Math::transformPoint(instance.getCentreOfMass(), instance.getLocalMatrix()),
                   instance.getMass()};
    rotateInertiaTensor(mass.m_Inertia, instance.getLocalMatrix());
    roots.push_back(mass);
    m_Mass.m_fMass += mass.m_fMass;
    sum += mass.m_Centre * mass.m_fMass;
  }
  if (m_Mass.m_fMass > 0.0f)
    m_Mass.m_Centre = sum / m_Mass.m_fMass;
  for (SRootMass& mass : roots)
  {
    shiftInertiaTensor(mass.m_Inertia, mass.m_fMass, mass.m_Centre - m_Mass.m_Centre);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        m_Mass.m_Inertia.m[i][j] += mass.m_Inertia.m[i][j];
  }
  m_Mass.m_bValid = true;
}
} // namespace Collision
