/*
 * Runs a thread base class whose loop calls an update hook between a begin and an end hook.
 * Derived threads record those calls in atomics, which the test thread reads while the loop runs.
 * The failed start needs a process-wide memory limit and therefore runs in a child process.
 */
#include "base/Thread.h"

#include "platform/WinTime.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>
#include <chrono>
#include <cstddef>
#include <future>

namespace
{
class CCountingThread : public CThread
{
public:
  // The loop calls virtual hooks that use the counters below, so it must end before this part of
  // the object is destroyed. A stop in the base destructor would come too late.
  ~CCountingThread() override { stopRun(); }
  std::atomic<int> m_iBegins{0};
  std::atomic<int> m_iEnds{0};
  std::atomic<int> m_iUpdates{0};

protected:
  bool update() override
  {
    ++m_iUpdates;
    Sleep(1);
    return true;
  }
  bool onBeginRun() override
  {
    ++m_iBegins;
    return true;
  }
  bool onEndRun() override
  {
    ++m_iEnds;
    return true;
  }
};
} // namespace

TEST(Thread, TheLoopCarriesItsNameCutForLinux)
{
  class CNamedThread : public CThread
  {
  public:
    CNamedThread() : CThread("ThreadNameTooLong") {}
    ~CNamedThread() override { stopRun(); }
    std::atomic<bool> m_bNamed{false};
    char m_szName[32] = {};

  protected:
    bool update() override
    {
      if (!m_bNamed)
      {
        pthread_getname_np(pthread_self(), m_szName, sizeof(m_szName));
        // Set after the name is written: a reader that sees true may read m_szName.
        m_bNamed = true;
      }
      Sleep(1);
      return true;
    }
  };
  CNamedThread thread;
  ASSERT_TRUE(thread.startRun());
  // Gives up after 5000 waits, so a loop that never starts fails the test and doesn't hang it.
  for (int i = 0; i < 5000 && !thread.m_bNamed; ++i)
    Sleep(1);
  thread.stopRun();
  ASSERT_TRUE(thread.m_bNamed);
  EXPECT_STREQ(thread.m_szName, "ThreadNameTooLo"); // cut to 15 characters
}

TEST(Thread, StopWithoutStartReturnsAtOnce)
{
  CCountingThread thread;
  thread.stopRun();
  EXPECT_TRUE(thread.isStopRequested());
  EXPECT_FALSE(thread.isLoopRunning());
}

TEST(Thread, StartStopRestartCallHooksOncePerLoop)
{
  CCountingThread thread;
  ASSERT_TRUE(thread.startRun());
  while (thread.m_iUpdates == 0)
    Sleep(1);
  ASSERT_TRUE(thread.startRun()); // restart passes through a stop
  // The second loop may not have reached its begin hook yet, so 1 and 2 are both right here. The
  // first loop has ended by now, which fixes the end count at 1.
  EXPECT_EQ(thread.m_iBegins.load() >= 1, true);
  EXPECT_EQ(thread.m_iEnds, 1);
  thread.stopRun();
  EXPECT_FALSE(thread.isLoopRunning());
  EXPECT_EQ(thread.m_iBegins, 2);
  EXPECT_EQ(thread.m_iEnds, 2);
}

// Run in a child process: the address-space limit must not reach the other tests.
TEST(Thread, FailedStartReportsFalseAndStopReturnsAtOnce)
{
  auto failedStart = [] {
    CCountingThread thread;
    // A 3 GiB stack does not fit under a limit of 512 MiB above what the process already uses.
    thread.setStackSize(std::size_t(3) << 30);
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    // The first number in statm is the process size in pages, so it is turned into bytes before
    // 512 MiB are added.
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(512) << 20);
    const rlimit space{limit, limit};
    if (setrlimit(RLIMIT_AS, &space) != 0)
      std::_Exit(2);
    if (thread.startRun() || thread.isLoopRunning())
      std::_Exit(3);
    // Stopping on another thread turns a hang into exit code 4 after five seconds. Each failure
    // has its own code.
    auto stop = std::async(std::launch::async, [&thread] { return thread.stopRun(); });
    if (stop.wait_for(std::chrono::seconds(5)) != std::future_status::ready || stop.get() != 0)
      std::_Exit(4);
    std::_Exit(thread.m_iBegins == 0 ? 0 : 5);
  };
  EXPECT_EXIT(failedStart(), ::testing::ExitedWithCode(0), "");
}
