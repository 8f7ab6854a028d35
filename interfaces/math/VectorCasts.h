#pragma once
// The small conversions between the world's double positions and the float vectors of bodies and
// shapes, and the distance of two points: one copy for every caller.
#include "interfaces/math/VectorMath.h"

namespace Math
{
inline Vector3f toFloat(const Vector3d& v)
{
  return {float(v.x), float(v.y), float(v.z)};
}

inline Vector3d toDouble(const Vector3f& v)
{
  return {v.x, v.y, v.z};
}

inline double distance(const Vector3d& a, const Vector3d& b)
{
  return length(a - b);
}
} // namespace Math
