// The matrix-to-quaternion conversion of ground units against Eigen's on every branch, and the
// signed angle between two orientations.
#include "objects/RotationHelpers.h"
#include "vehicles/LandObjectMath.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>

using namespace SimulationSystem;

namespace
{
// Row-major 4 × 4 of a rotation about the axis.
void rotation(double angle, const Eigen::Vector3d& axis, double out[16])
{
  const Eigen::Matrix3d r = Eigen::AngleAxisd(angle, axis.normalized()).toRotationMatrix();
  for (int i = 0; i < 16; ++i)
    out[i] = 0.0;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      out[row * 4 + column] = r(row, column);
  out[15] = 1.0;
}

} // namespace

TEST(LandObjectMath, QuaternionMatchesEigenOnEveryBranchAndRoundTrips)
{
  struct SCase
  {
    const char* m_pBranch;
    double m_dAngle;
    Eigen::Vector3d m_Axis;
  } cases[] = {
    {"trace", 0.7, {0.2, 1.0, 0.3}},
    {"x largest", 3.0, {1.0, 0.1, 0.2}},
    {"y largest", 3.0, {0.1, 1.0, 0.2}},
    {"z largest", 3.0, {0.1, 0.2, 1.0}},
  };
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_pBranch);
    double m[16];
    rotation(c.m_dAngle, c.m_Axis, m);
    double q[4] = {0.0, 0.0, 0.0, 1.0};
    doubleMatrixToQuaternion(m, q);
    Eigen::Matrix3d r;
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 3; ++column)
        r(row, column) = m[row * 4 + column];
    const Eigen::Quaterniond expected(r);
    const double sign = (q[3] * expected.w() + q[0] * expected.x() + q[1] * expected.y() + q[2] * expected.z()) < 0.0 ? -1.0 : 1.0;
    EXPECT_NEAR(sign * q[0], expected.x(), 1e-12);
    EXPECT_NEAR(sign * q[1], expected.y(), 1e-12);
    EXPECT_NEAR(sign * q[2], expected.z(), 1e-12);
    EXPECT_NEAR(sign * q[3], expected.w(), 1e-12);
    // The record carries each component as a 16-bit fraction.
    auto packed = [](double v) { return std::round(v * 32767.0) / 32767.0; };
    const Math::Rotation3<double> sent(packed(q[0]), packed(q[1]), packed(q[2]), packed(q[3]));
    Math::Matrix<4, double> back = Math::Matrix<4, double>::identity();
    quaternionToMatrix(sent, back);
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 3; ++column)
        EXPECT_NEAR(back.m[row][column], m[row * 4 + column], 4.0 / 32767.0);
  }
}

TEST(LandObjectMath, SignedAngleClampsAndTakesItsSignFromTheAxis)
{
  const double up[3] = {0.0, 1.0, 0.0};
  // Normalised, this one's square comes out slightly above one: no angle.
  const double q[4] = {0.524560164915884, -0.9957878932977786, -0.10922561189039715, 0.44308006468156513};
  double a[4] = {q[0], q[1], q[2], q[3]};
  double b[4] = {q[0], q[1], q[2], q[3]};
  EXPECT_EQ(signedQuaternionAngle(a, b, up), 0.0f);

  // Quarter turns about x and about z are π/3 apart; (x × z) points down y.
  const double half = std::sqrt(0.5);
  double aboutX[4] = {half, 0.0, 0.0, half};
  double aboutZ[4] = {0.0, 0.0, half, half};
  EXPECT_NEAR(signedQuaternionAngle(aboutX, aboutZ, up), float(std::acos(0.5)), 1e-6f);
  double aboutX2[4] = {half, 0.0, 0.0, half};
  double aboutZ2[4] = {0.0, 0.0, half, half};
  EXPECT_NEAR(signedQuaternionAngle(aboutZ2, aboutX2, up), -float(std::acos(0.5)), 1e-6f);
  // Opposite: the float π, signed by a tiny cross component along the axis.
  double p[4] = {1e-9, 0.0, 0.0, 1.0};
  double n[4] = {0.0, 0.0, -1e-9, -1.0};
  EXPECT_EQ(signedQuaternionAngle(p, n, up), -3.1415927f);
}
