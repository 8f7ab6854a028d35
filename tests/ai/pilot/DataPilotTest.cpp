// The shipped data as a new user's server reads it: an AI pilot in a parked fighter of the bundled
// dogfight mission loads its configuration without a fault.
#include "ai/aircraft/pilot/PlaneAI.h"
#include "aircraft/object/Plane.h"
#include "crew/bot/Bot.h"
#include "interfaces/core/Error.h"
#include "tests/support/DataFolderWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace AITest
{
namespace
{
using namespace SimulationSystem;

class DataPilotTest : public TestSupport::CDataFolderWorld
{
protected:
  void SetUp() override
  {
    CDataFolderWorld::SetUp();
    m_World.unloadMission();
    ASSERT_TRUE(m_World.loadMission("Multiplayer/Dogfight/example.mission", SNM_SINGLE, true));
    m_Factory = m_World.getFactory();
    CGlobalError::ms_pErr->setSink([this](const std::string&, const std::string& text) { m_Faults.push_back(text); });
  }
  void TearDown() override
  {
    CGlobalError::ms_pErr->setSink({});
    CDataFolderWorld::TearDown();
  }
  std::vector<std::string> m_Faults;
};

TEST_F(DataPilotTest, AParkedFightersAIPilotLoadsItsConfigurationWithoutAFault)
{
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* plane =
    dynamic_cast<CPlane*>(m_World.createObject("LuaScripts/WorldObjects/Planes/fighter_a.txt", 0, &attr));
  ASSERT_NE(plane, nullptr);
  ASSERT_TRUE(plane->initTVK());
  plane->setStartMode(1);
  plane->setPosition(1500.0, 20.0, 2100.0);
  ICrewMember* crew = plane->getCrewMember();
  ASSERT_NE(crew, nullptr);
  auto* bot = dynamic_cast<CBot*>(crew->getCrewBody());
  ASSERT_NE(bot, nullptr);
  // As the crew member without the control focus is given its AI.
  ASSERT_TRUE(bot->activateController(CBot::CONTROLLER_AI));
  auto* pilot = dynamic_cast<AI::CPlaneAI*>(bot->getCurrentController());
  ASSERT_NE(pilot, nullptr);
  EXPECT_EQ(pilot->getAircraft(), plane);
  const AI::SPlaneTypeAIConfig* config = pilot->getTypeConfig();
  ASSERT_NE(config, nullptr);
  EXPECT_GT(config->m_fTakeOffCAS, 0.0f);
  m_World.simulateFrame(0.02f);
  EXPECT_NE(pilot->getVision(), nullptr);
  for (const std::string& fault : m_Faults)
    EXPECT_EQ(fault.find("Missing"), std::string::npos) << fault;
  for (const std::string& fault : m_Faults)
    EXPECT_EQ(fault.find("missing"), std::string::npos) << fault;
}
} // namespace
} // namespace AITest
