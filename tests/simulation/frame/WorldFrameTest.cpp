#include "simulation/SimulationThread.h"
#include "tests/simulation/frame/FrameWorld.h"

#include "effects/batch/BatchFactory.h"
#include "mission/GameMission.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

#include <gtest/gtest.h>

#include <OpenThreads/ScopedLock>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace SimulationSystem;

using Clock = std::chrono::steady_clock;

class WorldFrameTest : public ::testing::Test
{
protected:
  void SetUp() override { m_World.begin(); }

  // One pass per frame due on the real clock.
  void runPasses(int count) { m_World.passFrames(count); }

  CFrameWorld m_World;
};

double secondsSince(Clock::time_point start)
{
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST_F(WorldFrameTest, StartsRunningAtRealTime)
{
  EXPECT_EQ(m_World.getCommand(), SCMD_RUNNING);
  EXPECT_EQ(m_World.getStepLength(), 0.019999999552965164);
  // Fresh from the start no frame is due yet.
  if (secondsSince(m_World.startedAt()) < 0.015)
  {
    m_World.pass();
    EXPECT_EQ(m_World.getFrameCount(), 0);
  }
  runPasses(1);
  EXPECT_EQ(m_World.getFrameCount(), 1);
}

TEST_F(WorldFrameTest, AJumpOfTheClockIsCaughtUpOneFramePerPass)
{
  m_World.restartAs(SNM_SERVER);
  // A second without passes: 50 frames are due, each later pass runs one of them and no more.
  m_World.waitForFrame(50);
  for (int pass = 1; pass <= 50; ++pass)
  {
    m_World.pass();
    ASSERT_EQ(m_World.getFrameCount(), pass);
  }
  // Caught up, none skipped: every frame due by the clock runs, at the frame's own step.
  const std::int32_t due = std::int32_t(secondsSince(m_World.startedAt()) / FRAME_STEP);
  for (int pass = 0; pass < due + 50 && m_World.getFrameCount() < due; ++pass)
    m_World.pass();
  EXPECT_GE(m_World.getFrameCount(), due);
  EXPECT_EQ(m_World.getFramesSinceStart(), m_World.getFrameCount());
  EXPECT_EQ(m_World.getSimTime(), m_World.getFrameCount() * FRAME_STEP);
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

  CFrameWorld server;
  server.begin();
  server.restartAs(SNM_SERVER);
  server.passFrames(140);
  EXPECT_EQ(server.getFrameCount(), 140);
}

TEST_F(WorldFrameTest, ChangingTheStepCarriesTheElapsedFractionOver)
{
  m_World.restartAs(SNM_SERVER);
  // Each pass reads the clock once, somewhere between the two readings around it. A loaded
  // machine may sleep past the next frame between the two passes; then a later frame is taken.
  std::int64_t frame = 0;
  double frameFrom = 0.0, frameTo = 0.0, changeFrom = 0.0, changeTo = 0.0;
  for (int attempt = 0; attempt < 20; ++attempt)
  {
    frame = m_World.getFrameCount() + 1;
    m_World.waitForFrame(frame);
    frameFrom = secondsSince(m_World.startedAt());
    m_World.pass();
    frameTo = secondsSince(m_World.startedAt());
    ASSERT_EQ(m_World.getFrameCount(), frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    changeFrom = secondsSince(m_World.startedAt());
    m_World.pass();
    changeTo = secondsSince(m_World.startedAt());
    if (m_World.getFrameCount() == frame)
      break;
  }
  ASSERT_EQ(m_World.getFrameCount(), frame);
  m_World.setTimeStep(0.04, false);
  EXPECT_EQ(m_World.getStepLength(), 0.04);
  EXPECT_EQ(m_World.getStepChangeCount(), 2);
  // The part of the old frame elapsed at the change (about half) remains elapsed of the new one:
  // the next frame is due at frame + 0.04 - (change - frame), 20 ms after the change, not when the
  // old step would have had it (10 ms) nor a whole new step later (40 ms). Whole milliseconds.
  const double dueFrom = 2.0 * frameFrom + 0.04 - changeTo - 0.002;
  const double dueTo = 2.0 * frameTo + 0.04 - changeFrom + 0.002;
  double lastIdle = changeFrom;
  double ranFrom = 0.0;
  double ranTo = 0.0;
  for (int pass = 0; pass < 200 && m_World.getFrameCount() == frame; ++pass)
  {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    ranFrom = secondsSince(m_World.startedAt());
    m_World.pass();
    ranTo = secondsSince(m_World.startedAt());
    if (m_World.getFrameCount() == frame)
      lastIdle = ranFrom;
  }
  ASSERT_EQ(m_World.getFrameCount(), frame + 1);
  EXPECT_EQ(m_World.getFramesSinceStart(), frame + 1);
  EXPECT_GE(ranTo, dueFrom) << "ran " << ranFrom << ".." << ranTo << ", due " << dueFrom << ".." << dueTo;
  EXPECT_LT(lastIdle, dueTo) << "idle until " << lastIdle << ", due " << dueFrom << ".." << dueTo;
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
  // The first frame after each second of the wall clock reports, about fifty frames a second.
  std::vector<SStructMessage> reports;
  std::vector<double> postedAt;
  while (reports.size() < 3 && secondsSince(m_World.startedAt()) < 8.0)
  {
    runPasses(1);
    std::vector<SStructMessage> taken = m_World.take(35);
    ASSERT_LE(taken.size(), 1u);
    if (!taken.empty())
      postedAt.push_back(secondsSince(m_World.startedAt()));
    reports.insert(reports.end(), taken.begin(), taken.end());
  }
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_GT(postedAt[0], 0.95);
  EXPECT_GT(postedAt[1] - postedAt[0], 0.9);
  EXPECT_GT(postedAt[2] - postedAt[1], 0.9);
  // A pass held up on a busy host moves frames from one second into the next, as they are caught
  // up: one second may count fewer and the next more, but the three together count about fifty each.
  float sum = 0.0f;
  for (const SStructMessage& report : reports)
  {
    ASSERT_EQ(report.m_iSize, 16);
    float values[4];
    std::memcpy(values, report.m_pData, sizeof(values));
    EXPECT_GT(values[0], 20.0f);
    EXPECT_LT(values[0], 80.0f);
    sum += values[0];
    EXPECT_EQ(report.m_iParam1, 0);
    EXPECT_EQ(report.m_iParam2, 0);
  }
  EXPECT_GT(sum / 3.0f, 40.0f);
  EXPECT_LT(sum / 3.0f, 60.0f);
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
