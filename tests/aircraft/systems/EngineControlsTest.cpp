// The engine command controls of a player's aircraft: selection, start and stop, ignition, the
// lever bank's routing of common and engine levers, the start-up lever hand-over and the checks.
#include "PilotControlsWorld.h"

#include "aircraft/systems/PlaneControlValues.h"
#include "interfaces/flightmodel/AECS.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/EngineLevers.h"
#include "interfaces/flightmodel/Pilot.h"
#include "interfaces/flightmodel/PistonEngine.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace PlaneTest
{
namespace
{
constexpr int THROTTLE = TVK::ENGINE_AXIS_THROTTLE;

// Engines are numbered from 1, like the bank's sets, where set 0 is the common lever. The plane's
// engine records and start-up statuses count from 0, so engine 1 is index 0 there.
TVK::CEngine* engineOf(CPlane* plane, int engine)
{
  return plane->getAeroplane()->getPointerToEngine(engine);
}

// 0 means that neither a start nor a stop is under way; values from STOP_MODE_SHUTDOWN up are
// stopping modes.
unsigned startModeOf(CPlane* plane, int engine)
{
  return engineOf(plane, engine)->getPointerToAECS()->getStartMode();
}
} // namespace

// Tests set an input by name, run a command step so that the bank takes it, then compare three
// places that can differ: the raw input, the bank's lever and the flight model's control.
class EngineControlsTest : public PilotControlsTest
{
protected:
  const IEAC_controllersBank& bank(CPlane* plane) { return plane->getControllersBank(); }
  double lever(CPlane* plane, int engine, int axis = THROTTLE) { return bank(plane).getResult(engine, axis); }
  // Modes met here: the common set has 0 while it leads all engines and 1 while it leads a
  // selection; an engine's set has 2 when it follows with the others, 3 when it follows as a
  // selected engine and 4 when its own lever drives it. -1 means that the axis has no controller.
  int modeOf(CPlane* plane, int set, int axis = THROTTLE)
  {
    const SInputAxisData& d = bank(plane).getAxis(set, axis);
    return d.m_pController ? d.m_pController->getMode() : -1;
  }
  // The raw input, not the lever: the bank writes to it as well, moving it to where the lever
  // stands when a lever takes over.
  double inputOf(const char* name) { return input().findControl(name)->getValue()->get()->m_dValue; }
  // Moves an axis and runs a command step.
  void move(CPlane* plane, const char* name, double value)
  {
    set(name, value);
    commandStep(plane);
  }
};

TEST_F(EngineControlsTest, TheBankIsBuiltWithTheFlightModelAndNotWithoutAPilot)
{
  CPlane* twin = pilotedTwin();
  ASSERT_NE(twin, nullptr);
  const IEAC_controllersBank& built = bank(twin);
  EXPECT_EQ(built.m_bInitialised, 1);
  EXPECT_EQ(built.m_iEngines, 2);
  for (int set = 0; set <= 2; ++set)
    for (int axis = 0; axis < IEAC_controllersBank::AXES; ++axis)
    {
      const SInputAxisData& d = built.getAxis(set, axis);
      // Control numbers run on from the common one: engine 2's control on an axis is the common
      // number plus 2.
      EXPECT_EQ(d.m_iControl, IEAC_controllersBank::COMMON_CONTROLS[axis] + set);
      EXPECT_EQ(d.m_Engine, set);
      EXPECT_EQ(d.m_iAxis, axis);
      EXPECT_EQ(d.m_dRate, 1.5);
      // This points into the bank itself, so a bank copied member by member would still refer to
      // the axes of the old one.
      EXPECT_EQ(d.m_LockerData.m_pLockedAxis, &d);
      EXPECT_EQ(modeOf(twin, set, axis), set == 0 ? 0 : 2);
      // The twin is of type 30: its inlet cowl shutters have the plain locker.
      EXPECT_EQ(d.m_pLocker != nullptr, axis == TVK::ENGINE_AXIS_IN_COWL_SHUTTER) << set << " " << axis;
      EXPECT_NE(d.m_pInput, nullptr) << "the pilot's axis of control " << d.m_iControl;
    }
  EXPECT_EQ(built.getAxis(3, 0).m_iControl, SInputAxisData::NO_CONTROL) << "no third engine";

  // This twin is made without a flight model, so its bank has no pilot to take inputs from. It
  // must still answer queries with plain defaults instead of failing.
  CPlane* noFlightModel = make("twin_a.txt", 101);
  ASSERT_NE(noFlightModel, nullptr);
  IEAC_controllersBank& empty = noFlightModel->getControllersBank();
  EXPECT_EQ(empty.init(*noFlightModel), IEAC_controllersBank::NO_PILOT);
  EXPECT_EQ(empty.m_bInitialised, 0);
  EXPECT_EQ(empty.getResult(1, THROTTLE), 0.0);
  EXPECT_EQ(empty.getPointerToInputAxisController(1, THROTTLE, 5), IEAC_controllersBank::BAD_MODE);
  EXPECT_EQ(empty.getAxis(1, THROTTLE).m_pController, nullptr);
  const auto reports = takeReports();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().first, 20);
  EXPECT_EQ(reports.back().second.find("ASSERTE!") != std::string::npos, true);
}

TEST_F(EngineControlsTest, SelectionFollowsTheSelectButtons)
{
  CPlane* twin = pilotedTwin();
  ASSERT_NE(twin, nullptr);
  const IEAC_controllersBank& selection = bank(twin);
  // The first press on an engine's button ends the all-engines selection and leaves that engine
  // alone selected.
  click(twin, "Select_Engine_2");
  EXPECT_EQ(selection.m_bAllEngines, 0);
  EXPECT_FALSE(selection.isSelected(1));
  EXPECT_TRUE(selection.isSelected(2));
  // The second press takes engine 2 out again. Nothing is selected then; the bank does not fall
  // back to all engines.
  click(twin, "Select_Engine_2");
  EXPECT_FALSE(selection.isSelected(1));
  EXPECT_FALSE(selection.isSelected(2));
  click(twin, "All_Engines_Switch");
  EXPECT_EQ(startModeOf(twin, 1), 0u) << "all-engines commands reach no engine";
  EXPECT_EQ(startModeOf(twin, 2), 0u);
  click(twin, "Select_All_Engines");
  EXPECT_EQ(selection.m_bAllEngines, 1);
  click(twin, "Select_All_Engines");
  EXPECT_EQ(selection.m_bAllEngines, 0) << "a second press on a twin clears it";

  CPlane* fighter = pilotedFighter();
  ASSERT_NE(fighter, nullptr);
  // The bank is built together with the flight model, so this has to come before the first click.
  ASSERT_TRUE(fighter->initTVK());
  // With one engine neither button may end the all-engines selection, or the common lever would be
  // left with no engine to lead.
  click(fighter, "Select_Engine_1");
  click(fighter, "Select_All_Engines");
  EXPECT_EQ(bank(fighter).m_bAllEngines, 1) << "a single engine stays selected";
  EXPECT_FALSE(bank(fighter).m_Sets[1].m_bSelected);
}

TEST_F(EngineControlsTest, TheAllEnginesSwitchStopsWhenOneSelectedEngineIsActiveAndStartsOtherwise)
{
  CPlane* twin = pilotedTwin();
  ASSERT_NE(twin, nullptr);
  click(twin, "All_Engines_Switch");
  EXPECT_NE(startModeOf(twin, 1), 0u) << "none active: both start";
  EXPECT_NE(startModeOf(twin, 2), 0u);
  click(twin, "All_Engines_Switch");
  EXPECT_GE(startModeOf(twin, 1), TVK::CAECS::STOP_MODE_SHUTDOWN) << "starting counts as active: both stop";
  EXPECT_GE(startModeOf(twin, 2), TVK::CAECS::STOP_MODE_SHUTDOWN);

  CPlane* other = pilotedTwin();
  ASSERT_NE(other, nullptr);
  // Engine 2 alone is starting here, so the common switch meets one active and one idle engine: a
  // single active one is enough to make it stop.
  click(other, "Engine_2_Switch");
  EXPECT_EQ(startModeOf(other, 1), 0u) << "an engine's own switch";
  EXPECT_NE(startModeOf(other, 2), 0u);
  click(other, "All_Engines_Switch");
  EXPECT_GE(startModeOf(other, 2), TVK::CAECS::STOP_MODE_SHUTDOWN);
}

TEST_F(EngineControlsTest, HeldIgnitionIsOnAtThePressAndOffAtTheRelease)
{
  CPlane* twin = pilotedTwin();
  ASSERT_NE(twin, nullptr);
  auto* engine1 = dynamic_cast<TVK::CPistonEngine*>(engineOf(twin, 1));
  auto* engine2 = dynamic_cast<TVK::CPistonEngine*>(engineOf(twin, 2));
  // The ignition is read through the piston engine type, so both casts must succeed before the
  // tests below use them.
  ASSERT_TRUE(engine1 && engine2);
  press("Engine_2_Ignition", true);
  commandStep(twin);
  EXPECT_FALSE(engine1->getIgnition());
  EXPECT_TRUE(engine2->getIgnition());
  // A step without a new button event: the ignition has to last as long as the button is held, not
  // for one step.
  commandStep(twin);
  EXPECT_TRUE(engine2->getIgnition()) << "held";
  press("Engine_2_Ignition", false);
  commandStep(twin);
  EXPECT_FALSE(engine2->getIgnition());
  // Pressed and released twice within one step: on, off, on, off.
  for (bool down : {true, false, true, false})
    press("All_Engines_Ignition", down);
  // The four events wait for this one step and are taken in order, so the last release decides and
  // no engine is left with its ignition on.
  commandStep(twin);
  EXPECT_FALSE(engine1->getIgnition());
  EXPECT_FALSE(engine2->getIgnition());
}

// All engines selected and manual: each engine keeps its offset from the common lever, and the
// offsets fade out within the last tenth of travel.
TEST_F(EngineControlsTest, TheCommonLeverMovesBothEnginesWithTheirDifferenceAndTheyMeetAtTheEnd)
{
  CPlane* twin = pilotedTwin();
  ASSERT_NE(twin, nullptr);
  commandStep(twin);
  // An engine's own lever takes the engine over at its first move, its input jumping to where the
  // engine's lever stands; it drives the lever from its next move on.
  move(twin, "RPC_ENGINE_1_THROTTLE", 0.7);
  EXPECT_EQ(modeOf(twin, 1), 4);
  // The 0.7 is not used: the engine's lever stood at 0, so the input is put back there and the
  // engine does not leap.
  EXPECT_NEAR(inputOf("RPC_ENGINE_1_THROTTLE"), 0.0, 1e-6);
  move(twin, "RPC_ENGINE_1_THROTTLE", 0.3);
  move(twin, "RPC_ENGINE_2_THROTTLE", 0.5);
  // The same value is sent twice because the first move is spent on the take-over, which puts the
  // input back to the lever.
  move(twin, "RPC_ENGINE_2_THROTTLE", 0.5);
  EXPECT_EQ(modeOf(twin, 1), 4);
  EXPECT_EQ(modeOf(twin, 2), 4);
  EXPECT_NEAR(lever(twin, 1), 0.3, 1e-6);
  EXPECT_NEAR(lever(twin, 2), 0.5, 1e-6);
  // The first move of the common lever collects the engines: it stands at their mean.
  move(twin, "RPC_ALL_ENGINES_THROTTLES", 0.45);
  EXPECT_EQ(modeOf(twin, 0), 0);
  EXPECT_EQ(modeOf(twin, 1), 2);
  EXPECT_EQ(modeOf(twin, 2), 2);
  EXPECT_NEAR(inputOf("RPC_ALL_ENGINES_THROTTLES"), 0.4, 1e-6) << "the common input jumps to the mean";
  EXPECT_NEAR(lever(twin, 1), 0.3, 1e-6);
  EXPECT_NEAR(lever(twin, 2), 0.5, 1e-6);
  struct Case
  {
    double m_dCommon, m_dFirst, m_dSecond;
  };
  // Up to 0.9 the offsets of 0.1 hold in full: 0.6 gives 0.5 and 0.7. Past that they shrink with
  // the travel left: at 0.95 half remains, giving 0.9 and 1.0; at 0.99 a tenth, giving 0.98 and
  // 1.0. The last case goes back to 0.7 to show that the offsets were faded, not lost.
  const Case cases[] = {{0.5, 0.4, 0.6}, {0.6, 0.5, 0.7}, {0.95, 0.9, 1.0}, {0.99, 0.98, 1.0}, {1.0, 1.0, 1.0},
                        {0.7, 0.6, 0.8}};
  for (const Case& c : cases)
  {
    move(twin, "RPC_ALL_ENGINES_THROTTLES", c.m_dCommon);
    EXPECT_NEAR(lever(twin, 1), c.m_dFirst, 1e-6) << c.m_dCommon;
    EXPECT_NEAR(lever(twin, 2), c.m_dSecond, 1e-6) << c.m_dCommon;
    EXPECT_NEAR(TVK::CEngineLevers::getControl(*engineOf(twin, 2), THROTTLE), c.m_dSecond, 1e-6)
      << "handed to the flight model";
  }
  // Engine 2's own lever takes it over again.
  move(twin, "RPC_ENGINE_2_THROTTLE", 0.2);
  EXPECT_EQ(modeOf(twin, 2), 4);
  EXPECT_NEAR(lever(twin, 2), 0.8, 1e-6);
  // Engine 2 stood at 0.7 + 0.1 = 0.8, so its input is moved there first and the 0.2 takes effect
  // with the second move.
  EXPECT_NEAR(inputOf("RPC_ENGINE_2_THROTTLE"), 0.8, 1e-6);
  move(twin, "RPC_ENGINE_2_THROTTLE", 0.2);
  EXPECT_NEAR(lever(twin, 2), 0.2, 1e-6);
  EXPECT_NEAR(lever(twin, 1), 0.6, 1e-6) << "engine 1 stays";
}

TEST_F(EngineControlsTest, WithOneEngineSelectedOnlyItFollowsTheCommonLever)
{
  CPlane* twin = pilotedTwin();
  ASSERT_NE(twin, nullptr);
  commandStep(twin);
  move(twin, "RPC_ALL_ENGINES_THROTTLES", 0.5);
  // Kept as read: what matters is that engine 2 stays where it was once it is no longer selected.
  const double second = lever(twin, 2);
  click(twin, "Select_Engine_1");
  move(twin, "RPC_ALL_ENGINES_THROTTLES", 0.7);
  EXPECT_EQ(modeOf(twin, 0), 1);
  EXPECT_EQ(modeOf(twin, 1), 3);
  // The selected engine's offset decays at the axis rate, 1.5 a second.
  EXPECT_NEAR(lever(twin, 1), 0.53, 1e-6);
  // The remaining 0.17 needs 0.17 / 0.03, so just under six steps; the lever must then rest at 0.7
  // and not run past it.
  for (int step = 0; step < 6; ++step)
    commandStep(twin);
  EXPECT_NEAR(lever(twin, 1), 0.7, 1e-6);
  EXPECT_NEAR(lever(twin, 2), second, 1e-6);
}

TEST_F(EngineControlsTest, AFlightModelResetPutsTheCommonLeverAtTheMean)
{
  CPlane* twin = pilotedTwin();
  ASSERT_NE(twin, nullptr);
  commandStep(twin);
  // The levers are set from the flight model's side, with no input moved. The next command step
  // has to adopt them: the engines keep 0.2 and 0.6, and the common lever goes to their mean, (0.2
  // + 0.6) / 2 = 0.4.
  engineOf(twin, 1)->reSetEngineAxisCommand(THROTTLE, 0.2);
  engineOf(twin, 2)->reSetEngineAxisCommand(THROTTLE, 0.6);
  commandStep(twin);
  EXPECT_NEAR(lever(twin, 0), 0.4, 1e-6);
  EXPECT_NEAR(inputOf("RPC_ALL_ENGINES_THROTTLES"), 0.4, 1e-6);
  EXPECT_NEAR(lever(twin, 1), 0.2, 1e-6);
  EXPECT_NEAR(lever(twin, 2), 0.6, 1e-6);
}

TEST_F(EngineControlsTest, AnEngineNumberOutsideTheAircraftIsReported)
{
  CPlane* twin = pilotedTwin();
  ASSERT_NE(twin, nullptr);
  // Drops whatever building the aircraft reported, so that the single report counted below comes
  // from the query for engine 5; the valid number 2 must add none.
  takeReports();
  EXPECT_TRUE(twin->isEngineExist(2));
  EXPECT_FALSE(twin->isEngineExist(5));
  const auto reports = takeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first, 21);
  EXPECT_NE(reports[0].second.find("The number of Engine is out of range: [1...2]! numEngine = 5\nAirplane model name: \""),
            std::string::npos)
    << reports[0].second;
}
} // namespace PlaneTest

namespace PlaneTest
{
// Once per aircraft the twin (type 30) couples every engine's inlet cowl lever to the common one;
// every step the throttles take the least movement value as their rate.
TEST_F(EngineControlsTest, TheTwinsInletCowlsFollowTheCommonLeverAndTheThrottlesTakeTheirRate)
{
  CPlane* twin = pilotedTwin();
  ASSERT_NE(twin, nullptr);
  constexpr int COWL = TVK::ENGINE_AXIS_IN_COWL_SHUTTER;
  twin->checkInputAxesSettings();
  // The bank was built with a rate of 1.5; this pass replaces it for the throttles of the common
  // set and of both engines.
  for (int set = 0; set <= 2; ++set)
    EXPECT_EQ(bank(twin).getAxis(set, THROTTLE).m_dRate, 2.0) << set;
  for (int engine = 1; engine <= 2; ++engine)
  {
    const SInputAxisData& cowl = bank(twin).getAxis(engine, COWL);
    EXPECT_EQ(cowl.m_LockerData.m_bSwitch, 1) << engine;
    EXPECT_EQ(cowl.m_LockerData.m_pMasterAxis, &bank(twin).getAxis(0, COWL));
    // Without an input of its own the engine's lever cannot pull against its master.
    EXPECT_EQ(cowl.m_pInput, nullptr) << "let go of its own input";
  }
  EXPECT_EQ(bank(twin).getAxis(0, COWL).m_LockerData.m_bSwitch, 0) << "the common lever is the master";
  // The pass only sets up the coupling; the levers are brought together by a command step.
  commandStep(twin);
  for (int engine = 1; engine <= 2; ++engine)
    EXPECT_NEAR(lever(twin, engine, COWL), lever(twin, 0, COWL), 1e-9) << "engaged: at the common lever";
}

// Types 52 and 62 copy each engine's turbo-supercharger interconnect into the engine's record at
// every pass: the switch as the pass's button left it, the coupling as the last pass left it.
TEST_F(EngineControlsTest, TheTurboInterconnectOfTypes52And62IsCopiedIntoTheEngineRecord)
{
  for (const int type : {52, 62})
  {
    SCOPED_TRACE(type);
    CPlane* fighter = pilotedFighterOfType(type);
    ASSERT_NE(fighter, nullptr);
    ASSERT_EQ(fighter->getPlaneType(), type);
    // Both references stay on live data, so each check below reads the state after the latest
    // step.
    const SInterconnectLockerData& turbo = bank(fighter).getAxis(1, TVK::ENGINE_AXIS_TURBO_SUPERCHARGER).m_LockerData;
    const SPlaneEngine& record = fighter->getEngineRecord(0);
    commandStep(fighter);
    EXPECT_EQ(record.m_bInterconnectSwitch, 0);
    press("Engine_Interconnect_Turbo", true);
    for (int step = 0; step < 4; ++step)
    {
      // Read before the step: the record gets the coupling as the previous pass left it and so
      // trails the locker by one pass. Read afterwards, the two would differ in the step where the
      // coupling engages.
      const std::uint8_t engaged = turbo.m_bEngaged;
      commandStep(fighter);
      // The button is let go after the first step and the switch must stay on: a press toggles it,
      // holding is not needed.
      press("Engine_Interconnect_Turbo", false);
      EXPECT_EQ(record.m_bInterconnectSwitch, 1) << step;
      EXPECT_EQ(record.m_bInterconnectEngaged, engaged) << step;
    }
    EXPECT_EQ(record.m_bInterconnectEngaged, 1) << "the throttle and the turbo lever stand together";
    click(fighter, "Engine_Interconnect_Turbo");
    EXPECT_EQ(record.m_bInterconnectSwitch, 0);
  }
}

// An engine that catches while the other selected engine runs takes over that engine's levers:
// starting (1), caught (2), the levers handed over at the next pass (0).
TEST_F(EngineControlsTest, AStartedEngineTakesOverTheRunningSelectedEnginesMeanLevers)
{
  CPlane* twin = pilotedTwin();
  ASSERT_NE(twin, nullptr);
  // The start mode has to be set before the aircraft is placed, as placing it is what brings the
  // engines up running.
  twin->setStartMode(1);
  twin->setPosition(0.0, 0.0, 0.0);
  ASSERT_TRUE(engineOf(twin, 2)->getState()) << "placed running";
  engineOf(twin, 1)->stopEngine();
  // Waits for the shutdown to finish as well as for the engine to stop: while the start mode is
  // not off, the engine still counts as active and its switch would not start it. At most 500
  // steps, 10 s.
  for (int step = 0; step < 500 && (engineOf(twin, 1)->getState() ||
                                    engineOf(twin, 1)->getPointerToAECS()->getStartMode() != TVK::CAECS::START_MODE_OFF);
       ++step)
    twin->CPhysicsBody::update(0.02);
  ASSERT_FALSE(engineOf(twin, 1)->getState());
  commandStep(twin);
  // The first move hands engine 2 to its own lever, the second sets it to 0.45, the value engine 1
  // is to take over.
  move(twin, "RPC_ENGINE_2_THROTTLE", 0.3);
  move(twin, "RPC_ENGINE_2_THROTTLE", 0.45);
  ASSERT_NEAR(lever(twin, 2), 0.45, 1e-6);
  click(twin, "Engine_1_Switch");
  EXPECT_EQ(twin->getEngineStartUpStatus(0), 1) << "starting";
  int step = 0;
  // Physics steps alone, up to 30 s, with no command step between them: the hand-over happens in a
  // command step and would reset the status before the 2 could be seen.
  for (; step < 1500 && twin->getEngineStartUpStatus(0) != 2; ++step)
    twin->CPhysicsBody::update(0.02);
  ASSERT_EQ(twin->getEngineStartUpStatus(0), 2) << "caught after " << step << " steps";
  commandStep(twin);
  EXPECT_EQ(twin->getEngineStartUpStatus(0), 0);
  // Engine 2 is the one other running engine, so the mean is its own 0.45. It reaches the flight
  // model first; the bank's lever follows in the next command step.
  EXPECT_NEAR(TVK::CEngineLevers::getControl(*engineOf(twin, 1), THROTTLE), 0.45, 1e-6);
  commandStep(twin);
  EXPECT_NEAR(lever(twin, 1), 0.45, 1e-6) << "the bank takes the engine's lever over";
}
} // namespace PlaneTest
