/*
 * Matches the hit-convex names of an aircraft's model against its table of named parts, in both
 * directions. The first pass walks the convexes and fills the map; the second walks the table and
 * only reports. Both take a row with a null name as the end of the table, so a table without one
 * would be read past its end. A mismatch is reported and the work goes on, so the result code says
 * nothing about how well the two sides agree.
 */
#include "aircraft/parts/CollisionMap.h"

#include "interfaces/flightmodel/DebugInfo.h"

namespace SimulationSystem
{
namespace
{
constexpr const char* COLLISION_MAP_METHOD = "SimulationSystem::CPlane::initCollisionMap";

// Leaves the row's name out, since the name becomes the key of the map entry.
SPlanePartValue partValue(const SNamedPlanePart& row)
{
  SPlanePartValue value;
  value.m_iItemIdx = row.m_iItemIdx;
  value.m_iPartIdx = row.m_iPartIdx;
  value.m_bItemHitFlag = row.m_bItemHitFlag;
  value.m_iMaterial = row.m_iMaterial;
  value.m_iMaterial2 = row.m_iMaterial2;
  value.m_dMaterialShare = row.m_dMaterialShare;
  return value;
}

// Convexes against the table.
void mapConvexes(const SNamedPlanePart* table, int tableIndex, const std::vector<std::string_view>& convexes,
                 const char* className, CCollisionMap& map)
{
  for (std::string_view convex : convexes)
  {
    bool matched = false;
    // Walks on after a match to find repeated rows: with rows A, B, A the convex A takes the
    // values of the first row, and the third row is reported.
    for (const SNamedPlanePart* row = table; row->m_szName; ++row)
    {
      if (convex != row->m_szName)
        continue;
      if (!matched)
        map.emplace(std::string(convex), partValue(*row));
      else
        TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_26, 1, 1, __LINE__, COLLISION_MAP_METHOD,
                                      "Duplicate of the same PlanePart Name found in the aaNamedPlaneParts[%i]!\n\n"
                                      "Airplane class name: \"%s\"\nPlanePart Name: \"%s\"",
                                      tableIndex, className, row->m_szName);
      matched = true;
    }
    // A string_view need not end in a null character, so the report prints the name by its length.
    if (!matched)
      TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_24, 1, 1, __LINE__, COLLISION_MAP_METHOD,
                                    "PlanePart Name \"%.*s\"\nis present in the HitConvices\n"
                                    "but not found in the aaNamedPlaneParts[%i]!\n\nAirplane class name: \"%s\"",
                                    int(convex.size()), convex.data(), tableIndex, className);
  }
}

// The table against the convexes.
void checkRows(const SNamedPlanePart* table, int tableIndex, const std::vector<std::string_view>& convexes,
               const char* className)
{
  for (const SNamedPlanePart* row = table; row->m_szName; ++row)
  {
    // The second and each later convex of the same name is reported, so three equal names give two
    // reports. The && skips ++count for other names, which keeps a count of zero as the sign of a
    // row without a convex.
    int count = 0;
    for (std::string_view convex : convexes)
      if (convex == row->m_szName && ++count >= 2)
        TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_26, 1, 1, __LINE__, COLLISION_MAP_METHOD,
                                      "Duplicate of the same PlanePart Name found in the HitConvices!\n\n"
                                      "Airplane class name: \"%s\"\nPlanePart Name: \"%s\"",
                                      className, row->m_szName);
    if (count == 0)
      TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_24, 1, 1, __LINE__, COLLISION_MAP_METHOD,
                                    "PlanePart Name \"%s\"\nis present in the aaNamedPlaneParts[%i]\n"
                                    "but not found in the HitConvices!\n\nAirplane class name: \"%s\"",
                                    row->m_szName, tableIndex, className);
  }
}
} // namespace

TVK::RESULT buildCollisionMap(const SNamedPlanePart* table, int tableIndex, const std::vector<std::string_view>& convexes,
                              const char* className, CCollisionMap& map)
{
  mapConvexes(table, tableIndex, convexes, className, map);
  checkRows(table, tableIndex, convexes, className);
  return TVK::RESULT_OK;
}
} // namespace SimulationSystem
