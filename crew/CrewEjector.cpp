#include "crew/CrewEjector.h"

#include "interfaces/common/CfgReader.h"

namespace SimulationSystem
{
bool CCrewEjector::init(CFGREADER* config, CPhysicsBody* owner)
{
  m_pOwner = owner;
  m_bForceDropByDecline = config && config->GetVarBoolean("ForceDropByDecline", false);
  return true;
}
} // namespace SimulationSystem
