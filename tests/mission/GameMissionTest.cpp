// The mission object of a loaded example mission on a network server (net index 0), driven step
// by step; the lobby times run on the wall clock.
#include "MissionWorld.h"

#include "app/settings/ServerDesc.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/common/UVarValues.h"
#include "interfaces/registry/CommonSettings.h"
#include "objects/GameObjectTypes.h"
#include "crew/bot/Bot.h"
#include "objects/ObjectAttr.h"
#include "objects/CommandMonitor.h"
#include "objects/PhysicsBody.h"
#include "objects/SharedGroup.h"
#include "vehicles/TankCommandsPool.h"
#include "interfaces/net/NetPacket.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstring>
#include <thread>
#include <vector>

using namespace SimulationSystem;

namespace
{
SStructMessage missionMessage(std::int32_t type, std::int32_t p1 = 0, std::int32_t p2 = 0, const void* data = nullptr,
                       std::int32_t size = 0)
{
  SStructMessage m;
  m.m_iType = type;
  m.m_iParam1 = p1;
  m.m_iParam2 = p2;
  m.m_pData = const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(data));
  m.m_iSize = size;
  return m;
}

class GameMissionTest : public ::testing::Test
{
protected:
  void SetUp() override { load(0); }
  // The example with the craft slots a test needs, loaded afresh. With slots, the world setup's
  // eligibility pass leaves the host, still without a craft, out of the votes.
  void load(int slots)
  {
    const std::string path = writeSlotMission(COOP_MISSION, slots);
    if (m_pMission)
    {
      m_World.close();
      const SMissionRecord record = makeRecord(path.c_str(), SNM_SERVER);
      ASSERT_EQ(m_World.load(&record, sizeof(record)), 1);
    }
    else
      ASSERT_EQ(loadServerMission(m_World, path), 1);
    m_pMission = m_World.getMission();
    ASSERT_NE(m_pMission, nullptr);
    ASSERT_EQ(m_pMission->getSlotCount(), slots);
    m_pMission->getPlayers()[0].m_bMayBan = m_pMission->getPlayers()[0].m_bMayKick = 1;
    drain();
  }
  // The mission's own way to a state: the lobby without slots gives way at once; the end comes
  // from finishMission, and the shutdown once the end gave up waiting for the final report.
  void reach(std::int32_t state)
  {
    if (state >= GMS_REPORT && m_pMission->getState() < GMS_REPORT)
    {
      reach(GMS_STARTED);
      m_pMission->finishMission();
    }
    for (int i = 0; i < 4000 && m_pMission->getState() != state; ++i)
      step();
    ASSERT_EQ(m_pMission->getState(), state);
  }
  void TearDown() override
  {
    m_World.close();
    m_World.command(SCMD_CLIENT_UNINIT);
    drain();
  }
  void drain()
  {
    SStructMessageList all;
    m_World.PeekOutMessages(all);
    CAsyncMessageQueue::freeMessages(all);
  }
  void setQuorum(int quorum)
  {
    SServerDesc rules;
    rules.m_iCoopQuorum = quorum;
    setRules(rules);
  }
  // The SDS rules reach the world under the one-step pause, as the controller sends them.
  void setRules(const SServerDesc& rules)
  {
    std::atomic<bool> done{false};
    std::thread controller([&] {
      m_World.setServerSettings(rules);
      done = true;
    });
    while (!done)
      m_World.pass();
    controller.join();
  }
  void join(int clientId, const char* name)
  {
    SPlayerRecord record;
    std::strncpy(record.m_sName, name, sizeof(record.m_sName) - 1);
    m_pMission->receiveMissionMessage(clientId, missionMessage(GMM_JOIN, 0, 0, &record, sizeof(record)));
  }
  void reserve(int clientId, std::int8_t slot)
  {
    std::uint8_t payload[8] = {std::uint8_t(slot)};
    m_pMission->receiveMissionMessage(clientId, missionMessage(GMM_RESERVE_SLOT, 0, 0, payload, sizeof(payload)));
  }
  void step() { m_pMission->update(0.02); }
  const CNetPacket* playerStatePacket() const { return m_pMission->getChannel(15).m_pPacket; }

  CDataFolderScope m_Folder;
  CMissionWorld m_World;
  CGameMission* m_pMission = nullptr;
};
} // namespace

TEST(GameMissionDate, DateSecondsFollowTheCalendarArithmetic)
{
  EXPECT_EQ(CGameMission::dateSeconds(15, 5, 1942), 61299331200.0);
  EXPECT_EQ(CGameMission::dateSeconds(10, 1, 1943), 61320067200.0);
  EXPECT_STREQ(CGameMission::stateName(GMS_STARTED), "GMS_STARTED");
  EXPECT_EQ(CGameMission::stateName(8), nullptr);
}

TEST(GameMissionAttach, TheMissionsHeightMapIsPostedWithoutATerminator)
{
  CDataFolderScope folder;
  CMissionWorld world;
  const SMissionRecord record = makeRecord(COOP_MISSION, SNM_SERVER);
  std::vector<std::uint8_t> block(sizeof(record));
  std::memcpy(block.data(), &record, sizeof(record));
  // The load attaches the mission library to the new mission object.
  ASSERT_EQ(world.load(block.data(), int(block.size())), 1);
  std::vector<SStructMessage> names = world.take(MOUT_HEIGHT_MAP);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(names[0].m_pData), std::size_t(names[0].m_iSize)),
            "example_valley");
  freeAll(names);
  world.close();
}

TEST_F(GameMissionTest, DateGoesOutOnSteps1And11And21)
{
  std::vector<int> posted;
  for (int i = 1; i <= 25; ++i)
  {
    step();
    std::vector<SStructMessage> dates = m_World.take(MOUT_DATE);
    if (!dates.empty())
    {
      EXPECT_EQ(dates.size(), 1u);
      EXPECT_EQ(dates[0].m_iSize, 24);
      posted.push_back(i);
    }
    freeAll(dates);
  }
  EXPECT_EQ(posted, (std::vector<int>{1, 11, 21}));
}

TEST_F(GameMissionTest, WithoutSlotsTheLobbyEndsOnTheFirstStep)
{
  ASSERT_EQ(m_pMission->getState(), GMS_LOBBY);
  step();
  EXPECT_EQ(m_pMission->getState(), GMS_STARTED_ASSIGNS);
  step();
  EXPECT_EQ(m_pMission->getState(), GMS_STARTED_GROUPSINIT);
  step();
  EXPECT_EQ(m_pMission->getState(), GMS_STARTED);
}

// Of 30 seconds unless the controller sets it; on the wall clock from the moment all are ready.
TEST_F(GameMissionTest, AReadyLobbyEndsATenthOfASecondEarly)
{
  using Clock = std::chrono::steady_clock;
  load(2);
  EXPECT_EQ(m_pMission->getLobbyTime(), 30.0f);
  m_pMission->setLobbyTime(1.0f);
  join(3, "Pilot");
  reserve(3, 1);
  EXPECT_EQ(m_pMission->getSlots()[1].m_iOccupant, 1);
  EXPECT_FALSE(m_pMission->isReady());
  const Clock::time_point readyFrom = Clock::now();
  reserve(3, 1);
  const double readySpan = std::chrono::duration<double>(Clock::now() - readyFrom).count();
  ASSERT_TRUE(m_pMission->isReady());
  // Each step reads the tick count (whole milliseconds) between the two readings around it.
  const auto since = [readyFrom] { return std::chrono::duration<double>(Clock::now() - readyFrom).count(); };
  double lastLobby = 0.0, ended = 0.0;
  while (m_pMission->getState() == GMS_LOBBY && since() < 3.0)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double from = since();
    step();
    if (m_pMission->getState() == GMS_LOBBY)
      lastLobby = from;
    else
      ended = since();
  }
  EXPECT_EQ(m_pMission->getState(), GMS_STARTED_ASSIGNS);
  EXPECT_GE(ended, 0.899) << "ended before 0.9 s";
  EXPECT_LT(lastLobby, 0.901 + readySpan) << "still waiting past 0.9 s";
  // The free slot went to AI; the held one waits for its player's craft.
  EXPECT_EQ(m_pMission->getSlots()[0].m_iOccupant, -1);
  EXPECT_EQ(m_pMission->getSlots()[1].m_iOccupant, 1);
}

TEST_F(GameMissionTest, ReadyFlagFollowsTheQuorumLimitedToTheSlots)
{
  const struct
  {
    int m_iQuorum;
    int m_iSlots;
    int m_iReady;
    int m_iHeldNotReady;
    bool m_bReady;
  } cases[] = {
    {5, 3, 3, 0, true},   // the quorum is limited to the number of slots
    {5, 10, 3, 0, false}, // three ready of ten slots do not reach 5
    {0, 1, 1, 0, true},   // a quorum of 0 counts as 1
    {0, 2, 1, 1, false},  // a held slot without a ready player clears it
  };
  for (const auto& c : cases)
  {
    setQuorum(c.m_iQuorum);
    while (m_pMission->getPlayers().size() > 1)
      m_pMission->onPlayerQuit(m_pMission->getPlayers().back().m_iClientId);
    load(c.m_iSlots);
    for (int p = 0; p < c.m_iReady + c.m_iHeldNotReady; ++p)
    {
      join(10 + p, "P");
      reserve(10 + p, std::int8_t(p));
      if (p < c.m_iReady)
        reserve(10 + p, std::int8_t(p));
    }
    EXPECT_EQ(m_pMission->isReady(), c.m_bReady) << c.m_iQuorum << " " << c.m_iSlots;
  }
}

TEST_F(GameMissionTest, JoinRecordIsTheHostsOwn)
{
  SPlayerRecord sent;
  sent.m_iClientId = 9;
  sent.m_iState = 1;
  sent.m_iBan = 5;
  sent.m_iCoalition = 2;
  sent.m_fRating = 99.0f;
  sent.m_bOutOfCraft = 1;
  std::strcpy(sent.m_sName, "Bad;\x01Name");
  std::memset(sent.m_sUserId, 'u', sizeof(sent.m_sUserId)); // no terminator
  m_pMission->receiveMissionMessage(4, missionMessage(GMM_JOIN, 0, 0, &sent, sizeof(sent)));
  ASSERT_EQ(m_pMission->getPlayers().size(), 2u);
  const SPlayerRecord& joined = m_pMission->getPlayers()[1];
  EXPECT_EQ(joined.m_iClientId, 4);
  EXPECT_EQ(joined.m_iState, 0);
  EXPECT_EQ(joined.m_iBan, 0);
  EXPECT_EQ(joined.m_iCoalition, 0);
  EXPECT_EQ(joined.m_fRating, -1.0f);
  EXPECT_EQ(joined.m_bOutOfCraft, 0);
  EXPECT_EQ(joined.m_bMayBan, 1);
  EXPECT_STREQ(joined.m_sName, "BadName");
  EXPECT_EQ(std::strlen(joined.m_sUserId), 36u);
  std::vector<SStructMessage> notices = m_World.take(34);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(notices[0].m_pData), std::size_t(notices[0].m_iSize))
              .find("sysPilotConnected;BadName"),
            std::string::npos);
  freeAll(notices);

  // A second join of the same connection, and a short one, change nothing.
  std::strcpy(sent.m_sName, "Other");
  m_pMission->receiveMissionMessage(4, missionMessage(GMM_JOIN, 0, 0, &sent, sizeof(sent)));
  m_pMission->receiveMissionMessage(6, missionMessage(GMM_JOIN, 0, 0, &sent, sizeof(sent) - 1));
  ASSERT_EQ(m_pMission->getPlayers().size(), 2u);
  EXPECT_STREQ(m_pMission->getPlayers()[1].m_sName, "BadName");
}

TEST_F(GameMissionTest, MessagesAreCheckedAgainstTheirSender)
{
  join(3, "Pilot");
  // 18 only from the mission's owner.
  m_pMission->receiveMissionMessage(3, missionMessage(18, 7, 8));
  m_pMission->receiveMissionMessage(0, missionMessage(18, 7, 8));
  std::vector<SStructMessage> posted = m_World.take(2);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].m_iParam1, 7);
  freeAll(posted);
  // 39 only for coalitions 0 to 4.
  m_pMission->receiveMissionMessage(3, missionMessage(39, 5));
  EXPECT_EQ(m_pMission->getPlayers()[1].m_iCoalition, 0);
  m_pMission->receiveMissionMessage(3, missionMessage(39, 2));
  EXPECT_EQ(m_pMission->getPlayers()[1].m_iCoalition, 2);
  // 25 resets the sender's coalition.
  std::uint8_t status[48] = {};
  m_pMission->receiveMissionMessage(3, missionMessage(25, 0, 0, status, sizeof(status)));
  EXPECT_EQ(m_pMission->getPlayers()[1].m_iCoalition, 0);
  // 54 only from a player: to all, the others get it over the network and this peer as 55.
  const std::int32_t relay[4] = {1, 2, -1, 77};
  m_pMission->receiveMissionMessage(8, missionMessage(GMM_RELAY, 5, 6, relay, sizeof(relay)));
  EXPECT_TRUE(m_World.take(MOUT_RELAY_STORE).empty());
  m_pMission->receiveMissionMessage(3, missionMessage(GMM_RELAY, 5, 6, relay, sizeof(relay)));
  std::vector<SStructMessage> stored = m_World.take(MOUT_RELAY_STORE);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].m_iParam1, 5);
  EXPECT_EQ(stored[0].m_iParam2, 6);
  ASSERT_EQ(stored[0].m_iSize, int(sizeof(relay)));
  EXPECT_EQ(std::memcmp(stored[0].m_pData, relay, sizeof(relay)), 0);
  freeAll(stored);
}

TEST_F(GameMissionTest, AQuitDuringTheAssignmentRenumbersTheLaterHolders)
{
  load(3);
  join(3, "A");
  join(5, "B");
  for (int ready = 0; ready < 2; ++ready)
  {
    reserve(3, 0);
    reserve(5, 2);
  }
  ASSERT_TRUE(m_pMission->isReady());
  // A lobby time of none, as the controller may set it: it has run out at once.
  m_pMission->setLobbyTime(0.0f);
  step();
  ASSERT_EQ(m_pMission->getState(), GMS_STARTED_ASSIGNS);
  ASSERT_EQ(m_pMission->getSlots()[2].m_iOccupant, 2);
  m_pMission->onPlayerQuit(3);
  ASSERT_EQ(m_pMission->getPlayers().size(), 2u);
  EXPECT_EQ(m_pMission->getSlots()[0].m_iOccupant, -1);
  EXPECT_EQ(m_pMission->getSlots()[2].m_iOccupant, 1);
  EXPECT_EQ(m_pMission->getPlayers()[1].m_iClientId, 5);
}

// The world counts the mission in play in the lobby and while it runs, along the mission's own
// way from the lobby to the shutdown.
TEST_F(GameMissionTest, TheWorldCountsTheMissionInPlayInTheLobbyAndWhileRunning)
{
  const bool inPlay[] = {false, true, false, false, true, false, false, false};
  for (std::int32_t state = GMS_LOBBY; state <= GMS_SHUTDOWN; ++state)
  {
    reach(state);
    EXPECT_EQ(m_World.isMissionInPlay(), inPlay[state]) << state;
  }
}

TEST_F(GameMissionTest, ShutdownPostsTheEndAtOnceWithOnlyTheHostElseAfter500Steps)
{
  reach(GMS_SHUTDOWN);
  ASSERT_TRUE(m_World.take(MOUT_MISSION_END).empty());
  step();
  std::vector<SStructMessage> ends = m_World.take(MOUT_MISSION_END);
  EXPECT_EQ(ends.size(), 1u);
  freeAll(ends);
}

TEST_F(GameMissionTest, ShutdownWithTwoRecordsPostsOnThe501stStep)
{
  join(3, "A");
  reach(GMS_SHUTDOWN);
  int postedAt = 0;
  for (int i = 1; i <= 510 && !postedAt; ++i)
  {
    step();
    std::vector<SStructMessage> ends = m_World.take(MOUT_MISSION_END);
    if (!ends.empty())
      postedAt = i;
    freeAll(ends);
  }
  EXPECT_EQ(postedAt, 501);
}

TEST_F(GameMissionTest, EndGoesOnWithoutTheFinalReportAfter3000Steps)
{
  reach(GMS_END);
  for (int i = 1; i < 3000; ++i)
    step();
  EXPECT_EQ(m_pMission->getState(), GMS_END);
  drain();
  step();
  EXPECT_EQ(m_pMission->getState(), GMS_SHUTDOWN);
  std::vector<SStructMessage> errors = m_World.take(72);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(errors[0].m_pData)).rfind("!!! ERROR: ", 0), 0u);
  freeAll(errors);
}

TEST_F(GameMissionTest, PlayerStatePacketLayoutAndItsReader)
{
  // Only the host: one record, no slots.
  m_pMission->sendPlayerState();
  const CNetPacket* packet = playerStatePacket();
  ASSERT_NE(packet, nullptr);
  EXPECT_EQ(packet->size(), 22 + 280);
  m_pMission->getPlayers().clear();
  m_pMission->sendPlayerState();
  EXPECT_EQ(playerStatePacket()->size(), 22);

  load(2);
  m_pMission->getPlayers().clear();
  join(3, "Pilot");
  reserve(3, 1);
  m_pMission->sendPlayerState();
  packet = playerStatePacket();
  EXPECT_EQ(packet->size(), 22 + 280 + 24);
  EXPECT_EQ(packet->data()[0], GMS_LOBBY);
  // The sequence number before this packet's increment after the state, the one after it last.
  std::uint32_t before = 0, after = 0;
  std::memcpy(&before, packet->data() + 1, 4);
  std::memcpy(&after, packet->data() + packet->size() - 4, 4);
  EXPECT_EQ(after, m_pMission->getPlayerStateSequence());
  EXPECT_EQ(before + 1, after);

  // A replica of the mission takes the host's packet: players, slots and state.
  CGameMission replica(m_pMission->getId(), m_pMission->getObjType(), &m_World);
  replica.setNetworkReplica();
  replica.initNetChannels();
  CNetPacket received(packet->header(), packet->data(), std::size_t(packet->size()));
  EXPECT_TRUE(replica.parse(&received));
  EXPECT_EQ(replica.getState(), GMS_LOBBY);
  ASSERT_EQ(replica.getPlayers().size(), 1u);
  EXPECT_STREQ(replica.getPlayers()[0].m_sName, "Pilot");
  ASSERT_EQ(replica.getSlotCount(), 2);
  EXPECT_EQ(replica.getSlots()[1].m_iOccupant, 0);
  drain();
}

// Message 40 marks for removal the crew bots of this peer's player (local flags 1 and 4), no
// other bot and no other body; the world's bodies are read on its own thread.
TEST(GameMissionBots, MessageFortyRemovesThePlayersOwnBots)
{
  CDataFolderScope folder;
  TOnThreadWorld<CMissionWorld> world;
  ASSERT_TRUE(startMissionThread(world, COOP_MISSION));
  CGameMission* mission = world.getMission();
  ASSERT_NE(mission, nullptr);
  const struct
  {
    std::int32_t flags;
    bool bot;
    bool removed;
  } cases[] = {{0, true, false}, {1, true, true}, {2, true, false}, {4, true, true}, {6, true, true}, {1, false, false}};
  std::vector<std::unique_ptr<CPhysicsBody>> bodies;
  for (const auto& c : cases)
  {
    const std::int32_t gid = std::int32_t(bodies.size() + 900) << 10;
    if (c.bot)
      bodies.push_back(std::make_unique<CBot>(gid, 0, &world));
    else
      bodies.push_back(std::make_unique<CPhysicsBody>(gid, 0, &world, GOT_PLANE));
    bodies.back()->setLocalFlags(c.flags);
  }
  // Marked bodies go at the world's next step: they join, are marked and leave in one pass.
  world.onThread([&] {
    for (auto& body : bodies)
      world.join(body.get());
    mission->receiveMissionMessage(mission->getLocalNetIndex(), missionMessage(40));
    for (auto& body : bodies)
      world.leave(body.get());
  });
  for (std::size_t i = 0; i < bodies.size(); ++i)
    EXPECT_EQ(bodies[i]->getStateFlag(), cases[i].removed ? 1 : 0) << i;
  stopMissionThread(world);
}

// The local player back among the spectators: his human crew figure goes, and the aircraft it
// flies with a command monitor leaves its group once and inherits no state; other bots stay.
TEST(GameMissionBots, ASpectatorAgainReleasesHisCrew)
{
  CDataFolderScope folder;
  TOnThreadWorld<CMissionWorld> world;
  ASSERT_TRUE(startMissionThread(world, COOP_MISSION));
  CGameMission* mission = world.getMission();
  ASSERT_NE(mission, nullptr);
  CTestPlane craft(901 << 10, &world);
  SAttachSite site;
  site.m_iId = 1;
  ASSERT_TRUE(craft.insertAttachSite(site));
  CBot pilot(902 << 10, 0, &world), other(903 << 10, 0, &world);
  pilot.setLocalFlags(1);
  other.setLocalFlags(4);
  ASSERT_TRUE(craft.attachChild(&pilot, 1));
  CCommandMonitor monitor(904 << 10, &world, GOT_NONE);
  craft.setCommandMonitor(&monitor);
  CSharedGroup group(906 << 10, 0, &world);
  craft.setInheritedState(1);
  std::vector<std::int32_t> members;
  std::int32_t command = 0;
  bool inherited = true;
  std::uint8_t pilotFlag = 0, otherFlag = 0, pilotBefore = 0;
  // Marked bodies go at the world's next step: all of it happens in one pass.
  world.onThread([&] {
    SGroupTable table;
    table.m_iCount = 2;
    table.m_Members[0] = {craft.getId(), 0, {}};
    table.m_Members[1] = {905 << 10, 1, {}};
    group.setMembers(table);
    craft.setCommandI(10000, std::uint32_t(group.getId()), 0);
    for (CGameObject* object : std::initializer_list<CGameObject*>{&group, &craft, &pilot, &other})
      world.join(object);
    SPlayerRecord& own = mission->getPlayers()[0];
    own.m_iState = 1;
    mission->update(0.02);
    pilotBefore = pilot.getStateFlag();
    mission->getPlayers()[0].m_iState = 0;
    mission->update(0.02);
    for (int i = 0; i < group.getTable().m_iCount; ++i)
      members.push_back(group.getTable().m_Members[i].m_iGid);
    craft.getCommandValue(10000, &command);
    inherited = craft.hasInheritedState();
    pilotFlag = pilot.getStateFlag();
    otherFlag = other.getStateFlag();
    craft.setCommandMonitor(nullptr);
    craft.detachChild(&pilot);
    for (CGameObject* object : std::initializer_list<CGameObject*>{&other, &pilot, &craft, &group})
      world.leave(object);
  });
  EXPECT_EQ(pilotBefore, 0);
  EXPECT_EQ(pilotFlag, 1);
  EXPECT_EQ(otherFlag, 0);
  EXPECT_EQ(members, (std::vector<std::int32_t>{905 << 10}));
  EXPECT_EQ(command, -1);
  EXPECT_FALSE(inherited);
  stopMissionThread(world);
}

// The removal of this peer's own human crew figure takes its player out of the craft and back to
// the spectators; a bot of no human seat, or another peer's, changes nothing.
TEST_F(GameMissionTest, TheLocalHumansBotLeavingTakesThePlayerOutOfTheCraft)
{
  const struct
  {
    std::int32_t gid, flags;
    std::int8_t state;
    std::uint8_t outOfCraft;
  } cases[] = {{60 << 10, 0, 1, 0}, {(61 << 10) | 4, 1, 1, 0}, {62 << 10, 1, 0, 1}};
  for (const auto& c : cases)
  {
    SPlayerRecord& own = m_pMission->getPlayers()[0];
    own.m_iState = 1;
    own.m_bOutOfCraft = 0;
    CBot bot(c.gid, 0, &m_World);
    bot.setLocalFlags(c.flags);
    if ((c.gid & 0x3FF) != m_pMission->getLocalNetIndex())
      bot.setNetworkReplica();
    m_World.join(&bot);
    m_pMission->onObjectRemoved(&bot);
    m_World.leave(&bot);
    EXPECT_EQ(m_pMission->getPlayers()[0].m_iState, c.state) << c.gid;
    EXPECT_EQ(m_pMission->getPlayers()[0].m_bOutOfCraft, c.outOfCraft) << c.gid;
  }
}

// Message 52 gives (p1 0) or takes back (p1 1) a tank order in the world's pool: only for a
// commander of the sending peer, and only with the whole request and order.
TEST_F(GameMissionTest, TankOrdersReachThePoolForTheSendersOwnCommanders)
{
  // The example's class table here has no pool: one joins the world as setup would make it.
  CTankCommandsPool made((1 << 10) | 50, 0, &m_World);
  CFGREADER config;
  config.LoadFromText("class_name = CTankCommandsPool\n");
  SObjectAttr attr;
  ASSERT_TRUE(made.init(&config, &attr));
  m_World.join(&made);
  CTankCommandsPool* pool = findTankCommandsPool(&m_World);
  ASSERT_EQ(pool, &made);
  // A commander of peer 3: the low ten bits of a global id name the peer that made it.
  const std::int32_t commander = (7 << 10) | 3;
  struct SOrderBlock
  {
    STankCommandRequest request;
    STankCommand command;
  } order;
  static_assert(sizeof(SOrderBlock) == 44);
  order.request.m_iCommander = commander;
  order.request.m_iUnit = 12;
  order.command.m_iCmdID = 5;
  const struct
  {
    std::int32_t sender, p1, size;
    std::size_t orders;
  } cases[] = {{5, 0, 44, 0}, {3, 0, 43, 0}, {3, 0, 44, 1}, {5, 1, 12, 1}, {3, 1, 11, 1}, {3, 1, 12, 0}};
  for (const auto& c : cases)
  {
    m_pMission->receiveMissionMessage(c.sender, missionMessage(52, c.p1, 0, &order, c.size));
    EXPECT_EQ(pool->countOrders(commander), c.orders) << c.sender << " " << c.p1 << " " << c.size;
  }

  // Message 53 takes back the commander's orders, all (-1) or those not on one target; from the
  // commander's own peer only.
  auto give = [&](std::int32_t unit, std::int32_t target) {
    order.request.m_iUnit = unit;
    order.command.m_iCmdID = std::int16_t(unit);
    order.command.m_iTargetGID = target;
    m_pMission->receiveMissionMessage(3, missionMessage(52, 0, 0, &order, 44));
  };
  give(21, 900);
  give(22, 901);
  give(23, 900);
  ASSERT_EQ(pool->countOrders(commander), 3u);
  m_pMission->receiveMissionMessage(5, missionMessage(53, commander, -1));
  EXPECT_EQ(pool->countOrders(commander), 3u);
  m_pMission->receiveMissionMessage(3, missionMessage(53, commander, 900));
  EXPECT_EQ(pool->countOrders(commander), 2u);
  m_pMission->receiveMissionMessage(3, missionMessage(53, commander, -1));
  EXPECT_EQ(pool->countOrders(commander), 0u);
  m_World.leave(&made);
  made.deinit();
}

TEST_F(GameMissionTest, PingStrikesWarnOnceKickAtTheFifthAndAreForgiven)
{
  SServerDesc rules;
  rules.m_iMaxClientPing = 200;
  setRules(rules);
  join(3, "Slow");
  join(5, "Fast");
  drain();
  std::vector<std::string> texts;
  for (int i = 1; i <= 825; ++i)
  {
    m_pMission->getPlayers()[0].m_iPing = 999; // the host never counts
    m_pMission->getPlayers()[1].m_iPing = 500;
    m_pMission->getPlayers()[2].m_iPing = -1;
    step();
    for (const std::string& text : systemNotices(m_World))
      texts.push_back(std::to_string(i) + " " + text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"525 sysPlayerPingLimit;Slow", "825 sysPlayerPingLimitKick;Slow",
                                             "825 sysPilotKicked;Slow"}));
  EXPECT_EQ(m_pMission->getPlayers()[1].m_uPingStrikes, 4);
  EXPECT_EQ(m_pMission->getPlayers()[0].m_uPingStrikes, 0);
  EXPECT_EQ(m_pMission->getPlayers()[2].m_uPingStrikes, 0);
  // Below the limit one strike goes at each multiple of 3000 steps.
  for (int i = 826; i <= 3000; ++i)
  {
    m_pMission->getPlayers()[1].m_iPing = 100;
    step();
    if (i == 2999)
    {
      EXPECT_EQ(m_pMission->getPlayers()[1].m_uPingStrikes, 4);
    }
  }
  EXPECT_EQ(m_pMission->getPlayers()[1].m_uPingStrikes, 3);

  // Without a limit nothing counts.
  rules.m_iMaxClientPing = -1;
  setRules(rules);
  for (int i = 0; i < 600; ++i)
  {
    m_pMission->getPlayers()[2].m_iPing = 5000;
    step();
  }
  EXPECT_EQ(m_pMission->getPlayers()[2].m_uPingStrikes, 0);
  drain();
}

TEST_F(GameMissionTest, BanListKicksAndTechChatNamesTheOwner)
{
  join(3, "Banned");
  std::strcpy(m_pMission->getPlayers()[1].m_sPersonageId, "0123456789abcdef0123456789abcdef0123");
  EXPECT_TRUE(m_pMission->addBannedId("0123456789abcdef0123456789abcdef0123-and-more"));
  EXPECT_FALSE(m_pMission->addBannedId("0123456789abcdef0123456789abcdef0123"));
  EXPECT_EQ(m_pMission->getRefusedPersonages().size(), 1u);
  drain();
  for (int i = 0; i < 5; ++i)
    step();
  EXPECT_EQ(systemNotices(m_World), (std::vector<std::string>{"sysPilotKicked;Banned"}));

  CTestPlane owned((7 << 10) | 3, &m_World);
  owned.setName("Yak-1");
  CTestPlane unowned((8 << 10) | 9, &m_World);
  unowned.setName("Bf-109");
  m_pMission->postTechChat("No position data on server from user", &owned);
  m_pMission->postTechChat("No position data on server from user", &unowned);
  EXPECT_EQ(systemNotices(m_World), (std::vector<std::string>{"No position data on server from user: Banned (Yak-1)",
                                                 "No position data on server from user: ??? (Bf-109)"}));
}

namespace
{
// Players 10, 11, ... joined with user ids "u10", "u11", ...; coalitions as given.
class GameMissionVoteTest : public GameMissionTest
{
protected:
  void joinPlayers(int count, int coalition = 1, int first = 10)
  {
    for (int i = 0; i < count; ++i)
    {
      SPlayerRecord record;
      std::snprintf(record.m_sName, sizeof(record.m_sName), "P%d", first + i);
      std::snprintf(record.m_sUserId, sizeof(record.m_sUserId), "u%d", first + i);
      m_pMission->receiveMissionMessage(first + i, missionMessage(GMM_JOIN, 0, 0, &record, sizeof(record)));
      m_pMission->findPlayer(first + i)->m_iCoalition = std::int8_t(coalition);
    }
    drain();
  }
  void vote(int type, int voter, const std::string& userId, int flag = 1)
  {
    m_pMission->receiveMissionMessage(voter, missionMessage(type, flag, 0, userId.data(), std::int32_t(userId.size())));
  }
  int kicked() { return countNotices("sysPilotKicked;"); }
  int countNotices(const std::string& prefix)
  {
    int count = 0;
    for (const std::string& text : systemNotices(m_World))
      count += text.rfind(prefix, 0) == 0;
    return count;
  }
};
} // namespace

TEST_F(GameMissionVoteTest, ThresholdsFollowTheEligiblePlayersAndTheCoalition)
{
  // e = 3 (the host and two players): three votes do nothing.
  joinPlayers(2);
  vote(31, 0, "u11");
  vote(31, 10, "u11");
  vote(31, 11, "u11");
  EXPECT_EQ(m_pMission->findPlayer(11)->m_iKick, 3);
  EXPECT_EQ(kicked(), 0);

}

TEST_F(GameMissionVoteTest, EightEligibleNeedThreeVotes)
{
  joinPlayers(7);
  vote(31, 10, "u12");
  vote(31, 11, "u12");
  EXPECT_EQ(kicked(), 0);
  vote(31, 13, "u12");
  EXPECT_EQ(systemNotices(m_World), (std::vector<std::string>{"sysKickVote;P13;P12", "sysPilotKicked;P12"}));
}

TEST_F(GameMissionVoteTest, SixteenEligibleNeedFiveAndACoalitionOfTwelveFour)
{
  joinPlayers(12, 1, 10);
  joinPlayers(3, 2, 30);
  // e = 16: four votes from the other coalition are not enough, the fifth is.
  for (int voter : {10, 11, 12, 13})
    vote(30, voter, "u30");
  EXPECT_EQ(countNotices("sysPilotBanned;"), 0);
  vote(30, 14, "u30");
  EXPECT_EQ(countNotices("sysPilotBanned;P30"), 1);
  // A coalition of 12 (n = 12): four votes of its own coalition kick.
  for (int voter : {10, 11, 12})
    vote(31, voter, "u20" /* nobody */);
  for (int voter : {11, 12, 13})
    vote(31, voter, "u10");
  EXPECT_EQ(kicked(), 0);
  vote(31, 14, "u10");
  EXPECT_EQ(m_pMission->findPlayer(10)->m_iKickSecond, 4);
  EXPECT_EQ(kicked(), 1);
}

TEST_F(GameMissionVoteTest, RepeatedVotesCountOnceAndEveryChangeIsAnnounced)
{
  joinPlayers(2);
  vote(30, 10, "u11");
  vote(30, 10, "u11");
  EXPECT_EQ(m_pMission->findPlayer(11)->m_iBan, 1);
  vote(30, 10, "u11", 0);
  vote(30, 10, "u11");
  EXPECT_EQ(m_pMission->findPlayer(11)->m_iBan, 1);
  EXPECT_EQ(systemNotices(m_World), (std::vector<std::string>{"sysBanVote;P10;P11", "sysBanDeVote;P10;P11", "sysBanVote;P10;P11"}));
  // Withdrawing a vote never cast, or voting from a client without a record, changes nothing.
  vote(30, 11, "u10", 0);
  vote(30, 77, "u10");
  EXPECT_EQ(m_pMission->findPlayer(10)->m_iBan, 0);
  EXPECT_TRUE(systemNotices(m_World).empty());
}

// A target out of play loses its tallies and its voters together: votes cast before it plays
// are gone, and the same voters' votes once it plays count again, so three of four kick.
TEST_F(GameMissionVoteTest, ATargetOutOfPlayLosesItsTalliesAndItsVoters)
{
  load(5);
  joinPlayers(4);
  for (int p = 0; p < 4; ++p)
  {
    reserve(10 + p, std::int8_t(p));
    reserve(10 + p, std::int8_t(p));
  }
  // e = 4: the four players; the host holds no slot.
  vote(31, 10, "u13");
  vote(31, 11, "u13");
  reserve(13, 3);
  EXPECT_EQ(m_pMission->findPlayer(13)->m_iKick, 0);
  reserve(13, 3);
  // A withdrawal of a vote that went with the tallies takes nothing off the others'.
  vote(31, 12, "u13");
  vote(31, 10, "u13", 0);
  EXPECT_EQ(m_pMission->findPlayer(13)->m_iKick, 1);
  vote(31, 10, "u13");
  vote(31, 11, "u13");
  EXPECT_EQ(systemNotices(m_World),
            (std::vector<std::string>{"sysKickVote;P10;P13", "sysKickVote;P11;P13", "sysKickVote;P12;P13",
                                      "sysKickVote;P10;P13", "sysKickVote;P11;P13", "sysPilotKicked;P13"}));
}

TEST_F(GameMissionVoteTest, TheServersOwnRecordIsNeverVotedOut)
{
  joinPlayers(7);
  std::strcpy(m_pMission->getPlayers()[0].m_sUserId, "host");
  for (int voter = 10; voter < 17; ++voter)
  {
    vote(31, voter, "host");
    vote(30, voter, "host");
  }
  EXPECT_EQ(m_pMission->getPlayers()[0].m_iKick, 7);
  EXPECT_EQ(kicked(), 0);
  EXPECT_EQ(m_pMission->getPlayers().size(), 8u);
}

TEST_F(GameMissionVoteTest, CoalitionTalliesFollowAMovingVoter)
{
  joinPlayers(1, 1, 10);
  joinPlayers(1, 2, 20);
  vote(30, 10, "u20");
  SPlayerRecord* target = m_pMission->findPlayer(20);
  EXPECT_EQ(target->m_iBan, 1);
  EXPECT_EQ(target->m_iBanSecond, 0);
  m_pMission->recountVotesOnCoalitionChange(10, 1, 2);
  EXPECT_EQ(target->m_iBanSecond, 1);
  m_pMission->recountVotesOnCoalitionChange(10, 2, 1);
  EXPECT_EQ(target->m_iBanSecond, 0);
  EXPECT_EQ(target->m_iBan, 1);
}

// A target that changed sides after the vote: the coalition tally never goes below 0 when the
// voter moves away or leaves.
TEST_F(GameMissionVoteTest, CoalitionTalliesNeverGoBelowZero)
{
  joinPlayers(1, 1, 10);
  joinPlayers(1, 2, 20);
  vote(30, 10, "u20");
  vote(31, 10, "u20");
  SPlayerRecord* target = m_pMission->findPlayer(20);
  ASSERT_EQ(target->m_iBanSecond, 0);
  target->m_iCoalition = 1;
  m_pMission->recountVotesOnCoalitionChange(10, 1, 2);
  EXPECT_EQ(target->m_iBanSecond, 0);
  EXPECT_EQ(target->m_iKickSecond, 0);
  m_pMission->recountVotesOnCoalitionChange(10, 2, 1);
  EXPECT_EQ(target->m_iBanSecond, 1);
  target->m_iBanSecond = 0;
  target->m_iKickSecond = 0;
  m_pMission->onPlayerQuit(10);
  target = m_pMission->findPlayer(20);
  EXPECT_EQ(target->m_iBan, 0);
  EXPECT_EQ(target->m_iBanSecond, 0);
  EXPECT_EQ(target->m_iKick, 0);
  EXPECT_EQ(target->m_iKickSecond, 0);
}

TEST_F(GameMissionVoteTest, AQuitWithdrawsTheVotesAndForgetsTheTarget)
{
  joinPlayers(3);
  vote(31, 10, "u11");
  vote(31, 12, "u11");
  vote(31, 11, "u12");
  m_pMission->onPlayerQuit(12);
  EXPECT_EQ(m_pMission->findPlayer(11)->m_iKick, 1);
  // A newcomer under the same client id starts without the leaver's voters.
  joinPlayers(1, 1, 12);
  std::strcpy(m_pMission->findPlayer(12)->m_sUserId, "u12");
  vote(31, 11, "u12");
  EXPECT_EQ(m_pMission->findPlayer(12)->m_iKick, 1);
  EXPECT_EQ(countNotices("sysKickVote;P11;P12"), 1);
}

TEST_F(GameMissionVoteTest, LocalListsToggleAndArePruned)
{
  joinPlayers(1);
  // The host's own toggles reach its own mission directly: a vote, then its withdrawal.
  m_pMission->toggleBanVote("u10");
  EXPECT_EQ(m_pMission->getLocalBanVotes().count("u10"), 1u);
  m_pMission->toggleBanVote("u10");
  EXPECT_TRUE(m_pMission->getLocalBanVotes().empty());
  // (The host's account has no nickname in this test.)
  EXPECT_EQ(systemNotices(m_World), (std::vector<std::string>{"sysBanVote;;P10", "sysBanDeVote;;P10"}));
  m_pMission->toggleKickVote("u10");
  m_pMission->toggleKickVote("gone");
  m_pMission->pruneKickVotes();
  EXPECT_EQ(m_pMission->getLocalKickVotes(), (std::set<std::string>{"u10"}));
  drain();
  m_pMission->postVoteLists();
  std::vector<SStructMessage> lists = m_World.take(51);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(lists[0].m_pData)).find("playerId"), std::string::npos);
  EXPECT_EQ(lists[0].m_pData[lists[0].m_iSize - 1], 0);
  freeAll(lists);
}

TEST_F(GameMissionVoteTest, RequestsOfTheLocalPlayer)
{
  // The coalition request goes out only while the local player is out of a craft.
  m_pMission->getPlayers()[0].m_iState = 1;
  m_pMission->requestCoalition(2);
  EXPECT_EQ(m_pMission->getPlayers()[0].m_iCoalition, 0);
  m_pMission->getPlayers()[0].m_iState = 0;
  m_pMission->requestCoalition(2);
  EXPECT_EQ(m_pMission->getPlayers()[0].m_iCoalition, 2);

  std::strcpy(m_pMission->getPlayers()[0].m_sPersonageId, "p-0");
  m_pMission->setPlayerRating("p-0", 4.5f);
  EXPECT_EQ(m_pMission->getPlayers()[0].m_fRating, 4.5f);

  drain();
  m_pMission->requestPersonage("p-1");
  std::vector<SStructMessage> requests = m_World.take(MOUT_PERSONAGE_REQUEST);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(SUVarValues(reinterpret_cast<const char*>(requests[0].m_pData)).getText("personageId"), "p-1");
  freeAll(requests);

  const std::int16_t offset[3] = {20, -40, 0};
  const std::int8_t direction[3] = {127, 0, 0};
  const std::int8_t none[3] = {0, 0, 0};
  float out[3];
  CGameMission::unpackHitOffset(offset, out);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], -2.0f);
  CGameMission::unpackHitDirection(direction, out);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  CGameMission::unpackHitDirection(none, out);
  EXPECT_EQ(out[0], 0.0f);
}

TEST(GameMissionColors, ColourClassByForcesColorMode)
{
  const int table[3][3][2] = {
    // viewer 1 (own 1, other 2), viewer 2 (own 2, other 1), viewer 3 (own 3, other 1)
    {{2, 1}, {2, 1}, {2, 1}}, // mode 0
    {{1, 2}, {1, 2}, {1, 2}}, // mode 1
    {{1, 2}, {2, 1}, {0, 0}}, // mode 2
  };
  for (int mode = 0; mode < 4; ++mode)
  {
    CCommonSettings store;
    store.LoadFromText("[interface]\nforces_color_mode = " + std::to_string(mode) + "\n");
    CCommonSettings* saved = g_pCommonSettings;
    g_pCommonSettings = &store;
    CMissionWorld world;
    for (int viewer = 1; viewer <= 3; ++viewer)
    {
      const int other = viewer == 1 ? 2 : 1;
      EXPECT_EQ(world.getForcesColor(viewer, viewer), mode < 3 ? table[mode][viewer - 1][0] : 0) << mode;
      EXPECT_EQ(world.getForcesColor(other, viewer), mode < 3 ? table[mode][viewer - 1][1] : 0) << mode;
    }
    EXPECT_EQ(world.getForcesColor(1, 0), 0);
    g_pCommonSettings = saved;
  }
}

TEST_F(GameMissionVoteTest, TheControllersInboxReachesTheMission)
{
  joinPlayers(1);
  std::strcpy(m_pMission->findPlayer(10)->m_sPersonageId, "p-10");
  ASSERT_TRUE(m_World.postMessage(9, 3, "u10"));
  std::uint8_t streak[64] = "p-10";
  const float value = 7.5f;
  std::memcpy(streak + 5, &value, sizeof(value));
  ASSERT_TRUE(m_World.postMessage(10, sizeof(streak), streak));
  m_World.pass();
  EXPECT_EQ(m_pMission->getLocalBanVotes().count("u10"), 1u);
  EXPECT_EQ(systemNotices(m_World), (std::vector<std::string>{"sysBanVote;;P10"}));
  EXPECT_EQ(m_pMission->findPlayer(10)->m_fRating, 7.5f);
}

TEST_F(GameMissionVoteTest, RadioPhrasesReachTheHostApplicationAsChatRecords)
{
  joinPlayers(1);
  SRadioSpeakerInfo speaker;
  std::strcpy(speaker.m_szName, "Radio");
  speaker.m_iID = 10;
  speaker.m_iCoalition = 0x1FE; // the low byte, signed: -2
  m_pMission->showPhraseText(speaker, "Tally ho");
  m_pMission->showPhraseText(speaker, "");
  std::vector<SStructMessage> records = m_World.take(34);
  ASSERT_EQ(records.size(), 1u);
  const std::string text(reinterpret_cast<const char*>(records[0].m_pData), std::size_t(records[0].m_iSize));
  EXPECT_NE(text.back(), '\0');
  SUVarValues record(text.c_str());
  EXPECT_EQ(record.getText("playerName"), "P10");
  EXPECT_EQ(record.getText("chatString"), "Tally ho");
  EXPECT_EQ(record.getText("playerSide"), "-2");
  EXPECT_EQ(record.getText("type"), "radio");
  EXPECT_EQ(record.getText("target"), "-1");
  freeAll(records);
}

TEST_F(GameMissionTest, AmbientSoundArgumentsAreRegisteredWithTheirFlags)
{
  const struct
  {
    int m_iId;
    float m_fValue;
    std::uint16_t m_uFlags;
  } expected[] = {{5001, 0, 256}, {5004, 1, 0},   {5012, 0, 260}, {5013, 0, 4},   {5014, 0, 260}, {5015, 0, 4},
                  {5016, 0, 4},   {5017, 0, 4},   {5018, 0, 4},   {5020, 0, 256}, {5021, 0, 0},   {5311, 0, 256},
                  {5312, 1, 0},   {5313, 0, 0},   {5314, 0, 0},   {5315, 0, 0},   {5316, 0, 0}};
  const CSoundArguments& arguments = m_pMission->getSoundArguments();
  ASSERT_EQ(arguments.size(), int(std::size(expected)));
  for (int i = 0; i < arguments.size(); ++i)
  {
    EXPECT_EQ(arguments.keyAt(i), expected[i].m_iId);
    EXPECT_EQ(arguments.valueAt(i).getValue(), expected[i].m_fValue) << expected[i].m_iId;
    EXPECT_EQ(arguments.valueAt(i).m_uFlags, expected[i].m_uFlags) << expected[i].m_iId;
  }
}
