// The landing gear of the plane type, and the small crew and AI questions beside it.
#include "aircraft/animation/WheelTable.h"
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/DebugInfo.h"

#include <cmath>

namespace SimulationSystem
{
namespace
{
// The type the AI matches against an airfield's flag; it rolls on no wheels of its own.
constexpr int AIRFIELD_FLAG_TYPE = 100;
// The type without landing gear.
constexpr int NO_GEAR_TYPE = 78;

void copyRow(const SWheelRow& row, std::int32_t item, double zSign, SPlaneWheel& wheel)
{
  wheel.m_iItem = item;
  wheel.m_dRadius = row.m_dRadius;
  for (int i = 0; i < 3; ++i)
  {
    wheel.m_First[i] = row.m_First[i];
    wheel.m_Second[i] = row.m_Second[i];
  }
  wheel.m_First[2] *= zSign;
  wheel.m_Second[2] *= zSign;
}
} // namespace

void CPlane::initWheels()
{
  m_bPlaneType100 = false;
  m_nWheels = 0;
  if (m_planeType == NO_GEAR_TYPE)
    return;
  if (m_planeType == AIRFIELD_FLAG_TYPE)
  {
    m_bPlaneType100 = true;
    return;
  }
  const SWheelEntry* entry = findWheelEntry(m_planeType);
  if (!entry)
  {
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::initWheels", "ASSERTE!");
    return;
  }
  m_nWheels = entry->m_nWheels;
  const int pairs = m_nWheels == 4 ? 2 : 1;
  for (int i = 0; i < pairs; ++i)
  {
    copyRow(entry->m_Rows[i], entry->m_MirrorItems[i], -1.0, m_Wheels[i]);
    copyRow(entry->m_Rows[i], entry->m_Rows[i].m_iItem, 1.0, m_Wheels[i + pairs]);
  }
  if (m_nWheels == 3)
    copyRow(entry->m_Rows[1], entry->m_Rows[1].m_iItem, 1.0, m_Wheels[2]);
  for (std::uint32_t i = 0; i < m_nWheels; ++i)
  {
    SPlaneWheel& wheel = m_Wheels[i];
    const double dx = wheel.m_Second[0] - wheel.m_First[0];
    const double dy = wheel.m_Second[1] - wheel.m_First[1];
    const double dz = wheel.m_Second[2] - wheel.m_First[2];
    wheel.m_dTravelLength = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
}

bool CPlane::areBombHoldersEmpty() const
{
  for (const SBombHolder& holder : m_BombHolders)
    if (holder.m_iStatus != BHS_EMPTY)
      return false;
  return true;
}
} // namespace SimulationSystem
