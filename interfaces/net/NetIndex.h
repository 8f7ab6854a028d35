#pragma once
// This process's net index: -1 until its client joined a hub, then 0..1023.
#include <atomic>

class CNetIndex
{
public:
  short get() const { return m_iIndex.load(std::memory_order_acquire); }
  void set(short index) { m_iIndex.store(index, std::memory_order_release); }

private:
  std::atomic<short> m_iIndex{-1};
};

// The process-wide instance (never null).
struct CGNetIndex
{
  static CNetIndex* sm_p;
};
