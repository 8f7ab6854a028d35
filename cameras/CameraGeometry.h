#pragma once
// Helpers with which the camera models and the camera system build and turn view bases. A basis
// is a row-major 4 x 4 matrix of row vectors: row 0 forward, row 1 up, row 2 side, row 3 the
// translation.
namespace SimulationSystem
{
class CBaseCamera;

// Looks from from towards to: rows 0 to 2 are set, the rest is left as it was.
void makeLookBasis(const double to[3], const double from[3], double basis[16]);
// Angles: yaw, pitch and a third value that only counts in the zero test. The rotation part
// becomes Ry(yaw) x Rz(pitch) x M; the translation row stays.
void rotateByYawPitch(double matrix[16], const float angles[3]);
// The same on a 3 x 3 single-precision basis.
void rotateFloatBasisByYawPitch(float basis[9], const float angles[3]);
// From the calculated view's position 100 m along its forward row.
void getViewRay(const CBaseCamera& camera, float start[3], float end[3]);
// The heading of a basis in [0, 2 pi).
double getHeadingAngle(const double matrix[16]);
} // namespace SimulationSystem
