// The tower's radio over the network: a silent server runs the dogfight example; a game client in
// a process of its own, with a sound manager of tables, takes an aircraft, asks the red field to
// land, receives the reply and hears the tower's phrase composed on its side.
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "tests/mission/peer/PeerCraft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace SimulationSystem;

namespace
{
constexpr std::int32_t RADIO_RED_FIELD_ENTITY = 101;

void registerRadioClasses(CGameObjectFactory& factory)
{
  registerMissionClasses(factory);
  factory.registerCreator("CPlane", new CNetCreator<CPeerCraft>);
}

class RadioNetworkTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGameObjectFactory::setClassTable(&registerRadioClasses);
    // No sound manager: the dedicated server's own start.
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    m_iPort = startLoopbackServer(m_World, "Radio test server");
    ASSERT_NE(m_iPort, 0);
    const SMissionRecord record = makeRecord(DOGFIGHT_MISSION, SNM_SERVER);
    ASSERT_TRUE(m_World.requestLoadMission(&record));
    m_World.requestStartMission();
    paused([&] {
      CGameObject* field = m_World.getMission()->findEntityObject(RADIO_RED_FIELD_ENTITY);
      m_iField = field ? field->getId() : -1;
    });
    ASSERT_GE(m_iField, 0);
  }
  void TearDown() override { stopLoopbackServer(m_World); }

  void paused(const std::function<void()>& work)
  {
    const int saved = m_World.beginPause();
    work();
    m_World.endPause(saved);
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
  CMissionWorld m_World;
  int m_iPort = 0;
  std::int32_t m_iField = -1;
};
} // namespace

TEST_F(RadioNetworkTest, AClientHearsTheTowerClearItToLand)
{
  CPeerProcess client;
  ASSERT_TRUE(client.start(MISSION_CLIENT));
  client.send("connect 127.0.0.1:" + std::to_string(m_iPort) + " " + DOGFIGHT_MISSION);
  ASSERT_FALSE(client.expect("connected ", 15000).empty());
  ASSERT_FALSE(client.expect("mission", 10000).empty());

  // West of the red runway, on its approach (as in the airfield tests).
  client.send("plane 0 120 2000 101");
  const std::string taken = client.expect("plane ", 5000);
  ASSERT_FALSE(taken.empty());
  const std::int32_t plane = std::stoi(taken.substr(6));
  ASSERT_TRUE(waitFor([&] {
    bool there = false;
    paused([&] {
      const auto* replica = dynamic_cast<const CPhysicsBody*>(m_World.getObject(plane));
      there = replica && std::abs(replica->getWorldPosition().x) < 1.0 &&
              std::abs(replica->getWorldPosition().y - 120.0) < 1.0;
    });
    return there;
  })) << "the server holds the aircraft's replica";
  // The field's replica reaches the client with the mission's objects.
  ASSERT_TRUE(waitFor([&] {
    client.send("land " + std::to_string(m_iField));
    return client.expect("sent", 200) == "sent";
  }));

  EXPECT_EQ(client.expect("reply ", 10000), "reply " + std::to_string(CAirfield::ATM_LANDING) + " 1 0");
  // The red field: call sign 3 and call number 1.
  EXPECT_EQ(client.expect("radio text ", 10000), "radio text Yellow two, cleared to land");
  EXPECT_EQ(client.expect("radio sample ", 5000), "radio sample 41");

  // The silent server composed nothing, queued nothing, and runs on.
  paused([&] {
    CGameChat* chat = m_World.getChatObject();
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(chat->getPhraseQueue().getEntries().empty());
    std::uint8_t samples[128];
    std::int32_t bytes = -1, priority = -1;
    std::string text = "old";
    chat->generateRadio("tf_land_approved", m_iField, plane, nullptr, nullptr, samples, bytes, priority, text);
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(text, "");
  });
  const std::uint32_t ticks = m_World.getMission()->getStateTicks();
  EXPECT_TRUE(waitFor([&] { return m_World.getMission()->getStateTicks() > ticks + 10; }));
  client.send("quit");
}
