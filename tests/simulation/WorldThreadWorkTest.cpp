// Work handed to a started world's thread: the caller never returns while that work can still run.
#include "simulation/SimulationThread.h"
#include "tests/support/WorldThreadWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace SimulationSystem;
using namespace std::chrono_literals;

namespace
{
// The sounds sit in a base ahead of the world, so they outlive the world's thread, which its
// destructor ends.
struct SWorkSounds
{
  CWorkRunnerSounds m_Sounds;
};

class CWorkThread : private SWorkSounds, public CSimulationThread
{
public:
  CWorkThread() : CSimulationThread(nullptr, false, true) {}
  bool start() { return startSimulation(&m_Sounds, 1.0f); }
  CWorkRunnerSound& runner() { return m_Sounds.m_Runner; }
};

TEST(WorldThreadWork, StartedWorkIsWaitedForPastTheBound)
{
  CWorkThread world;
  ASSERT_TRUE(world.start());
  // The work outlasts the bound many times over; its result lives in this frame.
  bool finished = false;
  const bool ran = runOnWorldThread(
    world, world.runner(),
    [&] {
      const auto start = std::chrono::steady_clock::now();
      while (std::chrono::steady_clock::now() - start < 200ms)
        std::this_thread::yield();
      finished = true;
    },
    5ms);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(finished);
}

TEST(WorldThreadWork, WorkNotStartedWithinTheBoundIsWithdrawnAndNeverRuns)
{
  CWorkThread world;
  ASSERT_TRUE(world.start());
  // A first caller holds the world's thread in its work until released.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> holding{false};
  std::thread holder([&] {
    EXPECT_TRUE(runOnWorldThread(world, world.runner(), [&] {
      holding = true;
      released.wait();
    }));
  });
  for (int i = 0; i < 20000 && !holding; ++i)
    std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(holding);

  std::atomic<int> withdrawnRuns{0};
  EXPECT_FALSE(runOnWorldThread(world, world.runner(), [&] { ++withdrawnRuns; }, 20ms));
  release.set_value();
  holder.join();
  // Work posted after the withdrawn record runs once that record was read, and alone.
  int later = 0;
  EXPECT_TRUE(runOnWorldThread(world, world.runner(), [&] { ++later; }));
  EXPECT_TRUE(runOnWorldThread(world, world.runner(), [] {}));
  EXPECT_EQ(withdrawnRuns, 0);
  EXPECT_EQ(later, 1);
}
} // namespace
