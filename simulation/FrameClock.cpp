/*
 * Reads a steady clock twice over: whole milliseconds from the tick count, fractional seconds from
 * the monotonic clock.
 */
#include "simulation/FrameClock.h"

#include "platform/WinTime.h"

#include <ctime>

namespace SimulationSystem
{
std::uint64_t frameClockMs()
{
  return GetTickCount64();
}

double frameClockSeconds()
{
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
} // namespace SimulationSystem
