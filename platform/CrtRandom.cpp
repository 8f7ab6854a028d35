#include "platform/CrtRandom.h"

#include <atomic>

namespace
{
std::atomic<std::uint32_t> g_uState{1};
std::atomic<CrtRandSource> g_pSource{nullptr};
} // namespace

int crtRand()
{
  if (CrtRandSource source = g_pSource.load(std::memory_order_relaxed))
    return source();
  std::uint32_t state = g_uState.load(std::memory_order_relaxed);
  std::uint32_t next;
  do
    next = state * 214013u + 2531011u;
  while (!g_uState.compare_exchange_weak(state, next, std::memory_order_relaxed));
  return int((next >> 16) & 0x7FFF);
}

void crtSrand(std::uint32_t seed)
{
  g_uState.store(seed, std::memory_order_relaxed);
}

void crtSetRandSource(CrtRandSource source)
{
  g_pSource.store(source, std::memory_order_relaxed);
}
