/*
 * Counts presses of the record button, sent by signal or by call, and hands them out one at a
 * time.
 */
#include "interfaces/input/RecordKey.h"

#include <atomic>
#include <csignal>

namespace inputinterface
{
namespace
{
std::atomic<int> g_iRecordPresses{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free counter");

extern "C" void onRecordSignal(int)
{
  pressRecordButton();
}
} // namespace

bool installRecordSignal()
{
  struct sigaction action = {};
  action.sa_handler = onRecordSignal;
  sigemptyset(&action.sa_mask);
  // Lets system calls that support it resume after the signal instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  return sigaction(SIGUSR1, &action, nullptr) == 0;
}

void pressRecordButton()
{
  g_iRecordPresses.fetch_add(1, std::memory_order_relaxed);
}

bool takeRecordPress()
{
  int presses = g_iRecordPresses.load(std::memory_order_relaxed);
  // A failed exchange reloads the count, so a press arriving meanwhile is not lost.
  while (presses > 0)
    if (g_iRecordPresses.compare_exchange_weak(presses, presses - 1, std::memory_order_relaxed))
      return true;
  return false;
}
} // namespace inputinterface
