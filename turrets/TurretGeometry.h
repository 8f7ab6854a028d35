#pragma once
// Rotations the turret and the gunner figure share: signed angles about an axis, axis-angle
// matrices and the quaternion form of a rotation.
#include "interfaces/math/Matrix.h"

namespace SimulationSystem
{
using Vec3f = Math::Vector<3, float>;
using Matrix3f = Math::Matrix<3, float>;
using Matrix4d = Math::Matrix<4, double>;

// x, y, z, w.
struct SQuaternion
{
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;
};

// The angle from a to b (rad), negative when (a x b) points along axis; 0 when a x b is normal to it.
float signedAngleRadians(const Vec3f& a, const Vec3f& b, const Vec3f& axis);
// Row-vector rotation about a unit axis, no translation.
Matrix4d rotationMatrix4FromAxisAngle(const Math::Vector<3, double>& axis, float angle);
// Row-vector rotation about a unit axis by the angle of the sine and cosine, row by row. Named
// values, inline: a turret axis rebuilds its frame with it at every turn, and the values stay in
// registers for what it computes from them.
struct SRotation3
{
  double m00, m01, m02, m10, m11, m12, m20, m21, m22;
};
inline SRotation3 rotation3(const Math::Vector<3, double>& axis, double s, double c)
{
  const double t = 1.0 - c;
  const double x = axis.x, y = axis.y, z = axis.z;
  // Row vectors: the transpose of the column form.
  return {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, t * x * y - s * z, t * y * y + c,
          t * y * z + s * x, t * x * z + s * y, t * y * z - s * x, t * z * z + c};
}
// The upper 3x3 of m set to the rotation; the rest of m stays.
inline void setRotation3(Matrix4d& m, const SRotation3& r)
{
  m.m[0][0] = r.m00, m.m[0][1] = r.m01, m.m[0][2] = r.m02;
  m.m[1][0] = r.m10, m.m[1][1] = r.m11, m.m[1][2] = r.m12;
  m.m[2][0] = r.m20, m.m[2][1] = r.m21, m.m[2][2] = r.m22;
}
Matrix3f matrixFromQuaternion(const SQuaternion& q);
SQuaternion quaternionFromMatrix(const Matrix3f& m);
} // namespace SimulationSystem
