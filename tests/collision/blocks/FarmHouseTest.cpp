// The bundled cooperative mission's farm house, as the mission's world setup makes it: a static
// block of the two-part building that command 42 damages.
#include "collision/AnimatedObject.h"
#include "collision/AnimationLibrary.h"
#include "collision/ConvexInstance.h"
#include "collision/blocks/StaticBlock.h"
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

constexpr std::int32_t FARM_HOUSE = 15;
constexpr std::int32_t FARM_HOUSE_ENTITY = 115;

void registerBlockClasses(CGameObjectFactory& factory)
{
  registerMissionClasses(factory);
  factory.registerCreator("CStaticBlock", new CNetCreator<CStaticBlock>);
}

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
    CGameObjectFactory::setClassTable(&registerBlockClasses);
    m_World.setFrameClock(&m_Clock);
    const SMissionRecord record = makeRecord(COOP_MISSION, SNM_SERVER);
    ASSERT_EQ(m_World.load(&record, sizeof(record)), 1);
    ASSERT_NE(m_World.getMission(), nullptr);
    m_pHouse = dynamic_cast<CStaticBlock*>(m_World.getMission()->findEntityObject(FARM_HOUSE_ENTITY));
    ASSERT_NE(m_pHouse, nullptr);
  }
  void TearDown() override
  {
    m_World.close();
    Collision::CAnimationLibrary::instance().clear();
  }

  CDataFolderScope m_Folder;
  CManualClock m_Clock{1000000};
  CLoggingWorld m_World;
  CStaticBlock* m_pHouse = nullptr;
};
} // namespace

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

  m_World.getCrtRandom().seed(7);
  SMissionCommand command;
  command.m_iCommand = CStaticBlock::MISSION_COMMAND_DAMAGE;
  command.m_bFlag = 1;
  m_pHouse->onMissionCommand(0, &command);
  ASSERT_FALSE(m_pHouse->getPendingDamage().empty());
  const std::int32_t part = m_pHouse->getPendingDamage().begin()->first;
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

  const std::string target = "house[15," + std::to_string(part) + "]";
  bool logged = false;
  for (const SMissionEvent& event : m_World.m_Events)
    logged |= event.m_iAType == MLE_KILL &&
              target == reinterpret_cast<const char*>(event.m_Kill.m_Reserved2);
  EXPECT_TRUE(logged) << target;
}
} // namespace BlocksTest
