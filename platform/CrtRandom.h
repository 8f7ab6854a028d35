#pragma once
// The classic C run-time generator: state × 214013 + 2531011, the result bits 16..30 of the new
// state, so values run 0..32767 and several computations rely on that range. Each world holds its
// own, so two worlds in one process (tests, playback) never disturb each other's sequences; bodies
// step it on the physics workers, so a step is one atomic read-modify-write and no step is lost.
#include <atomic>
#include <cstdint>

constexpr int CRT_RAND_MAX = 0x7FFF;

class CCrtRandom
{
public:
  // Seed 1 until seeded, as the C run-time starts.
  constexpr explicit CCrtRandom(std::uint32_t seed = 1) : m_uState(seed) {}
  CCrtRandom(const CCrtRandom&) = delete;
  CCrtRandom& operator=(const CCrtRandom&) = delete;

  static constexpr std::uint32_t advance(std::uint32_t state) { return state * 214013u + 2531011u; }
  static constexpr int valueOf(std::uint32_t state) { return int((state >> 16) & 0x7FFF); }

  // The next value, 0..CRT_RAND_MAX.
  int next()
  {
    std::uint32_t state = m_uState.load(std::memory_order_relaxed);
    while (!m_uState.compare_exchange_weak(state, advance(state), std::memory_order_relaxed))
    {
    }
    return valueOf(advance(state));
  }
  // The next count values, in order, taken in one step: the same as count calls of next() when no
  // other thread draws between them.
  void next(int* values, int count)
  {
    std::uint32_t state = m_uState.load(std::memory_order_relaxed);
    std::uint32_t last = state;
    do
    {
      last = state;
      for (int i = 0; i < count; ++i)
        last = advance(last);
    } while (!m_uState.compare_exchange_weak(state, last, std::memory_order_relaxed));
    for (int i = 0; i < count; ++i)
      values[i] = valueOf(state = advance(state));
  }
  void seed(std::uint32_t seed) { m_uState.store(seed, std::memory_order_relaxed); }
  std::uint32_t getState() const { return m_uState.load(std::memory_order_relaxed); }

private:
  std::atomic<std::uint32_t> m_uState;
};

// The process's own generator, for what belongs to no world: the server's mission rotation,
// script built-ins, objects while they are built and animators of crew figures.
int crtRand();
void crtSrand(std::uint32_t seed);

// Tests may replace the process's source; nullptr restores the generator.
using CrtRandSource = int (*)();
void crtSetRandSource(CrtRandSource source);
