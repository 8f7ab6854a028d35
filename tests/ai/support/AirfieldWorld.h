#pragma once
// The AI test world with an airfield whose tower hands out a taxi route, and aircraft parked or
// flying with a pilot whose controller holds the tower exchange.
#include "ai/aircraft/pilot/PlaneController.h"
#include "crew/bot/Bot.h"
#include "mission/Airfield.h"
#include "tests/ai/support/AIWorld.h"

#include <string>
#include <vector>

namespace AITest
{
class AirfieldWorldTest : public AIWorldTest
{
protected:
  static constexpr const char* FIELD = "LuaScripts/WorldObjects/Field.txt";
  static constexpr const char* PILOT = "LuaScripts/WorldObjects/Pilot.txt";
  static constexpr const char* CONTROLLER = "LuaScripts/WorldObjects/PilotController.txt";
  using VPPPoint = MissionManagerSpace::MAirfield::VPPPoint;

  void SetUp() override
  {
    AIWorldTest::SetUp();
    m_World.m_bSteppedLookups = true;
    write(FIELD, "class_name = CAirfield\ncollisionbody = collision/box.col\nAcceptingObjectTypes = GOT_PLANE\n");
    write(CONTROLLER, "class_name = CPlaneInputController\ncontrolledtype = GOT_PLANE\nartificial = 1\n");
    write(PILOT, std::string("class_name = CBot\ncontroller = ") + CONTROLLER + "\n[attach 0]\n[end]\n");
    load();
  }

  // An airfield at (x, z) turned by yaw (radians, from +x toward +z), with a route chart in its
  // own frame: (along, across, kind).
  CAirfield* airfield(double x, double z, float yaw, const std::vector<VPPPoint>& chart, std::int16_t country = 101)
  {
    SObjectAttr attr;
    attr.m_CountryID = country;
    auto* field = dynamic_cast<CAirfield*>(m_World.createObject(FIELD, 0, &attr));
    if (!field)
      return nullptr;
    field->setOrientation(0.0f, yaw, 0.0f, 0.0f);
    field->setPosition(x, 0.0, z);
    field->getRunway().setChart(chart);
    field->getRunway().setPlacement(field->getPlacementMatrix());
    return field;
  }

  // The pilot's controller of an aircraft: a crew bot seated in it, its controller active.
  CPlaneController* seatPilot(CPlane* plane)
  {
    SObjectAttr attr;
    auto* bot = dynamic_cast<CBot*>(m_World.createObject(PILOT, 0, &attr));
    EXPECT_NE(bot, nullptr);
    if (!bot || !plane->attachChild(bot, 0))
      return nullptr;
    EXPECT_NE(bot->getCurrentController(), nullptr);
    auto* controller = dynamic_cast<CPlaneController*>(bot->getCurrentController());
    if (controller)
    {
      controller->setControlActive(true);
      controller->setControlledBody(bot);
    }
    return controller;
  }

  // The aircraft's start modes: at flight speed in the air with its engines running, or at rest on
  // the ground with its engines cold.
  static constexpr std::int32_t AIR_START = 0;
  static constexpr std::int32_t COLD_ON_GROUND = 2;

  // A fighter at (x, z) heading along +x, started as the mode says.
  CPlane* parked(double x, double z, std::int32_t startMode = AIR_START)
  {
    CPlane* made = make("fighter_a.txt");
    if (!made || !made->initTVK())
      return nullptr;
    made->setStartMode(startMode);
    made->setPosition(x, 0.0, z);
    m_Planes.push_back(made);
    return made;
  }

  // The pilot body's message to its own controller, as a body of the world sends it.
  static void sendToPilot(CPlaneController* controller, std::int32_t sender, std::int32_t code, std::int32_t param1,
                          std::vector<std::uint8_t> data = {})
  {
    SObjectMessage message;
    message.m_iCode = code;
    message.m_iParam1 = param1;
    message.m_pData = data.empty() ? nullptr : data.data();
    message.m_iSize = std::int32_t(data.size());
    controller->getControlledBody()->getCrewBody()->receiveObjectMessage(sender, message);
  }

  // Phrase names said since the last look.
  std::vector<std::string> takePhrases()
  {
    std::vector<std::string> names;
    for (const auto& phrase : m_World.m_Radio)
      names.push_back(phrase.m_sName);
    m_World.m_Radio.clear();
    return names;
  }
};
} // namespace AITest
