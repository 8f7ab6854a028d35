/*
 * Takes every slot in ascending order for a writer, and deals slots to threads in turn.
 */
#include "interfaces/common/SpaceDB.h"

#include <atomic>

void CSpaceMutex::lock()
{
  m_Writer.lock();
  for (SSlot& slot : m_Slots)
    slot.m_Mutex.lock();
}

void CSpaceMutex::unlock()
{
  for (int i = SLOTS - 1; i >= 0; --i)
    m_Slots[i].m_Mutex.unlock();
  m_Writer.unlock();
}

int CSpaceMutex::slotOfThread()
{
  static std::atomic<int> s_iNext{0};
  // A thread keeps its slot, so unlock_shared frees what lock_shared took; the seventeenth thread
  // shares the first one's.
  thread_local int slot = s_iNext.fetch_add(1, std::memory_order_relaxed) % SLOTS;
  return slot;
}
