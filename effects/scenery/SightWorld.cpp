/*
 * Publishes one shared, unowned services pointer; the release store pairs with the acquire load
 * across threads.
 */
#include "effects/scenery/SightWorld.h"

#include <atomic>

namespace SimulationSystem
{
namespace
{
std::atomic<ISightWorld*> s_Services{nullptr};
} // namespace

void setSightWorld(ISightWorld* services)
{
  s_Services.store(services, std::memory_order_release);
}

ISightWorld* getSightWorld()
{
  return s_Services.load(std::memory_order_acquire);
}
} // namespace SimulationSystem
