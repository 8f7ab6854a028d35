#pragma once
// The 50 Hz tick that the view and the sounds follow on the world's wall clock.
#include <cstdint>

namespace SimulationSystem
{
// The reciprocal of the 0.02 s step as the single-precision constant gives it.
constexpr double SOUND_TICKS_PER_SECOND = 50.00000111758712;

// The tick number of the seconds since the sound clock started. Through 64 bits: past 497 days of
// uptime the number wraps instead of overflowing.
inline std::int32_t soundTickAt(double elapsedSeconds)
{
  return std::int32_t(std::int64_t(elapsedSeconds * SOUND_TICKS_PER_SECOND));
}
} // namespace SimulationSystem
