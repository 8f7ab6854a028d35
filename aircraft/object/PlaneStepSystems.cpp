// What the owner's step asks of systems this server does not model: the cargo unloading
// condition never holds, the radio is always audible, and with no aircraft group monitor the
// aircraft neither leads a group nor shares one (info-flag bits 0x02 and 0x04 stay clear).
#include "aircraft/object/Plane.h"

namespace SimulationSystem
{
bool CPlane::isCargoUnloadingCondition()
{
  return false;
}

bool CPlane::isRadioAudible() const
{
  return true;
}

bool CPlane::isGroupLeader() const
{
  return false;
}

bool CPlane::hasSharedGroup() const
{
  return false;
}
} // namespace SimulationSystem
