// A server world and, in a process of its own, a game client's simulation (network mode 2) on
// 127.0.0.1: a circling server body, its arguments, commands and health, a shared group and an
// object message from the client's body reach the other side, and the client's replica of the
// group asks the owner to exclude a member; a client's hit on a server body is applied there; a
// static block's destroyed part reaches the client on channel 27.
#include "CircleBody.h"
#include "PeerProcess.h"
#include "tests/mission/MissionWorld.h"

#include "collision/blocks/StaticBlock.h"
#include "crew/bot/Bot.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/SharedGroup.h"
#include "objects/StaticBody.h"
#include "platform/WinTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;
using ReplicationTest::CCircleBody;
using ReplicationTest::CDamagedCircle;
using ReplicationTest::CMessageLog;
namespace fs = std::filesystem;

namespace
{
constexpr const char* CIRCLE_PATH = "LuaScripts/WorldObjects/CircleBody.txt";
constexpr const char* DAMAGED_PATH = "LuaScripts/WorldObjects/DamagedCircle.txt";
constexpr const char* STATIC_PATH = "LuaScripts/WorldObjects/CountedStatic.txt";
constexpr const char* VEHICLE_PATH = "LuaScripts/WorldObjects/SeatVehicle.txt";
constexpr const char* PLACE_PATH = "LuaScripts/WorldObjects/SeatPlace.txt";

// The mission as the owner, keeping the seat replies (message 46) it is handed.
class CSeatMission : public CGameMission
{
public:
  CSeatMission(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CGameMission(gid, typeId, world) {}
  void receiveMissionMessage(std::int32_t sender, const SStructMessage& message) override
  {
    if (message.m_iType == CControlled::GMM_SEAT_REPLY && message.m_pData)
    {
      std::lock_guard lock(m_Lock);
      m_Replies.push_back({message.m_iParam1, std::vector<std::uint8_t>(message.m_pData, message.m_pData + message.m_iSize)});
    }
    CGameMission::receiveMissionMessage(sender, message);
  }
  std::vector<std::pair<int, std::vector<std::uint8_t>>> replies()
  {
    std::lock_guard lock(m_Lock);
    return m_Replies;
  }

private:
  std::mutex m_Lock;
  std::vector<std::pair<int, std::vector<std::uint8_t>>> m_Replies;
};

void registerTwoProcessClasses(CGameObjectFactory& factory)
{
  factory.registerCreator("CGameMission", new CNetCreator<CSeatMission>);
  factory.registerCreator("CGameChat", new CNetCreator<CGameChat>);
  factory.registerCreator("CSharedGroup", new CNetCreator<CSharedGroup>);
  factory.registerCreator("CCircleBody", new CNetCreator<CCircleBody>);
  factory.registerCreator("CDamagedCircle", new CNetCreator<CDamagedCircle>);
  factory.registerCreator("CCountedStatic", new CNetCreator<ReplicationTest::CCountedStatic>);
  factory.registerCreator("CControlled", new CNetCreator<CControlled>);
  factory.registerCreator("CBot", new CNetCreator<CBot>);
  factory.registerCreator("CStaticBlock", new CNetCreator<CStaticBlock>);
}

// A copy of the repository's data tree with the test body's configuration in it, the working
// folder of the server while it lives; the client runs in the same copy.
class CGameRootCopy
{
public:
  CGameRootCopy()
  {
    m_Old = fs::current_path();
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    m_Root = fs::temp_directory_path() / ("kalvex_replication_" + std::to_string(::getpid()));
    fs::remove_all(m_Root);
    fs::create_directories(m_Root);
    fs::copy(fs::path(source ? source : ".") / "data", m_Root / "data", fs::copy_options::recursive);
    std::ofstream(m_Root / "data" / CIRCLE_PATH) << "class_name = CCircleBody\n";
    std::ofstream(m_Root / "data" / DAMAGED_PATH) << "class_name = CDamagedCircle\n";
    std::ofstream(m_Root / "data" / STATIC_PATH) << "class_name = CCountedStatic\n";
    // A vehicle with its driver on site 0 and crew places with their bots on sites 1 and 2.
    std::ofstream(m_Root / "data" / "LuaScripts/WorldObjects/SeatBot.txt") << "class_name = CBot\n";
    std::ofstream(m_Root / "data" / PLACE_PATH)
      << "class_name = CControlled\nmp_site = 1\n[attach 0]\nobject = LuaScripts/WorldObjects/SeatBot.txt\n[end]\n";
    std::ofstream(m_Root / "data" / VEHICLE_PATH)
      << "class_name = CControlled\n[attach 0]\nobject = LuaScripts/WorldObjects/SeatBot.txt\n[end]\n"
         "[attach 1]\nobject = " << PLACE_PATH << "\n[end]\n[attach 2]\nobject = " << PLACE_PATH << "\n[end]\n";
    fs::current_path(m_Root / "data");
    CCFGPool::inst()->free();
    m_iOldIndex = CGNetIndex::sm_p->get();
    CGNetIndex::sm_p->set(0);
    CGameObjectFactory::setClassTable(&registerTwoProcessClasses);
  }
  ~CGameRootCopy()
  {
    CGameObjectFactory::setClassTable(nullptr);
    CGNetIndex::sm_p->set(m_iOldIndex);
    CCFGPool::inst()->free();
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }
  const fs::path& root() const { return m_Root; }

private:
  fs::path m_Old;
  fs::path m_Root;
  short m_iOldIndex = -1;
};

// The client's line about its replica of a circling body: "body <max error> <argument tick>
// <command tick> <health>".
struct SBodyReport
{
  double m_fMaxError = -1;
  int m_iArgumentTick = -1;
  int m_iCommandTick = -1;
  unsigned m_uHealth = 0;
};

SBodyReport readBodyReport(const std::string& report)
{
  SBodyReport read;
  std::istringstream fields(report.substr(5));
  fields >> read.m_fMaxError >> read.m_iArgumentTick >> read.m_iCommandTick >> read.m_uHealth;
  return read;
}

class TwoProcessTest : public ::testing::Test
{
protected:
  void TearDown() override { stopLoopbackServer(m_World); }

  void startServer()
  {
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    m_iPort = startLoopbackServer(m_World, "Replication test server");
    ASSERT_NE(m_iPort, 0);
    const SMissionRecord record = makeRecord(COOP_MISSION, SNM_SERVER);
    ASSERT_TRUE(m_World.requestLoadMission(&record));
    m_World.requestStartMission();
  }

  // A client process in the game root, connected to the server.
  bool connectClient(CPeerProcess& client)
  {
    if (!client.start(REPLICATION_CLIENT))
      return false;
    client.send("root " + m_Root.root().string());
    client.send("connect 127.0.0.1:" + std::to_string(m_iPort));
    return !client.expect("connected ", 15000).empty();
  }

  // The server with a damaged circling body, and a client whose replica of it has followed the
  // owner for a while and taken its values; null when any of it fails.
  CDamagedCircle* startWithReplica(CPeerProcess& client)
  {
    startServer();
    auto* body = dynamic_cast<CDamagedCircle*>(m_World.createObject(DAMAGED_PATH, 0, nullptr));
    if (!body || !connectClient(client))
      return nullptr;
    body->m_bSetValues = true;
    client.send("body " + std::to_string(body->getId()));
    return client.expect("body ", 20000).empty() ? nullptr : body;
  }

  CGameRootCopy m_Root;
  CMissionWorld m_World;
  int m_iPort = 0;
};
} // namespace

TEST_F(TwoProcessTest, ServerBodyGroupAndClientMessageReachTheOtherSide)
{
  startServer();
  auto* body = dynamic_cast<CCircleBody*>(m_World.createObject(CIRCLE_PATH, 0, nullptr));
  ASSERT_NE(body, nullptr);
  CMessageLog monitor;
  int saved = m_World.beginPause();
  body->setCommandMonitor(&monitor);
  m_World.endPause(saved);
  auto* group = dynamic_cast<CSharedGroup*>(m_World.createObject("LuaScripts/WorldObjects/SharedGroup.txt", 0, nullptr));
  ASSERT_NE(group, nullptr);
  SGroupTable table;
  table.m_Members[0] = {body->getId(), 1};
  table.m_Members[1] = {(90 << 10) | 0, 0};
  table.m_Members[2] = {(91 << 10) | 0, 2};
  table.m_iCount = 3;
  saved = m_World.beginPause();
  group->setMembers(table);
  m_World.endPause(saved);

  CPeerProcess client;
  ASSERT_TRUE(connectClient(client));

  // The arguments and commands are set once the client is there.
  body->m_bSetValues = true;
  ASSERT_TRUE(waitFor([&] { return body->m_iSetTick >= 0; }));
  client.send("body " + std::to_string(body->getId()));
  const std::string report = client.expect("body ", 20000);
  ASSERT_FALSE(report.empty()) << "no replica of the server body";
  SCOPED_TRACE(report + ", set on owner step " + std::to_string(body->m_iSetTick));
  const SBodyReport replica = readBodyReport(report);
  EXPECT_LT(replica.m_fMaxError, 0.5);
  EXPECT_GE(replica.m_fMaxError, 0.0);
  EXPECT_LE(replica.m_iArgumentTick - body->m_iSetTick, 10);
  EXPECT_LE(replica.m_iCommandTick - body->m_iSetTick, 10);
  EXPECT_EQ(replica.m_uHealth, CCircleBody::HALF_HEALTH);

  client.send("group " + std::to_string(group->getId()) + " 3");
  EXPECT_EQ(client.expect("group ", 10000), "group 3 " + std::to_string((90 << 10) | 0));
  // The client's replica asks the owner (message 8) for a member no longer in the world: the
  // owner's table shrinks and travels back.
  client.send("exclude " + std::to_string(group->getId()) + " " + std::to_string((90 << 10) | 0));
  ASSERT_EQ(client.expect("asked"), "asked");
  EXPECT_TRUE(waitFor([&] {
    int paused = m_World.beginPause();
    const int count = group->getTable().m_iCount;
    m_World.endPause(paused);
    return count == 2;
  }));
  client.send("group " + std::to_string(group->getId()) + " 2");
  EXPECT_EQ(client.expect("group ", 10000), "group 2 " + std::to_string(body->getId()));

  // The client's own body reaches the server first; then its message goes to the owner.
  client.send("own");
  const std::string own = client.expect("own ", 5000);
  ASSERT_FALSE(own.empty());
  const std::int32_t ownGid = std::stoi(own.substr(4));
  ASSERT_TRUE(waitFor([&] { return m_World.getObject(ownGid) != nullptr; }));
  bool received = false;
  for (int attempt = 0; attempt < 5 && !received; ++attempt)
  {
    client.send("message " + std::to_string(ownGid) + " " + std::to_string(body->getId()));
    ASSERT_EQ(client.expect("sent", 5000), "sent");
    received = waitFor([&] { return !monitor.messages().empty(); }, 2000);
  }
  ASSERT_TRUE(received);
  EXPECT_EQ(monitor.messages()[0], (std::pair<int, int>{ownGid, 77}));

  client.send("quit");
  saved = m_World.beginPause();
  body->setCommandMonitor(nullptr);
  m_World.endPause(saved);
}

// Nobody received the values the owners set before the client came: each body's reach the client
// that joins afterwards, its rate-sent argument and command too.
TEST_F(TwoProcessTest, AClientJoiningLateSeesTheValuesEveryBodySetBefore)
{
  startServer();
  std::vector<CCircleBody*> bodies;
  for (int i = 0; i < 3; ++i)
  {
    bodies.push_back(dynamic_cast<CCircleBody*>(m_World.createObject(CIRCLE_PATH, 0, nullptr)));
    ASSERT_NE(bodies.back(), nullptr);
    bodies.back()->m_bSetValues = true;
  }
  // Well past the steps on which the values were due to go out.
  for (CCircleBody* body : bodies)
    ASSERT_TRUE(waitFor([body] { return body->m_iSetTick >= 0 && body->m_iSteps > body->m_iSetTick + 30; }));

  CPeerProcess client;
  ASSERT_TRUE(connectClient(client));
  for (CCircleBody* body : bodies)
  {
    client.send("body " + std::to_string(body->getId()));
    const std::string report = client.expect("body ", 20000);
    ASSERT_FALSE(report.empty()) << "no replica of server body " << body->getId();
    SCOPED_TRACE(report);
    const SBodyReport replica = readBodyReport(report);
    EXPECT_GE(replica.m_fMaxError, 0.0);
    EXPECT_LT(replica.m_fMaxError, 0.5);
    EXPECT_GE(replica.m_iArgumentTick, 0);
    EXPECT_GE(replica.m_iCommandTick, 0);
    EXPECT_EQ(replica.m_uHealth, CCircleBody::HALF_HEALTH);
  }
  client.send("quit");
}

TEST_F(TwoProcessTest, AHitOnAServerBodyReachesTheClientsHealthWithinTenSteps)
{
  CPeerProcess client;
  CDamagedCircle* body = startWithReplica(client);
  ASSERT_NE(body, nullptr) << "no replica of the server body";

  const double point[3] = {1000.0, 50.0, 2000.0};
  const float normal[3] = {0.0f, 1.0f, 0.0f}, velocity[3] = {0.0f, -300.0f, 0.0f};
  const int saved = m_World.beginPause();
  body->processHit(-1, "LuaScripts/WorldObjects/CircleBody.txt", nullptr, point, normal, velocity, 1);
  m_World.endPause(saved);
  client.send("health " + std::to_string(body->getId()));
  const std::string health = client.expect("health ", 20000);
  ASSERT_FALSE(health.empty()) << "the client never read a lower health";
  std::istringstream fields(health.substr(7));
  int tick = -1;
  unsigned value = 0;
  fields >> tick >> value;
  SCOPED_TRACE(health + ", hit on owner step " + std::to_string(body->m_iHitTick));
  EXPECT_LE(tick - body->m_iHitTick, 10);
  EXPECT_EQ(value, encodeHealth(1.0f - CDamagedCircle::HIT_DAMAGE, 0));
  client.send("quit");
}

TEST_F(TwoProcessTest, AClientsHitOnAServerBodyIsAppliedThereAtItsPoint)
{
  CPeerProcess client;
  CDamagedCircle* body = startWithReplica(client);
  ASSERT_NE(body, nullptr) << "no replica of the server body";
  client.send("own");
  const std::string own = client.expect("own ", 5000);
  ASSERT_FALSE(own.empty());
  const std::int32_t shooter = std::stoi(own.substr(4));

  // Forged first, with a shooter of another peer: dropped. Then the client's own, on the same road.
  const std::int32_t forged = (shooter & ~0x3FF) | (((shooter & 0x3FF) + 1) & 0x3FF);
  client.send("shoot " + std::to_string(body->getId()) + " " + std::to_string(forged));
  ASSERT_FALSE(client.expect("shot ", 5000).empty());
  client.send("shoot " + std::to_string(body->getId()) + " " + std::to_string(shooter));
  const std::string shot = client.expect("shot ", 5000);
  ASSERT_FALSE(shot.empty());
  ASSERT_TRUE(waitFor([&] { return body->m_iHitTick >= 0; })) << "the hit never reached the server body";
  std::istringstream fields(shot.substr(5));
  double sent[3] = {};
  fields >> sent[0] >> sent[1] >> sent[2];
  const int saved = m_World.beginPause();
  const double d[3] = {body->m_HitPoint[0] - sent[0], body->m_HitPoint[1] - sent[1], body->m_HitPoint[2] - sent[2]};
  const std::int32_t attacker = body->getLastHitter();
  m_World.endPause(saved);
  EXPECT_LT(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 0.001) << shot;
  EXPECT_EQ(attacker, shooter);
  EXPECT_EQ(body->m_iHits, 1);
  client.send("quit");
}

TEST_F(TwoProcessTest, AStaticBodysPlacementReachesTheClientOnceAndAgainWhenDisabled)
{
  startServer();
  CPeerProcess client;
  ASSERT_TRUE(connectClient(client));

  int saved = m_World.beginPause();
  auto* body = dynamic_cast<CStaticBody*>(m_World.createObject(STATIC_PATH, 0, nullptr));
  ASSERT_NE(body, nullptr);
  body->setOrientation(0.0f, float(std::numbers::pi / 2), 0.0f, 0.0f);
  body->setPosition(3000.0, 0.0, 7000.0);
  const double ground = m_World.getMissionManager()->getDBLandscape()->getHeight(3000.0, 7000.0, nullptr, 6);
  m_World.endPause(saved);

  char expected[160];
  std::snprintf(expected, sizeof(expected), "static 1 1 3000.000 %.3f 7000.000 0.7071", ground);
  client.send("static " + std::to_string(body->getId()) + " 1");
  EXPECT_EQ(client.expect("static ", 20000), expected);

  saved = m_World.beginPause();
  body->setEnabled(false);
  m_World.endPause(saved);
  std::snprintf(expected, sizeof(expected), "static 2 0 3000.000 %.3f 7000.000 0.7071", ground);
  client.send("static " + std::to_string(body->getId()) + " 2");
  EXPECT_EQ(client.expect("static ", 20000), expected);
  client.send("quit");
}

TEST_F(TwoProcessTest, ASeatRequestIsReservedTakenByTheNewPlaceAndSeenByTheClient)
{
  startServer();
  int saved = m_World.beginPause();
  auto* vehicle = dynamic_cast<CControlled*>(m_World.createObject(VEHICLE_PATH, 0, nullptr));
  ASSERT_NE(vehicle, nullptr);
  vehicle->getAttr().m_CountryID = 201;
  ASSERT_EQ(vehicle->getSeats().size(), 2u);
  m_World.endPause(saved);

  CPeerProcess client;
  ASSERT_TRUE(client.start(REPLICATION_CLIENT));
  client.send("root " + m_Root.root().string());
  client.send("connect 127.0.0.1:" + std::to_string(m_iPort));
  const std::string connected = client.expect("connected ", 15000);
  ASSERT_FALSE(connected.empty());
  const std::int32_t requester = std::stoi(connected.substr(10));

  saved = m_World.beginPause();
  // Seat 2 is asked for and never taken: its reservation runs out while the rest goes on.
  ASSERT_GT(vehicle->getUpdateCount(), 0);
  ASSERT_TRUE(vehicle->takeSeat(5, 2));
  CControlled* old = nullptr;
  for (const auto& [child, link] : vehicle->getChildren())
    if (link.m_iAttachSiteID == 1)
      old = dynamic_cast<CControlled*>(child);
  ASSERT_NE(old, nullptr);
  const std::uint32_t placeHash = old->getTypeId();
  ASSERT_TRUE(vehicle->takeSeat(requester, 1));
  const std::int32_t stamp = vehicle->getSeats().at(1).m_iStamp;
  m_World.endPause(saved);
  auto* mission = dynamic_cast<CSeatMission*>(m_World.getMission());
  ASSERT_NE(mission, nullptr);
  ASSERT_TRUE(waitFor([&] { return mission->replies().size() == 2; }));
  const auto reply = mission->replies()[1];
  EXPECT_EQ(reply.first, 0);
  // The mission's reply record: the hatch flag word (0 for a vehicle), then the seat's fields.
  ASSERT_EQ(reply.second.size(), 24u);
  std::int32_t fields[6];
  std::memcpy(fields, reply.second.data(), sizeof(fields));
  EXPECT_EQ(fields[0], 0);
  EXPECT_EQ(std::uint32_t(fields[1]), placeHash);
  EXPECT_EQ(fields[2], 201);
  EXPECT_EQ(fields[3], requester);
  EXPECT_EQ(fields[4], vehicle->getId());
  EXPECT_EQ(fields[5], 1);
  client.send("seat " + std::to_string(vehicle->getId()) + " 1 reserved 20000");
  EXPECT_EQ(client.expect("seat ", 25000), "seat " + std::to_string(stamp) + " -1");

  // The new place on site 1 occupies the seat; the old one steps aside.
  saved = m_World.beginPause();
  auto* taken = dynamic_cast<CControlled*>(m_World.createObject(PLACE_PATH, 0, nullptr));
  ASSERT_NE(taken, nullptr);
  ASSERT_TRUE(vehicle->attachChild(taken, 1));
  EXPECT_EQ(vehicle->getSeats().at(1).m_iOccupant, taken->getId());
  EXPECT_FALSE(old->isEnabled());
  m_World.endPause(saved);
  client.send("seat " + std::to_string(vehicle->getId()) + " 1 occupied 20000");
  EXPECT_EQ(client.expect("seat ", 25000), "seat " + std::to_string(stamp) + " " + std::to_string(taken->getId()));

  client.send("seat " + std::to_string(vehicle->getId()) + " 2 free 40000");
  EXPECT_EQ(client.expect("seat ", 45000), "seat 0 -1");
  saved = m_World.beginPause();
  EXPECT_GT(vehicle->getUpdateCount(), 1000);
  m_World.endPause(saved);
  client.send("quit");
}

TEST_F(TwoProcessTest, ADestroyedPartOfTheFarmHouseReachesTheClientOnChannel27)
{
  startServer();
  CPeerProcess client;
  ASSERT_TRUE(connectClient(client));

  // The mission's world setup made the farm house (entity 115) a static block; command 42 with
  // b = 0 destroys one part after the crash delay.
  const int saved = m_World.beginPause();
  CGameMission* mission = m_World.getMission();
  auto* house = dynamic_cast<CStaticBlock*>(mission ? mission->findEntityObject(115) : nullptr);
  std::int32_t part = -1;
  if (house)
  {
    SMissionCommand command;
    command.m_iCommand = CStaticBlock::MISSION_COMMAND_DAMAGE;
    command.m_bFlag = 1;
    house->onMissionCommand(0, &command);
    if (!house->getPendingDamage().empty())
      part = house->getPendingDamage().begin()->first;
  }
  m_World.endPause(saved);
  ASSERT_NE(house, nullptr);
  ASSERT_GE(part, 0);
  client.send("block " + std::to_string(house->getId()));
  EXPECT_EQ(client.expect("block ", 20000), "block " + std::to_string(part) + " 255 255")
    << client.expect("noblock ", 1000);
  client.send("quit");
}
