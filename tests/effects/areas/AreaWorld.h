#pragma once
// A world whose mission library holds influence areas and points of interest (countries 101 and
// 201 on sides 1 and 2), with areas and points made and linked as the mission places them and
// aircraft bodies to count; the mission log's events are kept.
#include "effects/areas/AIPoi.h"
#include "effects/areas/InfluenceArea.h"
#include "interfaces/mission/MCU.h"
#include "objects/CommandMonitor.h"
#include "objects/InfoFlags.h"
#include "tests/collision/blocks/StaticWorld.h"

#include <cstring>
#include <string>

namespace AreasTest
{
using namespace DamageTest;

constexpr const char* AREA_CONFIG = "LuaScripts/WorldObjects/InfluenceArea.txt";
constexpr const char* POI_CONFIG = "LuaScripts/WorldObjects/AIPoi.txt";
constexpr std::int32_t SQUARE = 500;   // 1000 m square from (0, 0)
constexpr std::int32_t LONG_253 = 501; // 253 points
constexpr std::int32_t LONG_254 = 502; // 254 points
constexpr std::int32_t POI = 600;

// n points on a circle of 1 km about (2000, 2000).
inline std::string ring(int n)
{
  std::string rows;
  for (int i = 0; i < n; ++i)
  {
    const double a = 6.283185307179586 * i / n;
    rows += "  Boundary = " + std::to_string(2000 + 1000 * std::cos(a)) + " " +
            std::to_string(2000 + 1000 * std::sin(a)) + "\n";
  }
  return rows;
}

class AreaWorldTest : public StaticWorldTest
{
protected:
  AreaWorldTest() : StaticWorldTest("areas.mission") {}

  void writeConfigs() override
  {
    writeConfig(AREA_CONFIG, "class_name = CInfluenceArea\n");
    writeConfig(POI_CONFIG, "class_name = CAIPoi\n");
    writeConfig("areas.mission",
                TestSupport::flatMissionText() + "[MCU 500]\n  Type = InfluenceArea\n  Country = 201\n"
                                                 "  Position = 500 0 500\n  Boundary = 0 0\n  Boundary = 1000 0\n"
                                                 "  Boundary = 1000 1000\n  Boundary = 0 1000\n[end]\n"
                                                 "[MCU 501]\n  Type = InfluenceArea\n" +
                  ring(253) + "[end]\n[MCU 502]\n  Type = InfluenceArea\n" + ring(254) +
                  "[end]\n[MCU 600]\n  Type = AIPoi\n  Country = 101\n  AttractVehicles = true\n"
                  "  AttractPlanes = false\n  AttackAir = true\n  Priority = 7\n  Radius = 1500.257\n"
                  "  PoiType = 3\n[end]\n[MCU 700]\n  Type = Timer\n  Time = 1\n[end]\n");
  }

  // An area placed from mission object id (0: none) as the mission places it.
  CInfluenceArea* makeArea(std::int32_t missionObject, bool replica = false)
  {
    CInfluenceArea* area = makeStatic<CInfluenceArea>(AREA_CONFIG, replica);
    if (missionObject != 0)
    {
      area->takeMissionObject(*dynamic_cast<MissionManagerSpace::MCU_TR_InfluenceArea*>(
        m_Manager.getObjectByID(missionObject)));
      area->linkDamageableStatic(missionObject);
    }
    area->setPosition(500, 0, 500);
    return area;
  }

  CAIPoi* makePoi(bool replica = false)
  {
    CAIPoi* poi = makeStatic<CAIPoi>(POI_CONFIG, replica);
    if (!replica)
    {
      poi->takeMissionObject(*dynamic_cast<MissionManagerSpace::MCU_TR_AI_Poi*>(m_Manager.getObjectByID(POI)));
      poi->linkDamageableStatic(POI);
    }
    return poi;
  }

  // An aircraft (or another kind) of a country at (x, 100, z), alive unless told.
  CDamagedBody* makeCraft(std::int16_t country, double x, double z, bool alive = true, std::int32_t type = GOT_PLANE)
  {
    CDamagedBody* body = makeBody(std::int32_t(m_Bodies.size()), type);
    body->getAttr().m_CountryID = country;
    body->setInfoFlags(alive ? BIF_ALIVE : 0);
    body->moveTo(x, 100, z);
    return body;
  }

  // The area record of a logged event.
  static SInfluenceAreaRecord recordOf(const SMissionEvent& event)
  {
    SInfluenceAreaRecord record;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&event) + 32;
    EXPECT_TRUE(unpackAreaRecord(bytes, SMissionEvent::SIZE - 32, record));
    return record;
  }
};
} // namespace AreasTest
