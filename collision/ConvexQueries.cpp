#include "collision/Convex.h"

namespace Collision
{
// Placeholder until the convex pair, segment and sphere tests land: no contact, no crossing.
int CConvex::collide(const CConvexInstance&, const CConvexInstance&, Math::Vector3d&, Math::Vector3f&, float&) const
{
  return m_Faces.empty() ? -1 : 0;
}

int CConvex::intersectSegment(const Math::Vector3d&, const Math::Vector3d&, Math::Vector3d*, Math::Vector3d*, int,
                              const CConvexInstance&, std::int8_t) const
{
  return 0;
}

double CConvex::sphereDistance(const Math::Vector3d&, float, Math::Vector3d&, Math::Vector3f&,
                               const CConvexInstance&) const
{
  return 1.0;
}
} // namespace Collision
