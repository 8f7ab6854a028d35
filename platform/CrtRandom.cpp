/*
 * Sends process-wide draws to a replacement source when one is set, else to one shared generator,
 * which crtSrand reseeds either way.
 */
#include "platform/CrtRandom.h"

namespace
{
constinit CCrtRandom g_Process;
std::atomic<CrtRandSource> g_pSource{nullptr};
} // namespace

int crtRand()
{
  if (CrtRandSource source = g_pSource.load(std::memory_order_relaxed))
    return source();
  return g_Process.next();
}

void crtSrand(std::uint32_t seed)
{
  g_Process.seed(seed);
}

void crtSetRandSource(CrtRandSource source)
{
  g_pSource.store(source, std::memory_order_relaxed);
}
