// A dropped fuel tank on the example mission's ground: one splash per landing, a burning tank
// bursting into its explosion, a cold one bouncing.
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "effects/ordnance/DropFuelTank.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/BatchObject.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "tests/mission/MissionWorld.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace SimulationSystem;

namespace
{
constexpr float STEP = 0.02f;
// Tank.txt names this path as its explosion and explosions() looks the handler up by it, so
// Blast.txt must be written to the same place.
constexpr const char* BLAST = "LuaScripts/WorldObjects/TankTest/Blast.txt";

// The object a tank leaves where it lands: counts how many were made.
class CSplashProbe : public CPhysicsBody
{
public:
  // Counting in the constructor means that a probe which has since left the world still counts.
  CSplashProbe(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysicsBody(gid, typeId, world, 0)
  {
    ++sm_iMade;
  }
  static inline int sm_iMade = 0;
};

class DropFuelTankTest : public ::testing::Test
{
protected:
  // The order matters: the object files are on disk before anything is created from them, the
  // mission is loaded before its factory is fetched, and the creators are registered under the
  // class_name of those files before the first createObject.
  void SetUp() override
  {
    std::filesystem::create_directories("LuaScripts/WorldObjects/TankTest");
    write("Probe.txt", "class_name = CSplashProbe\n");
    write("Blast.txt", "class_name = CBatchExplosion\nobject_name = TankBlast\n");
    write("Tank.txt", "class_name = CDropFuelTank\nobject_name = Tank\nmass = 140\nDryMass = 20\n"
                      "OnDropLandScript = \"LuaScripts/WorldObjects/TankTest/Probe.txt\"\n"
                      "OnDropWaterScript = \"LuaScripts/WorldObjects/TankTest/Probe.txt\"\n"
                      "ExplosionScript = \"" + std::string(BLAST) + "\"\n");
    ASSERT_EQ(loadServerMission(m_World), 1);
    CGameObjectFactory* factory = m_World.getFactory();
    ASSERT_NE(factory, nullptr);
    factory->registerCreator("CSplashProbe", new CNetCreator<CSplashProbe>);
    factory->registerCreator("CDropFuelTank", new CNetCreator<CDropFuelTank>);
    factory->registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
    SObjectAttr attr;
    m_Batches = dynamic_cast<CBatchFactory*>(m_World.createObject("LuaScripts/WorldObjects/BatchFactory.txt", 0, &attr));
    ASSERT_NE(m_Batches, nullptr);
    // The counter is static and outlives the fixture, so probes made by an earlier test would
    // otherwise be counted here.
    CSplashProbe::sm_iMade = 0;
  }
  void TearDown() override { closeServerMission(m_World); }

  // The temporary stream closes at the end of the statement, so the text is complete before an
  // object is made from it. It does not create folders, hence the create_directories call in
  // SetUp.
  static void write(const char* name, const std::string& text)
  {
    std::ofstream(std::string("LuaScripts/WorldObjects/TankTest/") + name) << text;
  }

  // A tank let go just above the example mission's open flat ground (or the surface there), closing on
  // it at the speed.
  CDropFuelTank* dropped(float down, float across, float fire, double x = 5000.0, double z = 2000.0,
                         double lift = 0.6)
  {
    SObjectAttr attr;
    attr.m_BelongsToID = 77;
    auto* tank =
      dynamic_cast<CDropFuelTank*>(m_World.createObject("LuaScripts/WorldObjects/TankTest/Tank.txt", 0, &attr));
    if (!tank)
      return nullptr;
    // The lift is measured from the surface at this x and z, so the same call works over land and
    // over the river.
    const double ground = m_World.getMissionManager()->getDBLandscape()->getHeight(x, z);
    tank->launch({x, ground + lift, z}, {across, -down, 0.0}, {1.0, 0.0, 0.0}, 0.0f);
    // The tank starts full, and a fire level above 0 is what makes it burn.
    tank->setReleaseState(tank->getFuelCapacity(), 1.0f, 0.0f, fire);
    return tank;
  }

  // Moves the tank alone, without a world frame, so the count is an upper limit: stepping stops
  // once the state flag is set.
  static void steps(CDropFuelTank& tank, int count)
  {
    for (int i = 0; i < count && tank.getStateFlag() == 0; ++i)
    {
      static_cast<CPhysicsBody&>(tank).update(STEP);
      tank.propagateWorldMatrix(nullptr);
      tank.rotateWorldStates();
    }
  }

  std::int32_t explosions() const
  {
    const CBatchHandler* handler = m_Batches->findHandlerByScript(BLAST);
    // No handler for the script means that no explosion was made from it, so it counts as zero.
    return handler ? handler->getObjectCount() : 0;
  }

  // Members are destroyed in reverse order, so the world goes before the folder scope it was
  // loaded under.
  CDataFolderScope m_Folder;
  CMissionWorld m_World;
  CBatchFactory* m_Batches = nullptr;
};
} // namespace

// A bounce shows as a vertical speed that turns from negative to positive within one step. At 12
// m/s the tank covers 0.24 m a step, so ten steps are ample for the 0.6 m lift.
TEST_F(DropFuelTankTest, ALandingSplashesOnceAndAColdTankOnlyBounces)
{
  CDropFuelTank* tank = dropped(12.0f, 3.0f, 0.0f);
  ASSERT_NE(tank, nullptr);
  float lowest = 0.0f;
  for (int i = 0; i < 10 && lowest == 0.0f; ++i)
  {
    const float before = tank->getLinearVelocity().y;
    steps(*tank, 1);
    if (tank->getLinearVelocity().y > 0.0f && before < 0.0f)
      lowest = before;
  }
  // Without a bounce the value is still 0 and the test ends here.
  ASSERT_LT(lowest, -10.0f) << "it bounced off the ground";
  EXPECT_EQ(CSplashProbe::sm_iMade, 1);
  EXPECT_LE(tank->getLinearVelocity().y, 10.0f + 1.0f);
  EXPECT_NEAR(tank->getLinearVelocity().x, 1.5f, 0.3f) << "the tangential speed halves";
  // It comes down again and slides: no second splash, no explosion, still there.
  steps(*tank, 150);
  EXPECT_EQ(CSplashProbe::sm_iMade, 1);
  EXPECT_EQ(explosions(), 0);
  EXPECT_FALSE(tank->hasExploded());
  EXPECT_EQ(tank->getStateFlag(), 0);

  CDropFuelTank* slow = dropped(8.0f, 0.0f, 0.0f);
  ASSERT_NE(slow, nullptr);
  // At 8 m/s a step covers 0.16 m, so 20 steps take it well past landing. The count was not reset,
  // so 1 still stands for the first tank's splash.
  steps(*slow, 20);
  EXPECT_EQ(CSplashProbe::sm_iMade, 1) << "8 m/s splashes nothing";
}

TEST_F(DropFuelTankTest, ABurningTankBurstsOnceIntoItsExplosionAndLeavesTheNextStep)
{
  CDropFuelTank* tank = dropped(12.0f, 0.0f, 0.5f);
  ASSERT_NE(tank, nullptr);
  ASSERT_TRUE(tank->isBurning());
  for (int i = 0; i < 10 && !tank->hasExploded(); ++i)
    steps(*tank, 1);
  ASSERT_TRUE(tank->hasExploded());
  // The burst and the removal are separate steps: the tank has exploded but its state flag is
  // still 0.
  EXPECT_EQ(tank->getStateFlag(), 0);
  EXPECT_EQ(tank->getFuel(), 0.0f);
  EXPECT_EQ(tank->getLeakLevel(), 1.0f);
  ASSERT_EQ(explosions(), 1);
  // The assertion above guarantees a handler with a live record 0. The cast is unchecked and
  // relies on Blast.txt being a CBatchExplosion.
  const auto* blast = static_cast<const SBatchExplosionRecord*>(
    m_Batches->findHandlerByScript(BLAST)->getRecordAddress(0, CBatchHandler::AREA_LIVE));
  EXPECT_NE(blast->m_Flags & SBatchObject::BOF_BROADCAST, 0);
  const double ground = m_World.getMissionManager()->getDBLandscape()->getHeight(5000.0, 2000.0);
  // Half a metre out of the contact, the tank's lowest point, at most one 12 m/s step into the ground.
  EXPECT_LE(blast->m_Position[1], ground + 0.5);
  // The allowance is 12.5 × 0.02 = 0.25 m, a little over the 0.24 m of a 12 m/s step to leave room
  // for the speed gained in falling.
  EXPECT_GE(blast->m_Position[1], ground + 0.5 - 12.5 * STEP);
  // The mission's light wind barely moves it across in those few steps.
  EXPECT_NEAR(blast->m_Position[0], 5000.0, 1e-3);
  steps(*tank, 1);
  EXPECT_EQ(tank->getStateFlag(), 1);
  // Still one explosion: the step that removes the tank does not burst it again.
  EXPECT_EQ(explosions(), 1);
}

TEST_F(DropFuelTankTest, TheShippedTankSplitsItsMassAndFallsAsASolid)
{
  SObjectAttr attr;
  auto* tank = dynamic_cast<CDropFuelTank*>(m_World.createObject("LuaScripts/WorldObjects/Bombs/DropTank.txt", 0, &attr));
  ASSERT_NE(tank, nullptr);
  EXPECT_FLOAT_EQ(tank->getDryMass(), 25.0f);
  EXPECT_FLOAT_EQ(tank->getFuelCapacity(), 108.0f);
  EXPECT_TRUE(tank->processesNetwork());
  tank->launch({5000.0, 2000.0, 2000.0}, {80.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 0.0f);
  // Fifty steps are one second. Free fall would reach about -9.8 m/s, so the bound of -8 leaves
  // room for drag, which also has to take something off the forward 80 m/s.
  steps(*tank, 50);
  EXPECT_LT(tank->getLinearVelocity().x, 80.0f);
  EXPECT_LT(tank->getLinearVelocity().y, -8.0f);
}

TEST_F(DropFuelTankTest, ATankFallingFastIntoTheRiverSplashesOnceLosesItsFireAndFloats)
{
  // The example mission's river, whose surface the default height query gives.
  CDropFuelTank* tank = dropped(12.0f, 10.0f, 0.5f, 5000.0, 5000.0, 0.1);
  ASSERT_NE(tank, nullptr);
  // From 0.1 m up, a fall of 0.24 m in the step crosses the surface at once, so the checks below
  // see the entry step itself.
  steps(*tank, 1);
  EXPECT_TRUE(tank->isInWater());
  EXPECT_EQ(CSplashProbe::sm_iMade, 1);
  EXPECT_FALSE(tank->isBurning());
  EXPECT_EQ(tank->getFireLevel(), 0.0f);
  // 0.65 of its speed on entry, then the water's own drag of the step.
  EXPECT_FLOAT_EQ(tank->getLinearVelocity().x, 10.0f * 0.65f * 0.95f);
  EXPECT_FLOAT_EQ(tank->getLinearVelocity().y, 3.0f * 0.65f * 0.95f) << "a quarter of the fall comes back up";
  // Five more seconds cover the settling; the fire went out on entry, so no explosion may follow.
  steps(*tank, 250);
  EXPECT_EQ(CSplashProbe::sm_iMade, 1);
  EXPECT_TRUE(tank->isInWater());
  EXPECT_EQ(explosions(), 0);
  const double surface = m_World.getMissionManager()->getDBLandscape()->getHeight(5000.0, 5000.0);
  EXPECT_NEAR(tank->getCogPosition().y, surface, 0.5) << "afloat";

  CDropFuelTank* slow = dropped(8.0f, 0.0f, 0.0f, 5010.0, 5000.0, 0.1);
  ASSERT_NE(slow, nullptr);
  steps(*slow, 5);
  EXPECT_TRUE(slow->isInWater());
  EXPECT_EQ(CSplashProbe::sm_iMade, 1) << "8 m/s into water splashes nothing";
}
