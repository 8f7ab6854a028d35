#include "aircraft/animation/DamageLatches.h"

namespace SimulationSystem
{
void CDamageLatches::list(int era, const std::vector<SLatch>& latches)
{
  m_iEra = era;
  m_All = latches;
  m_bRecorded = false;
}

void CDamageLatches::record(const double* caches, const float* const* places, int parts)
{
  m_Live.clear();
  for (unsigned& mask : m_SettledMasks)
    mask = 0;
  // A latch never written that has not taken its 0 yet takes it this step: the next one records again.
  bool settling = false;
  const float* const* place = places + parts;
  for (SLatch latch : m_All)
  {
    latch.m_pPlace = *place++;
    const bool unwritten = latch.m_pPlace == m_Reads.unwrittenPlace();
    if (unwritten && caches[latch.m_iCache] == 0.0)
    {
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
