/*
 * Records the owner and switches all three flags on; the configuration is not read.
 */
#include "vehicles/CommObjProperties.h"

namespace SimulationSystem
{
bool CCommObjProperties::init(CFGREADER*, CControlled* owner)
{
  m_pOwner = owner;
  m_bEngageable = 1;
  m_bLimitAmmo = 1;
  m_bDeleteAfterDeath = 1;
  return true;
}
} // namespace SimulationSystem
