// The aircraft's bomb-bay query: whether its doors let a bomb out.
#include "aircraft/object/Plane.h"

namespace SimulationSystem
{
bool CPlane::areBombDoorsOpen() const
{
  bool pilotWorked = false;
  for (int i = 0; i < m_BombDoors.getCount(); ++i)
  {
    const SBombDoorRecord& door = m_BombDoors.getDoor(i);
    pilotWorked = pilotWorked || door.m_bManual;
    // A position that is no number counts as open: the bay must not hold a bomb back on a fault.
    if (!(door.m_fPosition <= 0.0f))
      return true;
  }
  return !pilotWorked;
}
} // namespace SimulationSystem
