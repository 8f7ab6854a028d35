// Keyed curves and the deviation oscillator.
#include "interfaces/common/CfgReader.h"
#include "objects/Deviator.h"
#include "objects/KeyedCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace SimulationSystem;

// The records go in with the higher key first, so the results also show that the curve orders its
// keys itself.
TEST(KeyedCurveTest, InterpolatesBetweenNeighboursAndHoldsTheEnds)
{
  keyedCurve curve;
  const keyedCurve::Value a{4.0f, -8.0f, 1.0f, 0.0f};
  const keyedCurve::Value b{8.0f, 8.0f, 2.0f, 100.0f};
  curve.insertRecord(100.0f, b);
  curve.insertRecord(0.0f, a);
  // The size is returned as a float, hence the float literal in the comparison.
  EXPECT_EQ(curve.size(), 2.0f);
  const struct
  {
    float x;
    keyedCurve::Value expected;
  } cases[] = {
    {25.0f, {5.0f, -4.0f, 1.25f, 25.0f}}, // 0.75 a + 0.25 b
    {-5.0f, a},
    {0.0f, a},
    {100.0f, b},
    {200.0f, b},
    {NAN, a},
  };
  // Outside the keys 0 and 100 the nearest end is held, and NaN gives the value of the lowest key.
  // At x 25 the first component is 0.75 * 4 + 0.25 * 8 = 5 and the second 0.75 * -8 + 0.25 * 8 =
  // -4.
  for (const auto& c : cases)
  {
    const keyedCurve::Value got = curve.interpolate(c.x);
    for (int i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(got[i], c.expected[i]) << "x " << c.x << " component " << i;
  }
}

// Key 100 is inserted twice, with 10 and then 15, and keeps 10. At 75, midway between 20 at key 50
// and 10 at key 100, the answer is therefore 15; had the second insertion won, it would be 17.5.
TEST(KeyedCurveTest, RepeatedKeyKeepsTheFirstValueAndPairsFillTheFirstComponent)
{
  keyedCurve curve;
  curve.insertPair(100.0f, 10.0f);
  curve.insertPair(50.0f, 20.0f);
  curve.insertPair(100.0f, 15.0f);
  EXPECT_EQ(curve.size(), 2.0f);
  EXPECT_EQ(curve.interpolate(100.0f), (keyedCurve::Value{10.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(curve.interpolate(75.0f), (keyedCurve::Value{15.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(curve.interpolate(1.0f)[0], 20.0f);
}

// With no records there is no end value to hold, so a lookup has to return a zero value without
// touching a neighbour.
TEST(KeyedCurveTest, EmptyCurveAnswersZeros)
{
  keyedCurve curve;
  EXPECT_EQ(curve.size(), 0.0f);
  EXPECT_EQ(curve.interpolate(3.0f), (keyedCurve::Value{}));
}

namespace
{
// The reader lives only inside this function, so the tests work with what init has taken from it.
SDeviator makeDeviator(const char* text)
{
  CFGREADER config;
  config.LoadFromText(text);
  SDeviator deviator;
  deviator.init(&config);
  return deviator;
}

float length(const Math::Vector<3, float>& v)
{
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

TEST(DeviatorTest, PeriodsPairUpAndPhasesStartInOneTurn)
{
  const SDeviator deviator = makeDeviator("MaxDeviation = 2\nPeriods = 3, 5\n");
  EXPECT_EQ(deviator.m_fMaxDeviation, 2.0f);
  EXPECT_EQ(deviator.m_Periods[0], 3.0f);
  EXPECT_GE(deviator.m_Periods[1], 3.0f);
  EXPECT_LE(deviator.m_Periods[1], 3.6f);
  EXPECT_EQ(deviator.m_Periods[2], 5.0f);
  EXPECT_GE(deviator.m_Periods[3], 5.0f);
  EXPECT_LE(deviator.m_Periods[3], 6.0f);
  for (float phase : deviator.m_Phases)
  {
    EXPECT_GE(phase, 0.0f);
    EXPECT_LE(phase, 6.28f);
  }
  EXPECT_EQ(makeDeviator("Periods = 3\n").m_Periods[0], 0.0f) << "one value is not enough";
}

// Only the frequency target is raised. The offset must be exactly zero in all 200 steps, however
// large the configured maximum is, because the amplitude never leaves zero.
TEST(DeviatorTest, AmplitudeTargetZeroStaysAtZero)
{
  SDeviator deviator = makeDeviator("MaxDeviation = 50\nPeriods = 0.5, 0.7\n");
  deviator.m_fFrequencyTarget = 3.0f;
  for (int i = 0; i < 200; ++i)
  {
    deviator.update(0.02f);
    ASSERT_EQ(length(deviator.getOffset()), 0.0f) << "step " << i;
  }
}

TEST(DeviatorTest, RaisedAmplitudeShakesWithinTheMaximum)
{
  SDeviator deviator = makeDeviator("MaxDeviation = 2\nPeriods = 0.5, 0.7\n");
  deviator.m_fAmplitudeTarget = 1.0f;
  deviator.m_fFrequencyTarget = 1.0f;
  float largest = 0.0f;
  Math::Vector<3, float> previous{};
  int moves = 0;
  for (int i = 0; i < 300; ++i)
  {
    deviator.update(0.02f);
    const Math::Vector<3, float> offset = deviator.getOffset();
    // The bound is per axis, 2 * 1.5 = 3, and not on the length of the offset, which may be larger
    // when several axes swing together.
    for (int axis = 0; axis < 3; ++axis)
      ASSERT_LE(std::fabs(offset[axis]), 2.0f * 1.5f) << "step " << i;
    largest = std::fmax(largest, length(offset));
    moves += offset.x != previous.x ? 1 : 0;
    previous = offset;
  }
  EXPECT_GT(largest, 0.5f);
  // Comparing x with the step before shows motion and not a constant offset; up to 49 of the 300
  // steps may repeat a value.
  EXPECT_GT(moves, 250);
}

TEST(DeviatorTest, MissingPeriodsLeaveTheTermsStill)
{
  SDeviator deviator = makeDeviator("MaxDeviation = 1\n");
  deviator.m_fAmplitudeTarget = 1.0f;
  deviator.m_fFrequencyTarget = 1.0f;
  // The phases are copied before the first update, since their starting values are not fixed
  // numbers the test could write down.
  float phases[SDeviator::TERMS];
  std::copy(std::begin(deviator.m_Phases), std::end(deviator.m_Phases), phases);
  for (int i = 0; i < 40; ++i)
    deviator.update(0.02f);
  for (int i = 0; i < SDeviator::TERMS; ++i)
    EXPECT_EQ(deviator.m_Phases[i], phases[i]);
  // Without Periods the periods are zero, and a division by them must not reach the offset. The
  // fixed phases still give a non-zero offset once the amplitude rises.
  EXPECT_TRUE(std::isfinite(length(deviator.getOffset())));
  EXPECT_GT(length(deviator.getOffset()), 0.0f);
}

// A moving body's deviator takes its amplitude and frequency as factors of 0..1 (NaN as 0) and
// eases toward them a tenth a step.
TEST(DeviatorTest, MoveDeviatorFactorsAreLimitedToOneAndEasedTowards)
{
  struct SCase
  {
    float m_Value;
    float m_Target;
  };
  constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
  constexpr float ENDLESS = std::numeric_limits<float>::infinity();
  const SCase cases[] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.3f, 0.3f},     {1.0f, 1.0f},
                         {1.7f, 1.0f},  {NOT_A_NUMBER, 0.0f}, {ENDLESS, 1.0f}, {-ENDLESS, 0.0f}};
  for (const SCase& c : cases)
  {
    // A fresh deviator per case lets the easing start from zero: 0.3 gives 0.03 after one update,
    // while 1.7 is first limited to 1 and gives 0.1.
    SMoveDeviator deviator;
    deviator.init(nullptr);
    deviator.setAmplitude(c.m_Value);
    deviator.setFrequency(c.m_Value);
    EXPECT_EQ(deviator.m_fAmplitudeTarget, c.m_Target) << c.m_Value;
    EXPECT_EQ(deviator.m_fFrequencyTarget, c.m_Target) << c.m_Value;
    deviator.update(0.02f);
    EXPECT_FLOAT_EQ(deviator.m_fAmplitude, c.m_Target * 0.1f) << c.m_Value;
    EXPECT_FLOAT_EQ(deviator.m_fFrequency, c.m_Target * 0.1f) << c.m_Value;
  }
}
