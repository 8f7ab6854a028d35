#pragma once
// Time, sleeping and thread calls of the Windows API in POSIX terms.
#include "platform/WinTypes.h"

#include <cstdint>
#include <ctime>

// Milliseconds since an arbitrary start, from the monotonic clock; wraps after 49.7 days
// like the original, so callers must subtract as unsigned.
DWORD GetTickCount();
// Milliseconds of the monotonic clock without wrapping.
std::uint64_t GetTickCount64();
DWORD timeGetTime();
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

void Sleep(DWORD milliseconds);
BOOL SwitchToThread();

constexpr DWORD ES_SYSTEM_REQUIRED = 0x00000001;
constexpr DWORD ES_DISPLAY_REQUIRED = 0x00000002;
constexpr DWORD ES_CONTINUOUS = 0x80000000;
// Nothing keeps a Linux server awake or asleep: returns the previous state as Windows would.
DWORD SetThreadExecutionState(DWORD flags);

DWORD GetCurrentThreadId();
// No hard affinity on Linux: returns the previous ideal processor (always 0).
DWORD SetThreadIdealProcessor(void* thread, DWORD processor);
// Names the calling thread; Linux keeps at most 15 characters.
void SetCurrentThreadName(const char* name);

// Calendar time split into fields (year, month 1..12, day, hour, minute, second).
struct SSystemTime
{
  int m_iYear = 0;
  int m_iMonth = 0;
  int m_iDay = 0;
  int m_iHour = 0;
  int m_iMinute = 0;
  int m_iSecond = 0;
  int m_iMilliseconds = 0;
};
SSystemTime GetLocalTime();
SSystemTime GetSystemTime();
