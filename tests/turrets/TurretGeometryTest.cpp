// The rotations shared by the turret and the gunner figure.
#include "turrets/TurretGeometry.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>

namespace
{
using namespace SimulationSystem;

// Pins the sign and multiplication conventions of the turret's rotation helpers, first with
// hand-worked cases, then with random rotations and Eigen as a reference. Matrices turn row
// vectors, so a quarter turn about z takes x to y, yet the signed angle from x to y about z is
// negative. Opposite vectors give 0 rather than pi, because their triple product with the axis
// vanishes. The random tests chain axis and angle to matrix, matrix to quaternion and back, and
// allow either sign of the quaternion.
TEST(TurretGeometryTest, SignedAngleIsNegativeAlongTheAxisAndZeroWithoutATripleProduct)
{
  EXPECT_FLOAT_EQ(signedAngleRadians({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), -std::numbers::pi_v<float> / 2);
  EXPECT_FLOAT_EQ(signedAngleRadians({0, 1, 0}, {1, 0, 0}, {0, 0, 1}), std::numbers::pi_v<float> / 2);
  EXPECT_FLOAT_EQ(signedAngleRadians({1, 0, 0}, {-1, 0, 0}, {0, 0, 1}), 0.0f);
  EXPECT_FLOAT_EQ(signedAngleRadians({1, 0, 0}, {0, 1, 0}, {1, 0, 0}), 0.0f);
}

TEST(TurretGeometryTest, IdentityAndZeroAngle)
{
  Matrix3f identity;
  identity.set(1.0f);
  const SQuaternion q = quaternionFromMatrix(identity);
  EXPECT_FLOAT_EQ(q.x, 0.0f);
  EXPECT_FLOAT_EQ(q.y, 0.0f);
  EXPECT_FLOAT_EQ(q.z, 0.0f);
  EXPECT_FLOAT_EQ(q.w, 1.0f);
  const Matrix3f back = matrixFromQuaternion(q);
  // An angle of zero must give the identity to the last bit, including the fourth row and column.
  const Matrix4d none = rotationMatrix4FromAxisAngle({0.0, 0.0, 1.0}, 0.0f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
    {
      if (r < 3 && c < 3)
      {
        EXPECT_FLOAT_EQ(back.m[r][c], r == c ? 1.0f : 0.0f);
      }
      EXPECT_DOUBLE_EQ(none.m[r][c], r == c ? 1.0 : 0.0);
    }
}

// Row vectors: turning x a quarter about z gives y.
TEST(TurretGeometryTest, AxisAngleTurnsRowVectors)
{
  // The float nearest pi / 2 is off by about 4e-8, which leaves a cosine of that size where 0 is
  // expected; the tolerance of 1e-7 covers it.
  const Matrix4d m = rotationMatrix4FromAxisAngle({0.0, 0.0, 1.0}, std::numbers::pi_v<float> / 2);
  EXPECT_NEAR(m.m[0][0], 0.0, 1e-7);
  EXPECT_NEAR(m.m[0][1], 1.0, 1e-7);
  EXPECT_NEAR(m.m[1][0], -1.0, 1e-7);
  EXPECT_DOUBLE_EQ(m.m[3][3], 1.0);
  EXPECT_DOUBLE_EQ(m.m[3][0], 0.0);
}

// Rotations of every trace sign round-trip through the quaternion, and the quaternion of an
// axis-angle rotation is (axis sin(a/2), cos(a/2)) up to sign.
TEST(TurretGeometryTest, RandomRotationsRoundTrip)
{
  std::mt19937 generator(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  // The trace is 1 + 2 cos(angle), negative beyond about 2.09, so this range reaches both signs.
  // It stops just short of pi.
  std::uniform_real_distribution<float> angles(-3.1f, 3.1f);
  for (int i = 0; i < 500; ++i)
  {
    Math::Vector<3, double> axis{unit(generator), unit(generator), unit(generator)};
    const double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // Dividing by a tiny length would magnify rounding in the axis, so such draws are skipped.
    if (length < 1e-3)
      continue;
    axis = {axis.x / length, axis.y / length, axis.z / length};
    const float angle = angles(generator);
    const Matrix4d m4 = rotationMatrix4FromAxisAngle(axis, angle);
    Matrix3f m;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        m.m[r][c] = float(m4.m[r][c]);
    const SQuaternion q = quaternionFromMatrix(m);
    const double s = std::sin(angle / 2.0);
    // The dot product of the two quaternions is close to 1 or -1, and its sign tells which of the
    // two equal forms came back.
    const double dot = q.w * std::cos(angle / 2.0) + (q.x * axis.x + q.y * axis.y + q.z * axis.z) * s;
    const double sign = dot >= 0.0 ? 1.0 : -1.0;
    EXPECT_NEAR(q.x, sign * axis.x * s, 1e-5) << i;
    EXPECT_NEAR(q.y, sign * axis.y * s, 1e-5) << i;
    EXPECT_NEAR(q.z, sign * axis.z * s, 1e-5) << i;
    EXPECT_NEAR(q.w, sign * std::cos(angle / 2.0), 1e-5) << i;
    const Matrix3f back = matrixFromQuaternion(q);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(back.m[r][c], m.m[r][c], 1e-6) << i;
  }
}
// Eigen as the reference: its matrices turn column vectors, ours row vectors (the transpose), and
// its quaternion stores (x, y, z, w) as ours does; q and -q are the same rotation.
TEST(TurretGeometryTest, RotationsMatchEigen)
{
  std::srand(11); // Eigen draws its random quaternions from std::rand
  for (int i = 0; i < 1000; ++i)
  {
    const Eigen::Quaterniond random = Eigen::Quaterniond::UnitRandom();
    const Eigen::AngleAxisd turn(random);
    const Eigen::Vector3d axis = turn.axis();
    const float angle = float(turn.angle());
    // Built from the angle after its rounding to float, so both sides turn by the same amount and
    // the rounding does not count as a difference.
    const Eigen::Matrix3d reference = Eigen::AngleAxisd(double(angle), axis).toRotationMatrix();

    const Matrix4d m4 = rotationMatrix4FromAxisAngle({axis.x(), axis.y(), axis.z()}, angle);
    Matrix3f m;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
      {
        EXPECT_NEAR(m4.m[r][c], reference(c, r), 1e-6) << i;
        m.m[r][c] = float(m4.m[r][c]);
      }

    const SQuaternion q = quaternionFromMatrix(m);
    Eigen::Matrix3d fromFloats;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        fromFloats(c, r) = m.m[r][c];
    // Eigen gets the same float matrix, transposed, so this comparison tests the extraction alone
    // and not the matrix's own rounding.
    const Eigen::Quaterniond expected(fromFloats);
    const double sign = q.x * expected.x() + q.y * expected.y() + q.z * expected.z() + q.w * expected.w() < 0.0 ? -1.0 : 1.0;
    EXPECT_NEAR(q.x, sign * expected.x(), 1e-6) << i;
    EXPECT_NEAR(q.y, sign * expected.y(), 1e-6) << i;
    EXPECT_NEAR(q.z, sign * expected.z(), 1e-6) << i;
    EXPECT_NEAR(q.w, sign * expected.w(), 1e-6) << i;

    const Matrix3f back = matrixFromQuaternion(q);
    // Eigen's constructor takes w first, although it stores w last.
    const Eigen::Matrix3d fromQuaternion = Eigen::Quaterniond(q.w, q.x, q.y, q.z).toRotationMatrix();
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
      {
        EXPECT_NEAR(back.m[r][c], m.m[r][c], 1e-6) << i;
        EXPECT_NEAR(back.m[r][c], fromQuaternion(c, r), 1e-6) << i;
      }
  }
}
} // namespace
