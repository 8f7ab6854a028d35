// The pilot controls step of a seated player's aircraft: button bytes replayed press by press, the
// pair codes, the turn buttons, the stick held back while the flight model settles, the cockpit
// switches and the stick's force feedback easing in; the bomb-bay query.
#include "tests/aircraft/systems/PilotControlsWorld.h"

#include "crew/bot/Bot.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/CockpitControls.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/Pilot.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace PlaneTest
{
namespace
{
constexpr double STEP = 0.02;

class PlanePilotControlsTest : public PilotControlsTest
{
protected:
  // The bundled aircraft, parked, its pilot a player at the controls.
  CPlane* flown(const char* file)
  {
    CPlane* made = make(file);
    if (!made || !made->getCrewMember() || !made->initTVK())
      return nullptr;
    // As a player's spawn seats him.
    auto* bot = dynamic_cast<CBot*>(made->getCrewMember()->getCrewBody());
    if (!bot)
      return nullptr;
    bot->setHumanControlled(true);
    made->setStartMode(2);
    made->setMissionAngles(0.0f, 0.0f, 0.0f);
    made->setPosition(0.0, 0.0, 0.0);
    made->updatePilotControlMode(STEP);
    return made;
  }
  void controlsStep(CPlane* plane)
  {
    closeStep();
    plane->pilotControlsStep(STEP);
  }
  // The stick record a player's pitch axis took last: force and stiffness.
  static void pitchOutput(CPlane* plane, float out[2])
  {
    auto* bot = dynamic_cast<CBot*>(plane->getCrewMember()->getCrewBody());
    ASSERT_NE(bot, nullptr);
    const SCrewControl* output = bot->getControlValue(CBot::FFB_PITCH_OUTPUT);
    ASSERT_NE(output, nullptr) << "nothing sent";
    std::memcpy(out, &output->m_dAxis, 2 * sizeof(float));
  }
};
} // namespace

TEST_F(PlanePilotControlsTest, EveryPressOfTheStepCountsABitSixButtonFirstReleases)
{
  CPlane* plane = flown("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  ASSERT_TRUE(plane->isPlayerAboard());
  const TVK::CCockpitControls& cockpit = plane->getAeroplane()->getCockpitControls();
  ASSERT_EQ(cockpit.getRadioSelector(), 1);
  // Up at the step's start, two presses and two releases: two commands.
  for (bool down : {true, false, true, false})
    press("Switch_Radio_Channel", down);
  controlsStep(plane);
  EXPECT_EQ(cockpit.getRadioSelector(), 3);
  // Down at the start, let go and pressed again: the release comes first, one command.
  press("Switch_Radio_Channel", true);
  controlsStep(plane);
  EXPECT_EQ(cockpit.getRadioSelector(), 1);
  press("Switch_Radio_Channel", false);
  press("Switch_Radio_Channel", true);
  closeStep();
  EXPECT_EQ(plane->getControlValueByte(170), 0xC9) << "down, was down, one press, one release";
  plane->pilotControlsStep(STEP);
  EXPECT_EQ(cockpit.getRadioSelector(), 2);
}

TEST_F(PlanePilotControlsTest, PairCodesNameTheButtonPressedAndAnyRelease)
{
  CPlane* plane = flown("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  constexpr std::int32_t DOWN = 172, UP = 171;
  closeStep();
  EXPECT_EQ(plane->getControlPairState(DOWN, UP), 0);
  press("Radio_Volume_Decrease", true);
  closeStep();
  EXPECT_EQ(plane->getControlPairState(DOWN, UP), 2);
  closeStep();
  EXPECT_EQ(plane->getControlPairState(DOWN, UP), 0) << "held";
  press("Radio_Volume_Decrease", false);
  closeStep();
  EXPECT_EQ(plane->getControlPairState(DOWN, UP), 1);
  press("Radio_Volume_Increase", true);
  closeStep();
  EXPECT_EQ(plane->getControlPairState(DOWN, UP), 3);
}

TEST_F(PlanePilotControlsTest, TheLeftTurnButtonTurnsLeftItsReleaseFliesAhead)
{
  CPlane* plane = flown("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  TVK::CPilot* pilot = plane->getPilot();
  press("AutoLevelFlight_to_Left", true);
  controlsStep(plane);
  const int left = pilot->getTurnCommand();
  EXPECT_NE(left, 0);
  press("AutoLevelFlight_to_Left", false);
  controlsStep(plane);
  EXPECT_EQ(pilot->getTurnCommand(), 0);
  press("AutoLevelFlight_to_Right", true);
  controlsStep(plane);
  EXPECT_EQ(pilot->getTurnCommand(), -left);
}

TEST_F(PlanePilotControlsTest, ThePlayersStickReachesThePilotOnlyOnceTheFlightModelHasSettled)
{
  CPlane* plane = flown("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  TVK::CPilot* pilot = plane->getPilot();
  set("RPC_PITCH", 0.5);
  set("RPC_ROLL", -0.25);
  set("RPC_YAW", 0.75);
  set("RPC_PITCH_TRIM", 0.2);
  controlsStep(plane);
  EXPECT_EQ(pilot->getPitchSignal(), 0.0) << "flight-model time " << plane->getFlightModelTime();
  EXPECT_EQ(pilot->getRollSignal(), 0.0);
  EXPECT_EQ(pilot->getYawSignal(), 0.0);
  while (plane->getFlightModelTime() <= 3.0)
    plane->simulate(float(STEP));
  controlsStep(plane);
  EXPECT_NEAR(pilot->getPitchSignal(), -0.5, 1e-6) << "pitch and roll negated";
  EXPECT_NEAR(pilot->getRollSignal(), 0.25, 1e-6);
  EXPECT_NEAR(pilot->getYawSignal(), 0.75, 1e-6);
  press("Yaw_Reset", true);
  controlsStep(plane);
  EXPECT_EQ(plane->getControlValueDouble(3), 0.0) << "the rudder centred";
}

TEST_F(PlanePilotControlsTest, CockpitSwitchesAndFuelButtonsReachTheFlightModel)
{
  CPlane* plane = flown("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  const TVK::CCockpitControls& cockpit = plane->getAeroplane()->getCockpitControls();
  const TVK::CFuelSystem* fuel = plane->getAeroplane()->getPointerToFuelSystem();
  ASSERT_NE(fuel, nullptr);
  const bool pump = fuel->isFuelPump();
  for (const char* button : {"Canopy_Open_Close", "AttackSiren", "Switch_Fuel_Pump", "Fuel_Dumping", "Toggle_Refuel"})
    press(button, true);
  controlsStep(plane);
  EXPECT_TRUE(cockpit.getOpenCanopyCommand());
  EXPECT_TRUE(cockpit.getAttackSiren());
  EXPECT_NE(fuel->isFuelPump(), pump);
  EXPECT_TRUE(fuel->isFuelDump());
  EXPECT_TRUE(plane->isRefuelRequested());
  for (const char* button : {"Canopy_Open_Close", "AttackSiren", "Switch_Fuel_Pump", "Fuel_Dumping", "Toggle_Refuel"})
    press(button, false);
  press("Canopy_Open_Close", true);
  controlsStep(plane);
  EXPECT_FALSE(cockpit.getOpenCanopyCommand());
  press("Canopy_Remove", true);
  controlsStep(plane);
  EXPECT_TRUE(cockpit.isCanopyRemoved());
}

TEST_F(PlanePilotControlsTest, TheStickStiffnessEasesInOverTheFirstThreeSeconds)
{
  CPlane* plane = flown("twin_a.txt");
  ASSERT_NE(plane, nullptr);
  ASSERT_TRUE(CPlane::initFFB_updateRealTimePeriod());
  const double period = CPlane::getFFB_updateRealTimePeriod();
  float record[2] = {-1.0f, -1.0f};
  std::this_thread::sleep_for(std::chrono::duration<double>(period * 1.1));
  controlsStep(plane);
  pitchOutput(plane, record);
  EXPECT_EQ(record[1], 0.0f) << "no stiffness at the flight model's start";
  for (int i = 0; i < 75; ++i)
    plane->simulate(float(STEP));
  const double t = plane->getFlightModelTime();
  ASSERT_LT(t, 3.0);
  std::this_thread::sleep_for(std::chrono::duration<double>(period * 1.1));
  closeStep();
  plane->flightControlsStep(STEP);
  pitchOutput(plane, record);
  double force = 0.0, stiffness = 0.0;
  TVK::SFFBShake shake;
  plane->getAeroplane()->getPointerToControlSystem()->getStickPitchFFB(force, stiffness, shake);
  EXPECT_NEAR(record[1], stiffness * t / 3.0, 1e-5) << "a share of the stiffness as the time of three seconds";
  EXPECT_TRUE(plane->getAeroplane()->getPointerToControlSystem()->isPitchFFB());
}

TEST_F(PlanePilotControlsTest, AnAircraftWithoutPilotWorkedDoorsHasItsBayOpen)
{
  CPlane* plane = flown("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  EXPECT_TRUE(plane->areBombDoorsOpen());
}
} // namespace PlaneTest
