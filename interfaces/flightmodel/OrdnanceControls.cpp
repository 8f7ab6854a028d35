/*
 * Ignores door indices outside the array, and hands out the holders to drop as a copy closed by
 * −1, leaving the stored list unchanged.
 */
#include "interfaces/flightmodel/OrdnanceControls.h"

namespace TVK
{
void COrdnanceControls::setBombDoorPosition(int door, double position)
{
  if (door >= 0 && door < MAX_BOMB_DOORS)
    m_BombDoors[door] = position;
}

double COrdnanceControls::getBombDoorPosition(int door) const
{
  return door >= 0 && door < MAX_BOMB_DOORS ? m_BombDoors[door] : 0.0;
}

std::vector<signed char> COrdnanceControls::getBombholdersToDetach() const
{
  std::vector<signed char> list = m_ToDetach;
  if (!list.empty() && list.back() != -1)
    list.push_back(-1);
  return list;
}
} // namespace TVK
