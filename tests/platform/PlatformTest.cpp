/*
 * Checks the C run-time random generator against its well-known first values, then its seeding,
 * batch and threading behaviour, and last some tick and thread name helpers. crtRand() steps one
 * state for the process, while each CCrtRandom object steps its own. Many tests compare the state
 * as well as the values, so a step too many or too few shows.
 */
#include "platform/CrtRandom.h"
#include "platform/WinTime.h"
#include "tests/platform/CrtSeed.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <thread>
#include <vector>

TEST(CrtRandom, ClassicSequenceFromSeedOne)
{
  crtSrand(1);
  EXPECT_EQ(crtRand(), 41);
  EXPECT_EQ(crtRand(), 18467);
  EXPECT_EQ(crtRand(), 6334);
  crtSetRandSource([] { return 7; });
  EXPECT_EQ(crtRand(), 7);
  crtSetRandSource(nullptr);
  // The replaced source did not step the generator, so the sequence goes on with its fourth value.
  EXPECT_EQ(crtRand(), 26500);
}

TEST(CrtRandom, AWorldsGeneratorKeepsTheClassicSequence)
{
  CCrtRandom random;
  EXPECT_EQ(random.next(), 41);
  EXPECT_EQ(random.next(), 18467);
  EXPECT_EQ(random.next(), 6334);
  random.seed(1);
  EXPECT_EQ(random.getState(), 1u);
  EXPECT_EQ(random.next(), 41);
  // 1 * 214013 + 2531011 = 2745024, and shifted right by 16 that is the 41 just drawn.
  EXPECT_EQ(random.getState(), 2745024u);
}

// Drawn together, values follow the sequence as single draws do, and leave the state where they do.
TEST(CrtRandom, SeveralValuesAtOnceContinueTheSequence)
{
  CCrtRandom random;
  int values[3] = {-1, -1, -1};
  random.next(values, 3);
  EXPECT_EQ(values[0], 41);
  EXPECT_EQ(values[1], 18467);
  EXPECT_EQ(values[2], 6334);
  CCrtRandom single(7), together(7);
  for (int i = 0; i < 100; ++i)
  {
    int drawn[5];
    together.next(drawn, 5);
    for (int value : drawn)
      ASSERT_EQ(value, single.next());
    ASSERT_EQ(together.getState(), single.getState());
  }
  together.next(values, 0);
  EXPECT_EQ(together.getState(), single.getState());
}

TEST(CrtRandom, EveryValueIsFifteenBitsAndBothEndsAreReached)
{
  // Each end comes about once in 32768 draws, so two million draws should meet it some 61 times.
  CCrtRandom random(12345);
  int low = CRT_RAND_MAX, high = 0;
  for (int i = 0; i < 2000000; ++i)
  {
    const int r = random.next();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, CRT_RAND_MAX);
    low = std::min(low, r);
    high = std::max(high, r);
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 32767);
}

TEST(CrtRandom, ScaledByTheRangeStaysBelowTheCount)
{
  for (std::uint32_t n : {1u, 2u, 7u, 1000u, 32768u, 65535u})
  {
    SCOPED_TRACE(n);
    // The largest draw is the worst case: 32767 * 65535 = 2147385345 still fits 32 bits, and
    // shifted by 15 it gives 65533.
    EXPECT_LT((std::uint32_t(CRT_RAND_MAX) * n) >> 15, n);
    CCrtRandom random(n);
    for (int i = 0; i < 10000; ++i)
      ASSERT_LT((std::uint32_t(random.next()) * n) >> 15, n);
  }
}

TEST(CrtRandom, TwoWorldsSeededAlikeAreNotDisturbedByEachOther)
{
  CCrtRandom first(99), second(99), process(99);
  crtSrand(5);
  for (int i = 0; i < 1000; ++i)
  {
    const int expected = process.next();
    ASSERT_EQ(first.next(), expected);
    crtRand();
    ASSERT_EQ(second.next(), expected);
  }
}

TEST(CrtRandom, TheSeedGivingAValueGivesIt)
{
  for (int value : {0, 1, 16384, 32766, 32767})
  {
    CCrtRandom random(PlatformTest::seedGiving(value));
    EXPECT_EQ(random.next(), value);
  }
}

// Bodies step the world's generator on the physics workers: no step is lost or repeated.
TEST(CrtRandom, ConcurrentStepsAreNeverLost)
{
  constexpr int THREADS = 4, STEPS = 20000;
  CCrtRandom shared(3);
  std::vector<std::thread> workers;
  for (int t = 0; t < THREADS; ++t)
    workers.emplace_back([&shared] {
      for (int i = 0; i < STEPS; ++i)
        shared.next();
    });
  for (std::thread& worker : workers)
    worker.join();
  // The order of the threads' steps is open, but 80000 steps from 3 lead to one state in any
  // order, so only that state is compared.
  std::uint32_t expected = 3;
  for (int i = 0; i < THREADS * STEPS; ++i)
    expected = CCrtRandom::advance(expected);
  EXPECT_EQ(shared.getState(), expected);
}

TEST(WinTime, TickDifferencesSurviveTheWrap)
{
  DWORD before = 0xFFFFFFF0u;
  // Wraps to 0x10; the unsigned difference is still 0x20.
  DWORD after = before + 0x20u;
  EXPECT_EQ(DWORD(after - before), 0x20u);
  DWORD a = GetTickCount();
  Sleep(5);
  EXPECT_GE(DWORD(GetTickCount() - a), 4u);
}

TEST(WinTime, LongThreadNamesAreCut)
{
  std::thread worker([] {
    SetCurrentThreadName("SimulationThread");
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    // Linux holds 15 characters and a terminator, and pthread_setname_np() refuses a longer name
    // outright, so the 16 characters must be cut first.
    EXPECT_STREQ(name, "SimulationThrea");
  });
  worker.join();
}
