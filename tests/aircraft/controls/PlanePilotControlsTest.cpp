// The pilot controls step of a seated player's aircraft: button bytes replayed press by press, the
// pair codes, the turn buttons, the stick held back while the flight model settles, the cockpit
// switches and the stick's force feedback easing in; the bomb-bay query.
#include "tests/aircraft/systems/PilotControlsWorld.h"

#include "aircraft/systems/EngineControllersBank.h"
#include "crew/bot/Bot.h"
#include "interfaces/common/CRC.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/CockpitControls.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/EngineLevers.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/LandingGear.h"
#include "interfaces/flightmodel/Pilot.h"
#include "mission/Airfield.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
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
  CPlane* flown(const char* file) { return flown(make(file)); }
  // The same at 1000 m and near its top speed (580 km/h), where the airflow shakes the stick.
  CPlane* airborne(const char* file)
  {
    std::ifstream in(m_Source / PLANES / file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string speed = "InitialSpeedInAir = ";
    const std::size_t at = text.find(speed);
    if (at == std::string::npos)
      return nullptr;
    text.replace(at, text.find('\n', at) - at, speed + "560");
    CPlane* made = flown(plane(text));
    if (made)
    {
      made->setStartMode(0);
      made->setPosition(0.0, 1000.0, 0.0);
    }
    return made;
  }
  CPlane* flown(CPlane* made)
  {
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
  // The bundled fighter on a type of its flight model whose elevator has no throw: that flight
  // model never works out a pitch force of its own and keeps the one it is given.
  CPlane* flownWithoutElevatorThrow()
  {
    std::ifstream in(m_Source / "FlightModels/fighter_a.txt");
    std::string model((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string throws = "ControlThrows = 25, 15, 30";
    const std::size_t found = model.find(throws);
    if (found == std::string::npos)
      return nullptr;
    model.replace(found, throws.size(), "ControlThrows = 0, 15, 30");
    fs::create_directories(m_Root / "Types");
    write("Types/t91.txt", model);
    write("Types/PlaneTypes.txt", "PlaneType = \"t91\", 1, \"t91.txt\"\n");
    if (TVK::CAeroplane::loadPlaneTypes((m_Root / "Types/PlaneTypes.txt").string().c_str()) != 1)
      return nullptr;
    std::ifstream bundled(m_Source / PLANES / "fighter_a.txt");
    std::string text((std::istreambuf_iterator<char>(bundled)), std::istreambuf_iterator<char>());
    const std::string planeClass = "plane_class = \"fighter_a\"";
    const std::size_t at = text.find(planeClass);
    if (at == std::string::npos)
      return nullptr;
    text.replace(at, planeClass.size(), "plane_class = \"t91\"");
    return flown(plane(text));
  }
  void controlsStep(CPlane* plane)
  {
    closeStep();
    plane->pilotControlsStep(STEP);
  }
  // The stick record a player's pitch axis took last: force, stiffness, shake amplitude and
  // frequency (as many as out holds).
  template <std::size_t N>
  static void pitchOutput(CPlane* plane, float (&out)[N])
  {
    auto* bot = dynamic_cast<CBot*>(plane->getCrewMember()->getCrewBody());
    ASSERT_NE(bot, nullptr);
    const SCrewControl* output = bot->getControlValue(CBot::FFB_PITCH_OUTPUT);
    ASSERT_NE(output, nullptr) << "nothing sent";
    for (std::size_t i = 0; i < N; ++i)
      out[i] = output->getField<float>(i);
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

// In cruise the airflow shakes the stick. Over the flight model's first three seconds the
// stiffness and the shake's amplitude come in as the share of that time gone by; the shake's
// frequency is whole from the start. The amplitude is the stick's own shake tenfold with the
// buffet, in steps of 0.005.
TEST_F(PlanePilotControlsTest, TheStickStiffnessAndShakeRampLinearlyOverTheFirstThreeSeconds)
{
  CPlane* plane = airborne("twin_a.txt");
  ASSERT_NE(plane, nullptr);
  ASSERT_EQ(plane->getInitialSpeedInAir(), 560.0f);
  ASSERT_TRUE(CPlane::initFFB_updateRealTimePeriod());
  const double period = CPlane::getFFB_updateRealTimePeriod();
  TVK::CAeroplane* aeroplane = plane->getAeroplane();
  for (const double from : {1.0, 2.0, 3.0})
  {
    SCOPED_TRACE(from);
    while (plane->getFlightModelTime() < from)
      plane->simulate(float(STEP));
    std::this_thread::sleep_for(std::chrono::duration<double>(period * 1.1));
    closeStep();
    plane->flightControlsStep(STEP);
    const double t = plane->getFlightModelTime();
    ASSERT_LT(t, from + 0.1);
    float record[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    pitchOutput(plane, record);
    double force = 0.0, stiffness = 0.0;
    TVK::SFFBShake stick;
    aeroplane->getPointerToControlSystem()->getStickPitchFFB(force, stiffness, stick);
    const double buffet = aeroplane->getAerodynamicShake();
    const double buffetFrequency =
      TVK::CControlSystem::SHAKE_FREQUENCY + TVK::CControlSystem::SHAKE_FREQUENCY_RISE * buffet;
    const double amplitude = 10.0 * stick.m_dAmplitude + buffet;
    ASSERT_GT(buffet, 0.0) << "the airflow shakes the stick";
    const double share = std::min(t / 3.0, 1.0);
    ASSERT_GE(amplitude * share, 0.06) << "a shake the device takes";
    EXPECT_NEAR(record[1], stiffness * share, 1e-5);
    EXPECT_NEAR(record[2], amplitude * share, 0.0025 + 1e-6) << "whole: " << amplitude;
    const double frequency = (10.0 * stick.m_dAmplitude * stick.m_dFrequency + buffet * buffetFrequency) / amplitude;
    EXPECT_NEAR(record[3], frequency, 0.25 + 1e-6) << "in steps of 0.5";
    EXPECT_EQ(std::fmod(record[3], 0.5f), 0.0f);
  }
}

// Peak pitch loads beyond 5 stiffen the stick and push it back by half the excess each; up to 5
// they change nothing. The loads come from the flight model's step and are taken by the next output.
TEST_F(PlanePilotControlsTest, APeakPitchLoadBeyondFiveStiffensTheStickAndPushesItBack)
{
  CPlane* plane = flownWithoutElevatorThrow();
  ASSERT_NE(plane, nullptr);
  ASSERT_TRUE(CPlane::initFFB_updateRealTimePeriod());
  const double period = CPlane::getFFB_updateRealTimePeriod();
  TVK::CAeroplane* aeroplane = plane->getAeroplane();
  // Past the flight model's first seconds, when nothing is eased in any more.
  while (plane->getFlightModelTime() < 3.0)
    plane->simulate(float(STEP));
  struct SCase
  {
    double m_dPeak;
    float m_fForce;
    double m_dExtraStiffness;
  };
  // The pitch output is the negated force: +1.0 for a force of −1.0.
  const SCase cases[] = {{7.0, 1.0f, 1.0}, {-4.0, 0.0f, 0.0}, {-9.0, -2.0f, 2.0}, {5.0, 0.0f, 0.0}};
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_dPeak);
    // Just after an output, the peak for one step and then a step without stick force: the peak
    // is kept. An aircraft step outputs too once the period is over: a step that slow is tried again.
    for (int attempt = 0; attempt < 20 && plane->getFFBPeak(0) != c.m_dPeak; ++attempt)
    {
      std::this_thread::sleep_for(std::chrono::duration<double>(period * 1.1));
      closeStep();
      plane->flightControlsStep(STEP);
      aeroplane->m_dPitchForce = c.m_dPeak;
      plane->simulate(float(STEP));
      aeroplane->m_dPitchForce = 0.0;
      plane->simulate(float(STEP));
    }
    ASSERT_EQ(plane->getFFBPeak(0), c.m_dPeak);
    double force = -1.0, stiffness = 0.0;
    TVK::SFFBShake shake;
    aeroplane->getPointerToControlSystem()->getStickPitchFFB(force, stiffness, shake);
    ASSERT_EQ(force, 0.0);
    std::this_thread::sleep_for(std::chrono::duration<double>(period * 1.1));
    closeStep();
    plane->flightControlsStep(STEP);
    float record[2] = {-7.0f, -7.0f};
    pitchOutput(plane, record);
    EXPECT_EQ(record[0], c.m_fForce);
    EXPECT_EQ(record[1], float(stiffness + c.m_dExtraStiffness));
    EXPECT_EQ(plane->getFFBPeak(0), 0.0) << "taken by the output";
  }
}

namespace
{
// The altimeter's airfields: the country, the place relative to the aircraft.
struct SField
{
  std::int16_t m_iCountry;
  double m_Offset[3];
};
} // namespace

// The altimeter is set to the height of the nearest airfield that is not the enemy's, the first
// in the world's body list of two at the same distance, 0 without any.
TEST_F(PlanePilotControlsTest, TheAltimeterTakesTheNearestAirfieldNotOfTheEnemy)
{
  fs::create_directories(m_Root / "LuaScripts/WorldObjects/Airfields");
  fs::copy_file(m_Source / "LuaScripts/WorldObjects/Airfields/field.txt",
                m_Root / "LuaScripts/WorldObjects/Airfields/field.txt");
  fs::copy_file(m_Source / "collision/airfield.col", m_Root / "collision/airfield.col");
  load();
  openMission("Multiplayer/Dogfight/example.mission");
  CPlane* plane = flown("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  ASSERT_EQ(plane->getAttr().m_CountryID, 101);
  const Vec3d own = plane->getWorldPosition();
  // The enemy's nearest; two friendly ones 100 m away, the lower first; a neutral one farther.
  const SField fields[] = {{201, {10.0, 20.0, 0.0}},
                           {101, {60.0, 80.0, 0.0}},
                           {101, {0.0, 60.0, -80.0}},
                           {0, {0.0, 150.0, 0.0}}};
  std::vector<CAirfield*> made;
  for (const SField& field : fields)
  {
    SObjectAttr attr;
    attr.m_CountryID = field.m_iCountry;
    auto* airfield = dynamic_cast<CAirfield*>(
      m_World.createObject("LuaScripts/WorldObjects/Airfields/field.txt", 0, &attr));
    ASSERT_NE(airfield, nullptr);
    airfield->setPosition(own[0] + field.m_Offset[0], own[1] + field.m_Offset[1], own[2] + field.m_Offset[2]);
    made.push_back(airfield);
  }
  const auto squared = [&own](const CAirfield* field) {
    const Vec3d d = field->getWorldPosition() - own;
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  };
  ASSERT_EQ(squared(made[1]), squared(made[2])) << "at the same distance";
  const TVK::CCockpitControls& cockpit = plane->getAeroplane()->getCockpitControls();
  press("Set_Altimeter_Reference_Pressure", true);
  controlsStep(plane);
  EXPECT_EQ(cockpit.getAltimeterZeroHeight(), made[1]->getWorldPosition()[1]);
  // Only the enemy's left: set to 0.
  for (CAirfield* airfield : {made[1], made[2], made[3]})
    ASSERT_TRUE(m_World.removeObject(airfield));
  press("Set_Altimeter_Reference_Pressure", false);
  controlsStep(plane);
  press("Set_Altimeter_Reference_Pressure", true);
  controlsStep(plane);
  EXPECT_EQ(cockpit.getAltimeterZeroHeight(), 0.0);
}

TEST_F(PlanePilotControlsTest, AnAircraftWithoutPilotWorkedDoorsHasItsBayOpen)
{
  CPlane* plane = flown("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  EXPECT_TRUE(plane->areBombDoorsOpen());
}

namespace
{
// The twin's engine levers moved in turn, eight stretches of 150 steps: the common throttle, each
// engine's own, the mixtures, the propeller pitch, the locked inlet cowls, the radiators, and the
// common throttle again by less than a thousandth.
struct SLeverStretch
{
  const char* m_sFirst;
  const char* m_sSecond;
};
constexpr SLeverStretch LEVER_STRETCHES[] = {
  {"RPC_ALL_ENGINES_THROTTLES", nullptr},
  {"RPC_ENGINE_1_THROTTLE", nullptr},
  {"RPC_ENGINE_2_THROTTLE", "RPC_ENGINE_1_MIXTURE"},
  {"RPC_ALL_ENGINES_MIXTURES", nullptr},
  {"RPC_ALL_ENGINES_PROPS_PITCH", "RPC_ENGINE_2_PROP_PITCH"},
  {"RPC_ALL_ENGINES_IN_COWLS_SHUTTERS", "RPC_ENGINE_1_IN_COWL_SHUTTER"},
  {"RPC_ALL_ENGINES_OIL_RADIATORS_SHUTTERS", "RPC_ENGINE_1_WATER_RADIATOR_SHUTTER"},
  {"RPC_ALL_ENGINES_THROTTLES", nullptr},
};
constexpr int STRETCH_STEPS = 150;
constexpr int AUTOMATION_BYTE = 3;

// Buttons pressed at one step and let go at the next: every period, at its phase.
struct SClick
{
  const char* m_sButton;
  int m_iPeriod;
  int m_iPhase;
};
constexpr SClick CLICKS[] = {
  {"Select_Engine_1", 450, 100},   {"Select_Engine_2", 450, 250}, {"Select_All_Engines", 900, 400},
  {"AutoRadiators", 700, 350},     {"Engine_Interconnect_Prop", 1100, 500}, {"Trims_Reset", 1300, 1290},
  {"Yaw_Reset", 1000, 700},        {"Pitch_Trim_Switch_Up", 600, 30},
};

const char* const FOLLOWED_INPUTS[] = {
  "RPC_ALL_ENGINES_THROTTLES",   "RPC_ENGINE_1_THROTTLE",          "RPC_ENGINE_2_THROTTLE",
  "RPC_ALL_ENGINES_MIXTURES",    "RPC_ENGINE_1_MIXTURE",           "RPC_ALL_ENGINES_PROPS_PITCH",
  "RPC_ENGINE_2_PROP_PITCH",     "RPC_ALL_ENGINES_IN_COWLS_SHUTTERS", "RPC_ENGINE_1_IN_COWL_SHUTTER",
  "RPC_ENGINE_2_IN_COWL_SHUTTER", "RPC_YAW",                       "RPC_PITCH_TRIM",
};
} // namespace

// The pilot controls step bit for bit: the pilot's stick and trim signals, the control system's
// trimmers and stabiliser, the wheel brakes, every lever of the twin's bank (positions, limits,
// flags, mode, coupling), the levers the flight model holds and the inputs the bank writes back,
// after each of 3000 steps of moving sticks and levers, selection and automation buttons, levers
// the flight model re-set itself and the pilot's automation switched on and off; the first 300
// steps while the flight model settles, the rest after. Folded into one CRC: any change to the
// arithmetic or order of the step shows.
TEST_F(PlanePilotControlsTest, TheStepGivesTheSameBitsStepForStep)
{
  CPlane* plane = flown("twin_a.txt");
  ASSERT_NE(plane, nullptr);
  ASSERT_TRUE(plane->isPlayerAboard());
  TVK::CPilot* pilot = plane->getPilot();
  TVK::CAeroplane* aeroplane = plane->getAeroplane();
  TVK::CControlSystem* controlSystem = aeroplane->getPointerToControlSystem();
  const IEAC_controllersBank& bank = plane->getControllersBank();
  ASSERT_EQ(bank.m_iEngines, 2);
  std::uint32_t crc = 0;
  const auto fold = [&crc](const auto& value) { crc = CCRC::CalcCRC(&value, sizeof value, crc); };
  const auto foldLever = [&fold](const SInputAxisData& d) {
    for (double v : {d.m_dValue, d.m_dBase, d.m_dOffset, d.m_dResult, d.m_dRate, d.m_dMin, d.m_dMax,
                     d.m_LockerData.m_dFactor, d.m_LockerData.m_dDifference})
      fold(v);
    for (std::uint8_t v : {d.m_bChanged, d.m_bLimitsChanged, d.m_bReset, d.m_LockerData.m_bSwitch,
                           d.m_LockerData.m_bEngaged, std::uint8_t(d.m_pInput != nullptr),
                           std::uint8_t(d.m_pController ? d.m_pController->getMode() : 255)})
      fold(v);
  };
  constexpr int STEPS = 3000;
  constexpr int SETTLED_FROM = 300;
  for (int step = 0; step < STEPS; ++step)
  {
    if (step == SETTLED_FROM)
      while (plane->getFlightModelTime() <= 3.0)
        plane->simulate(float(STEP));
    set("RPC_PITCH", 0.9 * std::sin(0.011 * step));
    set("RPC_ROLL", 0.7 * std::sin(0.017 * step + 1.0));
    set("RPC_YAW", 0.5 * std::sin(0.023 * step));
    set("RPC_PITCH_TRIM", 0.3 * std::sin(0.005 * step));
    set("RPC_ROLL_TRIM", 0.2 * std::cos(0.004 * step));
    set("RPC_WHEEL_BRAKES", 0.5 + 0.5 * std::sin(0.013 * step));
    const int stretch = step / STRETCH_STEPS % int(std::size(LEVER_STRETCHES));
    const bool fine = stretch == int(std::size(LEVER_STRETCHES)) - 1;
    const double lever = fine ? 0.6 + 0.0004 * std::sin(double(step)) : 0.5 + 0.5 * std::sin(0.03 * step);
    set(LEVER_STRETCHES[stretch].m_sFirst, lever);
    if (LEVER_STRETCHES[stretch].m_sSecond)
      set(LEVER_STRETCHES[stretch].m_sSecond, 1.0 - lever);
    for (const SClick& click : CLICKS)
      if (step % click.m_iPeriod == click.m_iPhase || step % click.m_iPeriod == click.m_iPhase + 1)
        press(click.m_sButton, step % click.m_iPeriod == click.m_iPhase);
    if (step % 500 == 321)
      aeroplane->getPointerToEngine(1)->reSetEngineAxisCommand(TVK::ENGINE_AXIS_THROTTLE, 0.25 + 1e-4 * step);
    if (step % 800 == 555)
      aeroplane->getPointerToEngine(2)->reSetEngineAxisCommand(TVK::ENGINE_AXIS_MIXTURE, 0.8);
    // An automation byte of the pilot on for a while: the common levers leave the manual modes.
    if (step % 1000 == 600 || step % 1000 == 850)
      pilot->setSwitch(AUTOMATION_BYTE, step % 1000 == 600);
    controlsStep(plane);
    for (double v : {pilot->getPitchSignal(), pilot->getRollSignal(), pilot->getYawSignal(),
                     controlSystem->getTrimmerNormalizedPosition(0), controlSystem->getTrimmerNormalizedPosition(1),
                     controlSystem->getTrimmerNormalizedPosition(2), controlSystem->getAdjustableStabilizerControl(),
                     aeroplane->getPointerToLandingGear()->getWheelBrakes()})
      fold(v);
    for (std::uint8_t v : {bank.m_bAllEngines, bank.m_bManual, bank.m_Sets[1].m_bSelected, bank.m_Sets[2].m_bSelected})
      fold(v);
    for (int set = 0; set <= 2; ++set)
      for (int axis = 0; axis < IEAC_controllersBank::AXES; ++axis)
        foldLever(bank.getAxis(set, axis));
    for (int engine = 1; engine <= 2; ++engine)
      for (int axis = 0; axis < TVK::ENGINE_AXES_COUNT; ++axis)
        fold(TVK::CEngineLevers::getControl(*aeroplane->getPointerToEngine(engine), axis));
    for (const char* name : FOLLOWED_INPUTS)
      fold(input().findControl(name)->getValue()->get()->m_dValue);
  }
  EXPECT_EQ(crc, 0x68d62d1eu) << std::hex << "0x" << crc;
}
} // namespace PlaneTest
