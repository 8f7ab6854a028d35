#pragma once
// The damage latches as a step goes through them. A latch whose argument was never written reads 0,
// and once its cache holds 0 it only ever publishes a zero byte: such latches are left out of the
// step and stand as held bytes, until the reads are found again or the caches were written elsewhere.
// The parts' caches before them take their arguments every step, but a four never written reads 0:
// its caches take the zeros when the latches are recorded and are left alone until then.
#include "aircraft/animation/DrawArgumentReads.h"

#include <cstdint>
#include <vector>

namespace SimulationSystem
{
class CDamageLatches
{
public:
  // The published words, in the order the step writes them: the three ranges, the four groups, the nose.
  static constexpr int WORDS = 8;
  static constexpr int NO_WORD = -1;

  // A latch in the order of the reads (after the parts): its cache, and the word and byte it
  // publishes (NO_WORD: none).
  struct SLatch
  {
    const float* m_pPlace = nullptr;
    std::int16_t m_iCache = 0;
    std::int8_t m_iWord = NO_WORD;
    std::uint8_t m_uByte = 0;
  };

  // The bytes a step publishes: per word the held ones, those of them a latch went through (the
  // others are zeros) and their values. A word's values are read only once a latch went through
  // one of its bytes, so they are cleared then, not every step.
  struct SHeld
  {
    unsigned m_Masks[WORDS] = {};
    unsigned m_Taken[WORDS] = {};
    float m_Bytes[WORDS][4] = {};
  };

  CDrawArgumentReads& reads() { return m_Reads; }
  int era() const { return m_iEra; }
  // The reads and their latches listed anew for an era (latches: one per read after the parts).
  void list(int era, const std::vector<SLatch>& latches);
  // The caches were written by another step (the image's latches and canopy): the latches and
  // parts left out may no longer hold 0.
  void forget() { m_bRecorded = false; }

  // The step's parts and latches on the caches; the places are the reads' current ones, the parts'
  // first. The bytes to publish are the answer.
  const SHeld& step(double* caches, double* partCaches, const float* const* places, int parts)
  {
    if (!m_bRecorded || m_uLocated != m_Reads.located())
      record(caches, partCaches, places, parts);
    for (const int four : m_WrittenFours)
      for (int i = 4 * four; i < 4 * four + 4; ++i)
        partCaches[i] = *places[i];
    SHeld& held = m_Held;
    for (int w = 0; w < WORDS; ++w)
    {
      held.m_Masks[w] = m_SettledMasks[w];
      held.m_Taken[w] = 0;
    }
    for (const SLatch& latch : m_Live)
    {
      double& cache = caches[latch.m_iCache];
      const float value = *latch.m_pPlace;
      if (double(value) != cache)
        cache = value;
      else if (latch.m_iWord != NO_WORD)
        take(held, latch, float(cache));
    }
    return held;
  }

private:
  static void take(SHeld& held, const SLatch& latch, float value)
  {
    float (&bytes)[4] = held.m_Bytes[latch.m_iWord];
    unsigned& taken = held.m_Taken[latch.m_iWord];
    if (!taken)
      bytes[0] = bytes[1] = bytes[2] = bytes[3] = 0.0f;
    held.m_Masks[latch.m_iWord] |= 1u << latch.m_uByte;
    taken |= 1u << latch.m_uByte;
    bytes[latch.m_uByte] = value;
  }
  void record(const double* caches, double* partCaches, const float* const* places, int parts);
  void recordParts(double* partCaches, int parts);

  CDrawArgumentReads m_Reads;
  int m_iEra = -1;
  // Every latch, and the ones the step goes through.
  std::vector<SLatch> m_All;
  std::vector<SLatch> m_Live;
  // The fours of parts with a written argument.
  std::vector<int> m_WrittenFours;
  // Per word the bytes of the latches left out.
  unsigned m_SettledMasks[WORDS] = {};
  SHeld m_Held;
  std::uint32_t m_uLocated = 0;
  bool m_bRecorded = false;
};
} // namespace SimulationSystem
