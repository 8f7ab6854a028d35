// Commands 1 and 2 on the repository's example missions.
#include "MissionWorld.h"

#include "interfaces/flightmodel/FlightModel.h"
#include "interfaces/mission/Mission.h"
#include "interfaces/mission/MissionManager.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

using namespace SimulationSystem;

namespace
{
// Checks how a mission world accepts or refuses a mission record, what a successful load sets up,
// and what closing puts back. The fixture tests share one pattern: build a record with makeRecord,
// pass it with its byte size to load, then read the world's getters and the TVK globals. Those
// globals outlive a single world, so each test must end closed, which TearDown ensures even after
// a failed assertion. The last test needs no world and checks two static path helpers of
// CSimulationThread.
class MissionLoadTest : public ::testing::Test
{
protected:
  // Declared before the world, so the folder scope is set up first and is released only after the
  // world is destroyed.
  CDataFolderScope m_Folder;
  CMissionWorld m_World;

  void TearDown() override
  {
    // Closing comes before draining, so messages queued up to and during the close are collected
    // and freed too. Some tests have already closed the world, so a repeated close must be
    // harmless.
    m_World.close();
    SStructMessageList all;
    m_World.PeekOutMessages(all);
    CAsyncMessageQueue::freeMessages(all);
  }
};
} // namespace

TEST_F(MissionLoadTest, RefusedRecordsLeaveNothing)
{
  const SMissionRecord good = makeRecord(COOP_MISSION, SNM_SERVER);
  // One spare byte beyond the record, so the oversized case still points at a buffer holding more
  // than the record itself.
  std::vector<std::uint8_t> bytes(sizeof(good) + 1);
  std::memcpy(bytes.data(), &good, sizeof(good));
  const SMissionRecord empty = makeRecord("", SNM_SERVER);
  // The example cooperative mission is of type 0, which a dogfight server refuses.
  const SMissionRecord dogfight = makeRecord(COOP_MISSION, SNM_SERVER, true);
  // The first two cases carry good content with a wrong size, 535 and 537; the last two have the
  // right size but an empty path or a refused mission type.
  const struct
  {
    const void* m_pRecord;
    int m_iSize;
  } cases[] = {{bytes.data(), 535}, {bytes.data(), 537}, {&empty, int(sizeof(empty))}, {&dogfight, int(sizeof(dogfight))}};
  // All cases run on the same world, so anything a refused load left behind would also show up in
  // the next round.
  for (const auto& c : cases)
  {
    EXPECT_EQ(m_World.load(c.m_pRecord, c.m_iSize), 0) << c.m_iSize;
    EXPECT_EQ(m_World.getCommand(), SCMD_IDLE);
    EXPECT_EQ(m_World.getMissionManager(), nullptr);
    EXPECT_EQ(m_World.getFactory(), nullptr);
    EXPECT_EQ(m_World.getMission(), nullptr);
    EXPECT_EQ(m_World.getMissionRecord().m_uMissionCrc, 0u);
  }
  // Read once after the loop, so it reflects the state after the last refusal.
  EXPECT_EQ(m_World.getPlaybackError(), 2);
}

TEST_F(MissionLoadTest, ServerLoadBuildsTheMissionAndItsLobby)
{
  const SMissionRecord record = makeRecord(COOP_MISSION, SNM_SERVER);
  // ASSERT rather than EXPECT, because the lines below dereference what a successful load creates.
  ASSERT_EQ(m_World.load(&record, sizeof(record)), 1);
  EXPECT_EQ(m_World.getCommand(), SCMD_IDLE);
  ASSERT_NE(m_World.getMissionManager(), nullptr);
  EXPECT_NE(m_World.getMissionRecord().m_uMissionCrc, 0u);
  EXPECT_EQ(m_World.getNetMode(), SNM_SERVER);
  CGameMission* mission = m_World.getMission();
  ASSERT_NE(mission, nullptr);
  EXPECT_EQ(mission->getState(), GMS_LOBBY);
  EXPECT_EQ(mission->getMissionType(), 0);
  // The host's own record joined through the local delivery of message 28.
  ASSERT_EQ(mission->getPlayers().size(), 1u);
  EXPECT_EQ(mission->getPlayers()[0].m_iClientId, 0);
  EXPECT_EQ(mission->getPlayers()[0].m_fRating, -1.0f);
  ASSERT_NE(m_World.getMissionDescription(), nullptr);
  EXPECT_EQ(m_World.getMissionDescription()->m_iType, 0);
  EXPECT_NE(TVK::CAtmosphere::instance(), nullptr);
  EXPECT_TRUE(TVK::CAtmosphere::instance()->getSwitch(0));
  EXPECT_FALSE(TVK::CAtmosphere::instance()->getSwitch(2));

  // Closed here rather than left to TearDown, so that the release of the singletons can be checked
  // as well.
  m_World.close();
  EXPECT_EQ(m_World.getMission(), nullptr);
  EXPECT_EQ(m_World.getMissionManager(), nullptr);
  EXPECT_EQ(m_World.getFactory(), nullptr);
  EXPECT_EQ(TVK::CAtmosphere::instance(), nullptr);
  EXPECT_EQ(TVK::CEarth_DBLandscapeFacade::instance(), nullptr);
}

TEST_F(MissionLoadTest, TheFlightModelsStateFollowsTheMission)
{
  const SMissionRecord record = makeRecord(COOP_MISSION, SNM_SERVER);
  std::vector<float> draws[2];
  // Two full load and close rounds: a generator or flag that carried over from the first would
  // make the second differ.
  for (std::vector<float>& run : draws)
  {
    ASSERT_EQ(m_World.load(&record, sizeof(record)), 1);
    // The draws start from the mission's seed, so a mission replays them.
    TVK::CRandomizer expected;
    // A separate generator with the same seed predicts the shared one, so any draw taken during
    // load would shift the sequence and fail the comparison.
    expected.seed(m_World.getMissionManager()->getMission()->getSeed());
    for (int i = 0; i < 6; ++i)
    {
      run.push_back(TVK::CRandomizer::instance()->getRandom());
      EXPECT_EQ(run.back(), expected.getRandom());
    }
    // Moved away from their resting values so that the checks after close prove a reset and not
    // merely an untouched default.
    TVK::g_nSimpleFM = 1;
    TVK::g_bSimpleFM_changed = true;
    TVK::g_FOR_TEST_bPlayerIsAboard = true;
    TVK::g_FOR_TEST_bDrawContactPoints = true;
    TVK::CTestMods::instance()->switchTestCommand();
    m_World.close();
    EXPECT_EQ(TVK::g_nSimpleFM, 0);
    EXPECT_FALSE(TVK::g_bSimpleFM_changed);
    EXPECT_FALSE(TVK::g_FOR_TEST_bPlayerIsAboard);
    EXPECT_FALSE(TVK::g_FOR_TEST_bDrawContactPoints);
    EXPECT_EQ(TVK::g_nNumPlanes, 0);
    EXPECT_FALSE(TVK::CTestMods::instance()->getTestCommand());
  }
  // Matching draws across rounds also show that the seed itself is the same on each load.
  EXPECT_EQ(draws[0], draws[1]);
}

TEST_F(MissionLoadTest, CloseRestoresTheRecordAndTheStepEvenWithoutAMission)
{
  const SMissionRecord record = makeRecord(COOP_MISSION, SNM_SINGLE);
  ASSERT_EQ(m_World.load(&record, sizeof(record)), 1);
  m_World.setTimeStep(0.04, true);
  m_World.close();
  const SMissionRecord& closed = m_World.getMissionRecord();
  EXPECT_STREQ(closed.m_sMissionPath, "");
  EXPECT_STREQ(closed.m_sTrackPath, "track.trk");
  EXPECT_EQ(closed.m_iMode, 1);
  EXPECT_EQ(closed.m_iNetMode, 0);
  EXPECT_EQ(closed.m_iTrackSizeLimit, 500);
  EXPECT_EQ(closed.m_uMissionCrc, 0u);
  EXPECT_FLOAT_EQ(float(m_World.getStepLength()), 0.02f);

  // No mission is loaded now, yet close must still bring the step from 0.04 back to 0.02.
  m_World.setTimeStep(0.04, true);
  m_World.close();
  EXPECT_FLOAT_EQ(float(m_World.getStepLength()), 0.02f);
  EXPECT_EQ(m_World.getCommand(), SCMD_IDLE);
}

TEST(MissionLoadPaths, CollisionAndChatLogNames)
{
  // Only the last extension is replaced, so "house.v2" keeps its inner dot; a name without a dot
  // gets ".col" appended.
  EXPECT_EQ(CSimulationThread::collisionPathOf("graphics/blocks/house.v2.mgm"), "graphics/blocks/house.v2.col");
  EXPECT_EQ(CSimulationThread::collisionPathOf("bridge"), "bridge.col");
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, so month 11 is printed as 12.
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 3;
  local.tm_hour = 4;
  local.tm_min = 5;
  local.tm_sec = 6;
  // Backslash folders and the extension are dropped, single digits are padded to two, and a slash
  // is added after the folder.
  EXPECT_EQ(CSimulationThread::makeChatLogPath("ChatLogs", "Multiplayer\\Cooperative\\example.mission", local),
            "ChatLogs/example(2026-12-03_04-05-06).chatlog");
  // A folder that already ends in a slash does not get a second one.
  EXPECT_EQ(CSimulationThread::makeChatLogPath("logs/", "example", local), "logs/example(2026-12-03_04-05-06).chatlog");
}
