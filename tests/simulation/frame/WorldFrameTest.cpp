#include "simulation/SimulationThread.h"
#include "tests/simulation/frame/FrameWorld.h"

#include "effects/batch/BatchFactory.h"
#include "mission/GameMission.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

#include <gtest/gtest.h>

#include <OpenThreads/ScopedLock>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;

// Far beyond 2^32 ms: a 32-bit tick count would have wrapped.
constexpr std::uint64_t kLateStartMs = 0x100000000ull * 3 + 17;

class WorldFrameTest : public ::testing::Test
{
protected:
  void SetUp() override { m_World.begin(m_Clock); }

  // One pass per 20 ms of wall time.
  void runPasses(int count)
  {
    for (int i = 0; i < count; ++i)
    {
      m_Clock.advance(20);
      m_World.pass();
    }
  }

  CManualClock m_Clock{kLateStartMs};
  CFrameWorld m_World;
};

TEST_F(WorldFrameTest, StartsRunningAtRealTime)
{
  EXPECT_EQ(m_World.getCommand(), SCMD_RUNNING);
  EXPECT_EQ(m_World.getStepLength(), 0.019999999552965164);
  m_World.pass();
  EXPECT_EQ(m_World.getFrameCount(), 0);
  runPasses(1);
  EXPECT_EQ(m_World.getFrameCount(), 1);
}

TEST_F(WorldFrameTest, AJumpOfTheClockIsCaughtUpOneFramePerPass)
{
  m_World.restartAs(SNM_SERVER);
  m_Clock.advance(5000);
  for (int pass = 1; pass <= 250; ++pass)
  {
    m_World.pass();
    ASSERT_EQ(m_World.getFrameCount(), pass);
  }
  m_World.pass();
  EXPECT_EQ(m_World.getFrameCount(), 250);
  EXPECT_EQ(m_World.getFramesSinceStart(), 250);
  EXPECT_EQ(m_World.getSimTime(), 250 * FRAME_STEP);
}

TEST_F(WorldFrameTest, ThePauseCounterStopsFramesButNotTheClock)
{
  m_World.restartAs(SNM_SERVER);
  runPasses(10);
  m_World.setPause(true);
  EXPECT_EQ(m_World.getPauseCounter(), 3);
  runPasses(10);
  EXPECT_EQ(m_World.getFrameCount(), 10);
  EXPECT_EQ(m_World.getFramesSinceStart(), 20);
  m_World.setPause(false);
  runPasses(5);
  EXPECT_EQ(m_World.getFrameCount(), 15);
  m_World.setPauseAllowed(false);
  m_World.setPause(true);
  EXPECT_FALSE(m_World.isPaused());
}

TEST_F(WorldFrameTest, ASingleWorldPausesItselfAtFrame125)
{
  runPasses(140);
  EXPECT_EQ(m_World.getFrameCount(), 125);
  EXPECT_GE(m_World.getPauseCounter(), 3);

  CManualClock clock{kLateStartMs};
  CFrameWorld server;
  server.begin(clock);
  server.restartAs(SNM_SERVER);
  for (int i = 0; i < 140; ++i)
  {
    clock.advance(20);
    server.pass();
  }
  EXPECT_EQ(server.getFrameCount(), 140);
}

TEST_F(WorldFrameTest, ChangingTheStepCarriesTheElapsedFractionOver)
{
  m_World.restartAs(SNM_SERVER);
  runPasses(1);
  ASSERT_EQ(m_World.getFrameCount(), 1);
  m_Clock.advance(10);
  m_World.pass();
  m_World.setTimeStep(0.04, false);
  EXPECT_EQ(m_World.getStepLength(), 0.04);
  EXPECT_EQ(m_World.getStepChangeCount(), 2);
  // Half of a 0.04 s frame remains: the next frame comes 20 ms later, not when the old step
  // would have had it (10 ms) nor a whole new step later (40 ms).
  m_Clock.advance(11);
  m_World.pass();
  EXPECT_EQ(m_World.getFrameCount(), 1);
  m_Clock.advance(8);
  m_World.pass();
  EXPECT_EQ(m_World.getFrameCount(), 1);
  m_Clock.advance(2);
  m_World.pass();
  EXPECT_EQ(m_World.getFrameCount(), 2);
  EXPECT_EQ(m_World.getFramesSinceStart(), 2);
}

TEST_F(WorldFrameTest, InboxTogglesThePauseAndLimitsTimeCompression)
{
  m_World.restartAs(SNM_SERVER);
  ASSERT_TRUE(m_World.postMessage(14, 0, nullptr));
  m_World.pass();
  EXPECT_TRUE(m_World.isPaused());
  ASSERT_TRUE(m_World.postMessage(14, 0, nullptr));
  m_World.pass();
  EXPECT_FALSE(m_World.isPaused());
  std::uint8_t ignored = 1;
  ASSERT_TRUE(m_World.postMessage(50, 1, &ignored));
  m_World.pass();
  EXPECT_EQ(m_World.getMaxSpeed(), 8.0f);
  m_World.setTimeStep(0.004, false);
  EXPECT_EQ(m_World.getStepLength(), 0.004);
  m_World.setTimeStep(0.002, false);
  EXPECT_EQ(m_World.getStepLength(), STEP_FAST_LIMIT);
}

TEST_F(WorldFrameTest, TimingsArePostedOnceASecond)
{
  m_World.restartAs(SNM_SERVER);
  runPasses(155);
  std::vector<SStructMessage> reports = m_World.take(35);
  ASSERT_EQ(reports.size(), 3u);
  for (const SStructMessage& report : reports)
  {
    ASSERT_EQ(report.m_iSize, 16);
    float values[4];
    std::memcpy(values, report.m_pData, sizeof(values));
    EXPECT_GT(values[0], 48.0f);
    EXPECT_LT(values[0], 51.0f);
    EXPECT_EQ(report.m_iParam1, 0);
    EXPECT_EQ(report.m_iParam2, 0);
  }
  EXPECT_EQ(m_World.getTimings()[0], m_World.getFrameStats().getFramesPerSecond());
  freeAll(reports);
}
} // namespace

// A second start keeps the frame statistics and the frame count; only a mission load clears them.
TEST_F(WorldFrameTest, StatisticsLastUntilTheNextMissionLoad)
{
  runPasses(60);
  const std::int32_t frames = m_World.getFrameCount();
  ASSERT_GT(frames, 50);
  const float fps = m_World.getFrameStats().getFramesPerSecond();
  EXPECT_GT(fps, 0.0f);
  m_World.command(SCMD_IDLE);
  m_World.command(SCMD_START);
  EXPECT_EQ(m_World.getCommand(), SCMD_RUNNING);
  EXPECT_EQ(m_World.getFrameCount(), frames);
  EXPECT_EQ(m_World.getFrameStats().getFramesPerSecond(), fps);
  m_World.command(SCMD_LOAD_MISSION);
  EXPECT_EQ(m_World.getFrameCount(), 0);
  EXPECT_EQ(m_World.getFrameStats().getFramesPerSecond(), 0.0f);
  SStructMessageList all;
  m_World.PeekOutMessages(all);
  CAsyncMessageQueue::freeMessages(all);
}
