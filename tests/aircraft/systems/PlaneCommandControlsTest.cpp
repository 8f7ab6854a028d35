// The aircraft's flight and cockpit command controls as a seated player's and an AI pilot's
// controls drive them: flaps, gear, brakes and lights, the adjustable stabiliser, the trims and
// what is released when nobody flies the aircraft; the commanded direction of an attached target.
#include "PilotControlsWorld.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/CockpitControls.h"
#include "interfaces/flightmodel/DynamicBody.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/LandingGear.h"
#include "interfaces/flightmodel/Pilot.h"
#include "interfaces/input/ControlValue.h"
#include "crew/bot/Bot.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace PlaneTest
{
namespace
{
constexpr double STEP = 0.02;

class PlaneCommandControlsTest : public PilotControlsTest
{
protected:
  void SetUp() override
  {
    PilotControlsTest::SetUp();
    // The pilot also carries an AI controller of the aircraft.
    write("LuaScripts/WorldObjects/Controllers/PlaneAI.txt",
          "class_name = CBotController\nartificial = true\ncontrolledtype = GOT_PLANE\n");
    write("LuaScripts/WorldObjects/Bots/pilot.txt", "class_name = CBot\n"
                                                    "controller = LuaScripts/WorldObjects/Controllers/Plane.txt\n"
                                                    "controller = LuaScripts/WorldObjects/Controllers/PlaneAI.txt\n");
    load();
  }

  // The bundled aircraft of the file with its flight model, parked, its pilot a player at the
  // controls.
  CPlane* flown(const char* file)
  {
    CPlane* made = make(file);
    if (!made || !made->getCrewMember() || !made->initTVK())
      return nullptr;
    made->getCrewMember()->takePlayerInput();
    made->setStartMode(2);
    made->setMissionAngles(0.0f, 0.0f, 0.0f);
    made->setPosition(0.0, 0.0, 0.0);
    made->updatePilotControlMode(STEP);
    return made;
  }

  // The value the player's input holds for an axis of the aircraft's controls.
  double axisValue(const char* name)
  {
    inputinterface::IControl* control = input().findControl(name);
    EXPECT_NE(control, nullptr) << name;
    auto* value = control ? dynamic_cast<inputinterface::ControlValue<double>*>(control->getValue()) : nullptr;
    EXPECT_NE(value, nullptr) << name;
    return value ? value->getValue() : std::numeric_limits<double>::quiet_NaN();
  }
};
} // namespace

// Flaps running down stop at their next detent when both buttons go down in one step; alone, the
// down button runs them to their last.
TEST_F(PlaneCommandControlsTest, BothFlapButtonsInOneStepStopTheFlapsTheDownButtonRunsThemDown)
{
  CPlane* plane = flown("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  const TVK::CControlSystem& system = plane->getAeroplane()->getControlSystem();
  ASSERT_TRUE(system.isFlaps());
  press("Flaps_Dn", true);
  closeStep();
  plane->gearFlapsAndBrakesControl();
  const char last = system.getFlapsPositionCommand();
  EXPECT_EQ(system.getFlapsCommand(), 1);
  EXPECT_GT(last, 1);
  press("Flaps_Dn", false);
  closeStep();
  plane->gearFlapsAndBrakesControl();
  plane->getPilot()->flapsDnCommand(true);
  press("Flaps_Dn", true);
  press("Flaps_Up", true);
  closeStep();
  plane->gearFlapsAndBrakesControl();
  EXPECT_EQ(system.getFlapsPositionCommand(), 0) << "both commands off: the next detent, where they stand";
  EXPECT_EQ(system.getFlapsCommand(), 0);
}

TEST_F(PlaneCommandControlsTest, GearBrakesAndLightsAnswerTheirButtonsAndAxes)
{
  CPlane* plane = flown("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  TVK::CLandingGear* gear = plane->getAeroplane()->getPointerToLandingGear();
  ASSERT_NE(gear, nullptr);
  EXPECT_TRUE(plane->getGearDownCommand());
  set("RPC_WHEEL_BRAKES", 0.6);
  for (const char* button : {"Landing_Lights", "Navigation_Lights", "Parking_Brakes"})
    press(button, true);
  closeStep();
  plane->gearFlapsAndBrakesControl();
  plane->lightsControl();
  EXPECT_NEAR(gear->getWheelBrakes(), 0.6, 0.05);
  EXPECT_TRUE(gear->getParkingBrakesCommand());
  EXPECT_TRUE(plane->getAeroplaneFlagB()) << "landing lights";
  EXPECT_TRUE(plane->getAeroplaneFlagC()) << "navigation lights";
  for (const char* button : {"Landing_Lights", "Navigation_Lights", "Parking_Brakes"})
    press(button, false);
  press("Navigation_Lights", true);
  closeStep();
  plane->lightsControl();
  EXPECT_TRUE(plane->getAeroplaneFlagB());
  EXPECT_FALSE(plane->getAeroplaneFlagC()) << "pressed again";
  EXPECT_EQ(plane->getGunsightMode(), 0);
  plane->getPilot()->switchGunsightModeCommand();
  EXPECT_EQ(plane->getGunsightMode(), 1);
  // In the air the gear button raises the gear.
  plane->setStartMode(0);
  plane->setPosition(0.0, 1000.0, 0.0);
  press("Gear_Up", true);
  closeStep();
  plane->gearFlapsAndBrakesControl();
  EXPECT_FALSE(plane->getGearDownCommand());
}

// A player's stabiliser axis at +0.4 sets the signal −0.4; its buttons run it.
TEST_F(PlaneCommandControlsTest, APlayersStabiliserAxisGivesTheNegatedSignalItsButtonsRunIt)
{
  CPlane* plane = flown("twin_a.txt");
  ASSERT_NE(plane, nullptr);
  const TVK::CControlSystem& system = plane->getAeroplane()->getControlSystem();
  ASSERT_TRUE(system.isStabilizerAdjustable());
  ASSERT_EQ(plane->getOrdnanceRelease().m_uPilotControlMode, 2);
  set("RPC_ADJUSTABLE_STABILIZER", 0.4);
  press("Adjustable_Stabilizer_Up", true);
  closeStep();
  plane->adjustableStabilizerControl();
  EXPECT_NEAR(system.getAdjustableStabilizerControl(), -0.4, 1e-6);
  EXPECT_EQ(system.getAdjustableStabilizerCommand(), -1);
  press("Adjustable_Stabilizer_Up", false);
  press("Adjustable_Stabilizer_Dn", true);
  closeStep();
  plane->adjustableStabilizerControl();
  EXPECT_EQ(system.getAdjustableStabilizerCommand(), 1);
  press("Adjustable_Stabilizer_Dn", false);
  closeStep();
  plane->adjustableStabilizerControl();
  EXPECT_EQ(system.getAdjustableStabilizerCommand(), 0);
}

// Under the AI a type-9 aircraft drives its stabiliser towards the default: still within 0.01 of
// it; type 30 is on neither list and is left alone.
TEST_F(PlaneCommandControlsTest, UnderTheAITypeNineDrivesItsStabiliserToTheDefaultOtherTypesAreLeftAlone)
{
  // The twin's flight model registered as type 9 as well.
  std::string model;
  {
    std::ifstream in(m_Source / "FlightModels/twin_a.txt");
    model.assign(std::istreambuf_iterator<char>(in), {});
  }
  model.replace(model.find("Type = 30"), 9, "Type = 9");
  fs::create_directories(m_Root / "types");
  write("types/twin_a.txt", model);
  write("types/PlaneTypes.txt", "PlaneType = \"twin_a\", 9, \"twin_a.txt\"\n");
  for (const bool typeNine : {true, false})
  {
    SCOPED_TRACE(typeNine ? "type 9" : "type 30");
    TVK::CAeroplane::clearPlaneTypes();
    ASSERT_GT(TVK::CAeroplane::loadPlaneTypes(
                (typeNine ? m_Root / "types/PlaneTypes.txt" : m_Source / TVK::CAeroplane::PLANE_TYPES_FILE).string().c_str()),
              0);
    CPlane* plane = flown("twin_a.txt");
    ASSERT_NE(plane, nullptr);
    ASSERT_EQ(plane->getPlaneType(), typeNine ? 9 : 30);
    auto* bot = dynamic_cast<SimulationSystem::CBot*>(plane->getCrewMember()->getCrewBody());
    ASSERT_NE(bot, nullptr);
    ASSERT_TRUE(bot->activateController(SimulationSystem::CBot::CONTROLLER_AI));
    plane->updatePilotControlMode(STEP);
    ASSERT_EQ(plane->getOrdnanceRelease().m_uPilotControlMode, 1);
    TVK::CControlSystem* system = plane->getAeroplane()->getPointerToControlSystem();
    const double base = system->getAdjustableStabilizerDefaultPosition();
    ASSERT_NEAR(system->getAdjustableStabilizerPosition(), base, 1e-9);
    system->setAdjustableStabilizerCommand(1);
    plane->adjustableStabilizerControl();
    EXPECT_EQ(system->getAdjustableStabilizerCommand(), typeNine ? 0 : 1) << "at the default";
  }
}

// The trims (0.2, 0.3, −0.1) write the axes 0.2, −0.3, 0.1 when forced; a trimmer reset moves
// them on its own; the pilot's trimmer signals take the positions as they are.
TEST_F(PlaneCommandControlsTest, TheTrimAxesTakeTheTrimmersPositionsPitchAndRollNegated)
{
  CPlane* plane = flown("biplane_a.txt");
  ASSERT_NE(plane, nullptr);
  TVK::CControlSystem* system = plane->getAeroplane()->getPointerToControlSystem();
  ASSERT_TRUE(system->isTrimmerAsAxis(TVK::CHANNEL_PITCH));
  const double trims[3] = {0.2, 0.3, -0.1};
  for (int channel = 0; channel < 3; ++channel)
    system->setTrimmerPosition(channel, trims[channel]);
  plane->checkReSetTrimmersControl(false);
  EXPECT_EQ(axisValue("RPC_PITCH_TRIM"), 0.0) << "neither forced nor reset";
  plane->checkReSetTrimmersControl(true);
  EXPECT_NEAR(axisValue("RPC_YAW_TRIM"), 0.2, 1e-6);
  EXPECT_NEAR(axisValue("RPC_PITCH_TRIM"), -0.3, 1e-6);
  EXPECT_NEAR(axisValue("RPC_ROLL_TRIM"), 0.1, 1e-6);
  for (int channel = 0; channel < 3; ++channel)
    EXPECT_NEAR(system->getTrimmerNormalizedPosition(channel), trims[channel], 1e-9) << channel;
}

// Released controls let go of the triggers and the releases, put the trims back on the axes and
// have the levers take the flight model's positions.
TEST_F(PlaneCommandControlsTest, ReleasedControlsLetGoOfTriggersAndReleasesAndReturnTheTrims)
{
  CPlane* plane = flown("biplane_a.txt");
  ASSERT_NE(plane, nullptr);
  plane->setWeaponMods(1);
  plane->initGunsAndAmmunition();
  plane->setPayloadVariant(0);
  press("All_Guns_Fire", true);
  closeStep();
  plane->gunsMove();
  ASSERT_TRUE(plane->isGunFireCommand(0));
  TVK::COrdnanceControls& ordnance = plane->getAeroplane()->getOrdnanceControls();
  ordnance.bombsThrowCommand(true);
  ordnance.rocketsLaunchCommand(true);
  plane->getAeroplane()->getPointerToControlSystem()->setTrimmerPosition(TVK::CHANNEL_PITCH, 0.25);
  plane->releaseControls();
  for (int gun = 0; gun < CPlane::MAX_GUNS; ++gun)
    EXPECT_FALSE(plane->isGunFireCommand(gun)) << gun;
  EXPECT_FALSE(ordnance.isBombsThrowCommand());
  EXPECT_FALSE(ordnance.isRocketsLaunchCommand());
  EXPECT_NEAR(axisValue("RPC_PITCH_TRIM"), -0.25, 1e-6);
  EXPECT_EQ(plane->getControllersBank().m_bResetPending, 1);
}

// Nobody flies a fighter made without a player: its first step releases the controls, and the
// contact push the world gathers before a later step still reaches the flight model.
TEST_F(PlaneCommandControlsTest, AnUnflownAircraftKeepsTheContactPushGatheredBeforeItsStep)
{
  CPlane* planes[2] = {make("fighter_a.txt"), make("fighter_a.txt")};
  for (CPlane* plane : planes)
  {
    ASSERT_NE(plane, nullptr);
    ASSERT_TRUE(plane->initTVK());
    plane->setStartMode(0);
    plane->setPosition(0.0, 1000.0, 0.0);
    plane->simulate(float(STEP));
    ASSERT_EQ(plane->getOrdnanceRelease().m_uPilotControlMode, 0);
    EXPECT_EQ(plane->getControllersBank().m_bResetPending, 1) << "released";
  }
  // An upward push through the first one's centre, as the collision pass leaves it.
  const Vec3d at = planes[0]->getWorldPosition();
  const double point[3] = {at.x, at.y, at.z};
  const double impulse[3] = {0.0, 3000.0, 0.0};
  ASSERT_EQ(planes[0]->addExternalForce(0, point, impulse), TVK::RESULT_OK);
  for (CPlane* plane : planes)
    plane->simulate(float(STEP));
  const double climb[2] = {planes[0]->getAeroplane()->getDynamicBody().getSpeed_bcs().y,
                           planes[1]->getAeroplane()->getDynamicBody().getSpeed_bcs().y};
  EXPECT_GT(climb[0] - climb[1], 0.1) << "pushed " << climb[0] << ", left alone " << climb[1];
}

// An attached target along a direction gives its azimuth and elevation; one dead ahead, a zero
// or a NaN direction commands nothing.
TEST_F(PlaneCommandControlsTest, AnAttachedTargetCommandsItsDirectionExceptDeadAheadZeroOrNaN)
{
  CPlane* plane = flown("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  TVK::CPilot* pilot = plane->getPilot();
  EXPECT_FALSE(plane->commandedDirectionControl());
  EXPECT_FALSE(pilot->getCommandedDirectionMode());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case
  {
    const char* m_pName;
    double m_Direction[3];
    bool m_bCommanded;
  };
  const Case cases[] = {{"left and up", {1.0, 1.0, -1.0}, true},
                        {"dead ahead, up", {1.0, 1.0, 0.0}, false},
                        {"zero", {0.0, 0.0, 0.0}, false},
                        {"NaN", {nan, 0.0, -1.0}, false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.m_pName);
    pilot->setCommandedYaw(0.0);
    pilot->setCommandedPitch(0.0);
    plane->setAttachedTarget(true, c.m_Direction);
    EXPECT_TRUE(plane->commandedDirectionControl());
    EXPECT_TRUE(pilot->getCommandedDirectionMode());
    EXPECT_EQ(pilot->getSwitch(TVK::PILOT_SWITCH_AIR_START), 0) << "cleared while the flight model settles";
    if (c.m_bCommanded)
    {
      EXPECT_NEAR(pilot->getCommandedYaw(), std::atan2(1.0, 1.0), 1e-9);
      EXPECT_NEAR(pilot->getCommandedPitch(), std::atan2(1.0, std::sqrt(2.0)), 1e-9);
    }
    else
    {
      EXPECT_EQ(pilot->getCommandedYaw(), 0.0);
      EXPECT_EQ(pilot->getCommandedPitch(), 0.0);
    }
  }
  plane->setAttachedTarget(false, cases[0].m_Direction);
  EXPECT_FALSE(plane->commandedDirectionControl());
  EXPECT_FALSE(pilot->getCommandedDirectionMode());
}
} // namespace PlaneTest
