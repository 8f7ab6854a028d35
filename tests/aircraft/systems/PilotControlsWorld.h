#pragma once
// The bundled fighter with a pilot whose aircraft controls come from the world's input buffer
// through the aircraft's player controller, as a seated player's do.
#include "tests/aircraft/object/PlaneWorld.h"

#include "interfaces/input/InputBuffer.h"
#include "objects/CrewMember.h"

#include <fstream>
#include <iterator>
#include <string>

namespace PlaneTest
{
class PilotControlsTest : public PlaneWorldTest
{
protected:
  void SetUp() override
  {
    PlaneWorldTest::SetUp();
    fs::create_directories(m_Root / "LuaScripts/WorldObjects/Controllers");
    fs::create_directories(m_Root / "LuaScripts/WorldObjects/Bots");
    fs::copy(m_Source / "LuaScripts/PCCurves", m_Root / "LuaScripts/PCCurves", fs::copy_options::recursive);
    write("LuaScripts/WorldObjects/Controllers/Plane.txt", "class_name = CPlaneInputController\ncontrolledtype = GOT_PLANE\n");
    write("LuaScripts/WorldObjects/Bots/pilot.txt",
          "class_name = CBot\ncontroller = LuaScripts/WorldObjects/Controllers/Plane.txt\n");
    load();
  }

  CPlane* pilotedFighter()
  {
    CPlane* made = make("fighter_a.txt");
    EXPECT_NE(made, nullptr);
    ICrewMember* pilot = made ? made->getCrewMember() : nullptr;
    EXPECT_NE(pilot, nullptr) << "the pilot in his seat";
    if (!pilot)
      return nullptr;
    // As a player's spawn hands him the pilot.
    pilot->takePlayerInput();
    return made;
  }

  // The bundled fighter flown as the given type, parked cold with its pilot at the controls.
  CPlane* pilotedFighterOfType(int type)
  {
    if (registerFighterTypes({type}) != 1)
      return nullptr;
    std::ifstream in(m_Source / PLANES / "fighter_a.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string bundled = "plane_class = \"fighter_a\"";
    const std::size_t at = text.find(bundled);
    if (at == std::string::npos)
      return nullptr;
    text.replace(at, bundled.size(), "plane_class = \"t" + std::to_string(type) + "\"");
    CPlane* made = plane(text);
    ICrewMember* pilot = made ? made->getCrewMember() : nullptr;
    if (!pilot)
      return nullptr;
    pilot->takePlayerInput();
    if (!made->initTVK())
      return nullptr;
    made->setStartMode(2);
    made->setPosition(0.0, 0.0, 0.0);
    return made;
  }

  // The bundled twin with its flight model, parked cold, and its pilot at the controls.
  CPlane* pilotedTwin()
  {
    CPlane* made = make("twin_a.txt");
    ICrewMember* pilot = made ? made->getCrewMember() : nullptr;
    EXPECT_NE(pilot, nullptr);
    if (!pilot)
      return nullptr;
    pilot->takePlayerInput();
    if (!made->initTVK())
      return nullptr;
    made->setStartMode(2);
    made->setMissionAngles(0.0f, 0.0f, 0.0f);
    made->setPosition(0.0, 0.0, 0.0);
    return made;
  }

  // One step of the engine commands as the control step runs them, the input closed first.
  void commandStep(CPlane* plane)
  {
    closeStep();
    plane->multiEnginesControl(0.02);
  }
  // A button pressed and released over two command steps.
  void click(CPlane* plane, const char* name)
  {
    press(name, true);
    commandStep(plane);
    press(name, false);
    commandStep(plane);
  }

  inputinterface::InputBuffer& input() { return *m_World.getInputBuffer(); }

  // A button or axis of the input buffer, as a player would move it.
  void set(const char* name, double value)
  {
    inputinterface::IControl* control = input().findControl(name);
    ASSERT_NE(control, nullptr) << name;
    inputinterface::SControlData data;
    data.m_dValue = value;
    control->getValue()->set(data);
  }
  void press(const char* name, bool down) { set(name, down ? 1.0 : 0.0); }
  // The input buffer closes the step's button states.
  void closeStep() { input().update(0.02f); }
};
} // namespace PlaneTest
