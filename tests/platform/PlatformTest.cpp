#include "platform/CrtRandom.h"
#include "platform/WinTime.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <thread>

TEST(CrtRandom, ClassicSequenceFromSeedOne)
{
  crtSrand(1);
  EXPECT_EQ(crtRand(), 41);
  EXPECT_EQ(crtRand(), 18467);
  EXPECT_EQ(crtRand(), 6334);
  crtSetRandSource([] { return 7; });
  EXPECT_EQ(crtRand(), 7);
  crtSetRandSource(nullptr);
  EXPECT_EQ(crtRand(), 26500);
}

TEST(WinTime, TickDifferencesSurviveTheWrap)
{
  DWORD before = 0xFFFFFFF0u;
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
    EXPECT_STREQ(name, "SimulationThrea");
  });
  worker.join();
}
