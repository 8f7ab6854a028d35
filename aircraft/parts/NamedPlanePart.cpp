#include "aircraft/parts/NamedPlanePart.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"

namespace SimulationSystem
{
namespace
{
void reportRow(TVK::RESULT level)
{
  TVK::CDebugInfo::errorMessage(level, 1, 1, __LINE__, "SimulationSystem::SNamedPlanePart::SNamedPlanePart",
                                "Invalalid parameters");
}
} // namespace

SNamedPlanePart::SNamedPlanePart(const char* name, std::int32_t item, std::int32_t part, bool itemHitFlag,
                                 std::int32_t material, std::int32_t material2, double share)
  : m_iItemIdx(item), m_iPartIdx(part), m_bItemHitFlag(itemHitFlag), m_iMaterial(material), m_iMaterial2(material2),
    m_dMaterialShare(share), m_szName(name)
{
  if ((m_iMaterial == m_iMaterial2 && m_iMaterial != 0) || (m_iMaterial == 0 && m_iMaterial2 != 0))
  {
    reportRow(TVK::RESULT_BAD_INPUT);
    m_iMaterial2 = 0;
    m_dMaterialShare = 1.0;
  }
  else if (m_dMaterialShare < 0.0 || m_dMaterialShare > 1.0)
  {
    reportRow(TVK::RESULT_OUT_OF_RANGE);
    m_dMaterialShare = 1.0;
  }
  else if (m_iMaterial2 != 0 && m_dMaterialShare == 1.0)
  {
    reportRow(TVK::RESULT_BAD_INPUT);
    m_dMaterialShare = 0.5;
  }
  else if (m_iMaterial2 == 0 && m_dMaterialShare < 1.0)
  {
    reportRow(TVK::RESULT_BAD_INPUT);
    m_dMaterialShare = 1.0;
  }
}

const SNamedPlanePart* findNamedPlaneParts(int planeType)
{
  if (planeType < 1 || planeType > TVK::CAeroplane::getPlaneTypesTotal() || planeType > NAMED_PLANE_PART_TABLES)
    return nullptr;
  return aaNamedPlaneParts[planeType - 1];
}
} // namespace SimulationSystem
