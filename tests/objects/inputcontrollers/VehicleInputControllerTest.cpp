// The vehicle, vehicle-turret and platform input controllers: registrations against golden
// tables, what they leave registered, and the gas, turn and brake they pass to the vehicle or the
// turret their crew member occupies.
#include "InputControllerWorld.h"

using namespace InputControllerTest;

namespace
{
// The ids here come back in the driving tests: the tank records pairs of id and value, so 331 is
// gas, 332 turn and 334 brake. A null last field means the control has no curve file.
const std::vector<SGoldenRow> VEHICLE_ROWS = {
  {331, "VC_GAS", 1, "LuaScripts/PCCurves/VC_GAS.cfg"},
  {332, "VC_TURN", 1, "LuaScripts/PCCurves/VC_TURN.cfg"},
  {333, "VC_ENGINE_SWITCH", 3, nullptr},
  {334, "VC_BRAKE", 3, nullptr},
  {167, "Landing_Lights", 3, nullptr},
};

// Gas, turn and brake are the vehicle table's rows with the same ids. The engine switch and the
// landing lights are absent, so the turret controller must not report them.
const std::vector<SGoldenRow> TURRET_ROWS = {
  {331, "VC_GAS", 1, "LuaScripts/PCCurves/VC_GAS.cfg"},
  {332, "VC_TURN", 1, "LuaScripts/PCCurves/VC_TURN.cfg"},
  {334, "VC_BRAKE", 3, nullptr},
};

// The vehicle's own five controls appear again with the same ids, among head, visor, light and
// radio controls. BC_EJECT is deliberately not a row; it is checked on its own after the table.
const std::vector<SGoldenRow> PLATFORM_ROWS = {
  {276, "BC_HEAD_TRANS_X", 1, nullptr},
  {277, "BC_HEAD_TRANS_Y", 1, nullptr},
  {278, "BC_HEAD_TRANS_Z", 1, nullptr},
  {281, "BC_HEAD_ROLL", 1, nullptr},
  {280, "BC_HEAD_PITCH", 1, "LuaScripts/PCCurves/HEAD_AXIS_PITCH.cfg"},
  {279, "BC_HEAD_YAW", 1, "LuaScripts/PCCurves/HEAD_AXIS_YAW.cfg"},
  {282, "BC_HEAD_ZOOM", 1, "LuaScripts/PCCurves/DEFAULT_AXIS.cfg"},
  {159, "Canopy_Open_Close", 3, nullptr},
  {161, "Window_Open_Close", 3, nullptr},
  {233, "BombDoors_Toggle", 3, nullptr},
  {167, "Landing_Lights", 3, nullptr},
  {168, "Navigation_Lights", 3, nullptr},
  {169, "Formation_Lights", 3, nullptr},
  {41, "All_Engines_Switch", 3, nullptr},
  {170, "Switch_Radio_Channel", 3, nullptr},
  {331, "VC_GAS", 1, "LuaScripts/PCCurves/VC_GAS.cfg"},
  {332, "VC_TURN", 1, "LuaScripts/PCCurves/VC_TURN.cfg"},
  {333, "VC_ENGINE_SWITCH", 3, nullptr},
  {334, "VC_BRAKE", 3, nullptr},
  {335, "VC_GEARUP", 3, nullptr},
  {336, "VC_GEARDOWN", 3, nullptr},
  {190, "AttackSiren", 3, nullptr},
  {162, "WindscreenWipers", 3, nullptr},
  {166, "Cockpit_Lights", 3, nullptr},
  {188, "TC_VISOR_PITCH", 1, "LuaScripts/PCCurves/VC_VISOR.cfg"},
  {187, "TC_VISOR_YAW", 1, "LuaScripts/PCCurves/VC_VISOR.cfg"},
  {189, "TC_VISOR_RESET", 3, nullptr},
  {172, "Radio_Volume_Decrease", 3, nullptr},
  {171, "Radio_Volume_Increase", 3, nullptr},
  {1, "autolevelflight_to_left", 3, nullptr},
  {2, "autolevelflight_to_right", 3, nullptr},
  {22, "flaps_up", 3, nullptr},
  {23, "flaps_dn", 3, nullptr},
  {24, "gear", 3, nullptr},
  {342, "BC_HEAD_FOV0", 3, nullptr},
  {343, "BC_HEAD_FOV1", 3, nullptr},
  {344, "BC_HEAD_FOV2", 3, nullptr},
  {345, "BC_HEAD_FOV3", 3, nullptr},
  {346, "BC_HEAD_FOV4", 3, nullptr},
};

const char* const VEHICLE_CONTROLLER = "controller = LuaScripts/WorldObjects/Controllers/VehicleInputController.txt";
const char* const TURRET_CONTROLLER =
  "controller = LuaScripts/WorldObjects/Controllers/VehicleTurretInputController.txt";

// VC_TURN's curve: a dead zone of 0.05 each side of the middle.
constexpr float TURN_AT_HALF = 0.45f / 0.95f;

// Tests that drive something call writeSeats first, then seat, then step the controller they want.
// The registration tests need none of that and make their controllers directly.
class VehicleInputControllerTest : public InputControllerWorldTest
{
protected:
  // A driver (vehicle and vehicle-turret controllers) seated in a body of that file.
  CBot* seat(const std::string& vehicleFile)
  {
    // The file must already have been written by writeSeats. Place 0 below matches the [attach 0]
    // block that both the tank and the turret files carry.
    CControlled* vehicle = make<CControlled>(vehicleFile);
    CBot* driver = human("Driver.txt");
    if (!vehicle || !driver || !vehicle->attachChild(driver, 0))
      return nullptr;
    // The driver owns two controllers, and the type of the body he sits in picks the current one:
    // the tank yields the vehicle controller, the turret body the vehicle-turret controller.
    // Without this call the tests could not rely on getCurrentController.
    driver->selectControllerForType(vehicle->getObjectType());
    return driver;
  }

  // Both bodies share one Driver.txt that lists both controllers, so the choice between them rests
  // on the seat alone and not on a different crew file.
  void writeSeats()
  {
    write("Tank.txt", "class_name = CDrivenTank\n[attach 0]\n[end]\n");
    write("Turret.txt", "class_name = CVehicleTurret\n[attach 0]\n[end]\n");
    writeCrew("Driver.txt", std::string(VEHICLE_CONTROLLER) + "\n" + TURRET_CONTROLLER);
  }

  // Half turn, quarter gas, and the brake pressed and released within the step.
  void driveOneStep(CController* controller)
  {
    set("VC_TURN", 0.5);
    set("VC_GAS", 0.25);
    set("VC_ENGINE_SWITCH", 1.0);
    set("Landing_Lights", 1.0);
    set("VC_BRAKE", 1.0);
    set("VC_BRAKE", 0.0);
    // Both brake changes are made before this single step. A controller that only sampled the
    // control here would see 0 and miss the press, so the caller can tell replayed events from a
    // sampled value.
    step(controller);
  }
};
} // namespace

TEST_F(VehicleInputControllerTest, RegistrationsFollowTheGoldenTables)
{
  auto* vehicle = make<CVehicleInputController>("Controllers/VehicleInputController.txt");
  auto* turret = make<CVehicleTurretInputController>("Controllers/VehicleTurretInputController.txt");
  auto* platform = make<CPlatformInputController>("Controllers/PlatformInputController.txt");
  ASSERT_TRUE(vehicle && turret && platform);
  // One controller serves six object types, while the table below is checked for the tank type
  // only.
  for (std::int32_t type : {GOT_VEHICLE, GOT_SHIP, GOT_TANK, GOT_STATIC_VEHICLE, GOT_SUBMARINE, GOT_PHYS_PLATFORM})
    EXPECT_TRUE(vehicle->isControlledType(type)) << type;
  expectRegistrations(vehicle, GOT_TANK, VEHICLE_ROWS);
  expectRegistrations(turret, GOT_VEHICLE_TURRET, TURRET_ROWS);
  // The eject button is registered between the head zoom and the canopy, but kept out of the
  // registrations the controller gives back.
  expectRegistrations(platform, GOT_PHYS_PLATFORM, PLATFORM_ROWS);
  expectControl(platform, GOT_PHYS_PLATFORM, {285, "BC_EJECT", 3, nullptr});
  EXPECT_EQ(vehicle->getSlotCount(), CController::CONTROL_SLOTS);
}

// The three controllers register some of the same names, such as VC_GAS, so the final count also
// shows that no shared control outlives the last controller that used it.
TEST_F(VehicleInputControllerTest, RemovalUnregistersAllButThePlatformsEject)
{
  auto* vehicle = make<CVehicleInputController>("Controllers/VehicleInputController.txt");
  auto* turret = make<CVehicleTurretInputController>("Controllers/VehicleTurretInputController.txt");
  auto* platform = make<CPlatformInputController>("Controllers/PlatformInputController.txt");
  ASSERT_TRUE(vehicle && turret && platform);
  ASSERT_TRUE(m_World.removeObject(vehicle));
  ASSERT_TRUE(m_World.removeObject(turret));
  ASSERT_TRUE(m_World.removeObject(platform));
  // The baseline is what the mission itself registers; the one control above it is the eject
  // button, looked up by name on the next line.
  EXPECT_EQ(input().getControlCount(), missionControls() + 1);
  EXPECT_NE(input().findControl("BC_EJECT"), nullptr);
}

TEST_F(VehicleInputControllerTest, ThePlatformAIRegistersNothing)
{
  auto* ai = make<CPlatformAI>("Controllers/PlatformAI.txt");
  ASSERT_NE(ai, nullptr);
  EXPECT_TRUE(ai->isArtificial());
  EXPECT_TRUE(ai->isControlledType(GOT_PHYS_PLATFORM));
  EXPECT_EQ(ai->getSlotCount(), CController::CONTROL_SLOTS);
  EXPECT_EQ(input().getControlCount(), missionControls());
  // 331 is the gas id from the tables. The AI accepts the platform type and has the usual number
  // of slots, yet has no object to offer for a control.
  EXPECT_EQ(ai->getControlledObject(GOT_PHYS_PLATFORM, 331), nullptr);
}

// The order of the recorded inputs matters here: turn, then gas, then the brake events in the
// order they happened. With the stick at 0.5 the turn arrives as (0.5 - 0.05) / (1 - 0.05), about
// 0.474, while the gas of 0.25 arrives unchanged.
TEST_F(VehicleInputControllerTest, TheDriverSteersThenGivesGasThenReplaysTheBrake)
{
  writeSeats();
  CBot* driver = seat("Tank.txt");
  ASSERT_NE(driver, nullptr);
  auto* controller = dynamic_cast<CVehicleInputController*>(driver->getCurrentController());
  ASSERT_NE(controller, nullptr);
  auto* tank = dynamic_cast<CDrivenTank*>(driver->getParentBody());
  ASSERT_EQ(controller->getControlledVehicle(), tank);
  driveOneStep(controller);
  // The engine switch and the landing lights are the vehicle's own to read.
  const std::vector<std::pair<std::int32_t, float>> expected = {{332, TURN_AT_HALF}, {331, 0.25f}, {334, 1.0f}, {334, 0.0f}};
  // A fatal check, because the loop indexes the recorded inputs by the expected count and would
  // run past the end of a shorter list.
  ASSERT_EQ(tank->m_Inputs.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
  {
    EXPECT_EQ(tank->m_Inputs[i].first, expected[i].first);
    EXPECT_FLOAT_EQ(tank->m_Inputs[i].second, expected[i].second);
  }
  // Held down: no brake event in the next step.
  set("VC_BRAKE", 1.0);
  // This step takes up the press itself. The record is cleared afterwards, so the counts below
  // begin with a step in which the brake is merely held.
  step(controller);
  tank->m_Inputs.clear();
  step(controller);
  // Turn and gas are passed on in each step even when unchanged, which gives the two entries; a
  // held brake adds none.
  ASSERT_EQ(tank->m_Inputs.size(), 2u);
  set("VC_BRAKE", 0.0);
  step(controller);
  // Two entries from the held step plus turn, gas and the release make five, so the release is the
  // last one, at index 4.
  ASSERT_EQ(tank->m_Inputs.size(), 5u);
  EXPECT_EQ(tank->m_Inputs[4], (std::pair<std::int32_t, float>{334, 0.0f}));
}

// The same driver file is used in a turret seat. His vehicle controller is still among his
// controllers but has no vehicle, and his current controller is the turret's.
TEST_F(VehicleInputControllerTest, InATurretTheVehicleControllerDrivesNothingAndTheTurretControllerTheTurret)
{
  writeSeats();
  CBot* gunner = seat("Turret.txt");
  ASSERT_NE(gunner, nullptr);
  auto* turret = dynamic_cast<CVehicleTurret*>(gunner->getParentBody());
  ASSERT_NE(turret, nullptr);
  auto* turretController = dynamic_cast<CVehicleTurretInputController*>(gunner->getCurrentController());
  ASSERT_NE(turretController, nullptr);
  EXPECT_EQ(turretController->getControlledTurret(), turret);
  CVehicleInputController* vehicleController = nullptr;
  // The vehicle controller is not the current one in this seat, so it has to be searched for among
  // all the gunner's controllers.
  for (CController* controller : gunner->getControllers())
    if (auto* found = dynamic_cast<CVehicleInputController*>(controller))
      vehicleController = found;
  ASSERT_NE(vehicleController, nullptr);
  EXPECT_EQ(vehicleController->getActiveType(), GOT_VEHICLE_TURRET);
  EXPECT_EQ(vehicleController->getControlledVehicle(), nullptr);
  // Stepped all the same, it has nothing to drive.
  vehicleController->setControlActive(true);
  // No expectation follows directly: the step has to get through turn, gas and brake events with a
  // null vehicle.
  driveOneStep(vehicleController);

  set("VC_TURN", 0.5);
  set("VC_GAS", -0.25);
  set("VC_BRAKE", 1.0);
  // The turret keeps its latest control values instead of a list of events, so each step is
  // followed by reading them back. Negative gas keeps its sign and size, and the turn passes
  // through the same dead zone as in the tank.
  step(turretController);
  EXPECT_FLOAT_EQ(turret->getTurnControl(), TURN_AT_HALF);
  EXPECT_FLOAT_EQ(turret->getGasControl(), -0.25f);
  EXPECT_EQ(turret->getBrakeControl(), 1.0f);
  set("VC_BRAKE", 0.0);
  step(turretController);
  EXPECT_EQ(turret->getBrakeControl(), 0.0f);
}
