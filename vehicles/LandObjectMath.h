#pragma once
// Orientation helpers of ground units, shared with the cameras and the moving vehicles.
namespace SimulationSystem
{
// The rotation part of a row-major matrix (rows of four) as a quaternion (x, y, z, w) by the
// trace method; the caller pre-fills out with (0, 0, 0, 1).
void doubleMatrixToQuaternion(const double matrix[16], double out[4]);

// The angle between the two quaternions (both normalised in place), signed against the axis:
// −sign((a × b) · axis) · angle.
float signedQuaternionAngle(double a[4], double b[4], const double axis[3]);
} // namespace SimulationSystem
