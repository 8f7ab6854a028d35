/*
 * Checks the arithmetic that turns time and frame steps into sound ticks, permitted steps and an
 * input speed factor. The tests call free functions with fixed values, so no world or running
 * clock takes part. A smaller step means faster time: 0.005 is 4x, 0.04 is 1/2x.
 */
#include "simulation/SoundTick.h"
#include "simulation/TimeStep.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace SimulationSystem;

TEST(TimeStepTest, ConstantsAreTheSinglePrecisionStepScaled)
{
  EXPECT_EQ(FRAME_STEP, 0.019999999552965164);
  // Scaling by a power of two is exact in binary floating point, so these need no tolerance.
  EXPECT_EQ(STEP_FAST_LIMIT, 0.019999999552965164 / 8);
  EXPECT_EQ(STEP_FASTEST, 0.019999999552965164 / 16);
  EXPECT_EQ(STEP_SLOWEST, 0.019999999552965164 * 32);
}

// A tick at each single-precision step; past 2^31 ticks (497 days) the number wraps and still
// moves on by one a step.
TEST(TimeStepTest, SoundTicksFollowTheStepAndWrapPast497Days)
{
  EXPECT_EQ(soundTickAt(0.0), 0);
  EXPECT_EQ(soundTickAt(FRAME_STEP), 1);
  EXPECT_EQ(soundTickAt(FRAME_STEP * 0.999), 0);
  EXPECT_EQ(soundTickAt(1.0), 50);
  // At 50 ticks a second, 497 days is just short of 2^31; 600 days has wrapped to negative, and
  // 1000 days, past 2^32, is positive again.
  for (const double days : {497.0, 600.0, 1000.0})
  {
    // Halfway into a tick.
    const double at = (std::floor(days * 24.0 * 3600.0 * SOUND_TICKS_PER_SECOND) + 0.5) / SOUND_TICKS_PER_SECOND;
    const std::int32_t tick = soundTickAt(at);
    // Unsigned subtraction is modulo 2^32, so the difference holds across a wrap.
    EXPECT_EQ(std::uint32_t(soundTickAt(at + FRAME_STEP * 1.01)) - std::uint32_t(tick), 1u) << days;
    EXPECT_EQ(std::uint32_t(soundTickAt(at + 1.0)) - std::uint32_t(tick), 50u) << days;
  }
  EXPECT_LT(soundTickAt(600.0 * 24.0 * 3600.0), 0) << "wrapped";
}

TEST(TimeStepTest, ClampTable)
{
  struct SCase
  {
    const char* m_sName;
    double m_Step;
    bool m_bFast;
    bool m_bPlayback;
    bool m_bRecording;
    float m_fMaxSpeed;
    double m_Expected;
  };
  // The 8x limit is 0.0025 and the 16x limit 0.00125: 0.002 passes only with fast time or
  // playback, while 0.001 goes to 16x even without fast time.
  const SCase cases[] = {
    {"real time stays", FRAME_STEP, false, false, false, 16.0f, FRAME_STEP},
    {"4x stays", 0.005, false, false, false, 16.0f, 0.005},
    {"10x becomes 8x", 0.002, false, false, false, 16.0f, STEP_FAST_LIMIT},
    {"10x stays with fast time", 0.002, true, false, false, 16.0f, 0.002},
    {"10x stays in playback", 0.002, false, true, false, 16.0f, 0.002},
    {"20x becomes 16x", 0.001, false, false, false, 16.0f, STEP_FASTEST},
    {"20x becomes 16x with fast time", 0.001, true, false, false, 16.0f, STEP_FASTEST},
    {"1/50x becomes 1/32x", 1.0, false, false, false, 16.0f, STEP_SLOWEST},
    {"1/2x stays", 0.04, false, false, false, 16.0f, 0.04},
    {"limit 8: 10x becomes 8x", 0.002, false, false, false, 8.0f, STEP_FAST_LIMIT},
    {"limit 8 with fast time: 10x becomes 8x", 0.002, true, false, false, 8.0f, STEP_FAST_LIMIT},
    {"recording: 4x becomes 1x", 0.005, false, false, true, 16.0f, FRAME_STEP},
    {"recording: 1/2x stays", 0.04, false, false, true, 16.0f, 0.04},
  };
  for (const SCase& c : cases)
  {
    STimeStepLimits limits;
    limits.m_bFastTimeAllowed = c.m_bFast;
    limits.m_bPlayback = c.m_bPlayback;
    limits.m_bRecording = c.m_bRecording;
    limits.m_fMaxSpeed = c.m_fMaxSpeed;
    EXPECT_EQ(clampTimeStep(c.m_Step, limits), c.m_Expected) << c.m_sName;
  }
}

TEST(TimeStepTest, InputSpeedFactorRoundsAndIsAtLeastOne)
{
  EXPECT_EQ(inputSpeedFactor(FRAME_STEP), 1);
  EXPECT_EQ(inputSpeedFactor(STEP_FAST_LIMIT), 8);
  EXPECT_EQ(inputSpeedFactor(STEP_FASTEST), 16);
  EXPECT_EQ(inputSpeedFactor(STEP_SLOWEST), 1);
  // The quotient is a hair below 2.5 in double precision, yet 3 is expected, so rounding that
  // double to nearest would fail here.
  EXPECT_EQ(inputSpeedFactor(0.008), 3);
}
} // namespace
