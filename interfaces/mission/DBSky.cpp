/*
 * Copies the cloud offset through three separate relaxed atomics, so a concurrent reader may get
 * components of two different offsets.
 */
#include "interfaces/mission/DBSky.h"

namespace MissionManagerSpace
{
void CDBSky::SetOffset(const double offset[3])
{
  for (int i = 0; i < 3; ++i)
    m_Offset[i].store(offset[i], std::memory_order_relaxed);
}

void CDBSky::getOffset(double offset[3]) const
{
  for (int i = 0; i < 3; ++i)
    offset[i] = m_Offset[i].load(std::memory_order_relaxed);
}
} // namespace MissionManagerSpace
