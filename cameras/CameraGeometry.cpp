#include "cameras/CameraGeometry.h"

#include "cameras/BaseCamera.h"

#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr double TWO_PI = 6.283185307179586;
constexpr double PI = 3.141592653589793;
// Near this the forward row is too close to vertical for a horizontal side axis.
constexpr double VERTICAL_LIMIT = 0.99;
constexpr double VIEW_RAY_LENGTH = 100.0;

// A zero-length vector stays as it is.
void normalise(double v[3])
{
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0.0)
    return;
  for (int i = 0; i < 3; ++i)
    v[i] /= length;
}

void cross(const double a[3], const double b[3], double out[3])
{
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Ry(yaw) x Rz(pitch) for row vectors.
void yawPitchRotation(const float angles[3], double r[3][3])
{
  const double cy = std::cos(double(angles[0]));
  const double sy = std::sin(double(angles[0]));
  const double cp = std::cos(double(angles[1]));
  const double sp = std::sin(double(angles[1]));
  const double ry[3][3] = {{cy, 0.0, sy}, {0.0, 1.0, 0.0}, {-sy, 0.0, cy}};
  const double rz[3][3] = {{cp, sp, 0.0}, {-sp, cp, 0.0}, {0.0, 0.0, 1.0}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[i][j] = ry[i][0] * rz[0][j] + ry[i][1] * rz[1][j] + ry[i][2] * rz[2][j];
}

bool isZero(const float angles[3])
{
  return angles[0] * angles[0] + angles[1] * angles[1] + angles[2] * angles[2] == 0.0f;
}

// m (3 x 3, rows of stride columns) := r x m.
template <class T>
void turnRows(T* m, int stride, const double r[3][3])
{
  double result[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      result[i][j] = r[i][0] * double(m[j]) + r[i][1] * double(m[stride + j]) + r[i][2] * double(m[2 * stride + j]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m[i * stride + j] = T(result[i][j]);
}
} // namespace

void makeLookBasis(const double to[3], const double from[3], double basis[16])
{
  double forward[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  normalise(forward);
  double up[3];
  double side[3];
  if (std::fabs(forward[1]) < VERTICAL_LIMIT)
  {
    side[0] = -forward[2];
    side[1] = 0.0;
    side[2] = forward[0];
    normalise(side);
    cross(side, forward, up);
  }
  else
  {
    up[0] = -forward[1];
    up[1] = forward[0];
    up[2] = 0.0;
    normalise(up);
    cross(forward, up, side);
  }
  for (int i = 0; i < 3; ++i)
  {
    basis[i] = forward[i];
    basis[4 + i] = up[i];
    basis[8 + i] = side[i];
  }
}

void rotateByYawPitch(double matrix[16], const float angles[3])
{
  if (isZero(angles))
    return;
  double r[3][3];
  yawPitchRotation(angles, r);
  turnRows(matrix, 4, r);
}

void rotateFloatBasisByYawPitch(float basis[9], const float angles[3])
{
  if (isZero(angles))
    return;
  double r[3][3];
  yawPitchRotation(angles, r);
  turnRows(basis, 3, r);
}

void getViewRay(const CBaseCamera& camera, float start[3], float end[3])
{
  const SViewState& view = camera.getCalculatedView();
  for (int i = 0; i < 3; ++i)
  {
    start[i] = float(view.m_Position[i]);
    end[i] = float(view.m_Position[i] + VIEW_RAY_LENGTH * view.m_Matrix[i]);
  }
}

double getHeadingAngle(const double matrix[16])
{
  double angle = std::asin(-matrix[2]);
  if (matrix[10] < 0.0)
    angle = PI - angle;
  if (angle < 0.0)
    angle += TWO_PI;
  // pi - asin(-1) is 3 pi / 2; asin never gives below -pi / 2, so one turn is the most to add,
  // but a rounded sum may land on 2 pi itself.
  return angle >= TWO_PI ? 0.0 : angle;
}
} // namespace SimulationSystem
