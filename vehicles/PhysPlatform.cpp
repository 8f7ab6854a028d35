/*
 * Chains the rigid body, hatch and gun gas into one platform, the body going first in both init
 * and simulate.
 */
#include "vehicles/PhysPlatform.h"

namespace SimulationSystem
{
CPhysPlatform::CPhysPlatform(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CSolidControlled(gid, typeId, world, GOT_PHYS_PLATFORM)
{
}

bool CPhysPlatform::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CSolidControlled::init(config, attr))
    return false;
  CPlatformHatch::init(config);
  setLinkedObject(this, config);
  return true;
}

void CPhysPlatform::simulate(float step)
{
  CSolidControlled::simulate(step);
  // The hatch moves before the gas update, so ventilation is judged on this step's canopy state.
  CPlatformHatch::update(step);
  CPlatformPoisoningProvider::update(step);
}

void CPhysPlatform::playSound(int index)
{
  m_PlayedSounds.push_back(index);
}
} // namespace SimulationSystem
