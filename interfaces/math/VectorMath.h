#pragma once
// Free vector helpers of math.dll that the collision, flight and script code share.
#include "interfaces/math/Matrix.h"
#include "interfaces/math/Vector.h"

#include <cmath>

namespace Math
{
using Vector3f = Vector<3, float>;
using Vector3d = Vector<3, double>;
using Matrix4f = Matrix<4, float>;
using Matrix4d = Matrix<4, double>;

inline float vectorLength3f(const Vector3f& v)
{
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

inline double vectorLength3d(const Vector3d& v)
{
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A zero vector comes back as an exact copy.
inline Vector3f normalizedVector3f(const Vector3f& v)
{
  float l = vectorLength3f(v);
  return l != 0.0f ? Vector3f{v.x / l, v.y / l, v.z / l} : v;
}

inline void normalizeVector3f(Vector3f& v)
{
  v = normalizedVector3f(v);
}

inline void normalizeVector3d(Vector3d& v)
{
  double l = vectorLength3d(v);
  if (l != 0.0)
    v = {v.x / l, v.y / l, v.z / l};
}

inline Vector3d subtractVector3d(const Vector3d& a, const Vector3d& b)
{
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline Vector3f crossProduct3f(const Vector3f& a, const Vector3f& b)
{
  return cross(a, b);
}

inline Vector3f vector3dToVector3f(const Vector3d& v)
{
  return convert<float>(v);
}

inline Vector3d vector3fToVector3d(const Vector3f& v)
{
  return convert<double>(v);
}

inline Matrix4d matrix4fToMatrix4d(const Matrix4f& m)
{
  return convert<double>(m);
}

inline Matrix4f matrix4dToMatrix4f(const Matrix4d& m)
{
  return convert<float>(m);
}

// x × row 0 + y × row 1 + z × row 2 + w × row 3: w = 1 carries a point, w = 0 a direction.
inline Vector3d transformPointByMatrix(const Matrix4d& m, const Vector3d& p, double w)
{
  Vector3d r{};
  for (int c = 0; c < 3; ++c)
    r[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + w * m.m[3][c];
  return r;
}
} // namespace Math
