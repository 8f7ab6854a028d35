/*
 * Builds the pool's three equal areas and its free list, swaps the two snapshot areas by pointer
 * so that no record is copied, and counts the copies held per peer so that one peer can't fill the
 * pool.
 */
#include "effects/batch/BatchPool.h"

#include <utility>

namespace SimulationSystem
{
SBatchPool::SBatchPool(std::int32_t number, std::int32_t capacity, std::int32_t recordSize)
  : m_iNumber(number)
  , m_iCapacity(capacity)
  , m_iRecordSize(recordSize)
{
  m_Buffer.reset(new std::uint8_t[3 * areaSize()]());
  m_pLive = m_Buffer.get();
  m_pLatest = m_pLive + areaSize();
  m_pPrevious = m_pLatest + areaSize();
  m_FreeList.resize(capacity, false);
  for (std::int32_t slot = 0; slot < capacity; ++slot)
    m_FreeList[slot] = slot;
}

void SBatchPool::swapSnapshots()
{
  std::swap(m_pLatest, m_pPrevious);
}

bool SBatchPool::holdForPeer(std::int32_t peer)
{
  for (SPeerCount& entry : m_PeerCounts)
    if (entry.m_iPeer == peer)
    {
      // Whole-number division sets the limit: with 8192 slots the 4096th hold succeeds and the
      // 4097th fails. A capacity of 1 gives a limit of 0, which the check after the loop catches.
      if (entry.m_iCount >= m_iCapacity / 2)
        return false;
      ++entry.m_iCount;
      return true;
    }
  if (m_iCapacity / 2 < 1)
    return false;
  m_PeerCounts.push_back(SPeerCount{peer, 1});
  return true;
}

void SBatchPool::releaseForPeer(std::int32_t peer)
{
  for (SPeerCount& entry : m_PeerCounts)
    if (entry.m_iPeer == peer && entry.m_iCount > 0)
    {
      --entry.m_iCount;
      return;
    }
}

std::int32_t SBatchPool::getPeerCount(std::int32_t peer) const
{
  for (const SPeerCount& entry : m_PeerCounts)
    if (entry.m_iPeer == peer)
      return entry.m_iCount;
  return 0;
}
} // namespace SimulationSystem
