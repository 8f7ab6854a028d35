#include "simulation/FrameClock.h"

#include "platform/WinTime.h"

namespace SimulationSystem
{
std::uint64_t CMonotonicFrameClock::nowMs() const
{
  return GetTickCount64();
}

CMonotonicFrameClock& CMonotonicFrameClock::instance()
{
  static CMonotonicFrameClock clock;
  return clock;
}
} // namespace SimulationSystem
