#pragma once
// Conversions between orientation quaternions and the rotation rows of body matrices.
#include "interfaces/math/Matrix.h"
#include "interfaces/math/Rotation3.h"
#include "interfaces/math/Vector.h"

#include <cmath>

namespace SimulationSystem
{
// The orientation of rotation rows m[0..2][0..2] (a matrix's or a bare 3 × 3 array); inline, as a
// free store builds its orientation from its rows at every step.
template <class Rows>
Math::Rotation3<float> rowsToQuaternion(const Rows& m)
{
  const float trace = m[0][0] + m[1][1] + m[2][2];
  if (trace >= 0.0f)
  {
    const float s = std::sqrt(trace + 1.0f);
    const float k = 0.5f / s;
    return {(m[2][1] - m[1][2]) * k, (m[0][2] - m[2][0]) * k, (m[1][0] - m[0][1]) * k, s * 0.5f};
  }
  if (m[0][0] >= m[1][1] && m[2][2] <= m[0][0])
  {
    const float s = std::sqrt(m[0][0] - m[1][1] - m[2][2] + 1.0f);
    const float k = 0.5f / s;
    return {s * 0.5f, (m[0][1] + m[1][0]) * k, (m[0][2] + m[2][0]) * k, (m[2][1] - m[1][2]) * k};
  }
  if (m[0][0] < m[1][1] && m[2][2] <= m[1][1])
  {
    const float s = std::sqrt(m[1][1] - m[0][0] - m[2][2] + 1.0f);
    const float k = 0.5f / s;
    return {(m[0][1] + m[1][0]) * k, s * 0.5f, (m[1][2] + m[2][1]) * k, (m[0][2] - m[2][0]) * k};
  }
  const float s = std::sqrt(m[2][2] - m[0][0] - m[1][1] + 1.0f);
  const float k = 0.5f / s;
  return {(m[0][2] + m[2][0]) * k, (m[1][2] + m[2][1]) * k, s * 0.5f, (m[1][0] - m[0][1]) * k};
}

Math::Rotation3<float> matrixToQuaternion(const Math::Matrix<4, float>& m);
Math::Rotation3<float> matrixToQuaternion(const Math::Matrix<4, double>& m);

// The orientation of three placement angles (radians): the third about z, then the first about
// x, then the second (the yaw) about y.
Math::Rotation3<float> anglesToQuaternion(float a, float b, float c);

// Writes the 3 × 3 rotation part of m; the other elements are left as they are. Inline: every
// body's step builds its matrix with it.
inline void quaternionToMatrix(const Math::Rotation3<double>& q, Math::Matrix<4, double>& m)
{
  q.getBasis(m);
}

// The inverse of a transform whose axis rows are mutually orthogonal (rotated, scaled, translated);
// an axis row of length 0 stays as it is.
Math::Matrix<4, double> invertOrthogonalMatrix(const Math::Matrix<4, double>& m);

// A world point and a world direction in the frame of a body's world matrix (rows 0 to 2 its
// axes, row 3 its position).
Math::Vector<3, float> worldPointToBody(const Math::Matrix<4, double>& m, const double p[3]);
Math::Vector<3, float> worldVectorToBody(const Math::Matrix<4, double>& m, const float v[3]);
} // namespace SimulationSystem
