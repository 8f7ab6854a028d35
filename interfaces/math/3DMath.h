#pragma once
// Geometry helpers of math.dll.
#include "interfaces/math/Matrix.h"
#include "interfaces/math/Vector.h"

#include <cmath>
#include <numbers>

namespace _3DMath
{
// The angle θ whose direction (cos θ, sin θ) points along (b, a): atan2(a, b), in −π..π.
template <class T>
T Get2DAngle(T a, T b)
{
  return std::atan2(a, b);
}

// Angle of (x, y) from the x axis, in 0..2π.
template <class T>
T GetAngleOfVector(const Math::Vector<2, T>& v)
{
  T a = std::atan2(v.y, v.x);
  return a < T(0) ? a + 2 * std::numbers::pi_v<T> : a;
}

// −1, 0 or 1.
inline float sign(float v)
{
  return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

template <class T>
T GetFaceSquare(const Math::Vector<3, T>& a, const Math::Vector<3, T>& b, const Math::Vector<3, T>& c)
{
  return Math::length(Math::cross(b - a, c - a)) * T(0.5);
}

// v less its component along the plane normal n (n need not be unit; a zero n keeps v).
template <class T>
inline Math::Vector<3, T> ProjectOnFace(const Math::Vector<3, T>& v, const Math::Vector<3, T>& n)
{
  T nn = Math::dot(n, n);
  if (!(nn > T(0)))
    return v;
  return v - n * (Math::dot(v, n) / nn);
}

// Crossing of the segment s..e with the triangle a, b, c (edges and end points count).
template <class T>
bool LineCrossFace(const Math::Vector<3, T>& a, const Math::Vector<3, T>& b, const Math::Vector<3, T>& c,
                   const Math::Vector<3, T>& s, const Math::Vector<3, T>& e, Math::Vector<3, T>& hit)
{
  Math::Vector<3, T> d = e - s;
  Math::Vector<3, T> ab = b - a;
  Math::Vector<3, T> ac = c - a;
  Math::Vector<3, T> p = Math::cross(d, ac);
  T det = Math::dot(ab, p);
  if (std::fabs(det) < T(1e-12))
    return false; // parallel to the plane
  T inv = T(1) / det;
  Math::Vector<3, T> as = s - a;
  T u = Math::dot(as, p) * inv;
  if (u < T(0) || u > T(1))
    return false;
  Math::Vector<3, T> q = Math::cross(as, ab);
  T v = Math::dot(d, q) * inv;
  if (v < T(0) || u + v > T(1))
    return false;
  T t = Math::dot(ac, q) * inv;
  if (t < T(0) || t > T(1))
    return false;
  hit = s + d * t;
  return true;
}

// General inverse by Gauss-Jordan elimination with partial pivoting. A singular matrix
// returns false and leaves out unchanged.
template <int N, class T>
bool matrixInverse(const Math::Matrix<N, T>& in, Math::Matrix<N, T>& out)
{
  Math::Matrix<N, T> a = in;
  Math::Matrix<N, T> r = Math::Matrix<N, T>::identity();
  for (int col = 0; col < N; ++col)
  {
    int pivot = col;
    for (int row = col + 1; row < N; ++row)
      if (std::fabs(a.m[row][col]) > std::fabs(a.m[pivot][col]))
        pivot = row;
    if (!(std::fabs(a.m[pivot][col]) > T(0)))
      return false;
    if (pivot != col)
      for (int k = 0; k < N; ++k)
      {
        T t = a.m[col][k];
        a.m[col][k] = a.m[pivot][k];
        a.m[pivot][k] = t;
        t = r.m[col][k];
        r.m[col][k] = r.m[pivot][k];
        r.m[pivot][k] = t;
      }
    T inv = T(1) / a.m[col][col];
    for (int k = 0; k < N; ++k)
    {
      a.m[col][k] *= inv;
      r.m[col][k] *= inv;
    }
    for (int row = 0; row < N; ++row)
    {
      if (row == col)
        continue;
      T f = a.m[row][col];
      if (f == T(0))
        continue;
      for (int k = 0; k < N; ++k)
      {
        a.m[row][k] -= f * a.m[col][k];
        r.m[row][k] -= f * r.m[col][k];
      }
    }
  }
  out = r;
  return true;
}
} // namespace _3DMath
