/*
 * Converts between the forms of a rotation for row vectors: signed angle, axis and angle,
 * quaternion, matrix. The functions keep no state, and none normalises its input, so axes,
 * directions and quaternions must come in at unit length. The two quaternion conversions use the
 * same sign convention and undo each other, up to the quaternion's overall sign.
 */
#include "turrets/TurretGeometry.h"

#include <cmath>
#include <numbers>

namespace SimulationSystem
{
float signedAngleRadians(const Vec3f& a, const Vec3f& b, const Vec3f& axis)
{
  const float dot = a.x * b.x + a.y * b.y + a.z * b.z;
  // Rounding can push the dot product of unit vectors just past 1 or -1, where acos gives NaN.
  const float angle = dot > 1.0f ? 0.0f : dot < -1.0f ? std::numbers::pi_v<float> : std::acos(dot);
  const Vec3f cross{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  const float triple = cross.x * axis.x + cross.y * axis.y + cross.z * axis.z;
  return triple > 0.0f ? -angle : triple < 0.0f ? angle : 0.0f;
}

Matrix4d rotationMatrix4FromAxisAngle(const Math::Vector<3, double>& axis, float angle)
{
  Matrix4d m;
  m.set(1.0);
  setRotation3(m, rotation3(axis, std::sin(angle), std::cos(angle)));
  return m;
}

Matrix3f matrixFromQuaternion(const SQuaternion& q)
{
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  Matrix3f m;
  m.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
  m.m[0][1] = 2.0f * (x * y + w * z);
  m.m[0][2] = 2.0f * (x * z - w * y);
  m.m[1][0] = 2.0f * (x * y - w * z);
  m.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
  m.m[1][2] = 2.0f * (y * z + w * x);
  m.m[2][0] = 2.0f * (x * z + w * y);
  m.m[2][1] = 2.0f * (y * z - w * x);
  m.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
  return m;
}

SQuaternion quaternionFromMatrix(const Matrix3f& m)
{
  SQuaternion q;
  const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
  // Here w is at least 0.5, so the division is well conditioned; the identity has trace 3 and
  // gives w = 1.
  if (trace >= 0.0f)
  {
    q.w = std::sqrt(trace + 1.0f) * 0.5f;
    const float f = 0.25f / q.w;
    q.x = (m.m[1][2] - m.m[2][1]) * f;
    q.y = (m.m[2][0] - m.m[0][2]) * f;
    q.z = (m.m[0][1] - m.m[1][0]) * f;
    return q;
  }
  // The largest diagonal element keeps the square root away from zero.
  int i = 0;
  if (m.m[1][1] > m.m[0][0])
    i = 1;
  if (m.m[2][2] > m.m[i][i])
    i = 2;
  // Cyclic order keeps the sign of w right. A half turn about x has diagonal 1, -1, -1: i = 0, r =
  // 2, x = 1 and w = 0.
  const int j = (i + 1) % 3;
  const int k = (i + 2) % 3;
  float v[3];
  const float r = std::sqrt(m.m[i][i] - m.m[j][j] - m.m[k][k] + 1.0f);
  v[i] = r * 0.5f;
  const float f = 0.5f / r;
  v[j] = (m.m[i][j] + m.m[j][i]) * f;
  v[k] = (m.m[i][k] + m.m[k][i]) * f;
  q.w = (m.m[j][k] - m.m[k][j]) * f;
  q.x = v[0];
  q.y = v[1];
  q.z = v[2];
  return q;
}
} // namespace SimulationSystem
