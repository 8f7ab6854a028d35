// Hostile clients over loopback: a server runs the dogfight example, a victim client flies its own
// aircraft and an attacker client in a process of its own tries to act for objects that are not
// its own. Each try is dropped and counted (or refused), the victim sees nothing of it, and the
// victim itself keeps being served.
#include "MissionWorld.h"
#include "PeerProcess.h"

#include "interfaces/net/NetObjectLimits.h"
#include "interfaces/net/NetPacketDepot.h"
#include "mission/DFMission.h"
#include "mission/Flag.h"
#include "mission/SpawnRequestManager.h"
#include "platform/WinTime.h"
#include "tests/mission/peer/PeerCraft.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr std::int32_t HOSTILE_RED_FIELD_ENTITY = 101;
constexpr std::int32_t RED_FLAG_ENTITY = 116;

void registerHostileServerClasses(CGameObjectFactory& factory)
{
  registerMissionClasses(factory);
  factory.registerCreator("CPlane", new CNetCreator<CPeerCraft>);
}

bool hostileWaitLong(const std::function<bool()>& done)
{
  return waitFor(done, 15000);
}

class HostileClientTest : public ::testing::Test
{
protected:
  void TearDown() override
  {
    if (m_bStarted)
      stopLoopbackServer(m_World);
  }

  // The dogfight example under the dogfight rules, or with its airfields only.
  void start(bool dogfight)
  {
    CGameObjectFactory::setClassTable(&registerHostileServerClasses);
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    m_bStarted = true;
    SServerDesc rules;
    rules.m_iRoundTime = -1;
    m_World.setServerSettings(rules);
    m_iPort = startLoopbackServer(m_World, "Hostile test server");
    ASSERT_NE(m_iPort, 0);
    const SMissionRecord record = makeRecord(DOGFIGHT_MISSION, SNM_SERVER, dogfight);
    ASSERT_TRUE(m_World.requestLoadMission(&record));
    m_World.requestStartMission();
    m_World.onThread([&] {
      CGameObject* field = m_World.getMission()->findEntityObject(HOSTILE_RED_FIELD_ENTITY);
      m_iField = field ? field->getId() : -1;
    });
    ASSERT_GE(m_iField, 0);
  }

  // A client in a process of its own, connected; its net index.
  int connect(CPeerProcess& client, const std::string& user, bool dogfight)
  {
    if (!client.start(MISSION_CLIENT))
      return -1;
    client.send("user " + user + " " + user);
    client.expect("user");
    client.send("connect 127.0.0.1:" + std::to_string(m_iPort) + (dogfight ? " dogfight" : " " + std::string(DOGFIGHT_MISSION)));
    const std::string connected = client.expect("connected ", 15000);
    if (connected.empty() || client.expect("mission", 10000).empty())
      return -1;
    return std::stoi(connected.substr(10));
  }

  // A victim and an attacker on the dogfight example, connected in that order.
  bool connectBoth(CPeerProcess& victim, CPeerProcess& attacker, int& victimIndex, int& attackerIndex)
  {
    victimIndex = connect(victim, "victim", true);
    attackerIndex = connect(attacker, "attacker", true);
    return victimIndex > 0 && attackerIndex > 0;
  }

  // The victim's aircraft on the red field's approach, once the server holds its replica.
  std::int32_t fly(CPeerProcess& victim)
  {
    victim.send("plane 0 120 2000 101");
    const std::string taken = victim.expect("plane ", 5000);
    if (taken.empty())
      return -1;
    const std::int32_t plane = std::stoi(taken.substr(6));
    const bool held = hostileWaitLong([&] {
      bool there = false;
      m_World.onThread([&] {
        const auto* replica = dynamic_cast<const CPhysicsBody*>(m_World.getObject(plane));
        there = replica && std::abs(replica->getWorldPosition().y - 120.0) < 1.0;
      });
      return there;
    });
    return held ? plane : -1;
  }

  std::uint64_t dropped()
  {
    std::uint64_t count = 0;
    m_World.onThread([&] { count = CGNetPacketDepot::sm_p->getForeignDropped(); });
    return count;
  }

  // Repeats line until the client answers "sent": its replicas of what it names may come later.
  static bool sendWhenKnown(CPeerProcess& client, const std::string& line)
  {
    return hostileWaitLong([&] {
      client.send(line);
      return client.expect("sent", 300) == "sent";
    });
  }

  // Frames the world steps while the test waits ms: it still runs whatever came in.
  std::int32_t framesIn(int ms)
  {
    std::int32_t first = 0, last = 0;
    m_World.onThread([&] { first = m_World.getFrameCount(); });
    Sleep(ms);
    m_World.onThread([&] { last = m_World.getFrameCount(); });
    return last - first;
  }

  static std::string hex(const void* data, std::size_t size)
  {
    std::string text;
    char pair[3];
    for (std::size_t i = 0; i < size; ++i)
    {
      std::snprintf(pair, sizeof(pair), "%02x", static_cast<const std::uint8_t*>(data)[i]);
      text += pair;
    }
    return text;
  }

  SPlayerRecord player(int index)
  {
    std::vector<SPlayerRecord> list;
    m_World.copyMissionState(nullptr, &list);
    for (const SPlayerRecord& p : list)
      if ((p.m_iClientId & 0x3FF) == index)
        return p;
    return SPlayerRecord{};
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
  TOnThreadWorld<CMissionWorld> m_World;
  bool m_bStarted = false;
  int m_iPort = 0;
  std::int32_t m_iField = -1;
};
} // namespace

TEST_F(HostileClientTest, ALandingRequestThroughAnotherPlayersAircraftAndAForgedTowerPhraseReachNobody)
{
  start(false);
  CPeerProcess victim, attacker;
  ASSERT_GT(connect(victim, "victim", false), 0);
  ASSERT_GT(connect(attacker, "attacker", false), 0);
  const std::int32_t plane = fly(victim);
  ASSERT_GE(plane, 0);

  // The attacker's replica of the victim's aircraft asks the tower to land.
  std::uint64_t before = dropped();
  ASSERT_TRUE(sendWhenKnown(attacker, "landas " + std::to_string(plane) + " " + std::to_string(m_iField)));
  EXPECT_TRUE(hostileWaitLong([&] { return dropped() > before; }));
  // The tower's phrase, spoken by a field the attacker does not own, to all.
  before = dropped();
  ASSERT_TRUE(sendWhenKnown(attacker, "radioas " + std::to_string(m_iField) + " " + std::to_string(plane)));
  EXPECT_TRUE(hostileWaitLong([&] { return dropped() > before; }));
  Sleep(1000);
  EXPECT_FALSE(victim.seen("reply "));
  EXPECT_FALSE(victim.seen("radio "));

  // The victim's own request is served: the reply and the phrase.
  victim.send("land " + std::to_string(m_iField));
  EXPECT_EQ(victim.expect("sent"), "sent");
  EXPECT_EQ(victim.expect("reply ", 10000), "reply " + std::to_string(CAirfield::ATM_LANDING) + " 1 0");
  EXPECT_EQ(victim.expect("radio text ", 10000), "radio text Yellow two, cleared to land");
  victim.send("quit");
  attacker.send("quit");
}

TEST_F(HostileClientTest, AnExplosionReportOnAnotherPlayersCraftAndAnUnaskedSiteClosingChangeNothing)
{
  start(false);
  CPeerProcess victim, attacker;
  ASSERT_GT(connect(victim, "victim", false), 0);
  const int index = connect(attacker, "attacker", false);
  ASSERT_GT(index, 0);
  const std::int32_t plane = fly(victim);
  ASSERT_GE(plane, 0);
  ASSERT_TRUE(hostileWaitLong([&] { return player(index).m_iClientId == index; }));
  const std::int8_t state = player(index).m_iState;

  std::uint64_t before = dropped();
  attacker.send("explode " + std::to_string(plane));
  ASSERT_EQ(attacker.expect("sent"), "sent");
  EXPECT_TRUE(hostileWaitLong([&] { return dropped() > before; }));

  // Message 45 without a request open: counted, and the player stays where it was.
  before = dropped();
  attacker.send("sitecreated");
  ASSERT_EQ(attacker.expect("sent"), "sent");
  EXPECT_TRUE(hostileWaitLong([&] { return dropped() > before; }));
  EXPECT_EQ(player(index).m_iState, state);
  EXPECT_NE(player(index).m_iState, 4);
  victim.send("quit");
  attacker.send("quit");
}

TEST_F(HostileClientTest, FiveSpawnRequestsAtOnceGetOneGrantAndAnotherPlayerStillSpawns)
{
  start(true);
  CPeerProcess victim, attacker;
  int victimIndex = 0, attackerIndex = 0;
  ASSERT_TRUE(connectBoth(victim, attacker, victimIndex, attackerIndex));
  for (CPeerProcess* client : {&victim, &attacker})
  {
    client->send("coalition 1");
    ASSERT_EQ(client->expect("sent"), "sent");
  }
  ASSERT_TRUE(hostileWaitLong([&] { return player(victimIndex).m_iCoalition == 1 && player(attackerIndex).m_iCoalition == 1; }));
  auto revision = [&] {
    std::int32_t counter = 0;
    m_World.onThread([&] { counter = dynamic_cast<CAirfield*>(m_World.getObject(m_iField))->getChangeCounter(); });
    return std::to_string(counter);
  };

  // Five requests in one go: one is granted, the four others are refused while it is open.
  const std::string spawn = "spawn " + std::to_string(m_iField) + " " + revision() + " 0 0\n";
  attacker.send(spawn + spawn + spawn + spawn + spawn.substr(0, spawn.size() - 1));
  std::vector<int> codes;
  for (int i = 0; i < 5; ++i)
  {
    const std::string reply = attacker.expect("message 36 ", 10000);
    ASSERT_FALSE(reply.empty()) << i;
    codes.push_back(std::stoi(reply.substr(reply.rfind(' ') + 1)));
  }
  // Refused while the first waits (11), or, once it is granted, as stale (8) or while its place is
  // held (11).
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes[0], 0);
  for (std::size_t i = 1; i < codes.size(); ++i)
    EXPECT_TRUE(codes[i] == CSpawnRequestManager::SRR_REVISION || codes[i] == CSpawnRequestManager::SRR_REFUSED)
      << codes[i];

  // The well-behaved client still finds a spawn place.
  victim.send("spawn " + std::to_string(m_iField) + " " + revision() + " 0 0");
  EXPECT_EQ(victim.expect("message 36 1 ", 10000), "message 36 1 0");
  EXPECT_EQ(victim.expect("craft", 10000), "craft");
  victim.send("quit");
  attacker.send("quit");
}

TEST_F(HostileClientTest, AMessageOnAFlagsPlacementChannelWithAHugeHeadingIsDroppedAndTheWorldStepsOn)
{
  start(true);
  CPeerProcess attacker, latecomer;
  ASSERT_GT(connect(attacker, "attacker", true), 0);
  std::uint32_t gid = 0, typeId = 0;
  int slot = -1;
  float heading = 0;
  m_World.onThread([&] {
    auto* flag = dynamic_cast<CFlag*>(m_World.getMission()->findEntityObject(RED_FLAG_ENTITY));
    if (!flag)
      return;
    gid = std::uint32_t(flag->getId());
    typeId = flag->getTypeId();
    slot = flag->getChannel(CStaticBody::CH_PLACEMENT).m_Header.getSlot();
    heading = flag->getHeading();
  });
  ASSERT_GE(slot, 0);

  // The flag's own placement, disabled and turned by 1e30 rad: 179 bytes behind the header.
  SStaticPlacement placement{};
  for (int i = 0; i < 16; i += 5)
    placement.m_Matrix[i] = 1.0;
  placement.m_Quaternion[3] = 1.0f;
  SFlagPlacement tail{{0.0f, 1e30f, 0.0f}, 600.0f, 0.5f, 101, 0.0f, -1, 0.05f};
  std::vector<std::uint8_t> payload(sizeof(placement) + 1 + sizeof(tail), 0);
  std::memcpy(payload.data(), &placement, sizeof(placement));
  std::memcpy(payload.data() + sizeof(placement) + 1, &tail, sizeof(tail));
  ASSERT_EQ(payload.size(), 179u);

  const std::uint64_t before = dropped();
  attacker.send("raw 1 0 0 " + std::to_string(gid) + " " + std::to_string(typeId) + " " + std::to_string(slot) + " " +
                std::to_string(NETMODE_MESSAGE) + " " + hex(payload.data(), payload.size()));
  ASSERT_EQ(attacker.expect("sent "), "sent 1");
  EXPECT_TRUE(hostileWaitLong([&] { return dropped() > before; }));
  m_World.onThread([&] {
    auto* flag = dynamic_cast<CFlag*>(m_World.getObject(std::int32_t(gid)));
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(flag->isEnabled());
    EXPECT_EQ(flag->getHeading(), heading);
  });
  EXPECT_GT(framesIn(1000), 10);
  EXPECT_GT(connect(latecomer, "latecomer", true), 0);
  attacker.send("quit");
  latecomer.send("quit");
}

TEST_F(HostileClientTest, TwelveThousandPacketsOfTheChatsTypeBuildNothingAndTheWorldStepsOn)
{
  start(true);
  CPeerProcess attacker, latecomer;
  const int index = connect(attacker, "attacker", true);
  ASSERT_GT(index, 0);
  std::uint32_t chatType = 0;
  m_World.onThread([&] { chatType = m_World.getChatObject()->getTypeId(); });
  ASSERT_NE(chatType, 0u);
  const std::uint8_t state[14] = {};

  // Each under a GID of the attacker's own, so each would be a new object.
  attacker.send("raw 12000 1 65535 " + std::to_string((1000u << 10) | unsigned(index)) + " " +
                std::to_string(chatType) + " 0 " + std::to_string(NETMODE_STATE) + " " + hex(state, sizeof(state)));
  ASSERT_EQ(attacker.expect("sent ", 10000), "sent 12000");
  EXPECT_GT(framesIn(1000), 10);
  EXPECT_GT(connect(latecomer, "latecomer", true), 0);
  int chats = 0;
  m_World.onThread([&] {
    for (CGameObject* object : m_World.getFactory()->getObjectList())
      chats += object->getObjectType() == GOT_GAMECHAT;
  });
  EXPECT_EQ(chats, 1);
  attacker.send("quit");
  latecomer.send("quit");
}

TEST_F(HostileClientTest, AChatLineIsShownUnderItsSendersOwnNameWhateverItClaims)
{
  start(true);
  CPeerProcess victim, attacker;
  int victimIndex = 0, attackerIndex = 0;
  ASSERT_TRUE(connectBoth(victim, attacker, victimIndex, attackerIndex));
  ASSERT_TRUE(hostileWaitLong([&] { return player(attackerIndex).m_iClientId == attackerIndex; }));

  // The victim puts the line up under the attacker's player name, once its record is known there.
  std::string shown;
  EXPECT_TRUE(hostileWaitLong([&] {
    attacker.send("chat Admin SERVER WILL RESTART");
    attacker.expect("sent");
    Sleep(200);
    victim.send("shown");
    for (std::string line = victim.expect("shown "); line != "shown end" && !line.empty();
         line = victim.expect("shown "))
      if (line.find("SERVER WILL RESTART") != std::string::npos)
        shown = line;
    return !shown.empty();
  }));
  EXPECT_EQ(shown, "shown attacker: SERVER WILL RESTART");
  victim.send("quit");
  attacker.send("quit");
}

TEST_F(HostileClientTest, TenThousandKickVotesAreBudgetedAndAnotherClientStillJoins)
{
  start(true);
  CPeerProcess victim, attacker, latecomer;
  int victimIndex = 0, attackerIndex = 0;
  ASSERT_TRUE(connectBoth(victim, attacker, victimIndex, attackerIndex));
  ASSERT_TRUE(hostileWaitLong([&] { return player(victimIndex).m_iClientId == victimIndex; }));

  // Each vote toggles, so each would change a tally and go to everybody.
  attacker.send("kickvotes victim 10000");
  ASSERT_EQ(attacker.expect("sent", 10000), "sent");
  EXPECT_GT(framesIn(2000), 10);
  EXPECT_GT(connect(latecomer, "latecomer", true), 0);
  int notices = 0;
  while (!victim.expect("chat sysKick", 500).empty())
    ++notices;
  // The burst, and one more every 2 s of the few seconds the test takes.
  EXPECT_GE(notices, CGameMission::VOTE_BURST);
  EXPECT_LE(notices, CGameMission::VOTE_BURST + 10);
  victim.send("quit");
  attacker.send("quit");
  latecomer.send("quit");
}

// Resident memory of this process, the server's, in bytes.
static std::size_t residentBytes()
{
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (file)
  {
    if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
      resident = 0;
    std::fclose(file);
  }
  return std::size_t(resident) * std::size_t(sysconf(_SC_PAGESIZE));
}

TEST_F(HostileClientTest, ElevenHundredNewAircraftFromOneClientBuildItsBurstAloneAndEndIt)
{
  start(true);
  CPeerProcess victim, attacker, latecomer;
  int victimIndex = 0, attackerIndex = 0;
  ASSERT_TRUE(connectBoth(victim, attacker, victimIndex, attackerIndex));
  const std::int32_t plane = fly(victim);
  ASSERT_GE(plane, 0);
  std::uint32_t typeId = 0;
  int slot = -1;
  m_World.onThread([&] {
    auto* craft = dynamic_cast<CPhysicsBody*>(m_World.getObject(plane));
    ASSERT_NE(craft, nullptr);
    typeId = craft->getTypeId();
    slot = craft->getChannel(CPhysicsBody::CH_INFO).m_Header.getSlot();
  });
  ASSERT_GE(slot, 0);
  auto attackersObjects = [&] {
    int count = 0;
    m_World.onThread([&] {
      for (CGameObject* object : m_World.getFactory()->getObjectList())
        count += (object->getId() & 0x3FF) == attackerIndex;
    });
    return count;
  };
  const int ownBefore = attackersObjects();
  const std::size_t baseline = residentBytes();

  // 1,100 first packets of new aircraft of the attacker's own index, at once.
  const std::uint8_t info[16] = {};
  attacker.send("raw 1100 1 65535 " + std::to_string((5000u << 10) | unsigned(attackerIndex)) + " " +
                std::to_string(typeId) + " " + std::to_string(slot) + " " + std::to_string(NETMODE_STATE) + " " +
                hex(info, sizeof(info)));
  ASSERT_EQ(attacker.expect("sent ", 10000), "sent 1100");
  int most = 0;
  // Refused past its burst, then dropped: its player and every object of it leave the world.
  EXPECT_TRUE(hostileWaitLong([&] {
    most = std::max(most, attackersObjects());
    return player(attackerIndex).m_iClientId != attackerIndex && attackersObjects() == 0;
  }));
  EXPECT_LE(most, ownBefore + int(NET_CLIENT_OBJECT_LIMITS.m_iPerSecond * NET_CLIENT_OBJECT_LIMITS.m_dBurstSeconds) + 2);
  EXPECT_LT(residentBytes(), baseline + (60u << 20));
  EXPECT_EQ(m_World.getRefusedReplicas(), 0u); // the world's own cap was never reached

  // The victim answers and the world steps on; a newcomer joins and gets what exists.
  victim.send("shown");
  EXPECT_EQ(victim.expect("shown end", 5000), "shown end");
  EXPECT_GT(framesIn(1000), 10);
  EXPECT_GT(connect(latecomer, "latecomer", true), 0);
  victim.send("quit");
  attacker.send("quit");
  latecomer.send("quit");
}
