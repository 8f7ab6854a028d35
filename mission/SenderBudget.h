#pragma once
// What one peer may make the host do for everybody, by net index: a burst, then one more every
// so many steps. A peer over its budget is refused until it has waited.
#include <array>
#include <cstdint>

namespace SimulationSystem
{
class CSenderBudget
{
public:
  CSenderBudget(std::int32_t burst, std::uint32_t stepsPerToken) : m_iBurst(burst), m_uStepsPerToken(stepsPerToken) {}

  // Takes one token of sender's at step; false (and counted) when none is left.
  bool take(std::int32_t sender, std::uint32_t step);
  std::uint64_t getRefused() const { return m_uRefused; }

private:
  struct SBucket
  {
    std::int32_t m_iTokens = -1; // -1: never used, a full burst
    std::uint32_t m_uStep = 0;
  };

  std::int32_t m_iBurst;
  std::uint32_t m_uStepsPerToken;
  std::array<SBucket, 1024> m_Buckets{};
  std::uint64_t m_uRefused = 0;
};
} // namespace SimulationSystem
