#include "objects/RotationHelpers.h"

#include <cmath>

namespace SimulationSystem
{
Math::Rotation3<float> matrixToQuaternion(const Math::Matrix<4, float>& matrix)
{
  const auto& m = matrix.m;
  Math::Rotation3<float> q;
  float trace = m[0][0] + m[1][1] + m[2][2];
  if (trace >= 0.0f)
  {
    float s = std::sqrt(trace + 1.0f);
    float k = 0.5f / s;
    q = {(m[2][1] - m[1][2]) * k, (m[0][2] - m[2][0]) * k, (m[1][0] - m[0][1]) * k, s * 0.5f};
  }
  else if (m[0][0] >= m[1][1] && m[2][2] <= m[0][0])
  {
    float s = std::sqrt(m[0][0] - m[1][1] - m[2][2] + 1.0f);
    float k = 0.5f / s;
    q = {s * 0.5f, (m[0][1] + m[1][0]) * k, (m[0][2] + m[2][0]) * k, (m[2][1] - m[1][2]) * k};
  }
  else if (m[0][0] < m[1][1] && m[2][2] <= m[1][1])
  {
    float s = std::sqrt(m[1][1] - m[0][0] - m[2][2] + 1.0f);
    float k = 0.5f / s;
    q = {(m[0][1] + m[1][0]) * k, s * 0.5f, (m[1][2] + m[2][1]) * k, (m[0][2] - m[2][0]) * k};
  }
  else
  {
    float s = std::sqrt(m[2][2] - m[0][0] - m[1][1] + 1.0f);
    float k = 0.5f / s;
    q = {(m[0][2] + m[2][0]) * k, (m[1][2] + m[2][1]) * k, s * 0.5f, (m[1][0] - m[0][1]) * k};
  }
  return q;
}

Math::Rotation3<float> matrixToQuaternion(const Math::Matrix<4, double>& m)
{
  return matrixToQuaternion(Math::convert<float>(m));
}

void quaternionToMatrix(const Math::Rotation3<double>& q, Math::Matrix<4, double>& m)
{
  q.getBasis(m);
}
} // namespace SimulationSystem
