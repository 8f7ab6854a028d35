/*
 * Meters senders with token buckets that refill lazily, from the steps passed since the last
 * credit.
 */
#include "mission/SenderBudget.h"

#include <algorithm>

namespace SimulationSystem
{
bool CSenderBudget::take(std::int32_t sender, std::uint32_t step)
{
  SBucket& bucket = m_Buckets[std::size_t(sender) & (m_Buckets.size() - 1)];
  if (bucket.m_iTokens < 0)
  {
    bucket.m_iTokens = m_iBurst;
    bucket.m_uStep = step;
  }
  const std::uint32_t earned = (step - bucket.m_uStep) / m_uStepsPerToken;
  if (earned > 0)
  {
    const std::uint32_t tokens = std::uint32_t(bucket.m_iTokens) + earned;
    bucket.m_iTokens = std::int32_t(std::min(std::uint32_t(m_iBurst), tokens));
    // Advances by whole tokens only, so leftover steps still count: 25 steps at 10 per token earn
    // 2 and keep 5.
    bucket.m_uStep += earned * m_uStepsPerToken;
  }
  if (bucket.m_iTokens == 0)
  {
    ++m_uRefused;
    return false;
  }
  --bucket.m_iTokens;
  return true;
}
} // namespace SimulationSystem
