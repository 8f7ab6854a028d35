/*
 * Decides whether periodic work is due by comparing period indexes.
 */
#include "app/controller/PeriodClock.h"

void CPeriodClock::start(std::uint64_t startMs)
{
  m_uStart = startMs;
  m_uNext = 0;
}

bool CPeriodClock::take(std::uint64_t nowMs)
{
  if (nowMs < m_uStart || m_uPeriod == 0)
    return false;
  const std::uint64_t current = (nowMs - m_uStart) / m_uPeriod;
  if (current < m_uNext)
    return false;
  // With a 500 ms period from 0, taking at 1700 gives index 3; the next is 4, due at 2000.
  m_uNext = current + 1;
  return true;
}

std::uint64_t CPeriodClock::msUntilDue(std::uint64_t nowMs) const
{
  const std::uint64_t due = m_uStart + m_uNext * m_uPeriod;
  return due > nowMs ? due - nowMs : 0;
}
