// The technical chat's cockpit and equipment items read from the flight model's lamps, bomb fuse,
// canopy, supercharger lever and engine-control unit, and the release button's toggle.
#include "tests/aircraft/technochat/TechnoChatWorld.h"

#include "interfaces/flightmodel/AECS.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/Pilot.h"

namespace PlaneTest
{
namespace
{
using Pairs = std::vector<std::pair<int, float>>;
} // namespace

// Cockpit values 12 and 13 are the landing and navigation lights: items 513 and 514, each on
// when switched on and off when switched off.
TEST_F(TechnoChatTest, TheLandingAndNavigationLightsAreItems513And514)
{
  CPlane* plane = airborne("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  TVK::CAeroplane& aeroplane = *plane->getAeroplane();
  EXPECT_TRUE(codes(pass(plane), 511, 514).empty());
  aeroplane.switchLandingLightsCommand();
  step(plane);
  EXPECT_EQ(pairs(codes(pass(plane), 511, 514)), (Pairs{{513, 1.0f}}));
  aeroplane.switchNavigationLightsCommand();
  aeroplane.switchLandingLightsCommand();
  step(plane);
  EXPECT_EQ(pairs(codes(pass(plane), 511, 514)), (Pairs{{513, 0.0f}, {514, 1.0f}}));
  EXPECT_TRUE(codes(pass(plane), 511, 514).empty());
}

// The fuse switch is live only with bombs aboard: then a fuse set below 0.5 reports 1, set back 0.
TEST_F(TechnoChatTest, TheBombFuseIsReportedWhileBombsAreAboard)
{
  CPlane* plane = airborne("bomber_a.txt");
  ASSERT_NE(plane, nullptr);
  TVK::CAeroplane& aeroplane = *plane->getAeroplane();
  ASSERT_LT(aeroplane.getBombExplosionFusePosition(), 0.5);
  EXPECT_TRUE(codes(pass(plane), 490, 490).empty()) << "no bombs: the switch is dead";
  ASSERT_EQ(aeroplane.loadBombs(4, 250.0, 0.01), TVK::RESULT_OK);
  step(plane);
  EXPECT_EQ(aeroplane.getPointerToInstruments()->m_dFuseSwitch, 1.0);
  EXPECT_EQ(pairs(codes(pass(plane), 490, 490)), (Pairs{{490, 1.0f}}));
  EXPECT_TRUE(codes(pass(plane), 490, 490).empty());
  ASSERT_EQ(plane->getPilot()->switchBombExplosionCommand(), TVK::RESULT_OK);
  EXPECT_EQ(pairs(codes(pass(plane), 490, 490)), (Pairs{{490, 0.0f}}));
  ASSERT_EQ(aeroplane.bombRelease(4), 4);
  step(plane);
  EXPECT_EQ(aeroplane.getPointerToInstruments()->m_dFuseSwitch, 0.0);
  ASSERT_EQ(plane->getPilot()->switchBombExplosionCommand(), TVK::RESULT_OK);
  EXPECT_TRUE(codes(pass(plane), 490, 490).empty()) << "the bombs gone, the switch is dead again";
}

// A wrecked cockpit jams the canopy: it no longer answers its command, 523 is reported once per
// jam, and a repair frees it.
TEST_F(TechnoChatTest, AJammedCanopyIsReportedOncePerJam)
{
  CPlane* plane = airborne("fighter_a.txt");
  ASSERT_NE(plane, nullptr);
  TVK::CAeroplane& aeroplane = *plane->getAeroplane();
  EXPECT_TRUE(codes(pass(plane), 522, 523).empty());
  ASSERT_EQ(aeroplane.addCockpitDamage(0, 1e9), TVK::RESULT_OK);
  step(plane);
  EXPECT_EQ(aeroplane.getCockpitUnopenability(), 1);
  aeroplane.getPointerToCockpitControls()->switchCanopyCommand();
  EXPECT_FALSE(aeroplane.getOpenCanopyCommand()) << "jammed shut";
  EXPECT_EQ(pairs(codes(pass(plane), 522, 523)), (Pairs{{523, 1.0f}}));
  EXPECT_TRUE(codes(pass(plane), 522, 523).empty());
  aeroplane.getAirframe().repairCockpit(1.0);
  step(plane);
  EXPECT_EQ(aeroplane.getCockpitUnopenability(), 0);
  EXPECT_TRUE(codes(pass(plane), 522, 523).empty()) << "freed silently";
  aeroplane.getPointerToCockpitControls()->switchCanopyCommand();
  EXPECT_EQ(pairs(codes(pass(plane), 522, 523)), (Pairs{{522, 1.0f}}));
  aeroplane.getPointerToCockpitControls()->switchCanopyCommand();
  ASSERT_EQ(aeroplane.addCockpitDamage(3, 1e9), TVK::RESULT_OK);
  step(plane);
  EXPECT_EQ(pairs(codes(pass(plane), 522, 523)), (Pairs{{522, 0.0f}, {523, 1.0f}})) << "a new jam";
}

// The supercharger lever of the twin (type 30, two-speed: 405 + i) after the first pass; not
// while the pilot's automatic (assistance byte 6) holds it.
TEST_F(TechnoChatTest, TheSuperchargerLeverIsReportedPerEngine)
{
  CPlane* plane = airborne("twin_a.txt");
  ASSERT_NE(plane, nullptr);
  TVK::CPilot& pilot = *plane->getPilot();
  EXPECT_TRUE(codes(pass(plane), 401, 408).empty());
  ASSERT_EQ(pilot.switchSupercharger(2), TVK::CPilot::ENGINE_COMMAND_DONE);
  EXPECT_EQ(pairs(codes(pass(plane), 401, 408)), (Pairs{{406, 1.0f}}));
  ASSERT_EQ(pilot.switchSupercharger(1), TVK::CPilot::ENGINE_COMMAND_DONE);
  ASSERT_EQ(pilot.switchSupercharger(2), TVK::CPilot::ENGINE_COMMAND_DONE);
  EXPECT_EQ(pairs(codes(pass(plane), 401, 408)), (Pairs{{405, 1.0f}, {406, 0.0f}}));
  ASSERT_TRUE(pilot.setSwitch(6, true));
  ASSERT_EQ(pilot.switchSupercharger(1), TVK::CPilot::ENGINE_COMMAND_DONE);
  EXPECT_TRUE(codes(pass(plane), 401, 408).empty()) << "held by the automatic";
  ASSERT_TRUE(pilot.setSwitch(6, false));
  EXPECT_EQ(pairs(codes(pass(plane), 401, 408)), (Pairs{{405, 0.0f}}));
}

// Type 4's one-speed supercharger reports as 401.
TEST_F(TechnoChatTest, AOneSpeedSuperchargerIsItem401)
{
  ASSERT_EQ(registerFighterTypes({4}, "Supercharger = 1\n"), 1);
  CPlane* plane = seatedOfType(4);
  ASSERT_NE(plane, nullptr);
  pass(plane);
  ASSERT_EQ(plane->getPilot()->switchSupercharger(1), TVK::CPilot::ENGINE_COMMAND_DONE);
  EXPECT_EQ(pairs(codes(pass(plane), 401, 408)), (Pairs{{401, 1.0f}}));
}

// Type 78 reports its engine-control unit's procedure as 180: 1 while its start runs, 0 once the
// engine runs.
TEST_F(TechnoChatTest, TheControlUnitsProcedureIsItem180)
{
  ASSERT_EQ(registerFighterTypes({78}), 1);
  CPlane* plane = seatedOfType(78);
  ASSERT_NE(plane, nullptr);
  TVK::CAECS* aecs = plane->getAeroplane()->getPointerToEngine(1)->getPointerToAECS();
  ASSERT_NE(aecs, nullptr);
  EXPECT_TRUE(codes(pass(plane), 180, 183).empty());
  // On a slow machine the gate may open in any ungated step: their items count with the pass's.
  std::vector<STechnoChatItem> seen;
  const auto keep = [&seen](const std::vector<STechnoChatItem>& items) {
    seen.insert(seen.end(), items.begin(), items.end());
  };
  aecs->startEngine(false);
  keep(step(plane));
  ASSERT_TRUE(aecs->isProcedureRunning());
  keep(pass(plane));
  EXPECT_EQ(pairs(codes(seen, 180, 183)), (Pairs{{180, 1.0f}}));
  seen.clear();
  for (int i = 0; i < 2000 && aecs->isProcedureRunning(); ++i)
    keep(step(plane));
  ASSERT_FALSE(aecs->isProcedureRunning());
  keep(pass(plane));
  EXPECT_EQ(pairs(codes(seen, 180, 183)), (Pairs{{180, 0.0f}}));
}

// Type 8's control-unit flag (438 + i): its start more than half done.
TEST_F(TechnoChatTest, TheControlUnitFlagIsSetPastHalfTheStart)
{
  ASSERT_EQ(registerFighterTypes({8}), 1);
  CPlane* plane = seatedOfType(8);
  ASSERT_NE(plane, nullptr);
  TVK::CAECS* aecs = plane->getAeroplane()->getPointerToEngine(1)->getPointerToAECS();
  EXPECT_TRUE(codes(pass(plane), 438, 441).empty());
  aecs->startEngine(false);
  Pairs flags;
  for (int i = 0; i < 2000 && aecs->getState() != TVK::AECS_STATE_RUNNING; ++i)
  {
    const Pairs got = pairs(codes(step(plane), 438, 441));
    flags.insert(flags.end(), got.begin(), got.end());
  }
  const Pairs last = pairs(codes(pass(plane), 438, 441));
  flags.insert(flags.end(), last.begin(), last.end());
  EXPECT_EQ(flags, (Pairs{{438, 1.0f}}));
}

// The low-fuel lamp's level ("FuelWarning") drives tip 589 when the fuel falls just below it.
TEST_F(TechnoChatTest, TheLowFuelTipFollowsTheTypesWarningLevel)
{
  ASSERT_EQ(registerFighterTypes({1}, "FuelWarning = 100\n"), 1);
  // Its fuel set on the classic system.
  CPlane* plane = seatedOfType(1, true);
  ASSERT_NE(plane, nullptr);
  plane->setStartMode(0);
  plane->setPosition(0.0, 1000.0, 0.0);
  TVK::CAeroplane& aeroplane = *plane->getAeroplane();
  EXPECT_EQ(aeroplane.getPointerToInstruments()->m_dFuelWarning, 100.0);
  while (plane->getFlightModelTime() < 3.6)
    step(plane);
  EXPECT_TRUE(codes(pass(plane), 589, 589).empty());
  ASSERT_EQ(aeroplane.getPointerToFuelSystem()->setFuel(95.0, false), TVK::RESULT_OK);
  EXPECT_EQ(pairs(codes(pass(plane), 589, 589)), (Pairs{{589, 1.0f}}));
}

// The release button toggles a smoke generator: item 524 on, then off.
TEST_F(TechnoChatTest, TheReleaseButtonsToggleIsItem524)
{
  CPlane* plane = airborneWith("[BombHolder 2]\nAttachPos = 1, 0, 2\nIsSmokeGenerator = 3\n[end]\n");
  ASSERT_NE(plane, nullptr);
  EXPECT_TRUE(codes(pass(plane), 524, 524).empty());
  for (bool on : {true, false})
  {
    press("Throw_Bombs_Command", true);
    step(plane);
    press("Throw_Bombs_Command", false);
    EXPECT_EQ(pairs(codes(pass(plane), 524, 524)), (Pairs{{524, on ? 1.0f : 0.0f}}));
  }
}
} // namespace PlaneTest
