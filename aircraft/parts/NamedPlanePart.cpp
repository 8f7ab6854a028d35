#include "aircraft/parts/NamedPlanePart.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <cstdio>
#include <cstring>

namespace SimulationSystem
{
namespace
{
void reportRow(TVK::RESULT level)
{
  TVK::CDebugInfo::errorMessage(level, 1, 1, __LINE__, "SimulationSystem::SNamedPlanePart::SNamedPlanePart",
                                "Invalalid parameters");
}

bool sameName(const char* name, char (&buffer)[128], const char* format, int a, int b)
{
  std::snprintf(buffer, sizeof(buffer), format, a, b);
  return std::strcmp(name, buffer) == 0;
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

int countEngineSpinners(const char* name)
{
  if (!name)
    return 0;
  constexpr int ENGINES = 4;
  constexpr int LAST_BLADE = 7;
  char buffer[128];
  for (int e = 0; e < ENGINES; ++e)
  {
    if (sameName(name, buffer, "Eng%i_Spin%i", e, 0))
      return e + 1;
    // The tables name several screws of one engine ("~eng01_scr1" .. "~eng01_scr3").
    for (int screw = 1; screw <= LAST_BLADE; ++screw)
      if (sameName(name, buffer, "~eng0%i_scr%i", e + 1, screw))
        return e + 1;
    for (int blade = 1; blade <= LAST_BLADE; ++blade)
      if (sameName(name, buffer, "Eng%i_Blade%i", e, blade))
        return e + 1;
  }
  return 0;
}
} // namespace SimulationSystem
