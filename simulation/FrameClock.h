#pragma once
// Wall clock of the world frame: 64-bit milliseconds, so a server that runs for more than 49.7
// days never sees the tick count wrap and freeze the frame clock. Tests inject their own.
#include <cstdint>

namespace SimulationSystem
{
class IFrameClock
{
public:
  virtual ~IFrameClock() = default;
  // Milliseconds since an arbitrary start; never decreases.
  virtual std::uint64_t nowMs() const = 0;
  // Seconds at a finer grain for measuring durations; the milliseconds unless a clock has more.
  virtual double nowSeconds() const { return double(nowMs()) * 0.001; }
};

// The monotonic system clock.
class CMonotonicFrameClock : public IFrameClock
{
public:
  std::uint64_t nowMs() const override;
  double nowSeconds() const override;
  // One shared instance: the clock has no state.
  static CMonotonicFrameClock& instance();
};

// Seconds as the frame arithmetic uses them.
inline double clockSeconds(const IFrameClock& clock)
{
  return double(clock.nowMs()) * 0.001;
}
} // namespace SimulationSystem
