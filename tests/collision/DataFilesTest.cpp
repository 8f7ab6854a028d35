/*
 * Loads the bundled collision files as the program would and checks that they yield usable objects
 * without a reported error. The fixture makes the data folder the current directory, so relative
 * paths such as "collision/door.col" resolve. One test sweeps all .col files; the other follows a
 * door through its two ways of opening, by an animation argument and by a named animation. A
 * changed argument or animation shows in the world centre after the next applyAnimation.
 */
#include "DataFolder.h"
#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/core/Error.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Collision;
namespace fs = std::filesystem;

using CDataFolder = CollisionTest::CDataFolderTest;

TEST_F(CDataFolder, EveryBundledCollisionFileLoads)
{
  // The error counter is shared by the whole process, so it is compared with its earlier value and
  // not with zero.
  unsigned errors = CGlobalError::ms_pErr->count();
  int files = 0;
  CConvex prototype;
  for (const auto& entry : fs::recursive_directory_iterator("."))
  {
    if (entry.path().extension() != ".col")
      continue;
    SCOPED_TRACE(entry.path().string());
    ++files;
    CAnimatedObjectTemplate objectTemplate(nullptr, prototype, entry.path().string());
    ASSERT_FALSE(objectTemplate.getNodes().empty());
    EXPECT_FALSE(objectTemplate.getRoots().empty());
    EXPECT_GT(objectTemplate.getRadius(), 0.0f);
    for (const CConvex* node : objectTemplate.getNodes())
    {
      EXPECT_FALSE(node->getName().empty());
      EXPECT_TRUE(node->hasFaces());
      EXPECT_GT(node->getEdges().size(), 0u);
    }
    CAnimatedObject object(&objectTemplate);
    object.updateLocalTransforms();
    object.applyAnimation(Math::Matrix4d::identity());
    EXPECT_GT(object.getBoundingRadius(), 0.0f);
  }
  // Without a lower bound, a folder with no .col files would pass unnoticed.
  EXPECT_GE(files, 6);
  EXPECT_EQ(CGlobalError::ms_pErr->count(), errors) << CGlobalError::ms_pErr->lastText();
}

TEST_F(CDataFolder, DoorSwingsAndOpens)
{
  unsigned errors = CGlobalError::ms_pErr->count();
  CConvex prototype;
  CAnimatedObjectTemplate door(nullptr, prototype, "collision/door.col");
  ASSERT_EQ(door.getNodes().size(), 2u);
  const CConvex* leaf = door.findNode("leaf");
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(door.findNode("lintel")->getChildren()[0], leaf);
  EXPECT_EQ(door.findNode("window"), nullptr);
  int channel = -1;
  ASSERT_TRUE(leaf->getNodeAnimation()->findArgumentChannel(0, channel));
  // The argument's id, 0, is not its channel, 4; setAnimationArgumentById below takes the id.
  EXPECT_EQ(channel, 4);

  CAnimatedObject object(&door);
  CConvexInstance& instance = *object.getInstance(leaf->getIndex());
  object.applyAnimation(Math::Matrix4d::identity());
  // Closed (the default argument 0): the leaf spans x −0.5 .. 0.5.
  EXPECT_NEAR(instance.getWorldCentre().x, 0.0, 1e-6);
  instance.setAnimationArgumentById(0, 1.0f);
  object.applyAnimation(Math::Matrix4d::identity());
  // Swung 90° about its hinge at x = −0.5.
  EXPECT_NEAR(instance.getWorldCentre().x, -0.5, 1e-5);
  // The centre is 0.5 from the hinge, and after a quarter turn that arm lies along Z. Either
  // direction of swing is accepted.
  EXPECT_NEAR(std::fabs(instance.getWorldCentre().z), 0.5, 1e-5);

  const CAnimation* open = door.getAnimation(CAnimatedObjectTemplate::animationKey("open"));
  EXPECT_NE(open, &door.getDefaultAnimation());
  // Keys ignore case, so "Open" finds the same animation.
  EXPECT_EQ(door.getAnimation(CAnimatedObjectTemplate::animationKey("Open")), open);
  EXPECT_EQ(door.getAnimation(CAnimatedObjectTemplate::animationKey("")), &door.getDefaultAnimation());
  EXPECT_EQ(CAnimatedObjectTemplate::animationKey(""), 0x84222325u);
  object.setAnimation(open);
  // The argument is put back to its closed value, so the swing that remains can come only from the
  // "open" animation.
  instance.setAnimationArgumentById(0, 0.0f);
  object.applyAnimation(Math::Matrix4d::identity());
  EXPECT_NEAR(instance.getWorldCentre().x, -0.5, 1e-5);
  EXPECT_EQ(CGlobalError::ms_pErr->count(), errors) << CGlobalError::ms_pErr->lastText();
}
