#pragma once
// Attitude angles and rotation matrices. A matrix's rows are the object's axes in world
// coordinates: row 0 forward (x), row 1 up (y), row 2 right (z). Yaw turns about world y (a
// positive yaw swings the nose from +x toward −z), pitch raises the nose, a positive roll lowers
// the right wing.
#include "interfaces/flightmodel/Vector3D.h"

namespace TVK
{
class COrientationMethods
{
public:
  static void calcRotationMatrixByAngles(double yaw, double pitch, double roll, double matrix[3][3]);
  // The angles of a rotation matrix: pitch in [−π/2, π/2], yaw and roll in (−π, π].
  static void calcAnglesByRotationMatrix(const double matrix[3][3], double& yaw, double& pitch, double& roll);
};

class CDirectionMethods
{
public:
  // Azimuth as the yaw that points the nose along v, elevation above the horizon; both 0 for a
  // zero vector.
  static void calcAzimuthAndElevationByVector3D(const CVector3D& v, double& azimuth, double& elevation);
};
} // namespace TVK
