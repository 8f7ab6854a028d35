/*
 * Maps the Windows clock, sleep and thread calls to POSIX ones. Tick counts come from the
 * monotonic clock and so ignore changes of the wall clock, which the calendar calls read through
 * now and split. The previous execution state and the kernel thread id are kept per thread.
 */
#include "platform/WinTime.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

std::uint64_t GetTickCount64()
{
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
}

DWORD GetTickCount()
{
  // Keeps the low 32 bits: from 4294967290 to 10 after the wrap, unsigned subtraction still gives
  // 16.
  return DWORD(GetTickCount64());
}

DWORD timeGetTime()
{
  return GetTickCount();
}

MMRESULT timeBeginPeriod(UINT)
{
  return 0;
}

MMRESULT timeEndPeriod(UINT)
{
  return 0;
}

void Sleep(DWORD milliseconds)
{
  if (milliseconds == 0)
  {
    sched_yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

BOOL SwitchToThread()
{
  return sched_yield() == 0 ? TRUE : FALSE;
}

DWORD SetThreadExecutionState(DWORD flags)
{
  static thread_local DWORD s_previous = ES_CONTINUOUS;
  DWORD previous = s_previous;
  s_previous = flags;
  return previous;
}

namespace
{
// A thread's kernel id never changes, so it is asked once; the child of a fork asks again.
thread_local DWORD t_ThreadId = 0;

// A forked child starts with a copy of its parent thread's cached id, so the handler sets it back
// to 0, which means not asked yet.
void forgetThreadId()
{
  t_ThreadId = 0;
}
} // namespace

DWORD GetCurrentThreadId()
{
  if (t_ThreadId == 0)
  {
    // The static registers the handler once per process, however many threads come here.
    static const int forkHandler = pthread_atfork(nullptr, nullptr, forgetThreadId);
    (void)forkHandler;
    t_ThreadId = DWORD(syscall(SYS_gettid));
  }
  return t_ThreadId;
}

DWORD SetThreadIdealProcessor(void*, DWORD)
{
  return 0;
}

void SetCurrentThreadName(const char* name)
{
  // The last byte stays 0; pthread_setname_np rejects longer names instead of cutting them.
  char shortName[16] = {};
  std::strncpy(shortName, name ? name : "", sizeof(shortName) - 1);
  pthread_setname_np(pthread_self(), shortName);
}

namespace
{
SSystemTime split(const timespec& ts, bool local)
{
  std::tm parts{};
  if (local)
    localtime_r(&ts.tv_sec, &parts);
  else
    gmtime_r(&ts.tv_sec, &parts);
  SSystemTime result;
  // The C library counts years from 1900 and months from 0.
  result.m_iYear = parts.tm_year + 1900;
  result.m_iMonth = parts.tm_mon + 1;
  result.m_iDay = parts.tm_mday;
  result.m_iHour = parts.tm_hour;
  result.m_iMinute = parts.tm_min;
  result.m_iSecond = parts.tm_sec;
  result.m_iMilliseconds = int(ts.tv_nsec / 1000000);
  return result;
}

timespec now()
{
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts;
}
} // namespace

SSystemTime GetLocalTime()
{
  return split(now(), true);
}

SSystemTime GetSystemTime()
{
  return split(now(), false);
}
