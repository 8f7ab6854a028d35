#pragma once
// The mission's physics random generator: one 32-bit state shared by every body, stepped as
// state × 1664525 + 1013904223. Bodies step it from the physics workers, so a step is one atomic
// read-modify-write and no two callers receive the same state.
#include <atomic>
#include <cstdint>

namespace MissionManagerSpace
{
class CPhysicsRandom
{
public:
  explicit CPhysicsRandom(std::uint32_t seed = 0) : m_uState(seed) {}

  static constexpr std::uint32_t next(std::uint32_t state) { return state * 1664525u + 1013904223u; }

  std::uint32_t get() const { return m_uState.load(std::memory_order_relaxed); }
  void set(std::uint32_t state) { m_uState.store(state, std::memory_order_relaxed); }
  // Returns the new state.
  std::uint32_t step()
  {
    std::uint32_t state = m_uState.load(std::memory_order_relaxed);
    while (!m_uState.compare_exchange_weak(state, next(state), std::memory_order_relaxed))
    {
    }
    return next(state);
  }

private:
  std::atomic<std::uint32_t> m_uState;
};
} // namespace MissionManagerSpace
