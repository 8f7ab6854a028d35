/*
 * Checks mass, centre of mass and inertia, from a single node up to a tree of moving parts,
 * against values worked out by hand. The fixture writes each shape to a file, loads it and keeps
 * template and object alive for the test. Results are cached: calcMassProperties fills them in,
 * and setAnimationArgument marks those it affects as invalid until the next calculation. Mass
 * equals volume here, so a cube of side 2 weighs 8.
 */
#include "Shapes.h"
#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "tests/interfaces/common/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Collision;
using Math::Vector3f;

namespace
{
// Live objects of object files written for the test.
class CMassFixture : public ::testing::Test
{
protected:
  // The file name takes the number of templates so far, so that shapes of one test do not
  // overwrite each other. The returned reference stays good when more are loaded, since the vector
  // moves the pointers and not the objects.
  CAnimatedObject& load(const std::string& text)
  {
    std::string path = m_Dir.write("shape" + std::to_string(m_Templates.size()) + ".col", text);
    m_Templates.push_back(std::make_unique<CAnimatedObjectTemplate>(nullptr, m_Prototype, path));
    m_Objects.push_back(std::make_unique<CAnimatedObject>(m_Templates.back().get()));
    return *m_Objects.back();
  }

  // A cube of side 2 centred on its own pivot at (x, 0, 0). The extra text, such as a childid
  // line, goes before the vertices; together with the header it must fit the 96-byte buffer, as
  // snprintf cuts off the rest.
  static std::string cubeAt(int index, float x, const char* extra = "")
  {
    char head[96];
    std::snprintf(head, sizeof(head), "[object %d]\nname = cube%d\npivot = %g 0 0\n%s", index, index, x, extra);
    return head + CollisionTest::boxLines(x - 1, -1, -1, x + 1, 1, 1) + "[end]\n";
  }

  static void expectTensor(const Matrix3f& tensor, float xx, float yy, float zz)
  {
    EXPECT_NEAR(tensor.m[0][0], xx, 1e-4f);
    EXPECT_NEAR(tensor.m[1][1], yy, 1e-4f);
    EXPECT_NEAR(tensor.m[2][2], zz, 1e-4f);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
      {
        if (i == j)
          continue;
        EXPECT_NEAR(tensor.m[i][j], 0.0f, 1e-5f);
      }
  }

  CTempDir m_Dir;
  CConvex m_Prototype;
  std::vector<std::unique_ptr<CAnimatedObjectTemplate>> m_Templates;
  // Declared after the templates and so destroyed before them, because each object points to its
  // template.
  std::vector<std::unique_ptr<CAnimatedObject>> m_Objects;
};
} // namespace

TEST_F(CMassFixture, CubeOfSideTwo)
{
  CAnimatedObject& object = load("allobjects = 1\n" + cubeAt(0, 0));
  const CConvex& node = *object.getTemplate()->getNodes()[0];
  EXPECT_FLOAT_EQ(node.getVolume(), 8.0f);
  // For a solid box the moment is m (a² + b²) / 12, here 8 × (4 + 4) / 12 = 16/3 about each axis.
  expectTensor(node.getInertia(), 16.0f / 3, 16.0f / 3, 16.0f / 3);
  object.calcMassProperties();
  EXPECT_TRUE(object.getMassProperties().m_bValid);
  EXPECT_FLOAT_EQ(object.getMassProperties().m_fMass, 8.0f);
}

TEST_F(CMassFixture, OnlyChildTranslated)
{
  // Object 0 has no vertices: it is set apart and its child stands alone at (3, 0, 0).
  CAnimatedObject& object = load("allobjects = 2\n[object 0]\nname = holder\nchildid = 1\n[end]\n" + cubeAt(1, 3));
  object.calcMassProperties();
  const SMassProperties& mass = object.getMassProperties();
  EXPECT_FLOAT_EQ(mass.m_fMass, 8.0f);
  EXPECT_NEAR(mass.m_Centre.x, 3.0f, 1e-5f);
  EXPECT_NEAR(mass.m_Centre.y, 0.0f, 1e-5f);
  // The tensor is taken about the centre of mass, so the offset of 3 adds nothing.
  expectTensor(mass.m_Inertia, 16.0f / 3, 16.0f / 3, 16.0f / 3);
}

TEST_F(CMassFixture, TwoEqualChildrenSideBySide)
{
  CAnimatedObject& object =
      load("allobjects = 3\n[object 0]\nname = holder\nchildid = 1\nchildid = 2\n[end]\n" + cubeAt(1, -1) + cubeAt(2, 1));
  object.calcMassProperties();
  const SMassProperties& mass = object.getMassProperties();
  EXPECT_FLOAT_EQ(mass.m_fMass, 16.0f);
  EXPECT_NEAR(mass.m_Centre.x, 0.0f, 1e-5f);
  // Each cube lies 1 m along X from the common centre, which adds 8 × 1² twice, or 16, about Y and
  // Z. About X there is no offset.
  expectTensor(mass.m_Inertia, 32.0f / 3, 32.0f / 3 + 16.0f, 32.0f / 3 + 16.0f);
}

TEST_F(CMassFixture, ChildrenCombineInTheParentFrameAndHiddenOnesAddNothing)
{
  CAnimatedObject& object = load("allobjects = 2\n" + cubeAt(0, 0, "childid = 1\n") + cubeAt(1, 2));
  object.calcMassProperties();
  const CConvexInstance& parent = *object.getInstance(0);
  EXPECT_FLOAT_EQ(parent.getMass(), 16.0f);
  // Equal masses at x = 0 and x = 2 balance at 1.
  EXPECT_NEAR(parent.getCentreOfMass().x, 1.0f, 1e-5f);
  expectTensor(parent.getInertia(), 32.0f / 3, 32.0f / 3 + 16.0f, 32.0f / 3 + 16.0f);
  EXPECT_TRUE(object.getInstance(1)->isMassValid());

  // A child at visibility 0.95 is not present: the parent alone remains.
  object.getInstance(1)->setAnimationArgument(3, 0.95f);
  // The change reaches the parent and the object's total at once, but new values need another
  // calcMassProperties.
  EXPECT_FALSE(parent.isMassValid());
  EXPECT_FALSE(object.getMassProperties().m_bValid);
  object.calcMassProperties();
  EXPECT_FLOAT_EQ(parent.getMass(), 8.0f);
  EXPECT_NEAR(parent.getCentreOfMass().x, 0.0f, 1e-6f);
  expectTensor(parent.getInertia(), 16.0f / 3, 16.0f / 3, 16.0f / 3);
  EXPECT_FLOAT_EQ(object.getMassProperties().m_fMass, 8.0f);
}

TEST_F(CMassFixture, HidingALeafInvalidatesEveryAncestor)
{
  CAnimatedObject& object =
      load("allobjects = 3\n" + cubeAt(0, 0, "childid = 1\n") + cubeAt(1, 2, "childid = 2\n") + cubeAt(2, 4));
  object.calcMassProperties();
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(object.getInstance(i)->isMassValid());
  // An angle change clears the ancestors only; a change of presence the instance too.
  object.getInstance(2)->setAnimationArgument(0, 0.7f);
  // A node's own result, held in its own frame, does not depend on its angle; its ancestors'
  // results do.
  EXPECT_TRUE(object.getInstance(2)->isMassValid());
  EXPECT_FALSE(object.getInstance(1)->isMassValid());
  EXPECT_FALSE(object.getInstance(0)->isMassValid());
  EXPECT_FALSE(object.getMassProperties().m_bValid);
  // Makes the results valid again, so that the flags cleared below come from the next change
  // alone.
  object.calcMassProperties();
  object.getInstance(2)->setAnimationArgument(3, 0.97f);
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(object.getInstance(i)->isMassValid());
  EXPECT_FALSE(object.getMassProperties().m_bValid);
}

TEST(InertiaHelpers, RotateAndShift)
{
  Matrix3f tensor{{{1, 0, 0}, {0, 2, 0}, {0, 0, 3}}};
  Math::Matrix4f turn = Math::Matrix4f::identity().makeRotationY(1.5707963f);
  rotateInertiaTensor(tensor, turn);
  // A quarter turn about Y swaps the X and Z moments: (1, 2, 3) becomes (3, 2, 1).
  EXPECT_NEAR(tensor.m[0][0], 3.0f, 1e-5f);
  EXPECT_NEAR(tensor.m[2][2], 1.0f, 1e-5f);
  Matrix3f same = tensor;
  // The added term is proportional to mass, so zero mass must leave the tensor exactly equal.
  shiftInertiaTensor(same, 0.0f, {1, 1, 1});
  EXPECT_TRUE(same == tensor);
  shiftInertiaTensor(tensor, 2.0f, {1, 0, 0});
  EXPECT_NEAR(tensor.m[0][0], 3.0f, 1e-5f);
  // A mass of 2 moved 1 along X adds 2 × 1² about Y and Z and nothing about X: (3, 2, 1) becomes
  // (3, 4, 3).
  EXPECT_NEAR(tensor.m[1][1], 4.0f, 1e-5f);
  EXPECT_NEAR(tensor.m[2][2], 3.0f, 1e-5f);
}
