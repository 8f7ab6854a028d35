#pragma once
// Free vector helpers of math.dll that the collision, flight and script code share: one length and
// one normalisation for every vector. Float lengths sum their squares in float and take the root in
// double, rounded to float (the correctly rounded single-precision root).
#include "interfaces/math/Matrix.h"
#include "interfaces/math/Vector.h"

#include <cmath>

namespace Math
{
using Vector3f = Vector<3, float>;
using Vector3d = Vector<3, double>;
using Matrix4f = Matrix<4, float>;
using Matrix4d = Matrix<4, double>;

template <int N, class T>
inline T vectorLength(const Vector<N, T>& v)
{
  T sum = v[0] * v[0];
  for (int i = 1; i < N; ++i)
    sum += v[i] * v[i];
  return T(std::sqrt(double(sum)));
}

// Divides by the length when it is above zero; a zero or NaN length leaves the vector as it is.
template <int N, class T>
inline Vector<N, T>& normalizeVector(Vector<N, T>& v)
{
  const T length = vectorLength(v);
  if (length > T(0))
  {
    for (int i = 0; i < N; ++i)
      v[i] /= length;
  }
  return v;
}

template <int N, class T>
inline Vector<N, T>& normalizedVector(const Vector<N, T>& v, Vector<N, T>& destination)
{
  destination = v;
  return normalizeVector(destination);
}

inline float vectorLength3f(const Vector3f& v)
{
  return vectorLength(v);
}

inline double vectorLength3d(const Vector3d& v)
{
  return vectorLength(v);
}

// A zero vector comes back as an exact copy.
inline Vector3f normalizedVector3f(const Vector3f& v)
{
  Vector3f result;
  return normalizedVector(v, result);
}

inline void normalizeVector3f(Vector3f& v)
{
  normalizeVector(v);
}

inline void normalizeVector3d(Vector3d& v)
{
  normalizeVector(v);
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
// The names the flight, collision and script code call: lengths of 3- and 4-vectors,
// normalisation of 4-vectors (orientation quaternions are held as four doubles), unit copies and
// identity matrices.
inline float lengthVector3f(const Vector3f& v)
{
  return vectorLength(v);
}

inline double lengthVector3d(const Vector3d& v)
{
  return vectorLength(v);
}

inline float lengthVector4f(const Vector<4, float>& v)
{
  return vectorLength(v);
}

inline double lengthVector4d(const Vector<4, double>& v)
{
  return vectorLength(v);
}

inline Vector<4, float>& normalizeVector4f(Vector<4, float>& v)
{
  return normalizeVector(v);
}

inline Vector<4, double>& normalizeQuaternion(Vector<4, double>& q)
{
  return normalizeVector(q);
}

inline Vector3d& normalizedVec3d(const Vector3d& v, Vector3d& destination)
{
  return normalizedVector(v, destination);
}

inline Vector<4, float>& normalizedVector4f(const Vector<4, float>& v, Vector<4, float>& destination)
{
  return normalizedVector(v, destination);
}

inline Vector<4, double>& normalizedVector4d(const Vector<4, double>& v, Vector<4, double>& destination)
{
  return normalizedVector(v, destination);
}

inline Matrix4d& setIdentityMatrix4d(Matrix4d& m)
{
  return m.set(1.0);
}

inline Matrix4f& setIdentityMatrix4f(Matrix4f& m)
{
  return m.set(1.0f);
}

inline Matrix<3, double>& setIdentityMatrix3d(Matrix<3, double>& m)
{
  return m.set(1.0);
}

inline Matrix<3, float>& setIdentityMatrix3f(Matrix<3, float>& m)
{
  return m.set(1.0f);
}
} // namespace Math
