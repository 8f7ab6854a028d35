#include "effects/scenery/StaticEmitter.h"

#include "interfaces/common/CfgReader.h"
#include "objects/GameObjectTypes.h"

namespace SimulationSystem
{
CStaticEmitter::CStaticEmitter(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_FREEEFFECT)
{
}

bool CStaticEmitter::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CPhysicsBody::init(config, attr))
    return false;
  // Without an end every scrape would leave its emitters in the world for good.
  if (config)
    m_fLifeTime = config->GetVarFloat("LifeTime", DEFAULT_LIFETIME);
  setNetworkActive(true);
  return true;
}

void CStaticEmitter::simulate(float step)
{
  CPhysicsBody::simulate(step);
  m_fAge += step;
  if (m_fAge >= m_fLifeTime)
    setStateFlag(1);
}
} // namespace SimulationSystem
