// Placeholder: pendingDamage waits for the array's damage entry points (pending damage per object
// and part); the level itself goes to the mission through the world.
#include "collision/blocksarray/BlocksArray.h"

#include "objects/ObjectWorld.h"

namespace SimulationSystem
{
float CBlocksArray::pendingDamage(std::int32_t, std::int32_t) const
{
  return 0.0f;
}

void CBlocksArray::storeStaticLevel(std::int32_t object, std::int16_t part, float level)
{
  if (m_pWorld)
    m_pWorld->setStaticDamageLevel(object, part, level);
}
} // namespace SimulationSystem
