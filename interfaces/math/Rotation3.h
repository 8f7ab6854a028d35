#pragma once
// Unit quaternions (x, y, z, w) of math.dll. The product is Hamilton's, a × b; its matrix
// (getBasis) is the product of the two matrices in the same order, so with row vectors
// a × b applies a first and b after it. setAngleAxis(θ, n) gives the basis that turns
// row vectors by −θ about n; hence the negated angles where a body advances by its spin.
#include "interfaces/math/Matrix.h"
#include "interfaces/math/Vector.h"

#include <cmath>

namespace Math
{
template <class T>
struct Rotation3
{
  T x = 0, y = 0, z = 0, w = 1;

  constexpr Rotation3() = default;
  constexpr Rotation3(T ax, T ay, T az, T aw)
    : x(ax), y(ay), z(az), w(aw)
  {
  }

  // axis must be a unit vector.
  Rotation3& setAngleAxis(T angle, const Vector<3, T>& axis)
  {
    T s = std::sin(angle * T(0.5));
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
    w = std::cos(angle * T(0.5));
    return *this;
  }

  Rotation3& normalize()
  {
    T l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l > T(0))
    {
      x /= l;
      y /= l;
      z /= l;
      w /= l;
    }
    return *this;
  }

  constexpr Rotation3 conjugate() const { return {-x, -y, -z, w}; }

  constexpr Rotation3 operator*(const Rotation3& b) const
  {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y - x * b.z + y * b.w + z * b.x,
            w * b.z + x * b.y - y * b.x + z * b.w, w * b.w - x * b.x - y * b.y - z * b.z};
  }

  constexpr Rotation3& operator*=(const Rotation3& b) { return *this = *this * b; }

  constexpr bool operator==(const Rotation3&) const = default;

  // Rows of the rotation matrix.
  template <int N>
  constexpr void getBasis(Matrix<N, T>& out) const
  {
    static_assert(N >= 3, "a basis needs three rows");
    out.m[0][0] = 1 - 2 * (y * y + z * z);
    out.m[0][1] = 2 * (x * y - z * w);
    out.m[0][2] = 2 * (x * z + y * w);
    out.m[1][0] = 2 * (x * y + z * w);
    out.m[1][1] = 1 - 2 * (x * x + z * z);
    out.m[1][2] = 2 * (y * z - x * w);
    out.m[2][0] = 2 * (x * z - y * w);
    out.m[2][1] = 2 * (y * z + x * w);
    out.m[2][2] = 1 - 2 * (x * x + y * y);
  }
};

template <class T>
constexpr T dot(const Rotation3<T>& a, const Rotation3<T>& b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Spherical interpolation along the shorter arc; t = 0 gives a, t = 1 gives b (or −b).
template <class T>
Rotation3<T> slerp(const Rotation3<T>& a, Rotation3<T> b, T t)
{
  T cosine = dot(a, b);
  if (cosine < T(0))
  {
    cosine = -cosine;
    b = {-b.x, -b.y, -b.z, -b.w};
  }
  T ka = 1 - t;
  T kb = t;
  if (cosine < T(0.9995)) // else the arc is too short for sin: plain blend, renormalised
  {
    T angle = std::acos(cosine);
    T s = std::sin(angle);
    ka = std::sin(ka * angle) / s;
    kb = std::sin(kb * angle) / s;
  }
  Rotation3<T> r{a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb, a.w * ka + b.w * kb};
  if (cosine >= T(0.9995))
    r.normalize();
  return r;
}
} // namespace Math
