// The pilot: its switch bytes as the aircraft reads them, its hands on and off the controls, and
// the signals it hands to the aeroplane.
#include "tests/interfaces/flightmodel/FlightFixture.h"

#include "interfaces/flightmodel/Pilot.h"

#include <functional>

#include <cstring>
#include <vector>

using namespace flighttest;

namespace
{
// The bytes at the pilot's address, as the aircraft reads them.
std::vector<unsigned char> rawBytes(const CPilot& pilot)
{
  // The copy takes the first PILOT_SWITCHES_COUNT bytes of the object itself, so it relies on the
  // switch block lying at offset 0 with one byte per switch. A virtual function table or any
  // member placed ahead of the block would shift the bytes and break the comparisons below.
  std::vector<unsigned char> bytes(PILOT_SWITCHES_COUNT);
  std::memcpy(bytes.data(), &pilot, bytes.size());
  return bytes;
}

// A sequence of setSwitch calls, applied in the order given to a new pilot, and the value switch 0
// must hold after the last of them.
struct SSwitchCase
{
  const char* m_szName;
  std::vector<std::pair<int, bool>> m_Sets;
  unsigned char m_ucSummary;
};

TEST(PilotSwitchTest, SwitchesOneToSevenKeepSwitchZeroTheirOr)
{
  // The row with two switches tells an OR from a copy of the last value: 2 and 5 go on, 2 goes
  // off, 5 still holds, so the summary stays 1. The last two rows fix when it is recomputed: a
  // direct write to switch 0 survives by itself, but clearing 4, which was already off, brings it
  // back to 0.
  const std::vector<SSwitchCase> cases = {
    {"none set", {}, 0},
    {"auto throttle", {{1, true}}, 1},
    {"each of 1..7", {{7, true}}, 1},
    {"set then cleared", {{3, true}, {3, false}}, 0},
    {"one of two cleared", {{2, true}, {5, true}, {2, false}}, 1},
    {"radiator switches are not summed", {{8, true}, {11, true}}, 0},
    {"easy flight and air start are not summed", {{15, true}, {17, true}}, 0},
    {"a direct switch 0 stands until 1..7 change", {{0, true}}, 1},
    {"then 1..7 recompute it", {{0, true}, {4, false}}, 0},
  };
  for (const SSwitchCase& c : cases)
  {
    // A new pilot for each row, since a switch left on by an earlier row would hold the summary at
    // 1.
    CPilot pilot;
    // The returned bool says that the number was accepted, not what the switch now holds: clearing
    // switch 3 also answers true.
    for (const auto& [index, value] : c.m_Sets)
      EXPECT_TRUE(pilot.setSwitch(index, value)) << c.m_szName;
    EXPECT_EQ(pilot.getSwitch(0), c.m_ucSummary) << c.m_szName;
    // Memory is checked besides the getter, because a getter that worked out the OR on demand
    // would hide a stale byte 0 from a reader of the raw block.
    EXPECT_EQ(rawBytes(pilot)[0], c.m_ucSummary) << c.m_szName;
  }
}

TEST(PilotSwitchTest, TheFirstEighteenBytesAreTheSwitches)
{
  CPilot pilot;
  EXPECT_EQ(rawBytes(pilot), std::vector<unsigned char>(PILOT_SWITCHES_COUNT, 0));
  for (int index : {1, 6, 9, 14, 15, 17})
    pilot.setSwitch(index, true);
  std::vector<unsigned char> expected(PILOT_SWITCHES_COUNT, 0);
  // Index 0 is expected although the loop above never sets it: 1 and 6 are among the summed
  // switches and raise it. Comparing the whole block also catches a write that lands on a
  // neighbouring switch.
  for (int index : {0, 1, 6, 9, 14, 15, 17})
    expected[std::size_t(index)] = 1;
  EXPECT_EQ(rawBytes(pilot), expected);
  EXPECT_EQ(std::memcmp(pilot.getSwitchBytes(), expected.data(), expected.size()), 0);
  for (int index = 0; index < PILOT_SWITCHES_COUNT; ++index)
    EXPECT_EQ(pilot.getSwitch(index), expected[std::size_t(index)]) << index;
}

TEST(PilotSwitchTest, NumbersOutsideTheBlockAreRefused)
{
  CPilot pilot;
  // Both nearest numbers outside the valid range 0..17 are tried, then a distant one. A refused
  // number reads as 0, the same as a switch that is off, so only setSwitch tells the two apart.
  for (int index : {-1, 18, 1000})
  {
    EXPECT_FALSE(pilot.setSwitch(index, true)) << index;
    EXPECT_EQ(pilot.getSwitch(index), 0) << index;
  }
  EXPECT_EQ(rawBytes(pilot), std::vector<unsigned char>(PILOT_SWITCHES_COUNT, 0));
  // The direction mode is a flag kept outside the switch block: turning it on must leave the bytes
  // the aircraft reads at zero.
  pilot.setCommandedDirectionMode(true);
  EXPECT_TRUE(pilot.getCommandedDirectionMode());
  EXPECT_EQ(rawBytes(pilot), std::vector<unsigned char>(PILOT_SWITCHES_COUNT, 0));
}

TEST(PilotHandsTest, SignalsAreClampedAndNonFiniteOnesRefused)
{
  // The reports are static state shared by all tests, so they are emptied first; otherwise the
  // count of one below could include somebody else's report.
  CDebugInfo::clearReports();
  // An empty sink keeps the expected complaint out of the log. The report is still collected,
  // which is what the check on getReports needs.
  CDebugInfo::setLogSink([](const std::string&) {});
  CPilot pilot;
  // One signal within the range -1..1 and one beyond each end: 0.25 passes unchanged, 3.0 becomes
  // 1.0 and -7.0 becomes -1.0.
  pilot.setYawSignal(0.25);
  pilot.setPitchSignal(3.0);
  pilot.setRollSignal(-7.0);
  EXPECT_EQ(pilot.getYawSignal(), 0.25);
  EXPECT_EQ(pilot.getPitchSignal(), 1.0);
  EXPECT_EQ(pilot.getRollSignal(), -1.0);
  // NaN compares false with both limits, so clamping alone can't be relied on to stop it. The
  // refusal keeps the previous 0.25 rather than falling back to zero.
  pilot.setYawSignal(std::nan(""));
  EXPECT_EQ(pilot.getYawSignal(), 0.25);
  ASSERT_EQ(CDebugInfo::getReports().size(), 1u);
  EXPECT_EQ(CDebugInfo::getReports()[0].m_sText, "A non-finite signal was refused! (axis 0)");
  // A refused signal is not a release of the controls, so it must not raise the re-set flag.
  EXPECT_FALSE(pilot.isYawControlReSet());
  CDebugInfo::clearReports();
  // The sink is static as well and would stay silent for later tests if it were not put back.
  CDebugInfo::setLogSink(nullptr);
}

// One way of losing control and the three states it must leave. They are separate: the dead pilot
// is not reported as unconscious, and the unconscious one is still alive and in his seat.
struct SHandsCase
{
  const char* m_szName;
  std::function<void(CPilot&)> m_Do;
  bool m_bAlive, m_bLOC, m_bInCockpit;
};

TEST(PilotHandsTest, ThePilotWhoCannotFlyLetsGoAndTheInputIsReSetOnce)
{
  const std::vector<SHandsCase> cases = {
    {"killed", [](CPilot& p) { p.setLife(0.0); }, false, false, true},
    {"blacked out", [](CPilot& p) { p.setLossOfConsciousness(1.0); }, true, true, true},
    {"bailed out", [](CPilot& p) { p.outCockpit(); }, true, false, false},
  };
  for (const SHandsCase& c : cases)
  {
    CPilot pilot;
    // All three axes start away from zero, so the zeros checked below can come only from letting
    // go.
    pilot.setYawSignal(0.5), pilot.setPitchSignal(0.5), pilot.setRollSignal(0.5);
    c.m_Do(pilot);
    EXPECT_EQ(pilot.isAlive(), c.m_bAlive) << c.m_szName;
    EXPECT_EQ(pilot.isLOC(), c.m_bLOC) << c.m_szName;
    EXPECT_EQ(pilot.isInCockpit(), c.m_bInCockpit) << c.m_szName;
    EXPECT_FALSE(pilot.isControlling()) << c.m_szName;
    EXPECT_EQ(pilot.getYawSignal(), 0.0) << c.m_szName;
    EXPECT_EQ(pilot.getPitchSignal(), 0.0) << c.m_szName;
    EXPECT_EQ(pilot.getRollSignal(), 0.0) << c.m_szName;
    // Asking for the re-set flag also clears it, which is why the same yaw question answers true
    // here and false three lines on. Each axis has its own flag: reading yaw leaves those of pitch
    // and roll raised.
    EXPECT_TRUE(pilot.isYawControlReSet()) << c.m_szName;
    EXPECT_TRUE(pilot.isPitchControlReSet()) << c.m_szName;
    EXPECT_TRUE(pilot.isRollControlReSet()) << c.m_szName;
    EXPECT_FALSE(pilot.isYawControlReSet()) << c.m_szName;
    // Without hands on the controls a valid signal is dropped, not stored for later: the pitch
    // still reads 0.
    pilot.setPitchSignal(0.7);
    EXPECT_EQ(pilot.getPitchSignal(), 0.0) << c.m_szName;
  }
}

TEST(PilotHandsTest, ComingToTakesTheControlsBackFromTheCentre)
{
  CPilot pilot;
  EXPECT_EQ(pilot.getLossOfConsciousness(), 0.0);
  // The pilot stays conscious right up to the limit: 0.99 is not yet a loss, while 2.0 is clamped
  // to 1.0 and is.
  pilot.setLossOfConsciousness(0.99);
  EXPECT_FALSE(pilot.isLOC());
  pilot.setLossOfConsciousness(2.0);
  EXPECT_TRUE(pilot.isLOC());
  EXPECT_EQ(pilot.getLossOfConsciousness(), 1.0);
  // The answer is thrown away on purpose: the call consumes the flag raised by the blackout, so
  // the true read after recovery must come from taking the controls back.
  pilot.isPitchControlReSet();
  pilot.setLossOfConsciousness(0.3);
  EXPECT_TRUE(pilot.isControlling());
  EXPECT_TRUE(pilot.isPitchControlReSet());
  pilot.setPitchSignal(0.4);
  EXPECT_EQ(pilot.getPitchSignal(), 0.4);
  // An injury short of death neither takes the hands off nor raises the flag, which the question
  // above has already cleared.
  pilot.setLife(0.5);
  EXPECT_TRUE(pilot.isAlive());
  EXPECT_EQ(pilot.getLife(), 0.5);
  EXPECT_FALSE(pilot.isPitchControlReSet());
}

class PilotFlightTest : public FlightFixture
{
};

TEST_F(PilotFlightTest, TheSignalsReachTheControlSystem)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 1000.0, 120.0);
  CPilot pilot;
  pilot.setAeroplane(plane.get());
  EXPECT_EQ(pilot.getAeroplane(), plane.get());
  const CControlSystem& controls = plane->getControlSystem();
  // Three different values, one of them negative, so that swapped axes or a lost sign would show.
  pilot.setYawSignal(0.2), pilot.setPitchSignal(-0.3), pilot.setRollSignal(0.4);
  pilot.simulation(0.02);
  EXPECT_EQ(controls.getChannelSignal(CHANNEL_YAW), 0.2);
  EXPECT_EQ(controls.getChannelSignal(CHANNEL_PITCH), -0.3);
  EXPECT_EQ(controls.getChannelSignal(CHANNEL_ROLL), 0.4);
  // The channels hold the signals after the pilot's own step; the control surfaces are read only
  // after the aeroplane has flown, as its control system has to carry them over.
  fly(*plane, 0.2);
  EXPECT_EQ(plane->getControl(CONTROL_RUDDER), 0.2);
  EXPECT_EQ(plane->getControl(CONTROL_ELEVATOR), -0.3);
  EXPECT_EQ(plane->getControl(CONTROL_AILERON), 0.4);
  pilot.setLife(0.0);
  // The dead pilot's step still has to run: it delivers the zeros that replace the last signals in
  // the channels.
  pilot.simulation(0.02);
  EXPECT_EQ(controls.getChannelSignal(CHANNEL_PITCH), 0.0);
  EXPECT_EQ(controls.getChannelSignal(CHANNEL_ROLL), 0.0);
  EXPECT_EQ(controls.getChannelSignal(CHANNEL_YAW), 0.0);
}

TEST_F(PilotFlightTest, TurnsAndTheCommandedDirectionOverrideTheHands)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 1000.0, 120.0);
  CPilot pilot(plane.get());
  const CControlSystem& controls = plane->getControlSystem();
  // This hand signal stays stored under the turn commands and must reappear in the yaw channel
  // once they end.
  pilot.setYawSignal(0.1);
  struct SCase
  {
    const char* m_szName;
    std::function<void()> m_Do;
    double m_dYaw, m_dPitch, m_dRoll;
  };
  // The rows share one pilot and build on each other, so their order matters. In direction mode a
  // commanded yaw of 0.2 gives a roll of 0.4 and a commanded pitch of -0.1 gives -0.2, twice the
  // command, while the yaw channel keeps the hand signal. The far yaw of -3.0 would give -6.0 and
  // is held at -1.0, with the earlier pitch command still in force.
  const std::vector<SCase> cases = {
    {"turn left", [&] { pilot.turnLeft(); }, -1.0, 0.0, 0.0},
    {"turn right", [&] { pilot.turnRight(); }, 1.0, 0.0, 0.0},
    {"ahead", [&] { pilot.ahead(); }, 0.1, 0.0, 0.0},
    {"commanded direction",
     [&]
     {
       pilot.setCommandedYaw(0.2), pilot.setCommandedPitch(-0.1);
       pilot.setCommandedDirectionMode(true);
     },
     0.1, -0.2, 0.4},
    {"a far direction saturates", [&] { pilot.setCommandedYaw(-3.0); }, 0.1, -0.2, -1.0},
    {"mode off", [&] { pilot.setCommandedDirectionMode(false); }, 0.1, 0.0, 0.0},
  };
  for (const SCase& c : cases)
  {
    c.m_Do();
    pilot.simulation(0.02);
    // Yaw is handed through unchanged and can be compared exactly; pitch and roll are calculated,
    // so they get a rounding tolerance.
    EXPECT_EQ(controls.getChannelSignal(CHANNEL_YAW), c.m_dYaw) << c.m_szName;
    EXPECT_NEAR(controls.getChannelSignal(CHANNEL_PITCH), c.m_dPitch, 1e-12) << c.m_szName;
    EXPECT_NEAR(controls.getChannelSignal(CHANNEL_ROLL), c.m_dRoll, 1e-12) << c.m_szName;
  }
}

// A command and the test of its effect on the aeroplane. The command is run on three pilots: an
// able one, a dead one and one without an aeroplane.
struct SCommandCase
{
  const char* m_szName;
  std::function<RESULT(CPilot&)> m_Command;
  std::function<bool(CAeroplane&)> m_Done;
};

TEST_F(PilotFlightTest, CockpitCommandsReachTheirDevices)
{
  // The return type is spelled out because a lambda would otherwise deduce a value and copy the
  // controls.
  const auto cockpit = [](CAeroplane& p) -> const CCockpitControls& { return p.getCockpitControls(); };
  // Each effect must show after a single step of 0.02 s. The volume argument 255 turns the radio
  // down: 0.02 / 2 = 0.01 comes off the full 1.0. Wheels 0, 1 and 2 answer to the left, right and
  // central brakes. Of the four bombs loaded, releasing 2 leaves 2, and the jettison row starts
  // again from four and leaves none.
  const std::vector<SCommandCase> cases = {
    {"canopy", [](CPilot& p) { return p.switchCanopyCommand(); },
     [&](CAeroplane& p) { return p.getOpenCanopyCommand() && p.getCanopyPosition() > 0.0; }},
    {"canopy removed", [](CPilot& p) { return p.removeCanopyCommand(); },
     [&](CAeroplane& p) { return cockpit(p).isCanopyRemoved() && p.getOpenCockpit() == 1.0; }},
    {"radio channel", [](CPilot& p) { return p.switchRadioChannelCommand(); },
     [&](CAeroplane& p) { return cockpit(p).getRadioSelector() == 2; }},
    {"radio volume down", [](CPilot& p) { return p.setRadioReceiverVolumeCommand(255); },
     [&](CAeroplane& p) { return std::abs(cockpit(p).getRadioReceiverVolume() - (1.0 - 0.02 / 2.0)) < 1e-9; }},
    {"altimeter", [](CPilot& p) { return p.switchAltimeterPressureCommand(123.0); },
     [&](CAeroplane& p) { return cockpit(p).getAltimeterZeroHeight() == 123.0; }},
    {"contact altitude up", [](CPilot& p) { return p.setContactAltitude(1); },
     [&](CAeroplane& p) { return std::abs(cockpit(p).getContactAltitude() - 2.0) < 1e-9; }},
    {"siren", [](CPilot& p) { return p.switchAttackSirenCommand(); },
     [&](CAeroplane& p) { return cockpit(p).getAttackSiren(); }},
    {"dive system", [](CPilot& p) { return p.diveSystemCommand(true); },
     [&](CAeroplane& p) { return cockpit(p).getDiveSystem(); }},
    {"cockpit lights", [](CPilot& p) { return p.switchCockpitLightsCommand(); },
     [&](CAeroplane& p) { return cockpit(p).getCockpitLights(); }},
    {"landing lights", [](CPilot& p) { return p.switchLandingLightsCommand(); },
     [&](CAeroplane& p) { return cockpit(p).getLandingLights(); }},
    {"navigation lights", [](CPilot& p) { return p.switchNavigationLightsCommand(); },
     [&](CAeroplane& p) { return cockpit(p).getNavigationLights(); }},
    {"formation lights", [](CPilot& p) { return p.switchFormationLightsCommand(); },
     [&](CAeroplane& p) { return p.getFormationLights(); }},
    {"gunsight", [](CPilot& p) { return p.switchGunsightModeCommand(); },
     [&](CAeroplane& p) { return cockpit(p).getGunsightMode() == 1; }},
    {"bomb doors", [](CPilot& p) { return p.switchBombDoorsOpenCommand(); },
     [&](CAeroplane& p) { return p.getControl(CONTROL_BOMB_DOORS) == 1.0; }},
    {"bombs", [](CPilot& p) { return p.bombsReleaseCommand(2); }, [&](CAeroplane& p) { return p.getBombsCount() == 2; }},
    {"jettison", [](CPilot& p) { return p.jettisonStoresCommand(); },
     [&](CAeroplane& p) { return p.getBombsCount() == 0; }},
    {"brakes left", [](CPilot& p) { return p.setWheelBrakesLeftSignal(0.5); },
     [&](CAeroplane& p) { return p.getPointerToLandingGear()->getPointerToWheel(0)->getBrake() == 0.5; }},
    {"brakes right", [](CPilot& p) { return p.setWheelBrakesRightSignal(0.7); },
     [&](CAeroplane& p) { return p.getPointerToLandingGear()->getPointerToWheel(1)->getBrake() == 0.7; }},
    {"brakes central", [](CPilot& p) { return p.setWheelBrakesCentralSignal(0.3); },
     [&](CAeroplane& p) { return p.getPointerToLandingGear()->getPointerToWheel(2)->getBrake() == 0.3; }},
  };
  for (const SCommandCase& c : cases)
  {
    // A new aeroplane per row keeps one command's effect from satisfying, or upsetting, the check
    // of the next.
    auto plane = make("bomber_a");
    const double at[3] = {0.0, plane->getData().m_dRestHeight, 0.0};
    ASSERT_EQ(plane->setOnTheGround(at, 0.0, plane->getData().m_dRestPitch, 0), RESULT_OK);
    ASSERT_EQ(plane->loadBombs(4, 250.0, 0.001), RESULT_OK);
    CPilot pilot(plane.get());
    EXPECT_EQ(c.m_Command(pilot), RESULT_OK) << c.m_szName;
    // The pilot steps before the aeroplane, so whatever his step passes on is there when the
    // aeroplane simulates and the effect is read.
    pilot.simulation(0.02);
    ASSERT_EQ(plane->simulate(0.02), RESULT_OK);
    EXPECT_TRUE(c.m_Done(*plane)) << c.m_szName;

    // A pilot who cannot act changes nothing; one without an aeroplane reports.
    auto other = make("bomber_a");
    // Bombs are loaded here too, so that the bomb commands would have something to release and the
    // answer can come only from the pilot's state.
    ASSERT_EQ(other->loadBombs(4, 250.0, 0.001), RESULT_OK);
    CPilot dead(other.get());
    dead.setLife(0.0);
    EXPECT_EQ(c.m_Command(dead), RESULT_NOTHING_TO_DO) << c.m_szName;
    // Cleared just before the last command, so the one report counted belongs to it.
    CDebugInfo::clearReports();
    CPilot alone;
    EXPECT_EQ(c.m_Command(alone), RESULT_MISSING_OBJECT) << c.m_szName;
    ASSERT_EQ(CDebugInfo::getReports().size(), 1u) << c.m_szName;
    EXPECT_EQ(CDebugInfo::getReports()[0].m_sText, "The pointer to the Airplane is NULL!") << c.m_szName;
  }
}
} // namespace
