/*
 * Pins down the conventions of the math library with numbers worked by hand. Vectors are rows
 * multiplied from the left, the translation lies in row 3, and a positive quarter turn about y
 * takes x to z. Matrices, rotations and the float and double helpers meet in that same quarter
 * turn, so a sign or order changed in one of them shows up against the others. Results that carry
 * rounding go through the expectNear overloads; the rest are compared exactly. Zero vectors,
 * singular matrices and missed triangles have defined answers, which are checked too.
 */
#include "interfaces/math/3DMath.h"
#include "interfaces/math/Matrix.h"
#include "interfaces/math/Rotation3.h"
#include "interfaces/math/Vector.h"
#include "interfaces/math/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using Vec3d = Math::Vector<3, double>;
using Mat3d = Math::Matrix<3, double>;
using Mat4d = Math::Matrix<4, double>;
using Quatd = Math::Rotation3<double>;
constexpr double kPi = std::numbers::pi;
// The square root of one half, not 0.5: sine and cosine of 45 degrees, the half angle of a quarter
// turn.
constexpr double kHalf = 0.70710678118654752;

void expectNear(const Vec3d& a, const Vec3d& b, double tolerance = 1e-12)
{
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

template <int N>
void expectNear(const Math::Matrix<N, double>& a, const Math::Matrix<N, double>& b, double tolerance = 1e-12)
{
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c)
      EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "element " << r << "," << c;
}

// Compares component by component, so a rotation and its negative count as different here although
// they turn alike.
void expectNear(const Quatd& a, const Quatd& b, double tolerance = 1e-12)
{
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
  EXPECT_NEAR(a.w, b.w, tolerance);
}

TEST(MathVectorTest, ComponentsArithmeticAndLayout)
{
  // The sizes leave no room for padding: the components lie packed one after another.
  static_assert(sizeof(Math::Vector<3, float>) == 12);
  static_assert(sizeof(Math::Vector<3, double>) == 24);
  static_assert(sizeof(Math::Vector<4, float>) == 16);
  Vec3d a{1, 2, 3};
  Vec3d b{4, -5, 6};
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[2], 3);
  // Index and name reach the same storage: what is written to a[1] is read back from y.
  a[1] = 7;
  EXPECT_EQ(a.y, 7);
  a.y = 2;
  EXPECT_EQ(a + b, (Vec3d{5, -3, 9}));
  EXPECT_EQ(a - b, (Vec3d{-3, 7, -3}));
  EXPECT_EQ(a * 2.0, (Vec3d{2, 4, 6}));
  EXPECT_EQ(Math::dot(a, b), 12.0);
  // By components: 2*6 - 3*(-5) = 27, 3*4 - 1*6 = 6 and 1*(-5) - 2*4 = -13.
  EXPECT_EQ(Math::cross(a, b), (Vec3d{27, 6, -13}));
  EXPECT_EQ(Math::length(Vec3d{3, 4, 12}), 13.0);
  // A vector without length has no direction; it stays zero instead of turning into NaN.
  EXPECT_EQ(Math::normalized(Vec3d{0, 0, 0}), (Vec3d{0, 0, 0}));
  EXPECT_EQ(Math::normalized(Vec3d{0, 0, -2}), (Vec3d{0, 0, -1}));
}

TEST(MathMatrixTest, SetTransposeAndProduct)
{
  static_assert(sizeof(Mat4d) == 128);
  Mat3d a{{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}};
  Mat3d b{{{0, 1, 0}, {1, 0, 0}, {2, 0, 1}}};
  // Rows of a times columns of b; the first element is 1*0 + 2*1 + 3*2 = 8.
  EXPECT_EQ(Math::multiply(a, b), (Mat3d{{{8, 1, 3}, {17, 4, 6}, {28, 7, 10}}}));
  EXPECT_EQ(Math::transpose(a), (Mat3d{{{1, 4, 7}, {2, 5, 8}, {3, 6, 10}}}));
  Mat3d i{};
  // Puts the number on the diagonal only, so 1 gives the identity.
  i.set(1);
  EXPECT_EQ(Math::multiply(a, i), a);
  // A vector of ones sums the columns, 1 + 4 + 7 = 12. Multiplied from the other side it would sum
  // the rows and begin with 6.
  EXPECT_EQ(Math::multiply(Vec3d{1, 1, 1}, a), (Vec3d{12, 15, 19}));

  Mat4d y;
  y.makeRotationY(0);
  EXPECT_EQ(y, Mat4d::identity());
  y.makeRotationY(kPi / 2);
  expectNear(y, Mat4d{{{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}}});
}

TEST(MathMatrixTest, RowVectorsMapPointsThroughAxesAndTranslation)
{
  Mat4d t = Mat4d::identity();
  t.makeRotationY(kPi / 2);
  t.setRow3(3, {10, 20, 30});
  // x maps to row 0 = (0, 0, 1), then the translation row is added
  expectNear(Math::transformPoint(Vec3d{2, 0, 0}, t), Vec3d{10, 20, 32});
  // A direction is only turned; the translation row is left out.
  expectNear(Math::transformVector(Vec3d{2, 0, 0}, t), Vec3d{0, 0, 2});
  // The z axis maps to row 2 = (-1, 0, 0), so 10 - 1 = 9 in x.
  expectNear(Math::transformPoint(Vec3d{0, 0, 1}, t), Vec3d{9, 20, 30});
}

TEST(MathMatrixTest, InverseOfGeneralAndSingularMatrices)
{
  Mat3d a{{{2, 0, 0}, {0, 4, 0}, {0, 0, 0.5}}};
  Mat3d inv{};
  ASSERT_TRUE(_3DMath::matrixInverse(a, inv));
  expectNear(inv, Mat3d{{{0.5, 0, 0}, {0, 0.25, 0}, {0, 0, 2}}});

  // Needs a row swap: the first pivot is zero.
  Mat3d b{{{0, 1, 2}, {1, 0, 3}, {4, -3, 8}}};
  ASSERT_TRUE(_3DMath::matrixInverse(b, inv));
  expectNear(inv, Mat3d{{{-4.5, 7, -1.5}, {-2, 4, -1}, {1.5, -2, 0.5}}});

  Mat4d t = Mat4d::identity();
  t.makeRotationY(0.3);
  t.setRow3(3, {1, -2, 5});
  Mat4d ti{};
  ASSERT_TRUE(_3DMath::matrixInverse(t, ti));
  expectNear(Math::multiply(t, ti), Mat4d::identity());

  // The second row is twice the first, so no inverse exists. The call answers false and leaves the
  // output as it was, with 7 on the diagonal.
  Mat3d singular{{{1, 2, 3}, {2, 4, 6}, {0, 0, 1}}};
  Mat3d untouched{};
  untouched.set(7);
  EXPECT_FALSE(_3DMath::matrixInverse(singular, untouched));
  EXPECT_EQ(untouched.m[0][0], 7);
  EXPECT_EQ(untouched.m[0][1], 0);
}

TEST(MathRotationTest, AngleAxisBasisAndProduct)
{
  Quatd yaw;
  yaw.setAngleAxis(kPi / 2, {0, 1, 0});
  // The vector part is the axis times the sine of half the angle, and w, stored last, is the
  // cosine of that half.
  expectNear(yaw, Quatd{0, kHalf, 0, kHalf});
  Mat3d basis{};
  yaw.getBasis(basis);
  expectNear(basis, Mat3d{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}});

  // Hamilton product: i × j = k, j × i = −k.
  EXPECT_EQ((Quatd{1, 0, 0, 0} * Quatd{0, 1, 0, 0}), (Quatd{0, 0, 1, 0}));
  EXPECT_EQ((Quatd{0, 1, 0, 0} * Quatd{1, 0, 0, 0}), (Quatd{0, 0, -1, 0}));

  // The basis of a product is the product of the bases in the same order.
  Quatd a;
  // The two axes differ, so the turns don't commute and a product taken in the wrong order would
  // fail below.
  a.setAngleAxis(0.7, Math::normalized(Vec3d{1, 2, -1}));
  Quatd b;
  b.setAngleAxis(-1.9, Math::normalized(Vec3d{0, 1, 3}));
  Mat3d ma{}, mb{}, mab{};
  a.getBasis(ma);
  b.getBasis(mb);
  (a * b).getBasis(mab);
  expectNear(mab, Math::multiply(ma, mb));

  Quatd n{0, 3, 0, 4};
  // Divides by the length, the root of 9 + 16, which is 5.
  n.normalize();
  expectNear(n, Quatd{0, 0.6, 0, 0.8});
}

TEST(MathRotationTest, SlerpEndsMidpointAndShorterArc)
{
  Quatd a;
  Quatd b;
  b.setAngleAxis(kPi / 2, {0, 1, 0});
  expectNear(Math::slerp(a, b, 0.0), a);
  expectNear(Math::slerp(a, b, 1.0), b);
  Quatd quarter;
  quarter.setAngleAxis(kPi / 4, {0, 1, 0});
  // Half the way from no turn to 90 degrees is the 45 degree turn.
  expectNear(Math::slerp(a, b, 0.5), quarter);
  // −b is the same turn: the blend still takes the short way.
  expectNear(Math::slerp(a, Quatd{-b.x, -b.y, -b.z, -b.w}, 0.5), quarter);
  // Nearly equal rotations blend linearly and stay unit length.
  Quatd c;
  c.setAngleAxis(1e-4, {1, 0, 0});
  Quatd m = Math::slerp(a, c, 0.5);
  EXPECT_NEAR(Math::dot(m, m), 1.0, 1e-12);
  // Half of the 1e-4 turn is 0.5e-4, and the vector part takes the sine of half of that again.
  EXPECT_NEAR(m.x, std::sin(0.25e-4), 1e-9);
}

TEST(MathGeometryTest, AnglesSignAreaAndProjection)
{
  // The angle is counted from the axis of the second argument, as atan2(first, second) gives it,
  // so (1, 0) is a quarter turn and (0, 1) is zero.
  EXPECT_DOUBLE_EQ(_3DMath::Get2DAngle(1.0, 0.0), kPi / 2);
  EXPECT_DOUBLE_EQ(_3DMath::Get2DAngle(0.0, 1.0), 0.0);
  EXPECT_DOUBLE_EQ(_3DMath::Get2DAngle(0.0, -1.0), kPi);
  EXPECT_DOUBLE_EQ(_3DMath::Get2DAngle(-1.0, 0.0), -kPi / 2);
  // Here the angle runs from the x axis and isn't negative: straight down is 1.5 pi, not -pi / 2.
  EXPECT_DOUBLE_EQ(_3DMath::GetAngleOfVector(Math::Vector<2, double>{0, -1}), 1.5 * kPi);
  EXPECT_EQ(_3DMath::sign(-3.0f), -1.0f);
  EXPECT_EQ(_3DMath::sign(0.0f), 0.0f);
  EXPECT_EQ(_3DMath::sign(0.1f), 1.0f);
  // A right angle with legs of 3 and 4, so half of 12.
  EXPECT_DOUBLE_EQ(_3DMath::GetFaceSquare(Vec3d{1, 1, 1}, Vec3d{4, 1, 1}, Vec3d{1, 5, 1}), 6.0);
  // Takes out the part along the normal, which needn't have unit length. A zero normal leaves the
  // vector unchanged.
  EXPECT_EQ(_3DMath::ProjectOnFace(Vec3d{1, 2, 3}, Vec3d{0, 2, 0}), (Vec3d{1, 0, 3}));
  EXPECT_EQ(_3DMath::ProjectOnFace(Vec3d{1, 2, 3}, Vec3d{0, 0, 0}), (Vec3d{1, 2, 3}));
}

TEST(MathGeometryTest, SegmentCrossesTriangle)
{
  // The triangle lies in the plane y = 0, with x + z = 4 as its long side.
  Vec3d a{0, 0, 0}, b{4, 0, 0}, c{0, 0, 4};
  Vec3d hit{-1, -1, -1};
  ASSERT_TRUE(_3DMath::LineCrossFace(a, b, c, Vec3d{1, 3, 1}, Vec3d{1, -1, 1}, hit));
  expectNear(hit, Vec3d{1, 0, 1});
  // Outside the triangle, short of the plane, and parallel to it.
  Vec3d kept{9, 9, 9};
  // Meets the plane at (3, 0, 3), beyond the long side since 3 + 3 > 4. The next one stops at y =
  // 0.5, and the third runs inside the plane itself, which counts as no hit although it passes
  // over the triangle.
  EXPECT_FALSE(_3DMath::LineCrossFace(a, b, c, Vec3d{3, 1, 3}, Vec3d{3, -1, 3}, kept));
  EXPECT_FALSE(_3DMath::LineCrossFace(a, b, c, Vec3d{1, 3, 1}, Vec3d{1, 0.5, 1}, kept));
  EXPECT_FALSE(_3DMath::LineCrossFace(a, b, c, Vec3d{-1, 0, 1}, Vec3d{5, 0, 1}, kept));
  // The hit point is written only when there is a hit.
  EXPECT_EQ(kept, (Vec3d{9, 9, 9}));
}
} // namespace

TEST(MathVectorHelpersTest, NormaliseConvertAndTransform)
{
  using namespace Math;
  EXPECT_EQ(normalizedVector3f({0.0f, 3.0f, 4.0f}), (Vector3f{0.0f, 0.6f, 0.8f}));
  EXPECT_EQ(normalizedVector3f({0.0f, 0.0f, 0.0f}), (Vector3f{0.0f, 0.0f, 0.0f}));
  Vector3d d{0.0, 0.0, 0.0};
  normalizeVector3d(d);
  EXPECT_EQ(d, (Vector3d{0.0, 0.0, 0.0}));
  Vector3f f{2.0f, 0.0f, 0.0f};
  normalizeVector3f(f);
  EXPECT_EQ(f.x, 1.0f);
  EXPECT_EQ(vectorLength3d({3.0, 4.0, 12.0}), 13.0);
  EXPECT_EQ(crossProduct3f({1, 0, 0}, {0, 1, 0}), (Vector3f{0, 0, 1}));
  EXPECT_EQ(subtractVector3d({1, 2, 3}, {1, 1, 1}), (Vector3d{0, 1, 2}));
  // Halves are exact in float, so the way there and back loses nothing.
  EXPECT_EQ(vector3fToVector3d(vector3dToVector3f({0.5, 1.5, 2.5})), (Vector3d{0.5, 1.5, 2.5}));

  Matrix4d m = Matrix4d::identity().makeRotationY(kPi / 2);
  m.m[3][0] = 10.0;
  EXPECT_TRUE(matrix4fToMatrix4d(matrix4dToMatrix4f(m)).m[3][0] == 10.0);
  // The last argument weighs the translation row: 1 moves a point by it, 0 leaves a direction
  // unmoved. The x axis turns to z, so the point ends at (10, 0, 1) and the direction at (0, 0,
  // 1).
  Vector3d point = transformPointByMatrix(m, {1.0, 0.0, 0.0}, 1.0);
  Vector3d direction = transformPointByMatrix(m, {1.0, 0.0, 0.0}, 0.0);
  EXPECT_NEAR(point.x, 10.0, 1e-12);
  EXPECT_NEAR(point.z, 1.0, 1e-12);
  EXPECT_NEAR(direction.x, 0.0, 1e-12);
  EXPECT_NEAR(direction.z, 1.0, 1e-12);
}
