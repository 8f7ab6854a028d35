// Flares as two replicated commands: the owner's launch sequence with its wrap after 99, and the
// image's reproduction of each new sequence once.
#include "tests/aircraft/network/PlaneNetWorld.h"

#include "objects/FlareStore.h"

#include <limits>

namespace PlaneTest
{
namespace
{
constexpr const char* FLARES = "LuaScripts/WorldObjects/TestFlares.txt";

class PlaneFlaresTest : public PlaneNetWorldTest
{
protected:
  // The base sets up the world and its files first. The flare's own file is then written before
  // the store's text that names it, and the batch factory is created last, before any case makes
  // an aircraft.
  void SetUp() override
  {
    PlaneNetWorldTest::SetUp();
    const std::string flare = fileName(m_iFiles++);
    write(PLANES + flare, "class_name = CBatchBallistics\n");
    // A stock of 200 covers the 100 launches of the wrap test, so running out cannot be mistaken
    // for a refused launch.
    write(FLARES, "StartSpeed = 60\nLockTime = 0\n[ColorIdx 0]\nCount = 200\nName = green\nFName = \"" +
                    std::string(PLANES) + flare + "\"\n[end]\n");
    const std::string batches = fileName(m_iFiles++);
    write(PLANES + batches, "class_name = CBatchFactory\n");
    SObjectAttr attr;
    ASSERT_NE(m_World.createObject((PLANES + batches).c_str(), 0, &attr), nullptr);
  }

  static std::string carrier() { return fighter(std::string(GUNS_0_3) + "FlarePath = \"" + FLARES + "\"\n[attach 0]\n[end]\n"); }

  // The owner refuses to launch without a pilot. The bot goes into place 0, which is why carrier()
  // declares [attach 0].
  bool seatPilot(CPlane& plane)
  {
    const std::string file = fileName(m_iFiles++);
    write(PLANES + file, "class_name = CBot\n");
    SObjectAttr attr;
    attr.m_CountryID = 101;
    auto* bot = dynamic_cast<CPhysicsBody*>(m_World.createObject((PLANES + file).c_str(), 0, &attr));
    return bot && plane.attachChild(bot, 0);
  }

  // The tests count launches by the fall of this stock.
  static std::int32_t left(const CPlane& plane) { return plane.getFlareStore()->getCount(0); }
};

TEST_F(PlaneFlaresTest, TheImageLaunchesEachNewSequenceOnceWithinItsBounds)
{
  CPlane* made = image(carrier());
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(seatPilot(*made));
  // Positions flow from the start, so the image is never hidden.
  made->setNetworkActive(true);
  armGuns(*made, 1);
  ASSERT_EQ(left(*made), 200);
  struct SCase
  {
    const char* m_sName;
    float m_fValue;
    int m_iLaunched;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A value is ten times the sequence plus the colour plus one: 371 is sequence 37 with colour 0,
  // and 386 is sequence 38 with colour 5. That bad colour launches nothing but still uses up its
  // sequence, so 381 finds 38 already seen and the next launch needs 39.
  const SCase cases[] = {{"sequence 37, colour 0", 371.0f, 1}, {"the same again", 371.0f, 0}, {"0.5", 0.5f, 0},
                         {"not a number", nan, 0}, {"above 1000.5", 1e9f, 0}, {"colour 5 is no colour", 386.0f, 0},
                         {"sequence 38 after it still counts", 381.0f, 0}, {"sequence 39", 391.0f, 1}};
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_sName);
    const std::int32_t before = left(*made);
    made->setCommand(NET_CMD_FLARE, c.m_fValue, 2);
    made->CPhysicsBody::update(STEP);
    EXPECT_EQ(before - left(*made), c.m_iLaunched);
  }
}

TEST_F(PlaneFlaresTest, TheOwnersSequenceWrapsAfter99AndTheImageReproducesTheZero)
{
  CPlane* owner = plane(carrier());
  ASSERT_NE(owner, nullptr);
  ASSERT_TRUE(owner->initTVK());
  EXPECT_FALSE(owner->launchFlare(STEP, 0)) << "no pilot";
  ASSERT_TRUE(seatPilot(*owner));
  for (int i = 1; i <= 100; ++i)
  {
    ASSERT_TRUE(owner->launchFlare(STEP, 0));
    float sequence = 0.0f;
    owner->getCommand(NET_CMD_FLARE, &sequence);
    // The sequence wraps but the value does not fall to 0: the 99th launch sends 991 and the 100th
    // sends 0 * 10 + 1 = 1. The running total in the other command goes on to 100.
    EXPECT_EQ(sequence, float((i % 100) * 10 + 1)) << i;
  }
  std::int32_t launched = 0;
  ASSERT_TRUE(owner->getCommandRaw(NET_CMD_FLARES, launched));
  EXPECT_EQ(launched, 100);

  CPlane* made = image(carrier());
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(seatPilot(*made));
  made->setNetworkActive(true);
  armGuns(*made, 1);
  // Sequence 0 after 99 has to count as new, though its number is lower than the last one.
  for (float value : {991.0f, 1.0f})
  {
    const std::int32_t before = left(*made);
    made->setCommand(NET_CMD_FLARE, value, 2);
    made->CPhysicsBody::update(STEP);
    EXPECT_EQ(before - left(*made), 1) << value;
  }
}
} // namespace
} // namespace PlaneTest
