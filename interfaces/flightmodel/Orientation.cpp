/*
 * Converts between yaw, pitch and roll and a matrix of body axes, and turns a direction into
 * azimuth and elevation. The matrix is built by yawing and pitching first and then rolling up and
 * right about the finished forward axis, and the inverse reads the angles back from the same
 * elements.
 */
#include "interfaces/flightmodel/Orientation.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
void COrientationMethods::calcRotationMatrixByAngles(double yaw, double pitch, double roll, double m[3][3])
{
  const double cy = std::cos(yaw), sy = std::sin(yaw);
  const double cp = std::cos(pitch), sp = std::sin(pitch);
  const double cr = std::cos(roll), sr = std::sin(roll);
  const CVector3D forward(cy * cp, sp, -sy * cp);
  const CVector3D up0(-cy * sp, cp, sy * sp);
  const CVector3D right0(sy, 0.0, cy);
  const CVector3D up = up0 * cr + right0 * sr;
  const CVector3D right = right0 * cr - up0 * sr;
  forward.toArray(m[0]);
  up.toArray(m[1]);
  right.toArray(m[2]);
}

void COrientationMethods::calcAnglesByRotationMatrix(const double m[3][3], double& yaw, double& pitch, double& roll)
{
  // Rounding can push the element slightly past 1, where asin would return NaN.
  pitch = std::asin(std::clamp(m[0][1], -1.0, 1.0));
  if (std::abs(m[0][1]) < 1.0 - 1e-12)
  {
    yaw = std::atan2(-m[0][2], m[0][0]);
    roll = std::atan2(-m[2][1], m[1][1]);
    return;
  }
  // Nose straight up or down: the roll folds into the yaw.
  roll = 0.0;
  // With the nose up this yields yaw + roll, with the nose down yaw − roll.
  yaw = std::atan2(m[2][0], m[2][2]);
}

void CDirectionMethods::calcAzimuthAndElevationByVector3D(const CVector3D& v, double& azimuth, double& elevation)
{
  const double horizontal = std::hypot(v.x, v.z);
  azimuth = horizontal > 0.0 ? std::atan2(-v.z, v.x) : 0.0;
  elevation = (horizontal > 0.0 || v.y != 0.0) ? std::atan2(v.y, horizontal) : 0.0;
}
} // namespace TVK
