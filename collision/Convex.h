#pragma once
// A convex collision node. Bodies own one as the base of their collision shapes; this one has
// no geometry yet, so every test answers "no faces".

namespace Collision
{
class CConvexInstance;

class CConvex
{
public:
  CConvex() = default;
  virtual ~CConvex() = default;

  CConvex(const CConvex&) = delete;
  CConvex& operator=(const CConvex&) = delete;

  virtual bool hasFaces() const { return false; }

  // Pair test of two placed instances: −1 when this node has no faces, 0 no contact, 1 contact
  // (point on the first instance, unit normal towards the second, positive depth).
  virtual int collide(const CConvexInstance* first, const CConvexInstance* second, double point[3], float normal[3],
                      float& depth) const
  {
    return -1;
  }

  // Distance from the sphere's surface to the instance; 1.0 without vertices.
  virtual double sphereDistance(const double centre[3], float radius, double closest[3], float normal[3],
                                const CConvexInstance* instance) const
  {
    return 1.0;
  }
};
} // namespace Collision
