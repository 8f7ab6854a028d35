#pragma once
// Wall clock of the world frame: 64-bit milliseconds of the monotonic clock, so a server that runs
// for more than 49.7 days never sees the tick count wrap and freeze the frame clock.
#include <cstdint>

namespace SimulationSystem
{
// Milliseconds since an arbitrary start; never decreases.
std::uint64_t frameClockMs();
// Seconds at a finer grain, for measuring durations.
double frameClockSeconds();
} // namespace SimulationSystem
