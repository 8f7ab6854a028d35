#pragma once
// The body parts each round of this machine has entered, so that a round reports each entry once.
// A body whose image jumps ahead of a round that already went through it (its owner's packets
// late, or an older one after a newer) is crossed by the round again; its owner would take the
// same hit twice.
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace SimulationSystem
{
class CRoundEntries
{
public:
  // Simulated seconds a round is remembered after its last entry: far longer than a re-crossing
  // takes, far shorter than the 16-bit serials take to come round again.
  static constexpr double MEMORY_SECONDS = 2.0;

  // True the first time the round (handler type id, serial) enters the part (−1 none) of the body.
  bool enter(std::uint32_t handlerId, std::uint16_t serial, std::int32_t gid, std::int16_t part, double now);
  // Forgets the rounds that entered nothing for MEMORY_SECONDS, and all of them when the clock
  // went back (a new mission).
  void forget(double now);

private:
  struct SRound
  {
    double m_dLastEntry = 0.0;
    std::vector<std::pair<std::int32_t, std::int16_t>> m_Parts;
  };
  std::unordered_map<std::uint64_t, SRound> m_Rounds;
};
} // namespace SimulationSystem
