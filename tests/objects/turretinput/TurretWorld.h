#pragma once
// A controller world with an aircraft (a controlled body with a pilot's seat 0 and gunner seats
// 1 and 2), turrets with one gunner position of eight figure arguments and one gun, gunners whose
// first controller is a turret controller, and the bundled response curves.
#include "tests/objects/controllers/ControllerWorld.h"

#include "interfaces/flightmodel/Gun.h"
#include "interfaces/input/ControlValue.h"
#include "objects/turretinput/CommanderInputController.h"
#include "objects/turretinput/TurretInputController.h"
#include "objects/turretinput/TurretRadioAIInputController.h"
#include "turrets/Turret.h"
#include "vehicles/TankCommandsPool.h"

namespace TurretTest
{
using namespace SimulationSystem;
using namespace ControllerTest;

class TurretWorldTest : public ControllerWorldTest
{
protected:
  static constexpr double STEP = 0.02;
  // The gunner position's figure arguments, in their fixed order.
  static constexpr std::int32_t FIRST_POS_ARG = 101;

  void SetUp() override
  {
    ControllerWorldTest::SetUp();
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    fs::copy(fs::path(source ? source : ".") / "data/LuaScripts/PCCurves", m_Root / "LuaScripts/PCCurves");
    write("Plane.txt", "class_name = CControlled\n[attach 0]\n[end]\n[attach 1]\n[end]\n[attach 2]\n[end]\n");
    write("Pilot.txt", "class_name = CBot\n");
    write("Turret.txt", turretText(""));
    write("Controllers/TurretInput.txt", "class_name = CTurretInputController\ncontrolledtype = GOT_VEHICLE_TURRET\n");
    write("Controllers/Commander.txt", "class_name = CCommanderInputController\ncontrolledtype = GOT_VEHICLE_TURRET\n");
    write("Controllers/Radio.txt", "class_name = CTurretRadioAIInputController\ncontrolledtype = GOT_VEHICLE_TURRET\n");
    write("Gunner.txt", gunnerText("TurretInput.txt"));
    write("Commander.txt", gunnerText("Commander.txt"));
    write("RadioGunner.txt", gunnerText("Radio.txt"));
    write("Pool.txt", "class_name = CTankCommandsPool\n");
    write("Guns/TestGun.txt", "Name = \"TestGun\"\nGage = 7.92\nShotRate = 600\n");
  }

  void registerClasses(CGameObjectFactory& factory) override
  {
    factory.registerCreator("CControlled", new CNetCreator<CControlled>);
    factory.registerCreator("CTurret", new CNetCreator<CTurret>);
    factory.registerCreator("CTankCommandsPool", new CNetCreator<CTankCommandsPool>);
    factory.registerCreator("CTurretInputController", new CSimCreator<CTurretInputController>);
    factory.registerCreator("CTurretRadioAIInputController", new CSimCreator<CTurretRadioAIInputController>);
    factory.registerCreator("CCommanderInputController", new CSimCreator<CCommanderInputController>);
  }

  // Whether the gun's trigger is driven towards fire.
  static bool isTriggered(CTurret* turret, int gun = 0)
  {
    const TVK::CGun* model = turret->getGun(gun)->getGunModel();
    return model && model->getTriggerMoveTimeCommand() > 0.0;
  }

  static std::string gunnerText(const std::string& controller)
  {
    return "class_name = CBot\ncontroller = LuaScripts/WorldObjects/Controllers/" + controller + "\n";
  }

  // A turret of stand, sit and pre-eject durations of 0.5, 0.5 and 1 s, unless lines say else.
  static std::string turretText(const std::string& lines)
  {
    std::string text = "class_name = CTurret\n" + lines +
                       "\nStandDuration = 0.5\nSitDuration = 0.5\nPreEjectDuration = 1\n[attach 0]\n[end]\n[TurretsPos]\n";
    static const char* const keys[] = {"BotSwitchArg",     "BotRotationArg",   "BotDisplAnimArgX",
                                       "BotDisplAnimArgY", "BotDisplAnimArgZ", "BotFirstAnimArg",
                                       "BotSecondAnimArg", "BotRotationArgZ"};
    for (int i = 0; i < 8; ++i)
      text += std::string(keys[i]) + " = " + std::to_string(FIRST_POS_ARG + i) + "\n";
    return text + "[end]\n[TurretsGun]\nGunType = \"LuaScripts/WorldObjects/Guns/TestGun.txt\"\n[end]\n";
  }

  // A turret of the given file manned by a live gunner of the given file, its controller bound.
  template <class C = CTurretInputController>
  C* manned(CTurret*& turret, const std::string& turretFile = "Turret.txt", const std::string& gunnerFile = "Gunner.txt")
  {
    turret = make<CTurret>(turretFile);
    CBot* gunner = make<CBot>(gunnerFile);
    if (!turret || !gunner)
      return nullptr;
    gunner->setInfoFlags(ICrewMember::INFO_ACTIVE_CREW);
    turret->attachChild(gunner, 0);
    gunner->selectControllerForType(GOT_VEHICLE_TURRET);
    return dynamic_cast<C*>(gunner->getCurrentController());
  }

  // An aircraft with a pilot in seat 0, alive or not.
  CControlled* plane(bool pilotAlive)
  {
    CControlled* made = make<CControlled>("Plane.txt");
    CBot* pilot = make<CBot>("Pilot.txt");
    pilot->setInfoFlags(pilotAlive ? ICrewMember::INFO_ACTIVE_CREW : 0);
    made->attachChild(pilot, 0);
    return made;
  }

  static CBot* gunnerOf(CController* controller) { return dynamic_cast<CBot*>(controller->getControlledBody()); }

  // Controller steps, each followed by the frame's close of the input step.
  void step(CController* controller, int count = 1)
  {
    for (int i = 0; i < count; ++i)
    {
      controller->update(STEP);
      input().update(float(STEP));
    }
  }

  // A press and a release within one step of the buffer.
  void tap(const char* name)
  {
    auto* value = dynamic_cast<inputinterface::ControlValue<char>*>(input().findControl(name)->getValue());
    value->setValue(1.0);
    value->setValue(0.0);
    input().update(float(STEP));
  }
  // An axis of the player's buffer held at the value, as the player's device sets it.
  void setAxis(const char* name, double value)
  {
    dynamic_cast<inputinterface::ControlValue<double>*>(input().findControl(name)->getValue())->setValue(value);
  }
  void hold(const char* name, bool down)
  {
    auto* value = dynamic_cast<inputinterface::ControlValue<char>*>(input().findControl(name)->getValue());
    value->setValue(down ? 1.0 : 0.0);
    input().update(float(STEP));
  }
};
} // namespace TurretTest
