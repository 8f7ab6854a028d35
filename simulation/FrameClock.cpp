#include "simulation/FrameClock.h"

#include "platform/WinTime.h"

#include <ctime>

namespace SimulationSystem
{
std::uint64_t CMonotonicFrameClock::nowMs() const
{
  return GetTickCount64();
}

double CMonotonicFrameClock::nowSeconds() const
{
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

CMonotonicFrameClock& CMonotonicFrameClock::instance()
{
  static CMonotonicFrameClock clock;
  return clock;
}
} // namespace SimulationSystem
