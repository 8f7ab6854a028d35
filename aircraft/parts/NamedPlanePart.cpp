/*
 * Corrects the material data of a hit-part row while it is built, finds the table of a plane type,
 * and reads an engine number out of a node name. The constructor repairs a bad row instead of
 * refusing it, so a table stays usable after a report. The two functions answer null or 0 for
 * input they don't know, without a report.
 */
#include "aircraft/parts/NamedPlanePart.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <string_view>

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

// Keeps the name's pointer, not a copy, so the text must outlive the row.
SNamedPlanePart::SNamedPlanePart(const char* name, std::int32_t item, std::int32_t part, bool itemHitFlag,
                                 std::int32_t material, std::int32_t material2, double share)
  : m_iItemIdx(item), m_iPartIdx(part), m_bItemHitFlag(itemHitFlag), m_iMaterial(material), m_iMaterial2(material2),
    m_dMaterialShare(share), m_szName(name)
{
  // The secondary material must differ from the primary and needs one beside it. Materials 5 and 5
  // with share 0.7 become 5 and 0 with share 1.0. Only one branch of the chain runs, so a row
  // gives one report at most.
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
    // A second material that could never be met gets an even chance.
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
  // The whole names "Eng<e>_Spin0", "Eng<e>_Blade<b>" (e 0..3, b 1..7) and "~eng0<e>_scr<s>"
  // (e 1..4, s 1..7), read in place rather than formatted for every engine and blade.
  const std::string_view text(name);
  auto digit = [](char c, char first, char last) { return c >= first && c <= last; };
  // The length is tested first, which keeps the fixed indexes inside the text. "Eng2_Spin0" has 10
  // characters and gives 3, while "~eng03_scr2" further down also gives 3, its digit counting from
  // 1.
  if (text.size() == 10 && text.starts_with("Eng") && digit(text[3], '0', '3') && text.substr(4) == "_Spin0")
    return text[3] - '0' + 1;
  if (text.size() == 11 && text.starts_with("Eng") && digit(text[3], '0', '3') && text.substr(4, 6) == "_Blade" &&
      digit(text[10], '1', '7'))
    return text[3] - '0' + 1;
  if (text.size() == 11 && text.starts_with("~eng0") && digit(text[5], '1', '4') && text.substr(6, 4) == "_scr" &&
      digit(text[10], '1', '7'))
    return text[5] - '0';
  return 0;
}
} // namespace SimulationSystem
