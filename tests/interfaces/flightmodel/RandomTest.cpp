// The flight model's randomizers: the pinned generator sequence, events at the edges of
// probability and the wandering value's range.
#include "interfaces/flightmodel/Randomizer.h"

#include <gtest/gtest.h>

using TVK::CRandomizer;
using TVK::CSimulatedRandomizer;

namespace
{
// The shared randomizer outlives a test, so it is closed after each one. The next test then gets a
// new one with the default seed, whatever was drawn before.
class RandomTest : public ::testing::Test
{
protected:
  void TearDown() override { CRandomizer::closeInstance(); }
};
} // namespace

TEST_F(RandomTest, TheSequenceOfASeedIsPinned)
{
  CRandomizer* random = CRandomizer::instance();
  ASSERT_NE(random, nullptr) << "the shared randomizer is made on first use";
  EXPECT_FLOAT_EQ(random->getRandom(), 0.236455500125885f) << "seed 1 without a mission";
  random->seed(12345);
  // The integer division by 256 drops the low 8 bits and leaves 24, which a float holds exactly:
  // 87628868 / 256 is 342300, and over 16777216 that is about 0.0204. The draws depend on their
  // order, so an extra call in between would break the values below.
  EXPECT_FLOAT_EQ(random->getRandom(), 87628868u / 256 / 16777216.0f);
  EXPECT_FLOAT_EQ(random->getRandom(), 71072467u / 256 / 16777216.0f);
  EXPECT_FLOAT_EQ(random->random(), 0.5431557893753052f);
}

TEST_F(RandomTest, EventsNeverBelowZeroAndAlwaysFromOne)
{
  struct SCase
  {
    float m_fP;
    int m_iExpected;
  };
  const SCase cases[] = {{-1.0f, 0}, {0.0f, 0}, {1.0f, 1000}, {2.0f, 1000}};
  CRandomizer random;
  for (const SCase& c : cases)
  {
    int events = 0;
    for (int i = 0; i < 1000; ++i)
      events += random.isEvent(c.m_fP) ? 1 : 0;
    EXPECT_EQ(events, c.m_iExpected) << c.m_fP;
  }
  int half = 0;
  for (int i = 0; i < 10000; ++i)
    half += random.isEvent(0.5f) ? 1 : 0;
  // The standard deviation for 10000 even chances is 50, so the tolerance is five of them.
  EXPECT_NEAR(half, 5000, 250);
}

TEST_F(RandomTest, DrawsLieInTheUnitInterval)
{
  CRandomizer random;
  random.seed(0xFFFFFFFFu);
  for (int i = 0; i < 100000; ++i)
  {
    const float draw = random.getRandom();
    ASSERT_GE(draw, 0.0f);
    // The largest 24-bit draw, 16777215 / 16777216, stays below 1 as a float; a full 32-bit value
    // could round up to 1.
    ASSERT_LT(draw, 1.0f);
  }
}

TEST_F(RandomTest, TheSameSeedGivesTheSameDraws)
{
  CRandomizer::instance()->seed(777);
  float first[8];
  for (float& draw : first)
    draw = CRandomizer::instance()->getRandom();
  // Destroys the shared randomizer, so the pointer is fetched anew for each call.
  CRandomizer::closeInstance();
  CRandomizer::instance()->seed(777);
  for (float draw : first)
    EXPECT_EQ(CRandomizer::instance()->getRandom(), draw);
}

TEST_F(RandomTest, TheSimulatedRandomizerWandersWithinItsRange)
{
  struct SCase
  {
    double m_dMin, m_dMax, m_dLow, m_dHigh;
  };
  // Bounds outside [0, 1] are limited, bounds in the wrong order swapped.
  const SCase cases[] = {{0.0, 1.0, 0.0, 1.0}, {0.2, 0.4, 0.2, 0.4}, {-3.0, 5.0, 0.0, 1.0}, {0.9, 0.6, 0.6, 0.9}};
  CRandomizer::instance()->seed(5);
  for (const SCase& c : cases)
  {
    CSimulatedRandomizer wander;
    // The start of 0.5 lies outside two of the ranges, 0.2 to 0.4 and 0.6 to 0.9, so the first
    // step must already bring the value inside.
    wander.init(0.5, c.m_dMin, c.m_dMax);
    double lowest = 1.0, highest = 0.0;
    for (int i = 0; i < 5000; ++i)
    {
      wander.simulate(0.02);
      lowest = std::min(lowest, wander.getRandomValue());
      highest = std::max(highest, wander.getRandomValue());
    }
    EXPECT_GE(lowest, c.m_dLow);
    EXPECT_LE(highest, c.m_dHigh);
    // For 0.2 to 0.4 the values must spread over more than 0.1.
    EXPECT_GT(highest - lowest, 0.5 * (c.m_dHigh - c.m_dLow)) << "it wanders";
  }
}
