/*
 * Keeps one process-wide count of live debris pieces, changed by lock-free loops. canSpawn only
 * compares it with the limit and reserves nothing; a piece counts once addLivePiece runs.
 */
#include "objects/PartDebris.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace SimulationSystem
{
namespace
{
// Atomic: pieces are made and removed on the physics workers as well.
std::atomic<std::int32_t> g_LiveCount{0};
} // namespace

bool IPartDebris::canSpawn()
{
  return g_LiveCount.load(std::memory_order_relaxed) < LIVE_LIMIT;
}

std::int32_t IPartDebris::getLiveCount()
{
  return g_LiveCount.load(std::memory_order_relaxed);
}

void IPartDebris::addLivePiece()
{
  std::int32_t count = g_LiveCount.load(std::memory_order_relaxed);
  // A failed exchange reloads count, so the next try works from the current value.
  while (!g_LiveCount.compare_exchange_weak(count, count == INT_MAX ? 0 : count + 1, std::memory_order_relaxed))
  {
  }
}

void IPartDebris::removeLivePiece()
{
  std::int32_t count = g_LiveCount.load(std::memory_order_relaxed);
  while (!g_LiveCount.compare_exchange_weak(count, std::max(count - 1, 0), std::memory_order_relaxed))
  {
  }
}
} // namespace SimulationSystem
