/*
 * Builds quaternions from angles or matrix rows, inverts transforms and brings world points and
 * directions into a body's frame. Matrices act on row vectors, with the axes in rows 0 to 2 and
 * the translation in row 3. The matrixToQuaternion overloads both end in rowsToQuaternion, which
 * works in float.
 */
#include "objects/RotationHelpers.h"

#include <cmath>

namespace SimulationSystem
{
Math::Rotation3<float> anglesToQuaternion(float a, float b, float c)
{
  Math::Rotation3<float> x, y, z;
  x.setAngleAxis(a, {1.0f, 0.0f, 0.0f});
  y.setAngleAxis(b, {0.0f, 1.0f, 0.0f});
  z.setAngleAxis(c, {0.0f, 0.0f, 1.0f});
  return z * x * y;
}

Math::Rotation3<float> matrixToQuaternion(const Math::Matrix<4, float>& matrix)
{
  return rowsToQuaternion(matrix.m);
}

Math::Rotation3<float> matrixToQuaternion(const Math::Matrix<4, double>& m)
{
  return matrixToQuaternion(Math::convert<float>(m));
}

Math::Matrix<4, double> invertOrthogonalMatrix(const Math::Matrix<4, double>& m)
{
  Math::Matrix<4, double> s = m;
  for (int r = 0; r < 3; ++r)
  {
    // The squared length is taken over all four elements of the row.
    const double squared = s.m[r][0] * s.m[r][0] + s.m[r][1] * s.m[r][1] + s.m[r][2] * s.m[r][2] + s.m[r][3] * s.m[r][3];
    // Dividing an axis by its squared length makes the transpose undo scale too: (2, 0, 0) becomes
    // (0.5, 0, 0). A zero row is skipped to avoid dividing by 0.
    if (squared != 0.0)
      for (int c = 0; c < 4; ++c)
        s.m[r][c] /= squared;
  }
  Math::Matrix<4, double> out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out.m[r][c] = r < 3 && c < 3 ? s.m[c][r] : 0.0;
  out.m[3][3] = 1.0;
  // The translation is negated and taken through the inverted axes: 4 along that axis gives −2.
  for (int i = 0; i < 3; ++i)
    out.m[3][i] = -(m.m[3][0] * s.m[i][0] + m.m[3][1] * s.m[i][1] + m.m[3][2] * s.m[i][2]);
  return out;
}

Math::Vector<3, float> worldPointToBody(const Math::Matrix<4, double>& m, const double p[3])
{
  // Subtracting in double before narrowing keeps precision far from the origin.
  const Math::Vector<3, double> offset = Math::Vector<3, double>{p[0], p[1], p[2]} - m.getRow3(3);
  Math::Vector<3, float> out;
  for (int axis = 0; axis < 3; ++axis)
    out[axis] = float(Math::dot(offset, m.getRow3(axis)));
  return out;
}

Math::Vector<3, float> worldVectorToBody(const Math::Matrix<4, double>& m, const float v[3])
{
  Math::Vector<3, float> out;
  for (int axis = 0; axis < 3; ++axis)
  {
    const Math::Vector<3, double> row = m.getRow3(axis);
    out[axis] = float(v[0] * row.x + v[1] * row.y + v[2] * row.z);
  }
  return out;
}
} // namespace SimulationSystem
