// The pilot: its switch bytes as the aircraft reads them, its hands on and off the controls, and
// the signals it hands to the aeroplane.
#include "tests/interfaces/flightmodel/FlightFixture.h"

#include "interfaces/flightmodel/Pilot.h"

#include <cstring>
#include <vector>

using namespace flighttest;

namespace
{
// The bytes at the pilot's address, as the aircraft reads them.
std::vector<unsigned char> rawBytes(const CPilot& pilot)
{
  std::vector<unsigned char> bytes(PILOT_SWITCHES_COUNT);
  std::memcpy(bytes.data(), &pilot, bytes.size());
  return bytes;
}

struct SSwitchCase
{
  const char* m_szName;
  std::vector<std::pair<int, bool>> m_Sets;
  unsigned char m_ucSummary;
};

TEST(PilotSwitchTest, SwitchesOneToSevenKeepSwitchZeroTheirOr)
{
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
    CPilot pilot;
    for (const auto& [index, value] : c.m_Sets)
      EXPECT_TRUE(pilot.setSwitch(index, value)) << c.m_szName;
    EXPECT_EQ(pilot.getSwitch(0), c.m_ucSummary) << c.m_szName;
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
  for (int index : {-1, 18, 1000})
  {
    EXPECT_FALSE(pilot.setSwitch(index, true)) << index;
    EXPECT_EQ(pilot.getSwitch(index), 0) << index;
  }
  EXPECT_EQ(rawBytes(pilot), std::vector<unsigned char>(PILOT_SWITCHES_COUNT, 0));
  pilot.setCommandedDirectionMode(true);
  EXPECT_TRUE(pilot.getCommandedDirectionMode());
  EXPECT_EQ(rawBytes(pilot), std::vector<unsigned char>(PILOT_SWITCHES_COUNT, 0));
}

TEST(PilotHandsTest, SignalsAreClampedAndNonFiniteOnesRefused)
{
  CDebugInfo::clearReports();
  CDebugInfo::setLogSink([](const std::string&) {});
  CPilot pilot;
  pilot.setYawSignal(0.25);
  pilot.setPitchSignal(3.0);
  pilot.setRollSignal(-7.0);
  EXPECT_EQ(pilot.getYawSignal(), 0.25);
  EXPECT_EQ(pilot.getPitchSignal(), 1.0);
  EXPECT_EQ(pilot.getRollSignal(), -1.0);
  pilot.setYawSignal(std::nan(""));
  EXPECT_EQ(pilot.getYawSignal(), 0.25);
  ASSERT_EQ(CDebugInfo::getReports().size(), 1u);
  EXPECT_EQ(CDebugInfo::getReports()[0].m_sText, "A non-finite signal was refused! (axis 0)");
  EXPECT_FALSE(pilot.isYawControlReSet());
  CDebugInfo::clearReports();
  CDebugInfo::setLogSink(nullptr);
}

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
    pilot.setYawSignal(0.5), pilot.setPitchSignal(0.5), pilot.setRollSignal(0.5);
    c.m_Do(pilot);
    EXPECT_EQ(pilot.isAlive(), c.m_bAlive) << c.m_szName;
    EXPECT_EQ(pilot.isLOC(), c.m_bLOC) << c.m_szName;
    EXPECT_EQ(pilot.isInCockpit(), c.m_bInCockpit) << c.m_szName;
    EXPECT_FALSE(pilot.isControlling()) << c.m_szName;
    EXPECT_EQ(pilot.getYawSignal(), 0.0) << c.m_szName;
    EXPECT_EQ(pilot.getPitchSignal(), 0.0) << c.m_szName;
    EXPECT_EQ(pilot.getRollSignal(), 0.0) << c.m_szName;
    EXPECT_TRUE(pilot.isYawControlReSet()) << c.m_szName;
    EXPECT_TRUE(pilot.isPitchControlReSet()) << c.m_szName;
    EXPECT_TRUE(pilot.isRollControlReSet()) << c.m_szName;
    EXPECT_FALSE(pilot.isYawControlReSet()) << c.m_szName;
    pilot.setPitchSignal(0.7);
    EXPECT_EQ(pilot.getPitchSignal(), 0.0) << c.m_szName;
  }
}

TEST(PilotHandsTest, ComingToTakesTheControlsBackFromTheCentre)
{
  CPilot pilot;
  EXPECT_EQ(pilot.getLossOfConsciousness(), 0.0);
  pilot.setLossOfConsciousness(0.99);
  EXPECT_FALSE(pilot.isLOC());
  pilot.setLossOfConsciousness(2.0);
  EXPECT_TRUE(pilot.isLOC());
  EXPECT_EQ(pilot.getLossOfConsciousness(), 1.0);
  pilot.isPitchControlReSet();
  pilot.setLossOfConsciousness(0.3);
  EXPECT_TRUE(pilot.isControlling());
  EXPECT_TRUE(pilot.isPitchControlReSet());
  pilot.setPitchSignal(0.4);
  EXPECT_EQ(pilot.getPitchSignal(), 0.4);
  pilot.setLife(0.5);
  EXPECT_TRUE(pilot.isAlive());
  EXPECT_EQ(pilot.getLife(), 0.5);
  EXPECT_FALSE(pilot.isPitchControlReSet());
}

class PilotFlightTest : public FlightFixture
{
};

TEST_F(PilotFlightTest, TheSignalsReachTheAeroplanesControls)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 1000.0, 120.0);
  CPilot pilot;
  pilot.setAeroplane(plane.get());
  EXPECT_EQ(pilot.getAeroplane(), plane.get());
  pilot.setYawSignal(0.2), pilot.setPitchSignal(-0.3), pilot.setRollSignal(0.4);
  pilot.simulation(0.02);
  EXPECT_EQ(plane->getControl(CONTROL_RUDDER), 0.2);
  EXPECT_EQ(plane->getControl(CONTROL_ELEVATOR), -0.3);
  EXPECT_EQ(plane->getControl(CONTROL_AILERON), 0.4);
  pilot.setLife(0.0);
  pilot.simulation(0.02);
  EXPECT_EQ(plane->getControl(CONTROL_RUDDER), 0.0);
  EXPECT_EQ(plane->getControl(CONTROL_ELEVATOR), 0.0);
  EXPECT_EQ(plane->getControl(CONTROL_AILERON), 0.0);
}
} // namespace
