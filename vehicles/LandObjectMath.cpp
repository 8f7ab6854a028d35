/*
 * Turns rotation matrices into quaternions and measures a signed angle between two quaternions.
 * Both work on plain double arrays with w in the last place, and neither allocates or keeps state.
 */
#include "vehicles/LandObjectMath.h"

#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr float LAND_PI = 3.1415927f;

double at(const double m[16], int row, int column)
{
  return m[row * 4 + column];
}

// A zero-length quaternion is left unchanged, which avoids dividing by zero.
void normaliseQuaternion(double q[4])
{
  const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (length > 0.0)
    for (int i = 0; i < 4; ++i)
      q[i] /= length;
}
} // namespace

void doubleMatrixToQuaternion(const double m[16], double out[4])
{
  const double m00 = at(m, 0, 0), m11 = at(m, 1, 1), m22 = at(m, 2, 2);
  const double trace = m00 + m11 + m22;
  // With a trace of at least 0, s is at least 1 and safe as a divisor. The identity has trace 3,
  // so s = 2, w = 1 and x, y, z are 0.
  if (trace >= 0.0)
  {
    const double s = std::sqrt(trace + 1.0);
    out[3] = s / 2.0;
    out[0] = (at(m, 2, 1) - at(m, 1, 2)) / (2.0 * s);
    out[1] = (at(m, 0, 2) - at(m, 2, 0)) / (2.0 * s);
    out[2] = (at(m, 1, 0) - at(m, 0, 1)) / (2.0 * s);
  }
  else if (m00 >= m11 && !(m22 > m00))
  {
    // For a negative trace the largest diagonal element picks the branch, keeping the root well
    // away from zero. A half turn about x has the diagonal 1, -1, -1, so s = 2 and x = 1.
    const double s = std::sqrt(m00 - m11 - m22 + 1.0);
    out[0] = s / 2.0;
    out[1] = (at(m, 0, 1) + at(m, 1, 0)) / (2.0 * s);
    out[2] = (at(m, 0, 2) + at(m, 2, 0)) / (2.0 * s);
    out[3] = (at(m, 2, 1) - at(m, 1, 2)) / (2.0 * s);
  }
  else if (!(m22 > m11))
  {
    const double s = std::sqrt(m11 - m22 - m00 + 1.0);
    out[1] = s / 2.0;
    out[2] = (at(m, 1, 2) + at(m, 2, 1)) / (2.0 * s);
    out[0] = (at(m, 0, 1) + at(m, 1, 0)) / (2.0 * s);
    out[3] = (at(m, 0, 2) - at(m, 2, 0)) / (2.0 * s);
  }
  else
  {
    const double s = std::sqrt(m22 - m00 - m11 + 1.0);
    out[2] = s / 2.0;
    out[0] = (at(m, 0, 2) + at(m, 2, 0)) / (2.0 * s);
    out[1] = (at(m, 1, 2) + at(m, 2, 1)) / (2.0 * s);
    out[3] = (at(m, 1, 0) - at(m, 0, 1)) / (2.0 * s);
  }
}

float signedQuaternionAngle(double a[4], double b[4], const double axis[3])
{
  normaliseQuaternion(a);
  normaliseQuaternion(b);
  const double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // Rounding can push the product just past 1 or -1, where acos would give NaN.
  const float angle = d > 1.0 ? 0.0f : d < -1.0 ? LAND_PI : float(std::acos(d));
  const double cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const float s = float(cross[0] * axis[0] + cross[1] * axis[1] + cross[2] * axis[2]);
  // With no component along the axis there is no sign to give, so the result is 0 whatever the
  // angle.
  if (s == 0.0f)
    return 0.0f;
  return s > 0.0f ? -angle : angle;
}
} // namespace SimulationSystem
