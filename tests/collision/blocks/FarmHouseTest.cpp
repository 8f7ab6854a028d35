// The bundled cooperative mission's farm house, as the mission's world setup makes it: a static
// block of the two-part building that command 42 damages.
#include "collision/AnimatedObject.h"
#include "collision/AnimationLibrary.h"
#include "collision/ConvexInstance.h"
#include "collision/blocks/StaticBlock.h"
#include "effects/batch/BatchExplosion.h"
#include "effects/batch/BatchFactory.h"
#include "objects/BatchObject.h"
#include "objects/BodyContact.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "objects/CommandMonitor.h"
#include "recording/MissionEvent.h"
#include "tests/mission/MissionWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace BlocksTest
{
namespace
{
using namespace SimulationSystem;

// The id of the damageable static in the mission, which the block reports once linked; the entity
// number on the next line only serves to look up the body in the world.
constexpr std::int32_t FARM_HOUSE = 15;
constexpr std::int32_t FARM_HOUSE_ENTITY = 115;

// Adds the block and batch factory classes to those a mission already needs. The fixture installs
// it as the class table, so it has to be set before a mission is loaded.
void registerBlockClasses(CGameObjectFactory& factory)
{
  registerMissionClasses(factory);
  factory.registerCreator("CStaticBlock", new CNetCreator<CStaticBlock>);
  factory.registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
}

// Keeps the mission events in memory instead of passing them on to the base class, so that a test
// can search them afterwards.
class CLoggingWorld : public CMissionWorld
{
public:
  void logMissionEvent(const SMissionEvent& event) override { m_Events.push_back(event); }
  std::vector<SMissionEvent> m_Events;
};

class FarmHouseTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The class table comes before the load: loading creates the mission's bodies by class name,
    // and without the CStaticBlock entry the cast below would have no house to find.
    CGameObjectFactory::setClassTable(&registerBlockClasses);
    const SMissionRecord record = makeRecord(COOP_MISSION, SNM_SERVER);
    ASSERT_EQ(m_World.load(&record, sizeof(record)), 1);
    ASSERT_NE(m_World.getMission(), nullptr);
    m_pHouse = dynamic_cast<CStaticBlock*>(m_World.getMission()->findEntityObject(FARM_HOUSE_ENTITY));
    ASSERT_NE(m_pHouse, nullptr);
  }
  void TearDown() override
  {
    // The world goes first and the shared animation library after it. The library is a
    // process-wide instance, so clearing it keeps one test's shapes from reaching the next.
    // m_pHouse must not be used after the close.
    m_World.close();
    Collision::CAnimationLibrary::instance().clear();
  }

  // One blast of the shipped script at the point, on what its sphere reaches of the house, as
  // the world applies a blast's hits on its own bodies.
  void explode(const char* script, const Vec3d& point)
  {
    // Spawning comes first because the handler is then looked up by the same script name.
    ASSERT_NE(m_World.spawnBatchObject(script, SBatchExplosionRecord::SIZE), nullptr);
    auto* handler = dynamic_cast<CBatchExplosion*>(m_World.getBatchFactory()->findHandlerByScript(script));
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(handler->getBlastArmorParameters(), nullptr);
    ASSERT_NE(handler->getShrapnelArmorParameters(), nullptr);
    SBodyContact hits[16];
    // Fills at most 16 contacts and returns how many it found. A count of 0 would apply no damage
    // and leave the callers with nothing to check, so it ends the helper at once.
    const int count = m_pHouse->intersectSphere(point, handler->getRadius(), hits, 16);
    ASSERT_GT(count, 0);
    m_World.applyExplosionDamage(*handler, point, hits, count, SHOOTER);
  }

  // Comes to 3079. The tests only need a distinct attacker number that they can find again in the
  // pending damage.
  static constexpr std::int32_t SHOOTER = 0x400 * 3 + 7;
  // Declared before the world, so it is constructed earlier and destroyed later; the folder
  // setting therefore covers the world's whole life.
  CDataFolderScope m_Folder;
  CLoggingWorld m_World;
  CStaticBlock* m_pHouse = nullptr;
};
} // namespace

// Follows one command through the block: it queues damage, the updates let the delay run out, and
// the result must then agree in the mission object, the collision shape, the mission's damage
// record and the event log.
TEST_F(FarmHouseTest, CommandFortyTwoDestroysAPartAfterTheCrashDelay)
{
  EXPECT_EQ(m_pHouse->getMissionObjectId(), FARM_HOUSE);
  EXPECT_STREQ(m_pHouse->getName(), "Farm house");
  EXPECT_EQ(m_pHouse->getAttr().m_CountryID, 101);
  EXPECT_EQ(m_pHouse->getPartIds(), (std::set<std::int16_t>{0, 1}));
  EXPECT_EQ(m_pHouse->getTotalDurability(), 10000.0f);
  EXPECT_TRUE(m_pHouse->getPartName(1).m_bWeak);
  ASSERT_NE(m_pHouse->getDamageDesc().findDependance(0), nullptr);
  EXPECT_EQ(m_pHouse->getDamageDesc().findDependance(0)->m_Dependants, (std::vector<std::int32_t>{1}));

  // The command picks its part at random. The seed makes the run repeatable, and the part is still
  // read from the queue below instead of being assumed.
  m_World.getCrtRandom().seed(7);
  SMissionCommand command;
  command.m_iCommand = CStaticBlock::MISSION_COMMAND_DAMAGE;
  command.m_bFlag = 1;
  m_pHouse->onMissionCommand(0, &command);
  ASSERT_FALSE(m_pHouse->getPendingDamage().empty());
  // The queue is ordered by part id, so this is the lowest id waiting.
  const std::int32_t part = m_pHouse->getPendingDamage().begin()->first;
  // A delay of 50 steps needs 51 updates, because the damage is applied by the update after the
  // last waiting one. Reports are delivered after each update so that the mission hears of the
  // change.
  for (int i = 0; i < 51; ++i)
  {
    m_pHouse->update(0.02);
    m_World.deliverBodyReports();
  }
  auto* house = dynamic_cast<MissionManagerSpace::MDamageableStatic*>(
    m_World.getMissionManager()->getObjectByID(FARM_HOUSE));
  ASSERT_NE(house, nullptr);
  EXPECT_EQ(house->getDamageLevel(part), 1.0f);
  EXPECT_FALSE(m_pHouse->getMainShape()->getInstance(part)->isCollidable()) << "hidden";
  EXPECT_EQ(m_World.getMission()->getStaticDamage().at({FARM_HOUSE, std::int16_t(part)}), 1.0f);

  // The text in the event starts with "house", not with the "Farm house" that getName() returns,
  // followed by the mission object id and the part id.
  const std::string target = "house[15," + std::to_string(part) + "]";
  bool logged = false;
  // The type is tested first, so the kill fields are read only from events that hold them.
  for (const SMissionEvent& event : m_World.m_Events)
    logged |= event.m_iAType == MLE_KILL &&
              target == reinterpret_cast<const char*>(event.m_Kill.m_Reserved2);
  EXPECT_TRUE(logged) << target;
}

// The shipped bomb's blast and fragments get through the house's shield.
TEST_F(FarmHouseTest, ABombBesideTheHouseDamagesIt)
{
  // An empty queue beforehand means that whatever is found later came from this blast.
  ASSERT_TRUE(m_pHouse->getPendingDamage().empty());
  const Math::Vector3d& walls = m_pHouse->getMainShape()->getInstance(0)->getWorldCentre();
  // The blast stands 6 m along X from the centre of the walls, at the same height, and has to be
  // within the handler's radius for the sphere to touch the house.
  const Vec3d beside{walls.x + 6.0, walls.y, walls.z};
  explode("LuaScripts/WorldObjects/Explosions/Bomb/Ground.txt", beside);
  ASSERT_FALSE(m_pHouse->getPendingDamage().empty());
  for (const auto& [part, pending] : m_pHouse->getPendingDamage())
  {
    SCOPED_TRACE(part);
    EXPECT_GT(pending.m_fAmount, 0.0f);
    EXPECT_EQ(pending.m_iAttacker, SHOOTER);
  }
}

// The shipped heavy machine-gun round at its reference speed gets through the house's shield:
// 30 × (1 − 10 / 18) over the part's strength.
TEST_F(FarmHouseTest, AHeavyMachineGunRoundDamagesTheHouse)
{
  constexpr const char* ROUND = "LuaScripts/WorldObjects/Ballistics/Bullet_13mm.txt";
  const Collision::CAnimatedObject* shape = m_pHouse->getMainShape();
  // Instance 1 is the weak part. Its centre serves as the hit point, and the round flies straight
  // down against an upward normal.
  const Collision::CConvexInstance* roof = shape->getInstance(1);
  const Math::Vector3d& centre = roof->getWorldCentre();
  const double point[3] = {centre.x, centre.y, centre.z};
  const float normal[3] = {0.0f, 1.0f, 0.0f};
  const float velocity[3] = {0.0f, -750.0f, 0.0f};
  // The hit names the part by its collision node, and the block has to work back from that to part
  // id 1. The formula above gives about 13.3 before the division by strength.
  m_pHouse->processHit(SHOOTER, ROUND, roof->getNode(), point, normal, velocity, 0);
  ASSERT_EQ(m_pHouse->getPendingDamage().count(1), 1u);
  EXPECT_GT(m_pHouse->getPendingDamage().at(1).m_fAmount, 0.0f);
  EXPECT_EQ(m_pHouse->getPendingDamage().at(1).m_iAttacker, SHOOTER);
}
} // namespace BlocksTest
