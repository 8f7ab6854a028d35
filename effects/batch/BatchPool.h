#pragma once
// The records of one handler class: one zero-filled buffer split into the live area and the two
// snapshots the track recorder reads, and the free slots, taken and given back at the end.
#include "base/QuickVector.h"

#include <cstdint>
#include <memory>

namespace SimulationSystem
{
struct SBatchPool
{
  SBatchPool(std::int32_t number, std::int32_t capacity, std::int32_t recordSize);

  std::uint8_t* liveRecord(std::int32_t slot) const { return m_pLive + std::size_t(slot) * std::size_t(m_iRecordSize); }
  // Bytes of one area.
  std::size_t areaSize() const { return std::size_t(m_iCapacity) * std::size_t(m_iRecordSize); }
  // The latest snapshot becomes the previous one; the old previous area is overwritten next.
  void swapSnapshots();

  // Records a copy held for a peer, false (nothing held) when the peer holds half the pool already.
  bool holdForPeer(std::int32_t peer);
  void releaseForPeer(std::int32_t peer);
  std::int32_t getPeerCount(std::int32_t peer) const;

  std::unique_ptr<std::uint8_t[]> m_Buffer;
  std::uint8_t* m_pLive = nullptr;
  std::uint8_t* m_pLatest = nullptr;
  std::uint8_t* m_pPrevious = nullptr;
  std::int32_t m_iNumber;
  std::int32_t m_iCapacity;
  std::int32_t m_iRecordSize;
  CQuickVector<std::int32_t> m_FreeList;

private:
  struct SPeerCount
  {
    std::int32_t m_iPeer;
    std::int32_t m_iCount;
  };
  CQuickVector<SPeerCount, 4> m_PeerCounts;
};
} // namespace SimulationSystem
