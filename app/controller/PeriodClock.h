#pragma once
// Periodic work on the monotonic clock: periods counted from a common start, each taken once.
// A period that began while nobody looked is taken late; several count as one.
#include <cstdint>

class CPeriodClock
{
public:
  explicit CPeriodClock(std::uint64_t periodMs) : m_uPeriod(periodMs) {}

  // The first period begins at startMs and is due at once.
  void start(std::uint64_t startMs);
  // True when a period began by nowMs that was not taken yet.
  bool take(std::uint64_t nowMs);
  // Milliseconds from nowMs until a period is due (0 when one is).
  std::uint64_t msUntilDue(std::uint64_t nowMs) const;

private:
  std::uint64_t m_uPeriod;
  std::uint64_t m_uStart = 0;
  // Index of the next period to take.
  std::uint64_t m_uNext = 0;
};
