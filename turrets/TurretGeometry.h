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
Matrix3f matrixFromQuaternion(const SQuaternion& q);
SQuaternion quaternionFromMatrix(const Matrix3f& m);
} // namespace SimulationSystem
