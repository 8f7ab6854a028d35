/*
 * Plain value types for positions, velocities and directions: CVector3D does the arithmetic and
 * CNormal3D holds a direction of length 1.
 */
#pragma once
// Three-component vectors of the flight model (world: y up; body: x forward, y up, z right).
#include <cmath>

namespace TVK
{
class CVector3D
{
public:
  double x = 0.0, y = 0.0, z = 0.0;

  constexpr CVector3D() = default;
  constexpr CVector3D(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
  // The pointer must lead to at least three doubles; nothing is checked here.
  explicit CVector3D(const double v[3]) : x(v[0]), y(v[1]), z(v[2]) {}

  CVector3D operator+(const CVector3D& o) const { return {x + o.x, y + o.y, z + o.z}; }
  CVector3D operator-(const CVector3D& o) const { return {x - o.x, y - o.y, z - o.z}; }
  CVector3D operator-() const { return {-x, -y, -z}; }
  CVector3D operator*(double k) const { return {x * k, y * k, z * k}; }
  // The sum is built in full before it is assigned, so adding a vector to itself is correct.
  CVector3D& operator+=(const CVector3D& o) { return *this = *this + o; }
  CVector3D& operator-=(const CVector3D& o) { return *this = *this - o; }
  double dot(const CVector3D& o) const { return x * o.x + y * o.y + z * o.z; }
  // Right-handed: x cross y gives z, so in body axes forward cross up gives right.
  CVector3D cross(const CVector3D& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  double length() const { return std::sqrt(dot(*this)); }
  void toArray(double out[3]) const { out[0] = x, out[1] = y, out[2] = z; }
};

// A unit vector: made from any direction; a zero direction gives straight up.
class CNormal3D
{
public:
  CNormal3D() = default;
  explicit CNormal3D(const CVector3D& direction)
  {
    const double length = direction.length();
    // A zero or NaN length fails this test and leaves the default, straight up.
    if (length > 0.0)
      m_Vector = direction * (1.0 / length);
  }
  const CVector3D& vector() const { return m_Vector; }
  double x() const { return m_Vector.x; }
  double y() const { return m_Vector.y; }
  double z() const { return m_Vector.z; }

private:
  CVector3D m_Vector{0.0, 1.0, 0.0};
};

// False as soon as one component is NaN or infinite.
inline bool isFinite(const CVector3D& v)
{
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace TVK
