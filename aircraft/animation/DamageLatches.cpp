/*
 * Rebuilds the short lists that step() walks. A new latch set from list() drops the recording, so
 * the next step() calls record(). That sorts parts and latches by whether their arguments were
 * ever written.
 */
#include "aircraft/animation/DamageLatches.h"

#include <algorithm>

namespace SimulationSystem
{
void CDamageLatches::list(int era, const std::vector<SLatch>& latches)
{
  m_iEra = era;
  m_All = latches;
  m_bRecorded = false;
}

void CDamageLatches::recordParts(double* partCaches, int parts)
{
  m_WrittenFours.clear();
  const std::uint8_t* unwritten = m_Reads.unwrittenFours();
  for (int four = 0; four < parts / 4; ++four)
  {
    if (!unwritten[four])
      m_WrittenFours.push_back(four);
    else
      std::fill_n(partCaches + 4 * four, 4, 0.0);
  }
}

void CDamageLatches::record(const double* caches, double* partCaches, const float* const* places, int parts)
{
  recordParts(partCaches, parts);
  m_Live.clear();
  for (unsigned& mask : m_SettledMasks)
    mask = 0;
  // A latch never written that has not taken its 0 yet takes it this step: the next one records again.
  bool settling = false;
  // The places hold the parts first, then one per latch in m_All's order, so the pointer advances
  // for left-out latches too.
  const float* const* place = places + parts;
  for (SLatch latch : m_All)
  {
    latch.m_pPlace = *place++;
    const bool unwritten = latch.m_pPlace == m_Reads.unwrittenPlace();
    if (unwritten && caches[latch.m_iCache] == 0.0)
    {
      // The byte stays published without the latch running: byte 2 sets mask bit 4.
      if (latch.m_iWord != NO_WORD)
        m_SettledMasks[latch.m_iWord] |= 1u << latch.m_uByte;
      continue;
    }
    settling = settling || unwritten;
    m_Live.push_back(latch);
  }
  m_uLocated = m_Reads.located();
  m_bRecorded = !settling;
}
} // namespace SimulationSystem
