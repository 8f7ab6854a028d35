// The dogfight rules on the dogfight example loaded as a network server, its frames stepped by the test:
// spawn requests and their time-outs through the host's own player (its replies come back to it),
// player states that survive a rejoin, coalition changes, the quorum, rounds and the mission-end
// countdown.
#include "MissionWorld.h"

#include "effects/areas/AreaRecord.h"
#include "effects/areas/InfluenceArea.h"

#include "interfaces/mission/MissionManager.h"
#include "mission/DFMission.h"
#include "mission/Flag.h"
#include "objects/CommandMonitor.h"
#include "simulation/ServerStatus.h"
#include "mission/SpawnRequestManager.h"
#include "recording/MissionEvent.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

using namespace SimulationSystem;

namespace
{
constexpr const char* DF_TEST_MISSION = "Multiplayer/Dogfight/example.mission";
constexpr std::int32_t RED = 101;
constexpr std::int32_t BLUE = 201;

// The small craft of the tests: a body of the aircraft kind, made for "CPlane" scripts.
class CDFTestCraft : public CPhysicsBody
{
public:
  CDFTestCraft(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysicsBody(gid, typeId, world, GOT_PLANE)
  {
  }
};

// A player's aircraft in the air (info flags 1 and 8) of a country.
class CFlyingCraft : public CPhysicsBody
{
public:
  CFlyingCraft(std::int32_t gid, IObjectWorld* world, std::int16_t country) : CPhysicsBody(gid, 0, world, GOT_PLANE)
  {
    getAttr().m_CountryID = country;
  }
  std::int32_t getInfoFlags() const override { return 9; }
};

// With a class for the example's aircraft scripts: the host makes the craft of its own spawns.
void registerClassesWithCraft(CGameObjectFactory& factory)
{
  registerMissionClasses(factory);
  factory.registerCreator("CPlane", new CNetCreator<CDFTestCraft>);
}

SStructMessage message(std::int32_t type, std::int32_t p1 = 0, std::int32_t p2 = 0)
{
  SStructMessage m;
  m.m_iType = type;
  m.m_iParam1 = p1;
  m.m_iParam2 = p2;
  return m;
}

class DFMissionTest : public ::testing::Test
{
protected:
  void TearDown() override
  {
    if (m_bStarted)
    {
      m_World.onThread([&] {
        for (auto& craft : m_Crafts)
          m_World.leave(craft.get());
      });
      stopMissionThread(m_World);
    }
  }

  // Loads and starts the mission at path as a dogfight under the rules.
  void start(const SServerDesc& rules, const char* path = DF_TEST_MISSION)
  {
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    m_bStarted = true;
    m_World.setServerSettings(rules);
    ASSERT_TRUE(m_World.requestClientInit());
    const SMissionRecord record = makeRecord(path, SNM_SERVER, true);
    ASSERT_TRUE(m_World.requestLoadMission(&record));
    m_World.requestStartMission();
    holdFrames(m_World);
    m_pMission = dynamic_cast<CDFMission*>(m_World.getMission());
    ASSERT_NE(m_pMission, nullptr);
    steps(5);
    ASSERT_EQ(m_pMission->getState(), GMS_STARTED);
  }
  // Runs n more world steps.
  void steps(int n)
  {
    const std::uint32_t target = m_pMission->getStateTicks() + std::uint32_t(n);
    for (int i = 0; i < n; ++i)
      stepHeldFrame(m_World);
    ASSERT_GE(m_pMission->getStateTicks(), target);
  }
  void seconds(int n) { steps(n * 50); }

  CAirfield* airfield(std::int16_t country)
  {
    CAirfield* found = nullptr;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* field = dynamic_cast<CAirfield*>(body); field && field->getAttr().m_CountryID == country)
          found = field;
    });
    return found;
  }
  // The host's own spawn request (entry 0) at a country's field; kind 1 only checks.
  void request(std::int16_t country, std::int32_t kind = CSpawnRequestManager::KIND_SPAWN, int revisionOffset = 0)
  {
    CAirfield* field = airfield(country);
    ASSERT_NE(field, nullptr);
    m_World.onThread([&] {
      m_pMission->requestSpawn(field->getId(), field->getChangeCounter() + revisionOffset, 0, kind);
    });
    steps(1);
  }
  std::pair<std::int32_t, double> status()
  {
    std::int32_t serial = 0;
    double value = 0;
    std::int32_t code = 0;
    m_World.onThread([&] { code = m_pMission->getSpawnRequestStatus(serial, value); });
    return {code, value};
  }
  // A mission message to the mission as a client sends it.
  void receive(std::int32_t sender, const SStructMessage& m)
  {
    m_World.onThread([&] { m_pMission->receiveMissionMessage(sender, m); });
  }
  // A granted spawn of the host at a country's field and its spawn report (the host makes no
  // craft without a class for the script).
  void spawnHost(std::int16_t country)
  {
    request(country);
    ASSERT_EQ(status().first, 0);
    receive(0, message(CDFMission::DFM_SPAWNED));
    ASSERT_EQ(player(0).m_iState, 3);
  }
  void joinPlayer(std::int32_t client, const char* userId)
  {
    SPlayerRecord record;
    std::snprintf(record.m_sUserId, sizeof(record.m_sUserId), "%s", userId);
    std::snprintf(record.m_sName, sizeof(record.m_sName), "Pilot%d", client);
    SStructMessage join = message(GMM_JOIN);
    join.m_pData = reinterpret_cast<std::uint8_t*>(&record);
    join.m_iSize = sizeof(record);
    receive(client, join);
  }
  SDFPlayerState state(std::int32_t client)
  {
    SDFPlayerState copy;
    m_World.onThread([&] {
      const std::int32_t index = m_pMission->findDFPlayer(client);
      if (index >= 0)
        copy = m_pMission->getDFPlayers()[std::size_t(index)];
      else
        copy.m_iClientId = -1;
    });
    return copy;
  }
  SPlayerRecord player(std::int32_t client)
  {
    SPlayerRecord copy;
    m_World.onThread([&] {
      if (const SPlayerRecord* found = m_pMission->findPlayer(client))
        copy = *found;
    });
    return copy;
  }
  void fly(std::int16_t country)
  {
    m_Crafts.push_back(
      std::make_unique<CFlyingCraft>((3 << 10) | std::int32_t(m_Crafts.size() + 1), &m_World, country));
    m_World.onThread([&] { m_World.join(m_Crafts.back().get()); });
  }
  std::vector<std::string> notices(const char* prefix)
  {
    std::vector<std::string> found;
    for (const std::string& text : systemNotices(m_World))
      if (text.rfind(prefix, 0) == 0)
        found.push_back(text);
    return found;
  }

  CDataFolderScope m_Folder;
  // Mission logs go to a scratch folder, not into the data tree.
  CLogSettings m_Logs;
  TOnThreadWorld<CMissionWorld> m_World;
  CDFMission* m_pMission = nullptr;
  bool m_bStarted = false;
  std::vector<std::unique_ptr<CPhysicsBody>> m_Crafts;
};

SServerDesc rules(int penalty, int respawn, int coalitionChange)
{
  SServerDesc desc;
  desc.m_iPenaltyTimeout = penalty;
  desc.m_iRespawnTimeout = respawn;
  desc.m_iCoalitionChangeTimeout = coalitionChange;
  desc.m_iRoundTime = -1;
  desc.m_iMissionEndTimeout = 30;
  return desc;
}
} // namespace

TEST_F(DFMissionTest, TheDogfightObjectStartsWithoutALobbyAndSpawnsThroughItsOwnCraftClass)
{
  CGameObjectFactory::setClassTable(&registerClassesWithCraft);
  start(rules(0, 15, 300));
  EXPECT_EQ(m_pMission->getPlayers().size(), 1u);
  EXPECT_EQ(m_pMission->getDFPlayers().size(), 1u);
  request(RED);
  ASSERT_EQ(status().first, 0);
  // The host's own craft came of the record: its spawn report put the player in the game.
  EXPECT_EQ(player(0).m_iState, 3);
  EXPECT_EQ(player(0).m_iCoalition, 1);
  EXPECT_EQ(state(0).m_iSpawnTag, airfield(RED)->getId());
  // Out of its craft, a request within the respawn time-out is told the seconds left.
  seconds(4);
  receive(0, message(GMM_SET_SPECTATOR));
  EXPECT_EQ(player(0).m_iState, 0);
  EXPECT_EQ(player(0).m_iCoalition, 1);
  request(RED);
  const auto [code, left] = status();
  EXPECT_EQ(code, CSpawnRequestManager::SRR_RESPAWN_TIMEOUT);
  // Four seconds and a step after the spawn (steps of a float's 0.02 s).
  EXPECT_NEAR(left, 15.0 - 4.02, 1e-5);
}

TEST_F(DFMissionTest, TimeOutsDecideByTheMostSecondsLeftAndTheLowerCodeOnATie)
{
  start(rules(60, 15, 300));
  // Death 10 s after the spawn, the request 5 s later: penalty 55 s, respawn spent.
  spawnHost(RED);
  receive(0, message(GMM_SET_SPECTATOR));
  seconds(10);
  receive(0, message(CDFMission::DFM_DEATH));
  EXPECT_EQ(state(0).m_iPenalty, 0);
  seconds(5);
  request(RED, CSpawnRequestManager::KIND_CHECK);
  auto [code, left] = status();
  EXPECT_EQ(code, CSpawnRequestManager::SRR_PENALTY_TIMEOUT);
  EXPECT_NEAR(left, 60.0 - 5.02, 1e-5);
}

TEST_F(DFMissionTest, ACoalitionChangeOutlastsARecentSpawn)
{
  start(rules(0, 15, 300));
  CAirfield* blue = airfield(BLUE);
  ASSERT_NE(blue, nullptr);
  // Granted at the blue field while neutral; then 0 -> 1 (no change time) and 1 -> 2 (3 s ago).
  request(BLUE);
  ASSERT_EQ(status().first, 0);
  receive(0, message(CDFMission::DFM_COALITION, 1));
  EXPECT_LT(state(0).m_dCoalitionChange, 0.0);
  receive(0, message(CDFMission::DFM_COALITION, 2));
  const double changed = state(0).m_dCoalitionChange;
  EXPECT_GT(changed, 0.0);
  seconds(2);
  // The spawn report of the blue craft: the coalition stays 2, and the change time with it.
  receive(0, message(CDFMission::DFM_SPAWNED));
  EXPECT_EQ(player(0).m_iCoalition, 2);
  EXPECT_EQ(state(0).m_dCoalitionChange, changed);
  seconds(1);
  receive(0, message(GMM_SET_SPECTATOR));
  request(BLUE, CSpawnRequestManager::KIND_CHECK);
  auto [code, left] = status();
  EXPECT_EQ(code, CSpawnRequestManager::SRR_COALITION_TIMEOUT);
  EXPECT_NEAR(left, 300.0 - 3.02, 1e-5);
}

TEST_F(DFMissionTest, EqualTimeOutsGiveTheLowerCode)
{
  start(rules(15, 15, 300));
  spawnHost(RED);
  // The death in the spawn's own step: respawn and penalty end together.
  receive(0, message(CDFMission::DFM_DEATH));
  receive(0, message(GMM_SET_SPECTATOR));
  EXPECT_EQ(state(0).m_dDeath, state(0).m_dSpawn);
  request(RED, CSpawnRequestManager::KIND_CHECK);
  EXPECT_EQ(status().first, CSpawnRequestManager::SRR_RESPAWN_TIMEOUT);
}

TEST_F(DFMissionTest, RevisionAndCoalitionChecksOfTheAirfield)
{
  start(rules(0, 0, 0));
  request(RED, CSpawnRequestManager::KIND_SPAWN, 1);
  EXPECT_EQ(status().first, CSpawnRequestManager::SRR_REVISION);
  m_World.onThread([&] { m_pMission->requestSpawn(-5, 0, 0, CSpawnRequestManager::KIND_SPAWN); });
  steps(1);
  EXPECT_EQ(status().first, CSpawnRequestManager::SRR_NO_AIRFIELD);
  m_World.onThread([&] { m_pMission->requestSpawn(0, 0, 0, 7); });
  steps(1);
  EXPECT_EQ(status().first, CSpawnRequestManager::SRR_REFUSED);
  // A neutral player takes craft of either side; a red one not the blue field's.
  request(BLUE, CSpawnRequestManager::KIND_SPAWN);
  EXPECT_EQ(status().first, 0);
  receive(0, message(GMM_SET_SPECTATOR));
  receive(0, message(CDFMission::DFM_COALITION, 1));
  request(BLUE, CSpawnRequestManager::KIND_SPAWN);
  EXPECT_EQ(status().first, CSpawnRequestManager::SRR_COALITION);
}

TEST_F(DFMissionTest, ASpawnReportCountsOnlyAfterAGrantAndTakesItsCountry)
{
  start(rules(0, 15, 300));
  joinPlayer(5, "u5");
  // A report without a granted request changes nothing, whatever country it names.
  std::vector<std::uint8_t> record(sizeof(SAirfieldSpawnRecord), 0);
  SStructMessage report = message(CDFMission::DFM_SPAWNED, BLUE, 77);
  report.m_pData = record.data();
  report.m_iSize = std::int32_t(record.size());
  receive(5, report);
  EXPECT_EQ(player(5).m_iState, 0);
  EXPECT_EQ(player(5).m_iCoalition, 0);
  EXPECT_EQ(state(5).m_dSpawn, -1.0);
  // The request names another client: it is the sender's.
  SSpawnRequest ask{0, CSpawnRequestManager::KIND_SPAWN, airfield(RED)->getId(), 1, 0,
                    airfield(RED)->getChangeCounter()};
  SStructMessage m = message(CDFMission::DFM_SPAWN_REQUEST, 1);
  m.m_pData = reinterpret_cast<std::uint8_t*>(&ask);
  m.m_iSize = sizeof(ask);
  receive(5, m);
  steps(1);
  // The grant's country (red) wins over the one the report names.
  receive(5, report);
  EXPECT_EQ(player(5).m_iState, 3);
  EXPECT_EQ(player(5).m_iCoalition, 1);
  EXPECT_EQ(state(5).m_iSpawnTag, airfield(RED)->getId());
  EXPECT_EQ(state(0).m_dSpawn, -1.0);
}

TEST_F(DFMissionTest, PenaltyCounterAndCoalitionChangeTimes)
{
  SServerDesc desc = rules(60, 15, 300);
  start(desc);
  joinPlayer(5, "u5");
  EXPECT_EQ(state(5).m_iPenalty, 1);
  receive(5, message(CDFMission::DFM_DEATH));
  EXPECT_EQ(state(5).m_iPenalty, 0);
  receive(5, message(CDFMission::DFM_DEATH));
  EXPECT_EQ(state(5).m_iPenalty, -1);
  // Below zero no penalty time-out applies.
  receive(0, message(CDFMission::DFM_DEATH));
  receive(0, message(CDFMission::DFM_DEATH));
  request(RED, CSpawnRequestManager::KIND_CHECK);
  EXPECT_EQ(status().first, 0);

  receive(5, message(CDFMission::DFM_COALITION, 1));
  EXPECT_EQ(state(5).m_dCoalitionChange, -1.0);
  receive(5, message(CDFMission::DFM_COALITION, 2));
  EXPECT_GT(state(5).m_dCoalitionChange, 0.0);
  EXPECT_EQ(player(5).m_iCoalition, 2);
  // Out of range: kept.
  receive(5, message(CDFMission::DFM_COALITION, 9));
  EXPECT_EQ(player(5).m_iCoalition, 2);
}

TEST_F(DFMissionTest, ARejoinWithTheSameUserIdRestoresTheDogfightState)
{
  start(rules(60, 15, 300));
  joinPlayer(5, "u5");
  SSpawnRequest ask{5, CSpawnRequestManager::KIND_SPAWN, airfield(RED)->getId(), 1, 0,
                    airfield(RED)->getChangeCounter()};
  SStructMessage m = message(CDFMission::DFM_SPAWN_REQUEST, 1);
  m.m_pData = reinterpret_cast<std::uint8_t*>(&ask);
  m.m_iSize = sizeof(ask);
  receive(5, m);
  steps(1);
  receive(5, message(CDFMission::DFM_SPAWNED));
  receive(5, message(CDFMission::DFM_DEATH));
  receive(5, message(GMM_SET_SPECTATOR));
  const SDFPlayerState before = state(5);
  m_World.onThread([&] { m_pMission->onPlayerQuit(5); });
  EXPECT_EQ(state(5).m_iClientId, -1);
  EXPECT_EQ(m_pMission->getLeftPlayers().count("u5"), 1u);

  joinPlayer(6, "u5");
  const SDFPlayerState after = state(6);
  EXPECT_EQ(player(6).m_iCoalition, 1);
  EXPECT_EQ(after.m_dSpawn, before.m_dSpawn);
  EXPECT_EQ(after.m_dDeath, before.m_dDeath);
  EXPECT_EQ(after.m_dCoalitionChange, before.m_dCoalitionChange);
  EXPECT_EQ(after.m_iPenalty, 0);
  EXPECT_EQ(after.m_iSpawnTag, airfield(RED)->getId());
  EXPECT_TRUE(m_pMission->getLeftPlayers().empty());
  // Another user id starts fresh.
  joinPlayer(7, "u7");
  EXPECT_EQ(state(7).m_dSpawn, -1.0);
  EXPECT_EQ(state(7).m_iPenalty, 1);
  EXPECT_EQ(state(7).m_iSpawnTag, -1);
  EXPECT_EQ(player(7).m_iCoalition, 0);
}

// The dogfight state rides at the end of the player-state packet, before the closing sequence
// number, and a replica reads it back.
TEST_F(DFMissionTest, TheRulesTailPrecedesTheClosingSequenceNumber)
{
  start(rules(60, 15, 300));
  joinPlayer(5, "u5");
  std::vector<std::uint8_t> bytes;
  std::uint32_t sequence = 0;
  std::size_t rulesAt = 0;
  m_World.onThread([&] {
    m_pMission->sendPlayerState();
    const CNetPacket* packet = m_pMission->getChannel(15).m_pPacket;
    bytes.assign(packet->data(), packet->data() + packet->size());
    sequence = m_pMission->getPlayerStateSequence();
    rulesAt = 1 + 4 + 2 + 280 * m_pMission->getPlayers().size() + 1 + 4 + 4 + 2 + 12 * std::size_t(m_pMission->getSlotCount());
    ASSERT_EQ(bytes.size(), rulesAt + 4 + 40 * m_pMission->getDFPlayers().size() + 4 + 4);
  });
  std::int32_t count = 0;
  std::memcpy(&count, bytes.data() + rulesAt, 4);
  ASSERT_GE(count, 1);
  const std::size_t last = rulesAt + 4 + 40 * std::size_t(count - 1);
  std::int32_t client = 0;
  std::memcpy(&client, bytes.data() + last, 4);
  EXPECT_EQ(client, 5);
  std::int32_t penalty = 0;
  std::memcpy(&penalty, bytes.data() + last + 32, 4);
  EXPECT_EQ(penalty, 1);
  std::uint32_t closing = 0;
  std::memcpy(&closing, bytes.data() + bytes.size() - 4, 4);
  EXPECT_EQ(closing, sequence);

  m_World.onThread([&] {
    CDFMission replica(m_pMission->getId(), m_pMission->getObjType(), &m_World);
    replica.setNetworkReplica();
    replica.initNetChannels();
    const CNetPacket* packet = m_pMission->getChannel(15).m_pPacket;
    CNetPacket received(packet->header(), packet->data(), std::size_t(packet->size()));
    EXPECT_TRUE(replica.parse(&received));
    ASSERT_EQ(replica.getDFPlayers().size(), std::size_t(count));
    EXPECT_EQ(replica.getDFPlayers().back().m_iClientId, 5);
    EXPECT_EQ(replica.getRoundTimeLeft(), m_pMission->getRoundTimeLeft());
  });
}

TEST_F(DFMissionTest, TheQuorumNeedsTheSecondCoalitionsPlayers)
{
  SServerDesc desc = rules(0, 15, 300);
  start(desc);
  for (int i = 0; i < 3; ++i)
    fly(RED);
  fly(BLUE);
  systemNotices(m_World);
  // The first check at step 500 warns; the warning repeats after 120 s.
  steps(500 - int(m_pMission->getStateTicks() % 500));
  EXPECT_EQ(notices("sysQuorum"), std::vector<std::string>{"sysQuorumNotAchieved"});
  seconds(110);
  EXPECT_TRUE(notices("sysQuorum").empty());
  seconds(20);
  EXPECT_EQ(notices("sysQuorum"), std::vector<std::string>{"sysQuorumNotAchieved"});
  fly(BLUE);
  steps(500 - int(m_pMission->getStateTicks() % 500));
  EXPECT_EQ(notices("sysQuorum"), std::vector<std::string>{"sysQuorumAchieved"});
  bool quorum = false;
  m_World.onThread([&] { quorum = m_pMission->isQuorumAchieved(); });
  EXPECT_TRUE(quorum);
}

TEST_F(DFMissionTest, RoundNoticesFromHalfAnHourEveryFiveMinutes)
{
  SServerDesc desc = rules(0, 15, 300);
  desc.m_iRoundTime = 3600;
  start(desc);
  systemNotices(m_World);
  if (m_pMission->getStateTicks() % 50 == 0)
    steps(1);
  // The round runs down faster than the world does: the timer alone, step by step.
  std::vector<std::string> texts;
  m_World.onThread([&] {
    for (int i = 0; i < 3700 * 50; ++i)
      m_pMission->updateRound(0.02f);
  });
  EXPECT_EQ(notices("sysRoundEnd"),
            (std::vector<std::string>{"sysRoundEndMin;30", "sysRoundEndMin;25", "sysRoundEndMin;20",
                                      "sysRoundEndMin;15", "sysRoundEndMin;10", "sysRoundEndMin;5"}));
  EXPECT_EQ(m_pMission->getRoundTimeLeft(), 0.0f);
}

TEST(DFMissionRounds, RemainedRoundsIsABoundedDecimal)
{
  struct SCase
  {
    const char* m_sText;
    bool m_bFound;
    std::int32_t m_iRounds;
  };
  const SCase cases[] = {
    {"a=1&remainedRounds=  -2&b=3", true, -2}, {"remainedRounds=3x", true, 3},   {"remainedRounds=+4", true, 4},
    {"remainedRounds=abc", true, 0},           {"rounds=5", false, 0},           {"", false, 0},
    {"remainedRounds=99999999999999", true, INT_MAX}, {"remainedRounds=-99999999999999", true, INT_MIN},
  };
  for (const SCase& c : cases)
  {
    std::int32_t rounds = 0;
    EXPECT_EQ(CDFMission::readRemainedRounds(c.m_sText, rounds), c.m_bFound) << c.m_sText;
    EXPECT_EQ(rounds, c.m_iRounds) << c.m_sText;
  }
}

TEST_F(DFMissionTest, TheCountdownRunsWhileOneSideHoldsEveryFlagAndRestartsInFull)
{
  start(rules(0, 15, 300));
  std::vector<CFlag*> flags;
  m_World.onThread([&] {
    for (CPhysicsBody* body : m_World.getBodies())
      if (auto* flag = dynamic_cast<CFlag*>(body))
        flags.push_back(flag);
  });
  ASSERT_EQ(flags.size(), 3u);
  auto turn = [&](CFlag* flag, std::int32_t country) {
    SMissionCommand command;
    command.m_iCommand = MissionManagerSpace::MSPM_CMD_BEHAVIOUR_COUNTRY;
    command.m_iParam = country;
    m_World.onThread([&] { flag->onMissionCommand(command.m_iCommand, &command); });
  };
  auto countdown = [&] {
    auto status = std::make_unique<SMissionStatus>();
    m_World.copyMissionState(status.get(), nullptr);
    return status->m_bCountdown != 0;
  };
  seconds(1);
  EXPECT_TRUE(notices("sysMissionEnd").empty());
  EXPECT_FALSE(countdown());
  // The console's "capture" gives every flag to the blue side: the countdown starts.
  m_World.onThread([&] { m_pMission->relayServerInput("capture"); });
  seconds(15);
  for (CFlag* flag : flags)
    EXPECT_EQ(flag->getCountry(), BLUE);
  EXPECT_EQ(notices("sysMissionEnd"), (std::vector<std::string>{"sysMissionEndSec;30", "sysMissionEndSec;20"}));
  EXPECT_TRUE(countdown());
  // A flag turning stops it; holding again starts it from the full time.
  turn(flags[0], RED);
  seconds(20);
  EXPECT_TRUE(notices("sysMissionEnd").empty());
  EXPECT_FALSE(countdown());
  turn(flags[0], BLUE);
  seconds(29);
  EXPECT_EQ(m_pMission->getState(), GMS_STARTED);
  seconds(2);
  EXPECT_EQ(notices("sysMissionEnd"),
            (std::vector<std::string>{"sysMissionEndSec;30", "sysMissionEndSec;20", "sysMissionEndSec;10",
                                      "sysMissionEndSec;9", "sysMissionEndSec;8", "sysMissionEndSec;7",
                                      "sysMissionEndSec;6", "sysMissionEndSec;5", "sysMissionEndSec;4",
                                      "sysMissionEndSec;3", "sysMissionEndSec;2", "sysMissionEndSec;1"}));
  EXPECT_GE(m_pMission->getState(), GMS_REPORT);
}

TEST_F(DFMissionTest, MinuteNoticesOfALongerCountdown)
{
  SServerDesc desc = rules(0, 15, 300);
  desc.m_iMissionEndTimeout = 120;
  start(desc);
  m_World.onThread([&] { m_pMission->relayServerInput("capture"); });
  // The scenario's command reaches the flags a step after the input.
  seconds(71);
  EXPECT_EQ(notices("sysMissionEnd"), (std::vector<std::string>{"sysMissionEndMin;2", "sysMissionEndMin;1",
                                                                 "sysMissionEndSec;50"}));
}

// The example's two influence areas, each packed as its record (20 bytes and its four points).
TEST_F(DFMissionTest, RequestTwentyThreeAnswersWithTheInfluenceAreasPacked)
{
  CGameObjectFactory::setClassTable(
    [](CGameObjectFactory& factory)
    {
      registerMissionClasses(factory);
      factory.registerCreator("CInfluenceArea", new CNetCreator<CInfluenceArea>);
    });
  start(rules(0, 15, 300));
  m_World.take(CDFMission::DFOUT_INFLUENCE_AREAS);
  EXPECT_TRUE(m_World.postMessage(23, 0, nullptr));
  m_World.onThread([] {});
  std::vector<SStructMessage> found = m_World.take(CDFMission::DFOUT_INFLUENCE_AREAS);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].m_iParam1, 2);
  constexpr std::size_t packed = SInfluenceAreaRecord::HEADER_SIZE + 4 * SInfluenceAreaRecord::POINT_SIZE;
  ASSERT_EQ(found[0].m_iSize, std::int32_t(2 * packed));
  const auto* data = static_cast<const std::uint8_t*>(found[0].m_pData);
  std::set<std::int32_t> countries;
  for (std::size_t i = 0; i < 2; ++i)
  {
    SInfluenceAreaRecord record;
    ASSERT_TRUE(unpackAreaRecord(data + i * packed, packed, record));
    EXPECT_EQ(record.m_Points.size(), 4u);
    EXPECT_EQ(record.m_bEnabled, 1);
    EXPECT_EQ(record.m_iCoalition, record.m_iCountry == RED ? 1 : 2);
    countries.insert(record.m_iCountry);
  }
  EXPECT_EQ(countries, (std::set<std::int32_t>{RED, BLUE}));
  freeAll(found);
}

TEST_F(DFMissionTest, InboxRequestsAnswerOnTheOutQueue)
{
  start(rules(0, 15, 300));
  auto posted = [&](std::int32_t request, std::int32_t answer, const void* payload = nullptr, std::uint32_t size = 0) {
    m_World.take(answer);
    EXPECT_TRUE(m_World.postMessage(request, size, payload));
    m_World.onThread([] {});
    std::vector<SStructMessage> found = m_World.take(answer);
    SStructMessage first = found.empty() ? SStructMessage() : found.front();
    for (std::size_t i = 1; i < found.size(); ++i)
      found[i].freeData();
    return first;
  };
  // 20 and 21: the two airfields' packed snapshots under two types.
  SStructMessage list = posted(20, 37);
  SStructMessage again = posted(21, 38);
  // Each field's set 0 holds two entries.
  const std::int32_t packedSize = CAirfield::SNAPSHOT_HEAD + 2 * CAirfield::SNAPSHOT_ENTRY;
  EXPECT_EQ(list.m_iParam1, 2);
  ASSERT_EQ(list.m_iSize, 2 * packedSize);
  ASSERT_EQ(again.m_iSize, list.m_iSize);
  EXPECT_EQ(std::memcmp(list.m_pData, again.m_pData, std::size_t(list.m_iSize)), 0);
  list.freeData();
  again.freeData();
  // 22: one airfield, or none.
  const std::int32_t red = airfield(RED)->getId();
  SStructMessage one = posted(22, 39, &red, sizeof(red));
  EXPECT_EQ(one.m_iParam1, 1);
  EXPECT_EQ(one.m_iSize, packedSize);
  one.freeData();
  const std::int32_t missing = 999999;
  SStructMessage none = posted(22, 39, &missing, sizeof(missing));
  EXPECT_EQ(none.m_iParam1, 0);
  EXPECT_EQ(none.m_pData, nullptr);
  // 24: the three flags' 41-byte snapshots.
  SStructMessage flags = posted(24, 41);
  EXPECT_EQ(flags.m_iParam1, 3);
  EXPECT_EQ(flags.m_iSize, 3 * 41);
  flags.freeData();
  // 17 (the host's own request, serial 1) and 18: the status with its serial.
  const std::int32_t spawn[4] = {red, airfield(RED)->getChangeCounter(), 0, CSpawnRequestManager::KIND_CHECK};
  m_World.postMessage(17, sizeof(spawn), spawn);
  steps(2);
  SStructMessage status = posted(18, 36);
  EXPECT_EQ(status.m_iParam1, 0);
  EXPECT_EQ(status.m_iParam2, 1);
  EXPECT_EQ(status.m_iSize, 8);
  status.freeData();
}

TEST_F(DFMissionTest, AKillOfTheRedFieldReachesTheTextLogWithItsCountryUnderTheMissionsDate)
{
  start(rules(0, 15, 300));
  // A blue player's aircraft (relevant to the log) destroys the red airfield, as the damage of a
  // body reports a kill to the world.
  fly(BLUE);
  CAirfield* red = airfield(RED);
  ASSERT_NE(red, nullptr);
  const std::int32_t attacker = m_Crafts.back()->getId();
  const std::int32_t target = red->getId();
  m_World.onThread([&] {
    SMissionEvent kill;
    kill.m_iAType = MLE_KILL;
    kill.m_Kill.m_iAttacker = attacker;
    kill.m_Kill.m_iTarget = target;
    kill.m_Kill.m_iPartKey = -1;
    kill.m_Kill.m_iSubKey = -1;
    m_World.logMissionEvent(kill);
  });
  // The first part closes three seconds after play began.
  seconds(4);
  const std::vector<std::string> lines = m_Logs.partLines(")[0].txt");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "T:0 AType:15 VER:17");
  EXPECT_EQ(lines[1].find("AType:0 GDate:1942.8.15 GTime:12:0:0 MFile:"), lines[1].find("AType:0 ")) << lines[1];
  const auto has = [&](const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(has("AType:12 ID:" + std::to_string(target) + " TYPE:Red field COUNTRY:101 NAME:Red field PID:-1 "))
    << ::testing::PrintToString(lines);
  EXPECT_TRUE(has("AType:12 ID:" + std::to_string(attacker) + " TYPE:noname COUNTRY:201 "))
    << ::testing::PrintToString(lines);
  EXPECT_TRUE(has("AType:3 AID:" + std::to_string(attacker) + " TID:" + std::to_string(target) + " POS("))
    << ::testing::PrintToString(lines);
}

TEST_F(DFMissionTest, TheEndWaitsABoundedTimeForAPlayerThatNeverLeavesItsCraft)
{
  start(rules(0, 15, 300));
  spawnHost(BLUE);
  m_World.onThread([&] { m_pMission->relayServerInput("capture"); });
  // The countdown, then the end waits for the player in its craft (state 3) ...
  for (int i = 0; i < 600 && m_pMission->getState() < GMS_REPORT; ++i)
    steps(5);
  ASSERT_EQ(m_pMission->getState(), GMS_REPORT);
  ASSERT_EQ(player(0).m_iState, 3);
  steps(int(CDFMission::REPORT_WAIT_STEPS) - 10);
  EXPECT_EQ(m_pMission->getState(), GMS_REPORT);
  // ... but not for ever: the rotation goes on.
  steps(20);
  EXPECT_GE(m_pMission->getState(), GMS_END);
}

TEST_F(DFMissionTest, APlayerWithoutACraftIsKickedWhenIdle)
{
  SServerDesc desc = rules(0, 15, 300);
  desc.m_iIdleKickTimeout = 30;
  start(desc);
  joinPlayer(5, "u5");
  seconds(20);
  EXPECT_TRUE(notices("sysPilotKicked").empty());
  seconds(12);
  EXPECT_EQ(notices("sysPilotKicked"), (std::vector<std::string>{"sysPilotKicked;Pilot5"}));
}

TEST_F(DFMissionTest, StoppingTheServerInPlayWritesTheEndInTheFinalPart)
{
  start(rules(0, 15, 300));
  seconds(12);
  ASSERT_FALSE(m_Logs.partLines(")[0].txt").empty());
  // As a shutdown, a console stop or a rotation closes it.
  m_World.requestStopMission();
  const std::vector<std::string> lines = m_Logs.partLines(")[1].txt");
  const auto ends = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("AType:7") != std::string::npos;
  });
  EXPECT_EQ(ends, 1) << ::testing::PrintToString(lines);
}

TEST_F(DFMissionTest, TheScriptBeginsOnceSoTheObjectiveIsLoggedOnce)
{
  start(rules(0, 15, 300));
  // Past the assignment and group steps, and the first part's three seconds.
  seconds(12);
  EXPECT_EQ(m_pMission->getState(), GMS_STARTED);
  const std::vector<std::string> lines = m_Logs.partLines(")[0].txt");
  ASSERT_FALSE(lines.empty());
  const auto objectives = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("AType:8 ") != std::string::npos;
  });
  EXPECT_EQ(objectives, 1) << ::testing::PrintToString(lines);
}
