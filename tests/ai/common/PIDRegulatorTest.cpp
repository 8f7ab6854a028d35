#include "ai/common/PIDRegulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
struct SPIDCase
{
  std::string m_sName;
  float m_Gains[3];
  std::vector<std::pair<float, float>> m_Samples; // error, step
  float m_fOutput;
};

// Replays the samples in order into a new regulator; an empty list leaves it as setGains did,
// which the "fresh" case needs.
AI::SPIDRegulator fed(const SPIDCase& c)
{
  AI::SPIDRegulator pid;
  pid.setGains(c.m_Gains[0], c.m_Gains[1], c.m_Gains[2]);
  for (const auto& [error, step] : c.m_Samples)
    pid.update(error, step);
  return pid;
}

std::vector<std::pair<float, float>> constant(int count, float error, float step)
{
  return std::vector<std::pair<float, float>>(std::size_t(count), {error, step});
}

TEST(PIDRegulatorTest, OutputsOfFedRegulators)
{
  const std::vector<SPIDCase> cases = {
    {"fresh", {2.0f, 3.0f, 4.0f}, {}, 0.0f},
    {"one sample has no D", {2.0f, 3.0f, 4.0f}, {{1.5f, 0.02f}}, 2.0f * 1.5f + 3.0f * 1.5f * 0.02f},
    {"two samples", {2.0f, 3.0f, 4.0f}, {{1.0f, 0.02f}, {1.5f, 0.02f}},
     2.0f * 1.5f + 3.0f * (0.02f + 0.03f) + 4.0f * 0.5f / 0.02f},
    {"a step of 0.001 s weighs D by 999999", {0.0f, 0.0f, 0.5f}, {{1.0f, 0.02f}, {1.0f, 0.001f}}, 0.5f * 999999.0f},
    {"a step of 0 too", {0.0f, 0.0f, 0.5f}, {{1.0f, 0.02f}, {3.0f, 0.0f}}, 0.5f * 999999.0f},
    {"without D the short step is nothing", {1.0f, 0.0f, 0.0f}, {{1.0f, 0.02f}, {2.0f, 0.001f}}, 2.0f},
    {"51 samples: the oldest left the window", {0.0f, 1.0f, 0.0f}, constant(51, 2.0f, 0.02f), 50.0f * 2.0f * 0.02f},
    {"a pass-through channel is not clamped", {1.0f, 0.0f, 0.0f}, {{-1000.0f, 0.02f}}, -1000.0f},
  };
  for (const SPIDCase& c : cases)
  {
    SCOPED_TRACE(c.m_sName);
    const AI::SPIDRegulator pid = fed(c);
    // The integral is kept incrementally, so it carries float rounding.
    EXPECT_NEAR(pid.getOutput(), c.m_fOutput, 1e-5f * std::max(1.0f, std::fabs(c.m_fOutput)));
    // The empty check also keeps back() from being called on an empty vector, which is undefined.
    EXPECT_EQ(pid.getLastError(), c.m_Samples.empty() ? 0.0f : c.m_Samples.back().first);
  }
}

TEST(PIDRegulatorTest, TheOutputRingIsClampedAndTheOutputIsNot)
{
  AI::SPIDRegulator pid;
  pid.setGains(1.0f, 0.0f, 0.0f);
  pid.update(-1000.0f, 0.02f);
  EXPECT_EQ(pid.getOutput(), -1000.0f);
  // After an update m_iHead indexes the newest entry, here held at -180 while getOutput keeps the
  // full value.
  EXPECT_EQ(pid.m_Outputs[pid.m_iHead], -180.0f);
  pid.update(12.5f, 0.02f);
  EXPECT_EQ(pid.m_Outputs[pid.m_iHead], 12.5f);
}

TEST(PIDRegulatorTest, ResetForgetsSamplesButKeepsGainsAndTheRing)
{
  AI::SPIDRegulator pid;
  pid.setGains(2.0f, 4.0f, 1.0f);
  // Sixty samples overfill the 50-sample window, so the reset has a full one to clear.
  for (int i = 0; i < 60; ++i)
    pid.update(float(i), 0.02f);
  const float recorded = pid.m_Outputs[7];
  pid.reset();
  EXPECT_EQ(pid.getOutput(), 0.0f);
  EXPECT_EQ(pid.getLastError(), 0.0f);
  EXPECT_EQ(pid.m_Outputs[7], recorded);
  pid.update(3.0f, 0.5f);
  // The first sample after a reset has no D again: 6 + 6 = 12.
  EXPECT_FLOAT_EQ(pid.getOutput(), 2.0f * 3.0f + 4.0f * 3.0f * 0.5f);
  pid.update(1.0f, 0.5f);
  // The integral holds only the new samples, 1.5 + 0.5 = 2, so the sum is 2 + 8 - 4 = 6.
  EXPECT_FLOAT_EQ(pid.getOutput(), 2.0f * 1.0f + 4.0f * 2.0f + 1.0f * (1.0f - 3.0f) / 0.5f);
}
} // namespace
