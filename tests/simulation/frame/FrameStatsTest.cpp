#include "simulation/FrameStats.h"

#include <gtest/gtest.h>

namespace
{
using namespace SimulationSystem;

TEST(FrameStatsTest, ReportsOnceMoreThanASecondHasPassed)
{
  CFrameStats stats;
  stats.reset(100.0);
  STimingReport report;
  double now = 100.0;
  int reports = 0;
  for (int frame = 1; frame <= 50; ++frame)
  {
    now = 100.0 + frame * 0.02;
    stats.addDuration(frame == 10 ? 0.015 : 0.005);
    reports += stats.countFrame(now, report) ? 1 : 0;
  }
  // 50 frames take exactly 1.0 s: not more than a second yet.
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(stats.getCountedFrames(), 50);
  ASSERT_TRUE(stats.countFrame(now + 0.02, report));
  EXPECT_FLOAT_EQ(report.m_fFramesPerSecond, float(50.0 / 1.02));
  EXPECT_FLOAT_EQ(report.m_fShortest, 0.005f);
  EXPECT_FLOAT_EQ(report.m_fLongest, 0.015f);
  EXPECT_GT(report.m_fAverage, 0.0f);
  // The counter restarts at 1 and the extremes at unset.
  EXPECT_EQ(stats.getCountedFrames(), 1);
  EXPECT_EQ(stats.getShortest(), 0.0f);
  EXPECT_EQ(stats.getLongest(), 0.0f);
}

TEST(FrameStatsTest, AverageIsSmoothedByATenth)
{
  CFrameStats stats;
  stats.reset(0.0);
  stats.addDuration(0.01);
  EXPECT_FLOAT_EQ(stats.getAverage(), 0.001f);
  stats.addDuration(0.01);
  EXPECT_FLOAT_EQ(stats.getAverage(), 0.001f + 0.009f * 0.1f);
}

TEST(FrameStatsTest, PeaksDecayAndJump)
{
  CFrameStats stats;
  stats.raisePeak(FSP_BODIES, 0.010);
  stats.raisePeak(FSP_BODIES, 0.001);
  EXPECT_FLOAT_EQ(stats.getPeak(FSP_BODIES), 0.0095f);
  stats.raisePeak(FSP_BODIES, 0.020);
  EXPECT_FLOAT_EQ(stats.getPeak(FSP_BODIES), 0.020f);
  EXPECT_EQ(stats.getPeak(FSP_NETWORK), 0.0f);
}

// One check per 20 ms frame from `from` to `to` with the given smoothed duration; the times of
// the notices.
std::vector<double> runWatch(COverloadWatch& watch, double from, double to, float average)
{
  std::vector<double> notices;
  for (double now = from; now < to - 1e-9; now += 0.02)
  {
    if (watch.check(now, 0.0, average))
      notices.push_back(now);
  }
  return notices;
}

TEST(OverloadWatchTest, NeedsHalfASecondAfterWarmUpAndRepeatsEveryTenSeconds)
{
  COverloadWatch watch;
  watch.reset(0.0);
  // Overloaded from the start: nothing in the first 5 s.
  EXPECT_TRUE(runWatch(watch, 0.0, 5.0, 0.03f).empty());
  std::vector<double> notices = runWatch(watch, 5.0, 31.0, 0.03f);
  ASSERT_EQ(notices.size(), 3u);
  // More than 0.5 s of checks after the 5 s warm-up.
  EXPECT_NEAR(notices[0], 5.52, 0.025);
  EXPECT_GT(notices[1] - notices[0], 10.0);
  EXPECT_LT(notices[1] - notices[0], 10.6);
  EXPECT_GT(notices[2] - notices[1], 10.0);
}

TEST(OverloadWatchTest, AGoodFrameStartsTheSpanAgain)
{
  COverloadWatch watch;
  watch.reset(0.0);
  runWatch(watch, 0.0, 6.0, 0.01f);
  EXPECT_TRUE(runWatch(watch, 6.0, 6.4, 0.03f).empty());
  EXPECT_TRUE(runWatch(watch, 6.4, 6.42, 0.02f).empty());
  EXPECT_EQ(watch.getAccumulated(), 0.0);
  EXPECT_TRUE(runWatch(watch, 6.42, 6.9, 0.03f).empty());
  EXPECT_EQ(runWatch(watch, 6.9, 7.2, 0.03f).size(), 1u);
}
} // namespace
