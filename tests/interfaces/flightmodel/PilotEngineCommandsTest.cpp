// The pilot's engine-side commands reaching the engines, levers and fuel system of its aeroplane,
// and refused with a report for an engine the type lacks or a pilot without an aeroplane.
#include "tests/interfaces/flightmodel/FlightFixture.h"

#include "interfaces/flightmodel/Pilot.h"
#include "interfaces/flightmodel/PistonEngine.h"

#include <cmath>

using namespace flighttest;

namespace
{
// Puts the aeroplane on the ground for the tests that start an engine from cold. The other tests
// place theirs in level flight.
class PilotEngineCommandsTest : public FlightFixture
{
protected:
  // Sets the aeroplane at the height and pitch it rests in and holds full brakes, so it stays put
  // while the engine runs. A failed assertion in here leaves only this helper, and the calling
  // test goes on.
  static void standCold(CAeroplane& plane)
  {
    const double at[3] = {0.0, plane.getData().m_dRestHeight, 0.0};
    ASSERT_EQ(plane.setOnTheGround(at, 0.0, plane.getData().m_dRestPitch, 0), RESULT_OK);
    plane.setControl(CONTROL_BRAKES, 1.0);
  }
};

TEST_F(PilotEngineCommandsTest, StartSwitchAndIgnitionRunAndStopTheEngine)
{
  auto plane = make("fighter_a");
  standCold(*plane);
  // The pilot is handed a plain pointer while the test keeps ownership, so the aeroplane must
  // outlive its use by the pilot.
  CPilot pilot(plane.get());
  // Engines are numbered from 1. The reference points into the aeroplane and follows its state
  // through the whole sequence.
  CEngine& engine = *plane->getPointerToEngine(1);
  EXPECT_EQ(pilot.startEngine(1), CPilot::ENGINE_COMMAND_DONE);
  // The start runs as a timed sequence within the simulation, so the command only begins it. The
  // engine counts as running once 12.1 s have been flown.
  fly(*plane, 12.1);
  EXPECT_TRUE(engine.getState());
  // One switch serves both ways and acts by the engine's present state: running, it begins the
  // stop sequence, and stopped, it begins a start. The 8 s that follow let the stop finish, since
  // the second press is meant to find a stopped engine.
  EXPECT_EQ(pilot.switchEngine(1), CPilot::ENGINE_COMMAND_DONE);
  EXPECT_EQ(engine.getPointerToAECS()->getState(), AECS_STATE_STOPPING);
  fly(*plane, 8.0);
  EXPECT_FALSE(engine.getState());
  EXPECT_EQ(pilot.switchEngine(1), CPilot::ENGINE_COMMAND_DONE);
  EXPECT_EQ(engine.getPointerToAECS()->getState(), AECS_STATE_STARTING) << "stopped, the switch starts it";
  fly(*plane, 12.1);
  EXPECT_TRUE(engine.getState());
  EXPECT_EQ(pilot.switchEngineIgnition(1, false), CPilot::ENGINE_COMMAND_DONE);
  // Cutting the ignition needs no sequence, and a single 0.02 s step is enough to stop the engine.
  fly(*plane, 0.02);
  EXPECT_FALSE(engine.getState());
  EXPECT_EQ(pilot.switchEngineIgnition(1, true), CPilot::ENGINE_COMMAND_DONE);
  // Ignition and blip belong to the piston engine alone. The cast to a reference throws if the
  // engine is of another kind, which fails the test.
  EXPECT_TRUE(dynamic_cast<CPistonEngine&>(engine).getIgnition());
  EXPECT_EQ(pilot.blipSwitchEngine(1, true), CPilot::ENGINE_COMMAND_DONE);
  EXPECT_TRUE(dynamic_cast<CPistonEngine&>(engine).getBlip());
}

TEST_F(PilotEngineCommandsTest, CommandsForAnEngineTheTypeLacksAreRefusedWithAReport)
{
  auto plane = make("fighter_a");
  CPilot pilot(plane.get());
  // A pilot built without an aeroplane, for the refusals that come before any engine number can be
  // checked.
  CPilot alone;
  // The calls run while this table is filled. A braced list is evaluated from first to last, so
  // the reports are filed in the order of the rows and can be compared by index. The radiator row
  // passes the index 1, counted from 0, and its report names engine number 2.
  const struct
  {
    const char* m_szMethod;
    int m_iAnswer;
    const char* m_szText;
  } cases[] = {
    {"TVK::CPilot::startEngine", pilot.startEngine(2),
     "The engine number 2 is out of range: [1...1]!\n\nAirplane model name: \"Fighter A\""},
    {"TVK::CPilot::switchBoost", pilot.switchBoost(0),
     "The engine number 0 is out of range: [1...1]!\n\nAirplane model name: \"Fighter A\""},
    {"TVK::CPilot::setEngineAxisSignal", pilot.setEngineAxisSignal(-3, ENGINE_AXIS_THROTTLE, 1.0, false),
     "The engine number -3 is out of range: [1...1]!\n\nAirplane model name: \"Fighter A\""},
    {"TVK::CPilot::setInbuiltAutomaticWaterRadiatorManualMode", pilot.setInbuiltAutomaticWaterRadiatorManualMode(true, 1),
     "The engine number 2 is out of range: [1...1]!\n\nAirplane model name: \"Fighter A\""},
    {"TVK::CPilot::stopEngine", alone.stopEngine(1), "The pointer to the Aeroplane is NULL!"},
    {"TVK::CPilot::setFuelSelector", alone.setFuelSelector(0), "The pointer to the Aeroplane is NULL!"},
  };
  // This is a copy, so it stays valid when the list is cleared further down. The size is asserted
  // first because the loop indexes both by the same counter.
  const auto reports = CDebugInfo::getReports();
  ASSERT_EQ(reports.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
  {
    SCOPED_TRACE(cases[i].m_szMethod);
    EXPECT_EQ(cases[i].m_iAnswer, CPilot::ENGINE_COMMAND_REFUSED);
    EXPECT_EQ(reports[i].m_sMethod, cases[i].m_szMethod);
    EXPECT_EQ(reports[i].m_sText, cases[i].m_szText);
  }
  CDebugInfo::clearReports();
  // Queries have no refusal code to answer. For a missing engine they give 0 or false, and each
  // still files its report, three in all.
  EXPECT_EQ(pilot.getEngineAxisControl(3, ENGINE_AXIS_THROTTLE), 0.0);
  EXPECT_EQ(pilot.getEngineAxisLimit_max(3, ENGINE_AXIS_THROTTLE), 0.0);
  EXPECT_FALSE(pilot.isEngineAxisReSet(3, ENGINE_AXIS_THROTTLE));
  EXPECT_EQ(CDebugInfo::getReports().size(), 3u);
}

TEST_F(PilotEngineCommandsTest, CommandsForWhatAnEngineLacksDoNothing)
{
  // The engines asked for do exist here and lack only the equipment. That is an ordinary answer of
  // its own, apart from a refusal, and it must leave the report list empty.
  auto biplane = make("biplane_a");
  auto bomber = make("bomber_a");
  CPilot wwi(biplane.get()), crew(bomber.get());
  const struct
  {
    const char* m_szName;
    int m_iAnswer;
  } cases[] = {
    {"a fixed-pitch airscrew does not feather", wwi.switchPropFeathering(1)},
    {"nor change its pitch mode", wwi.switchPropPitchControlMode(1)},
    {"an air-cooled engine has no water radiator", wwi.setWaterRadiatorDirectControl(1, 1)},
    {"nor do any of the bomber's", crew.setInbuiltAutomaticWaterRadiatorManualMode(true)},
    {"an engine without boost", crew.switchBoost(2)},
    {"one supercharger gear", crew.switchSupercharger(1)},
    {"no drop tanks", crew.jettisonFuelTanks()},
    {"no altitude throttle", crew.setEngineAxisSignal(1, ENGINE_AXIS_ALTITUDE_THROTTLE, 0.5, false)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.m_iAnswer, RESULT_NOTHING_TO_DO) << c.m_szName;
  EXPECT_TRUE(CDebugInfo::getReports().empty());
}

TEST_F(PilotEngineCommandsTest, PitchFeatheringBoostAndRadiatorsReachEachEngine)
{
  auto plane = make("twin_a");
  // Placed in flight, the engines are already running, so no start sequence is needed before the
  // commands.
  placeLevel(*plane, 2000.0, 110.0);
  CPilot pilot(plane.get());
  CEngine& left = *plane->getPointerToEngine(1);
  CEngine& right = *plane->getPointerToEngine(2);
  EXPECT_EQ(pilot.switchBoost(2), CPilot::ENGINE_COMMAND_DONE);
  EXPECT_TRUE(right.getBoostControl());
  // The engine that was not addressed is checked too, which catches a command that reaches both.
  EXPECT_FALSE(left.getBoostControl());
  EXPECT_EQ(pilot.switchPropFeathering(2), CPilot::ENGINE_COMMAND_DONE);
  EXPECT_TRUE(right.getPointerToAirscrew()->getPitch().m_bFeathered);
  EXPECT_EQ(pilot.switchPropPitchControlMode(1), CPilot::ENGINE_COMMAND_DONE);
  EXPECT_EQ(left.getPointerToAirscrew()->getPitch().m_iMode, PROP_PITCH_MODE_MANUAL);
  // The direct control is a direction from -1 to 1, so -7 is kept as -1.
  EXPECT_EQ(pilot.setPropPitchDirectControl(1, -7), CPilot::ENGINE_COMMAND_DONE);
  EXPECT_EQ(left.getPointerToAirscrew()->getPitch().m_iDirectControl, -1);

  // Water radiators: engine index 1 (the second engine) by hand, opened by its switch.
  EXPECT_EQ(pilot.setInbuiltAutomaticWaterRadiatorManualMode(true, 1), CPilot::ENGINE_COMMAND_DONE);
  EXPECT_FALSE(left.getPointerToCoolingSystem()->getInbuiltAutomaticRadiatorManualMode());
  EXPECT_TRUE(right.getPointerToCoolingSystem()->getInbuiltAutomaticRadiatorManualMode());
  // The position is read before the shutter moves. One second at the shutter's rate must then open
  // it by just that rate, or as far as the full opening of 1.
  const double before = right.getPointerToCoolingSystem()->getShutterControl();
  EXPECT_EQ(pilot.setWaterRadiatorDirectControl(2, 1), CPilot::ENGINE_COMMAND_DONE);
  fly(*plane, 1.0);
  EXPECT_NEAR(right.getPointerToCoolingSystem()->getShutterControl(), std::min(before + CEngineFluidSystem::SHUTTER_RATE, 1.0), 1e-9);
  // Without an index the command goes to all the engines, as the two checks below show.
  EXPECT_EQ(pilot.setInbuiltAutomaticOilRadiatorManualMode(true), CPilot::ENGINE_COMMAND_DONE);
  EXPECT_TRUE(left.getPointerToOilSystem()->getInbuiltAutomaticRadiatorManualMode());
  EXPECT_TRUE(right.getPointerToOilSystem()->getInbuiltAutomaticRadiatorManualMode());
  EXPECT_EQ(pilot.oilRadiatorClose(1), CPilot::ENGINE_COMMAND_DONE);
  // The shutter travels as the simulation steps, so the position read after the command is still
  // the starting point. A second of closing takes off the rate but stops at 0.
  const double oil = left.getPointerToOilSystem()->getShutterControl();
  fly(*plane, 1.0);
  EXPECT_NEAR(left.getPointerToOilSystem()->getShutterControl(), std::max(oil - CEngineFluidSystem::SHUTTER_RATE, 0.0), 1e-9);
}

TEST_F(PilotEngineCommandsTest, EngineLeversAndFuelSwitches)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 2000.0, 130.0);
  CPilot pilot(plane.get());
  // Placing the aeroplane marks its levers as re-set. Asking about a lever takes the mark away, so
  // the same question answers true once and then false.
  EXPECT_TRUE(pilot.isEngineAxisReSet(1, ENGINE_AXIS_THROTTLE)) << "placed";
  EXPECT_FALSE(pilot.isEngineAxisReSet(1, ENGINE_AXIS_THROTTLE));
  EXPECT_EQ(pilot.setEngineAxisSignal(1, ENGINE_AXIS_THROTTLE, 0.6, false), CPilot::ENGINE_COMMAND_DONE);
  EXPECT_DOUBLE_EQ(pilot.getEngineAxisControl(1, ENGINE_AXIS_THROTTLE), 0.6);
  // The last argument locks the lever. The signal is then ignored without a report and the
  // throttle stays at 0.6.
  EXPECT_EQ(pilot.setEngineAxisSignal(1, ENGINE_AXIS_THROTTLE, 0.9, true), RESULT_NOTHING_TO_DO) << "locked";
  EXPECT_DOUBLE_EQ(plane->getEngineThrottle(1), 0.6);
  EXPECT_EQ(pilot.getEngineAxisLimit_min(1, ENGINE_AXIS_MIXTURE), 0.0);
  EXPECT_EQ(pilot.getEngineAxisLimit_max(1, ENGINE_AXIS_MIXTURE), 1.0);
  // A lever the engine does not have shows an upper limit of 0, so it has no travel.
  EXPECT_EQ(pilot.getEngineAxisLimit_max(1, ENGINE_AXIS_TURBO_SUPERCHARGER), 0.0);
  // Full loss of consciousness holds the engine levers where they are. It is not lifted again in
  // this test, so the fuel commands below also show that they still work for a blacked-out pilot.
  pilot.setLossOfConsciousness(1.0);
  EXPECT_EQ(pilot.setEngineAxisSignal(1, ENGINE_AXIS_THROTTLE, 0.2, false), RESULT_NOTHING_TO_DO) << "blacked out";
  EXPECT_DOUBLE_EQ(plane->getEngineThrottle(1), 0.6);

  CFuelSystem& fuel = *plane->getPointerToFuelSystem();
  EXPECT_EQ(pilot.switchFuelDump(), CPilot::ENGINE_COMMAND_DONE);
  EXPECT_TRUE(fuel.isFuelDump());
  // The pump is on after placing and the dump is off, so one press of each turns the pump off and
  // the dump on.
  EXPECT_EQ(pilot.switchFuelPump(), CPilot::ENGINE_COMMAND_DONE);
  EXPECT_FALSE(fuel.isFuelPump());
  EXPECT_EQ(pilot.setFuelIndicator(2), CPilot::ENGINE_COMMAND_DONE);
  EXPECT_EQ(fuel.getFuelIndicator(), 2);
  // An indicator number out of range is refused, unlike the locked lever, which has nothing to do.
  EXPECT_EQ(pilot.setFuelIndicator(7), CPilot::ENGINE_COMMAND_REFUSED);
  EXPECT_EQ(pilot.setFuelSelector(FUEL_SELECTOR_OFF), CPilot::ENGINE_COMMAND_DONE);
  // The engine learns of the closed selector when the simulation steps, and one step without fuel
  // stops it.
  fly(*plane, 0.02);
  EXPECT_FALSE(plane->getPointerToEngine(1)->getState()) << "the selector shut the fuel off";
}

// An engine's nine levers at once land as nine single signals would, locked ones left alone.
TEST_F(PilotEngineCommandsTest, AnEnginesNineLeversAtOnceLandAsSingleSignals)
{
  // Two aeroplanes of one type, placed alike, differ only in how their levers are moved, so any
  // difference afterwards comes from the combined call.
  auto together = make("fighter_a");
  auto single = make("fighter_a");
  placeLevel(*together, 2000.0, 130.0);
  placeLevel(*single, 2000.0, 130.0);
  CPilot both(together.get()), one(single.get());
  // The values include one above the range, one below it and one that is not a number, and one
  // lever is locked. A stored NaN would never compare equal to itself, so the comparison below
  // also shows that it never reaches a lever.
  const double values[CPilot::ENGINE_LEVERS] = {0.7, 0.5, 1.8, 0.3, 0.6, -0.4, 0.9, 0.5, std::nan("")};
  const bool locked[CPilot::ENGINE_LEVERS] = {false, false, false, false, true, false, false, false, false};
  EXPECT_EQ(both.setEngineAxisSignals(1, values, locked), CPilot::ENGINE_COMMAND_DONE);
  for (int axis = 0; axis < ENGINE_AXES_COUNT; ++axis)
    one.setEngineAxisSignal(1, axis, values[axis], locked[axis]);
  for (int axis = 0; axis < ENGINE_AXES_COUNT; ++axis)
    EXPECT_EQ(both.getEngineAxisControl(1, axis), one.getEngineAxisControl(1, axis)) << axis;
  // Agreement alone would also hold if neither path moved anything, so three levers are checked
  // against fixed figures. They include both ends of the range, 1.0 and 0.0.
  EXPECT_DOUBLE_EQ(both.getEngineAxisControl(1, ENGINE_AXIS_THROTTLE), 0.7);
  EXPECT_DOUBLE_EQ(both.getEngineAxisControl(1, ENGINE_AXIS_MIXTURE), 1.0);
  EXPECT_DOUBLE_EQ(both.getEngineAxisControl(1, ENGINE_AXIS_IN_COWL_SHUTTER), 0.0);

  const bool none[CPilot::ENGINE_LEVERS] = {};
  both.setLossOfConsciousness(1.0);
  EXPECT_EQ(both.setEngineAxisSignals(1, values, none), RESULT_NOTHING_TO_DO) << "blacked out";
  // Neither the value that is not a number nor the blackout files a report, so the list must still
  // be empty before the refusal below.
  EXPECT_TRUE(CDebugInfo::getReports().empty());
  // The pilot is still blacked out, yet the call is refused rather than ignored. The engine number
  // is therefore checked before his consciousness.
  EXPECT_EQ(both.setEngineAxisSignals(2, values, none), CPilot::ENGINE_COMMAND_REFUSED);
  const auto reports = CDebugInfo::getReports();
  ASSERT_EQ(reports.size(), 1u) << "one report for the nine";
  EXPECT_EQ(reports[0].m_sMethod, "TVK::CPilot::setEngineAxisSignals");
  EXPECT_EQ(reports[0].m_sText, "The engine number 2 is out of range: [1...1]!\n\nAirplane model name: \"Fighter A\"");
  CDebugInfo::clearReports();
}

// What lets the cockpit skip its lever queries: whether any lever waits to be re-set, and the
// revision of the levers' limits.
TEST_F(PilotEngineCommandsTest, AnyReSetLeverAndTheLimitsRevision)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 2000.0, 130.0);
  CPilot pilot(plane.get());
  EXPECT_TRUE(pilot.isAnyEngineAxisReSet()) << "placed";
  // The question about any lever comes before each mark is taken and must still be true before the
  // last one. Placing must therefore mark every lever, and asking about any lever must not itself
  // use up a mark.
  for (int axis = 0; axis < ENGINE_AXES_COUNT; ++axis)
  {
    EXPECT_TRUE(pilot.isAnyEngineAxisReSet()) << axis;
    pilot.isEngineAxisReSet(1, axis);
  }
  EXPECT_FALSE(pilot.isAnyEngineAxisReSet()) << "every re-set taken";
  // The engine can re-set a single lever by itself, outside of placing. The pilot must see it, and
  // taking that one mark clears the general answer again.
  ASSERT_TRUE(plane->getPointerToEngine(1)->reSetEngineAxisCommand(ENGINE_AXIS_MIXTURE, 0.3));
  EXPECT_TRUE(pilot.isAnyEngineAxisReSet());
  EXPECT_TRUE(pilot.isEngineAxisReSet(1, ENGINE_AXIS_MIXTURE));
  EXPECT_FALSE(pilot.isAnyEngineAxisReSet());
  EXPECT_FALSE(CPilot().isAnyEngineAxisReSet()) << "no aeroplane";

  // The revision stands for the set of levers and their limits, not for their positions. Moving
  // the throttle and flying on must leave it alone, or the cockpit would read the limits again for
  // nothing.
  const unsigned revision = pilot.getEngineAxisLimitsRevision();
  pilot.setEngineAxisSignal(1, ENGINE_AXIS_THROTTLE, 0.4, false);
  fly(*plane, 0.1);
  EXPECT_EQ(pilot.getEngineAxisLimitsRevision(), revision) << "the levers are the ones built";
  // The second aeroplane is of the same type, so its limits are alike. The revision must change
  // all the same, because whatever was remembered belongs to the levers of the first.
  auto other = make("fighter_a");
  pilot.setAeroplane(other.get());
  EXPECT_NE(pilot.getEngineAxisLimitsRevision(), revision) << "another aeroplane's levers";
}
} // namespace
