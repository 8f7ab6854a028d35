// Placeholder: waits for the block damage rules of the static blocks (pending damage per object
// and part, the mission's setStaticDamageLevel); the array's damage entry points come with them.
#include "collision/blocksarray/BlocksArray.h"

#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "objects/ObjectWorld.h"

namespace SimulationSystem
{
float CBlocksArray::pendingDamage(std::int32_t, std::int32_t) const
{
  return 0.0f;
}

void CBlocksArray::storeStaticLevel(std::int32_t object, std::int16_t part, float level)
{
  MissionManagerSpace::MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  if (!manager)
    return;
  auto lock = manager->getObjectsCacheLocked();
  if (auto* damageable = dynamic_cast<MissionManagerSpace::MDamageableStatic*>(manager->getObjectByID(object)))
    damageable->setDamageLevel(part, level);
}
} // namespace SimulationSystem
