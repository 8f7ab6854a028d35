// Flare cartridges loaded through the world's configuration cache and launched as batch objects.
#include "MixinWorld.h"
#include "objects/FlareStore.h"

using namespace MixinTest;

namespace
{
constexpr const char* FLARES = "LuaScripts/WorldObjects/Flares.txt";
constexpr const char* GREEN = "LuaScripts/WorldObjects/FlareGreen.txt";

// SetUp writes the scripts, starts the world, makes the batch factory and only then loads the
// store. Files written after start would miss the factory's catalogue.
class FlareStoreTest : public MixinWorldTest
{
protected:
  void SetUp() override
  {
    MixinWorldTest::SetUp();
    write(GREEN, "class_name = CBatchBallistics\n");
    // Green has a single cartridge, so it can run out. Red names a script that is not written,
    // which makes its launch fail late. The last three blocks must not yield a colour, which is
    // why their count of 9 should never show up.
    write(FLARES, "StartSpeed = 60\nLockTime = 0.5\n"
                  "[ColorIdx 0]\nCount = 1\nName = green\nFName = \"LuaScripts/WorldObjects/FlareGreen.txt\"\n[end]\n"
                  "[ColorIdx 2]\nCount = 3\nName = red\nFName = \"LuaScripts/WorldObjects/NoHandler.txt\"\n[end]\n"
                  "[ColorIdx 3x]\nCount = 9\n[end]\n[ColorIdx 4]\nCount = 9\n[end]\n[Other 1]\nCount = 9\n[end]\n");
    start();
    m_Batches = makeBatches();
    ASSERT_NE(m_Batches, nullptr);
    m_Store.load(FLARES);
  }

  bool launch(std::int32_t colour)
  {
    return m_Store.launch(colour, &m_World, m_Position, m_Forward, m_Carrier, 0x10, true);
  }
  void ticks(int count)
  {
    for (int i = 0; i < count; ++i)
      m_Store.tick();
  }

  CBatchFactory* m_Batches = nullptr;
  SFlareStore m_Store{&m_World};
  const double m_Position[3] = {10.0, 200.0, -30.0};
  const float m_Forward[3] = {1.0f, 0.0f, 0.0f};
  // The carrier flies along the same axis as the launch direction, so the two speeds simply add
  // up.
  const float m_Carrier[3] = {50.0f, 0.0f, 0.0f};
};
} // namespace

TEST_F(FlareStoreTest, LoadsTheColourBlocksThatNameAColour)
{
  EXPECT_EQ(m_Store.getStartSpeed(), 60.0f);
  // 0.5 s becomes 25 steps, which makes a step 0.02 s.
  EXPECT_EQ(m_Store.getLockTime(), 25) << "0.5 s";
  EXPECT_EQ(m_Store.getCount(0), 1);
  EXPECT_STREQ(m_Store.getColour(0)->m_Name, "green");
  EXPECT_STREQ(m_Store.getColour(0)->m_FlareScript, GREEN);
  EXPECT_EQ(m_Store.getCount(1), 0);
  EXPECT_EQ(m_Store.getCount(2), 3);
  EXPECT_EQ(m_Store.getCount(3), 0) << "\"3x\" is no colour";
  // Colours 0 to 3 exist and answer 0 when they have no cartridges; -1 is kept for an index
  // outside them.
  EXPECT_EQ(m_Store.getCount(4), -1);
  EXPECT_EQ(m_Store.getCount(-1), -1);
  EXPECT_FALSE(launch(4));
}

TEST_F(FlareStoreTest, LaunchAddsTheCarrierVelocityAndMarksTheFlare)
{
  ASSERT_TRUE(launch(0));
  CBatchHandler* flares = m_Batches->findHandlerByScript(GREEN);
  ASSERT_EQ(flares->getObjectCount(), 1);
  const auto* flare = static_cast<const SBatchProjectileRecord*>(flares->getRecordAddress(0, CBatchHandler::AREA_LIVE));
  // 60 of start speed along x plus the carrier's 50 gives 110.
  EXPECT_EQ(flare->m_Velocity[0], 110.0f);
  EXPECT_EQ(flare->m_DragFreeVelocity[0], 110.0f);
  EXPECT_EQ(flare->m_Velocity[1], 0.0f);
  EXPECT_EQ(flare->m_Position[1], 200.0);
  EXPECT_EQ(flare->m_ProjectileFlags, 0x10);
  EXPECT_EQ(flare->m_Flags & SBatchObject::BOF_BROADCAST, SBatchObject::BOF_BROADCAST);
  EXPECT_EQ(m_Store.getCount(0), 0);
}

// The refused launch(1) starts the lock. After 24 ticks launch(0) is still refused, which costs no
// cartridge and does not restart the lock, since a single further tick is enough. Each later
// attempt again needs 25 ticks, even after one that failed.
TEST_F(FlareStoreTest, LockOf25StepsFollowsAFailedLaunchToo)
{
  EXPECT_FALSE(launch(1)) << "no cartridges";
  ticks(24);
  EXPECT_FALSE(launch(0)) << "locked for one more step";
  EXPECT_EQ(m_Store.getCount(0), 1);
  ticks(1);
  EXPECT_TRUE(launch(0));
  ticks(25);
  EXPECT_FALSE(launch(0)) << "the green ones are spent";
  ticks(25);
  EXPECT_FALSE(launch(2)) << "no handler for the red flare";
  // The cartridge is taken before the handler is looked for, so red drops from 3 to 2 although
  // nothing flies.
  EXPECT_EQ(m_Store.getCount(2), 2) << "the cartridge stays spent";
}

TEST_F(FlareStoreTest, MissingConfigurationLeavesTheStoreEmpty)
{
  SFlareStore store(&m_World);
  store.load("LuaScripts/WorldObjects/Missing.txt");
  for (std::int32_t colour = 0; colour < SFlareStore::COLOURS; ++colour)
    EXPECT_EQ(store.getCount(colour), 0);
  EXPECT_FALSE(store.launch(0, &m_World, m_Position, m_Forward, m_Carrier, 0, false));
}
