/*
 * Checks the conversions between quaternions and rotation matrices in both directions. Matrices go
 * through matrixToQuaternion(), with inputs chosen to reach each of its branches, and
 * quaternionToMatrix() is checked element by element.
 */
#include "objects/RotationHelpers.h"

#include <gtest/gtest.h>

namespace
{
using namespace SimulationSystem;

Math::Matrix<4, float> basisOf(const Math::Rotation3<float>& q)
{
  Math::Matrix<4, float> m = Math::Matrix<4, float>::identity();
  q.getBasis(m);
  return m;
}

TEST(RotationHelpersTest, HalfTurnsPickTheirBranchExactly)
{
  struct Case
  {
    float diagonal[3];
    Math::Rotation3<float> expected;
  };
  // Components are in the order x, y, z, w. A half turn about x has the diagonal (1, −1, −1) and w
  // = 0, so x has to be the component found first.
  for (const Case& c : {Case{{1, -1, -1}, {1, 0, 0, 0}}, Case{{-1, 1, -1}, {0, 1, 0, 0}},
                        Case{{-1, -1, 1}, {0, 0, 1, 0}}, Case{{1, 1, 1}, {0, 0, 0, 1}}})
  {
    Math::Matrix<4, float> m = Math::Matrix<4, float>::identity();
    for (int i = 0; i < 3; ++i)
      m.m[i][i] = c.diagonal[i];
    EXPECT_EQ(matrixToQuaternion(m), c.expected) << c.diagonal[0] << c.diagonal[1] << c.diagonal[2];
  }
}

TEST(RotationHelpersTest, RoundTripThroughEachBranch)
{
  struct Case
  {
    float angle;
    Math::Vector<3, float> axis;
  };
  // A small turn (trace branch), then turns of 3 rad about axes near x, y and z.
  for (const Case& c : {Case{0.5f, {1, 2, 3}}, Case{3.0f, {1, 0.2f, 0.1f}}, Case{3.0f, {0.2f, 1, 0.1f}},
                        Case{3.0f, {0.1f, 0.2f, 1}}})
  {
    Math::Rotation3<float> q;
    q.setAngleAxis(c.angle, Math::normalized(c.axis));
    Math::Rotation3<float> back = matrixToQuaternion(basisOf(q));
    EXPECT_NEAR(back.x, q.x, 1e-6);
    EXPECT_NEAR(back.y, q.y, 1e-6);
    EXPECT_NEAR(back.z, q.z, 1e-6);
    EXPECT_NEAR(back.w, q.w, 1e-6);
  }
}

TEST(RotationHelpersTest, QuaternionToMatrixWritesOnlyTheRotation)
{
  Math::Matrix<4, double> m{};
  m.set(5);
  quaternionToMatrix({0, 0.70710678118654752, 0, 0.70710678118654752}, m);
  // A quarter turn about y; a transposed result would swap the signs of these two elements.
  EXPECT_NEAR(m.m[0][2], 1.0, 1e-15);
  EXPECT_NEAR(m.m[2][0], -1.0, 1e-15);
  EXPECT_NEAR(m.m[0][0], 0.0, 1e-15);
  EXPECT_EQ(m.m[1][1], 1.0);
  // The 5 set beforehand must survive in the corner.
  EXPECT_EQ(m.m[3][3], 5.0);
  EXPECT_EQ(m.m[3][0], 0.0);
  EXPECT_EQ(m.m[0][3], 0.0);
}
} // namespace
