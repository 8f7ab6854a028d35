/*
 * Records which body parts a round has entered and drops rounds by age.
 */
#include "simulation/RoundEntries.h"

#include <algorithm>

namespace SimulationSystem
{
bool CRoundEntries::enter(std::uint32_t handlerId, std::uint16_t serial, std::int32_t gid, std::int16_t part,
                          double now)
{
  // Handler 2 with serial 5 gives key 0x20005. The first entry creates the round.
  SRound& round = m_Rounds[std::uint64_t(handlerId) << 16 | serial];
  // Set before the duplicate check, so a repeated entry also keeps the round remembered.
  round.m_dLastEntry = now;
  const std::pair<std::int32_t, std::int16_t> entered{gid, part};
  if (std::find(round.m_Parts.begin(), round.m_Parts.end(), entered) != round.m_Parts.end())
    return false;
  round.m_Parts.push_back(entered);
  return true;
}

void CRoundEntries::forget(double now)
{
  std::erase_if(m_Rounds, [now](const auto& entry) {
    const double age = now - entry.second.m_dLastEntry;
    return age > MEMORY_SECONDS || age < 0.0;
  });
}
} // namespace SimulationSystem
