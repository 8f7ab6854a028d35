/*
 * Exercises the parts of an animated body: matrices, world geometry, bounds, swept points and
 * anchors. A .col text in a temporary folder becomes a template of nodes, and an object built on
 * it holds one instance per node. Setting a channel marks the instance's local matrix stale, and a
 * changed value also moves the object's transform stamp. updateLocalTransforms rebuilds local
 * matrices; applyAnimation places the body in the world, after which world vertices and anchors
 * are read.
 */
#include "Shapes.h"
#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "tests/interfaces/common/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Collision;
using CollisionTest::placedAt;
using Math::Matrix4d;
using Math::Vector3d;
using Math::Vector3f;

namespace
{
// A body of three boxes: a base with an arm, the arm with a hand.
class CInstanceFixture : public ::testing::Test
{
protected:
  // The arm spans y 1 to 3 and the hand 3 to 3.5. Pivots are offsets from the parent, so 1 and 3
  // add up to 4 for the hand's origin.
  CInstanceFixture()
    : m_Path(m_Dir.write("arm.col", "allobjects = 3\n[object 0]\nname = base\nchildid = 1\n" +
                                        CollisionTest::cubeLines(2) +
                                        "[end]\n[object 1]\nname = arm\nchildid = 2\npivot = 0 1 0\n" +
                                        CollisionTest::boxLines(-0.5f, 1, -0.5f, 0.5f, 3, 0.5f) +
                                        "[end]\n[object 2]\nname = hand\npivot = 0 3 0\n" +
                                        CollisionTest::boxLines(-0.25f, 3, -0.25f, 0.25f, 3.5f, 0.25f) + "[end]\n"))
    , m_Template(nullptr, m_Prototype, m_Path)
    , m_Object(&m_Template)
  {
  }

  CConvexInstance& instance(int i) { return *m_Object.getInstance(i); }

  // Declaration order matters: members are built from top to bottom, so the file is written before
  // the template reads it, and the template exists before the object points at it.
  CTempDir m_Dir;
  std::string m_Path;
  CConvex m_Prototype;
  CAnimatedObjectTemplate m_Template;
  CAnimatedObject m_Object;
};
} // namespace

TEST_F(CInstanceFixture, StartsStaleAtItsNodeFrame)
{
  ASSERT_EQ(m_Object.getInstanceCount(), 3);
  CConvexInstance& hand = instance(2);
  EXPECT_TRUE(hand.isLocalMatrixStale());
  EXPECT_TRUE(hand.isCollidable());
  EXPECT_EQ(hand.getLocalMatrix().m[3][1], 3.0f);
  // A placed matrix has 1 in this corner; the 0 shows that the world matrix is not composed yet.
  EXPECT_EQ(hand.getMatrix().m[3][3], 0.0);
  EXPECT_EQ(hand.getWorldVertices().size(), 8u);
  EXPECT_EQ(hand.getWorldFaceNormals().size(), 12u);
  EXPECT_EQ(hand.getWorldEdgeNormals().size(), 12u);
  EXPECT_NE(instance(0).getSerial(), instance(1).getSerial());
  int serial = hand.getSerial();
  hand.renewSerial();
  EXPECT_NE(hand.getSerial(), serial);

  m_Object.applyAnimation(placedAt(10, 0, 0));
  // World vertices in the world: the hand's geometry was baked into its own frame.
  EXPECT_DOUBLE_EQ(hand.getWorldVertices()[7].x, 10.25);
  // The top stays at the file's 3.5 although the hand's matrix sits at 4, so the stored vertices
  // are relative to that matrix: 4 - 0.5.
  EXPECT_DOUBLE_EQ(hand.getWorldVertices()[7].y, 3.5);
  EXPECT_DOUBLE_EQ(hand.getWorldCentre().y, 3.25);
  EXPECT_EQ(hand.getMatrix().m[3][1], 4.0);
}

TEST_F(CInstanceFixture, HidingAPartInvalidatesItsOwnerButKeepsItsGeometry)
{
  m_Object.applyAnimation(placedAt(0, 0, 0));
  CConvexInstance& arm = instance(1);
  // A copy, because a reference could follow the later move and make the comparison meaningless.
  std::vector<Vector3d> before = arm.getWorldVertices();
  std::uint16_t stamp = m_Object.getTransformStamp();

  arm.setAnimationArgument(3, 0.97f);
  EXPECT_FALSE(arm.isCollidable());
  EXPECT_EQ(m_Object.getTransformStamp(), std::uint16_t(stamp + 1));
  EXPECT_TRUE(arm.isLocalMatrixStale());

  m_Object.applyAnimation(placedAt(5, 0, 0));
  // A hidden part's vertices are not refreshed, while its matrix still moves on to x = 5.
  EXPECT_EQ(arm.getWorldVertices(), before);
  // The hidden arm still carries its child.
  EXPECT_DOUBLE_EQ(instance(2).getWorldVertices()[7].x, 5.25);
  EXPECT_EQ(arm.getMatrix().m[3][0], 5.0);
}

TEST_F(CInstanceFixture, SameChannelValueTwiceMarksStaleWithoutCounting)
{
  CConvexInstance& arm = instance(1);
  m_Object.updateLocalTransforms();
  arm.setAnimationArgument(0, 0.5f);
  std::uint16_t stamp = m_Object.getTransformStamp();
  // Clears the stale mark, so the one seen below can only come from the repeated call.
  m_Object.updateLocalTransforms();
  EXPECT_FALSE(arm.isLocalMatrixStale());
  arm.setAnimationArgument(0, 0.5f);
  EXPECT_TRUE(arm.isLocalMatrixStale());
  EXPECT_EQ(m_Object.getTransformStamp(), stamp);
}

TEST_F(CInstanceFixture, AnglesOfZeroGiveTheFrameExactly)
{
  CConvexInstance& arm = instance(1);
  // The default yaw range is -180 to 180 degrees, so 0.5 is exactly its middle.
  arm.setAnimationArgument(0, 0.5f); // yaw 0 with the default range
  arm.setAnimationArgument(1, 0.5f); // pitch 0
  arm.setAnimationArgument(2, 0.5f); // roll 0
  EXPECT_EQ(arm.getAnimationState().m_Channels[0], 0.0f);
  m_Object.updateLocalTransforms();
  EXPECT_TRUE(arm.getLocalMatrix() == m_Template.getNodes()[1]->getFrameMatrix());

  // Yaw of 90°: X turns into Z.
  arm.setAnimationArgument(0, 0.75f);
  m_Object.updateLocalTransforms();
  // 0.75 gives -180 + 0.75 * 360 = 90 degrees. Row 0 is the turned X axis; row 3 is the
  // translation, which stays at the pivot.
  EXPECT_NEAR(arm.getLocalMatrix().m[0][2], 1.0f, 1e-6f);
  EXPECT_NEAR(arm.getLocalMatrix().m[0][0], 0.0f, 1e-6f);
  EXPECT_EQ(arm.getLocalMatrix().m[3][1], 1.0f);
}

TEST_F(CInstanceFixture, BoundsCoverPresentParts)
{
  // Spheres of the base (centre 0, radius √3) and the hand (centre 3.25, radius √0.1875).
  EXPECT_NEAR(m_Object.getBoundingCenter().y, 0.5f * (-std::sqrt(3.0f) + 3.25f + std::sqrt(0.1875f)), 1e-5f);
  // The two spheres span -1.732 to 3.683 along y, so the centre is near 0.976 and at least 2.7 is
  // needed to cover both.
  float radius = m_Object.getBoundingRadius();
  EXPECT_GT(radius, 2.0f);
  for (int i = 0; i < 3; ++i)
    instance(i).setAnimationArgument(3, 1.0f);
  // With no part present, the bounds computed earlier must not survive.
  EXPECT_EQ(m_Object.getBoundingRadius(), 0.0f);
  EXPECT_EQ(m_Object.getBoundingCenter(), (Vector3f{0.0f, 0.0f, 0.0f}));
}

TEST(ConvexInstance, SweepParallelToEveryFace)
{
  CTempDir dir;
  // A two-sided square in the XZ plane: every face normal is ±Y.
  std::string path = dir.write("sheet.col", "allobjects = 1\n[object 0]\nname = sheet\n"
                                            "vertex = 0 0 0 0\nvertex = 1 1 0 0\nvertex = 2 1 0 1\nvertex = 3 0 0 1\n"
                                            "face = 0 0 2 1\nface = 1 0 3 2\nface = 2 0 1 2\nface = 3 0 2 3\n[end]\n");
  CConvex prototype;
  CAnimatedObjectTemplate sheet(nullptr, prototype, path);
  CAnimatedObject object(&sheet);
  object.applyAnimation(placedAt(0, 4, 0));
  Vector3f motion{0.5f, 0.0f, 0.0f};
  object.updateReferencePoint(&motion, true);
  EXPECT_EQ(object.getMotionLength(), 0.5f);
  const CConvexInstance& instance = *object.getInstance(0);
  // Along the sheet, a vertex adds one point only: itself minus the motion.
  ASSERT_EQ(instance.getSweptPoints().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i)
  {
    Vector3d expected = instance.getWorldVertices()[i] - Vector3d{0.5, 0.0, 0.0};
    EXPECT_EQ(instance.getSweptPoints()[i], expected);
  }

  // A motion across the faces gives every vertex both points.
  Vector3f up{0.0f, 2.0f, 0.0f};
  object.updateReferencePoint(&up, false);
  ASSERT_EQ(instance.getSweptPoints().size(), 8u);
  // The first vertex stands at y = 4 and fills two slots, 4 + 2 and 4 - 2.
  EXPECT_EQ(instance.getSweptPoints()[0].y, 6.0);
  EXPECT_EQ(instance.getSweptPoints()[1].y, 2.0);
  // Within 0.1 squared of the stored motion nothing changes; without a motion the length is 0.
  Vector3f near{0.0f, 2.2f, 0.0f};
  // 2.2 is 0.2 from the stored 2, or 0.04 squared, so the old motion is kept until an update is
  // forced.
  object.updateReferencePoint(&near, false);
  EXPECT_EQ(object.getMotionLength(), 2.0f);
  object.updateReferencePoint(&near, true);
  EXPECT_FLOAT_EQ(object.getMotionLength(), 2.2f);
  // Unforced, a null motion zeroes the length but leaves the stored vector, so the two can
  // disagree.
  object.updateReferencePoint(nullptr, false);
  EXPECT_EQ(object.getMotionLength(), 0.0f);
  EXPECT_EQ(object.getMotionVector().y, 2.2f);
  object.updateReferencePoint(nullptr, true);
  EXPECT_EQ(object.getMotionVector().y, 0.0f);
}

TEST_F(CInstanceFixture, AnchorFollowsTheInstance)
{
  m_Object.applyAnimation(placedAt(5, 0, 0));
  CConvexInstance& base = instance(0);
  m_Object.setFlags(77);
  std::int32_t key = base.addAnchor(base.getWorldCentre(), {0.0f, 1.0f, 0.0f});
  std::int32_t other = base.addAnchor({6, 1, 1}, {1.0f, 0.0f, 0.0f});
  EXPECT_GT(other, key);
  const TAnchorPoint* anchor = base.findAnchor(key);
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(anchor->m_OwnerFlags, 77u);

  // The base's centre lies on the turning axis and ends at (0, 0, 7). A direction along Y is
  // unchanged by a turn about Y.
  Matrix4d turned = Matrix4d::identity().makeRotationY(std::numbers::pi / 2);
  turned.m[3][2] = 7.0;
  m_Object.applyAnimation(turned);
  anchor = base.findAnchor(key);
  EXPECT_NEAR(anchor->m_WorldPosition.x, base.getWorldCentre().x, 1e-6);
  EXPECT_NEAR(anchor->m_WorldPosition.z, 7.0, 1e-6);
  EXPECT_NEAR(anchor->m_WorldDirection.y, 1.0f, 1e-6f);
  EXPECT_NEAR(anchor->m_WorldDirection.x, 0.0f, 1e-6f);
  // The other anchor's direction turns with the body.
  EXPECT_NEAR(std::fabs(base.findAnchor(other)->m_WorldDirection.z), 1.0f, 1e-6f);

  base.removeAnchor(key);
  EXPECT_EQ(base.findAnchor(key), nullptr);
  EXPECT_NE(base.findAnchor(other), nullptr);
  base.removeAnchor(key);
  EXPECT_EQ(base.findAnchor(12345678), nullptr);
}

TEST_F(CInstanceFixture, ForestRadiusOverride)
{
  const CConvex* node = m_Template.getNodes()[0];
  CForestConvexInstance tree(&m_Object, node);
  EXPECT_EQ(tree.getBoundingRadius(false), node->getRadius());
  // Zero is a real override; a negative value brings back the node's own radius.
  tree.setRadiusOverride(0.0f);
  EXPECT_EQ(tree.getBoundingRadius(false), 0.0f);
  EXPECT_EQ(tree.getBoundingRadius(true), 0.0f);
  tree.setRadiusOverride(-1.0f);
  EXPECT_EQ(tree.getBoundingRadius(false), node->getRadius());

  CConvexInstance nodeless(nullptr, nullptr);
  Vector3d closest;
  Vector3f normal;
  EXPECT_EQ(nodeless.intersectSegment({0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 2, 0), 0);
  EXPECT_EQ(nodeless.sphereDistance({0, 0, 0}, 1.0f, closest, normal), 1.0);
  EXPECT_FALSE(nodeless.isCollidable());
}

TEST_F(CInstanceFixture, KeyframedArgumentsAreClampedAndEvaluatedAtOnce)
{
  CConvexInstance& hand = instance(2);
  CCAnim animation;
  {
    CollisionTest::SBlock block("[arg 9]\n[key]\ntime = 0\n[end]\n[key]\ntime = 1\nvis = 0\n[end]\n[end]\n");
    animation.load(*block.get(), nullptr);
  }
  hand.setNodeAnimation(&animation);
  std::uint16_t stamp = m_Object.getTransformStamp();
  // 3 is clamped to 1, where the second key hides the part. The effect shows without
  // updateLocalTransforms or applyAnimation.
  hand.setAnimationArgumentById(9, 3.0f);
  EXPECT_EQ(hand.getAnimationState().m_Arguments.valueAt(0), 1.0f);
  EXPECT_FALSE(hand.isCollidable());
  EXPECT_EQ(m_Object.getTransformStamp(), std::uint16_t(stamp + 1));
  // An argument the node does not use is kept without counting.
  hand.setAnimationArgumentById(4, 0.5f);
  EXPECT_EQ(m_Object.getTransformStamp(), std::uint16_t(stamp + 1));
  // Null returns the instance to its node's own animation. The local animation is destroyed before
  // the fixture's object, so the instance should not keep pointing at it.
  hand.setNodeAnimation(nullptr);
  EXPECT_EQ(hand.getNodeAnimation(), m_Template.getNodes()[2]->getNodeAnimation());
}
