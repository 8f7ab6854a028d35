#pragma once
// Conversions between orientation quaternions and the rotation rows of body matrices.
#include "interfaces/math/Matrix.h"
#include "interfaces/math/Rotation3.h"
#include "interfaces/math/Vector.h"

namespace SimulationSystem
{
Math::Rotation3<float> matrixToQuaternion(const Math::Matrix<4, float>& m);
Math::Rotation3<float> matrixToQuaternion(const Math::Matrix<4, double>& m);

// The orientation of three placement angles (radians): the third about z, then the first about
// x, then the second (the yaw) about y.
Math::Rotation3<float> anglesToQuaternion(float a, float b, float c);

// Writes the 3 × 3 rotation part of m; the other elements are left as they are.
void quaternionToMatrix(const Math::Rotation3<double>& q, Math::Matrix<4, double>& m);

// The inverse of a transform whose axis rows are mutually orthogonal (rotated, scaled, translated);
// an axis row of length 0 stays as it is.
Math::Matrix<4, double> invertOrthogonalMatrix(const Math::Matrix<4, double>& m);

// A world point and a world direction in the frame of a body's world matrix (rows 0 to 2 its
// axes, row 3 its position).
Math::Vector<3, float> worldPointToBody(const Math::Matrix<4, double>& m, const double p[3]);
Math::Vector<3, float> worldVectorToBody(const Math::Matrix<4, double>& m, const float v[3]);
} // namespace SimulationSystem
