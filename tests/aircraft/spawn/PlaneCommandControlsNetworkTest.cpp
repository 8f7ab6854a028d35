// A dogfight server and a game client flying the fighter it spawned: its flaps, wheel and parking
// brakes, lights and gear answer the player's buttons and axes; held triggers end once the pilot
// has bailed out.
#include "DogfightClient.h"
#include "RedSpawn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

using namespace SimulationSystem;

namespace
{
// The client's "controls" answer, its numbers in the order of the fields. A field that a short
// answer doesn't reach stays -1, which fails the checks for 0 and 1.
struct SControls
{
  int m_iGearDown = -1;
  int m_iFlaps = -1;
  // In hundredths of the axis: an input of 0.5 is expected to read about 50.
  long m_iBrakes = -1;
  int m_iParking = -1;
  int m_iLanding = -1;
  int m_iNavigation = -1;
  int m_iFiring = -1;
  int m_iPilot = -1;
  int m_iUpdates = -1;
};

class PlaneCommandControls : public TDogfightClientTest<CMissionWorld>
{
protected:
  PlaneCommandControls() : TDogfightClientTest("Command controls test server") {}

  static void settle(int ms = 300) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  // The pause after the answer gives the client's frames time to act on the value before the next
  // command.
  void input(const std::string& name, double value)
  {
    m_Client.send("input " + name + " " + std::to_string(value));
    EXPECT_EQ(m_Client.expect("input", 10000), "input") << name;
    settle();
  }
  // Press and release lie at least 300 ms apart, one settle() each, so the client can see the
  // button down.
  void click(const std::string& name)
  {
    input(name, 1.0);
    input(name, 0.0);
  }
  void place(const std::string& command)
  {
    m_Client.send(command);
    // The answer is matched by the command's first word: "airstart 1500" waits for "airstart".
    // Without a space find() gives npos and the whole command is the verb, as with "park".
    const std::string verb = command.substr(0, command.find(' '));
    EXPECT_EQ(m_Client.expect(verb, 10000), verb) << command;
  }

  SControls controls()
  {
    m_Client.send("controls");
    std::istringstream in(m_Client.expect("controls", 10000));
    std::string word;
    SControls c;
    in >> word >> c.m_iGearDown >> c.m_iFlaps >> c.m_iBrakes >> c.m_iParking >> c.m_iLanding >> c.m_iNavigation >>
      c.m_iFiring >> c.m_iPilot >> c.m_iUpdates;
    return c;
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};
} // namespace

TEST_F(PlaneCommandControls, TheFightersFlapsBrakesLightsAndGearAnswerThePlayerItsTriggersEndWhenThePilotBailsOut)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  ASSERT_TRUE(waitFor([&] { return ownPlane(m_Client) != -1; }, 10000));
  place("park");
  SControls before = controls();
  // The pilot must be seated now, or his absence at the end would prove nothing.
  ASSERT_EQ(before.m_iPilot, 1);
  EXPECT_EQ(before.m_iGearDown, 1);
  EXPECT_EQ(before.m_iFlaps, 0);
  EXPECT_EQ(before.m_iParking, 0);
  EXPECT_EQ(before.m_iLanding, 0);

  // Held through the brake input and three clicks, over two seconds, so the flaps can run past the
  // first detent.
  input("Flaps_Dn", 1.0);
  input("RPC_WHEEL_BRAKES", 0.5);
  click("Parking_Brakes");
  click("Landing_Lights");
  click("Navigation_Lights");
  SControls parked = controls();
  EXPECT_GT(parked.m_iFlaps, 1) << "running down to the last detent";
  EXPECT_NEAR(parked.m_iBrakes, 50, 5);
  EXPECT_EQ(parked.m_iParking, 1);
  EXPECT_EQ(parked.m_iLanding, 1);
  EXPECT_EQ(parked.m_iNavigation, 1);
  input("Flaps_Dn", 0.0);
  input("RPC_WHEEL_BRAKES", 0.0);
  // A second click switches these lights off again; the landing lights must stay on.
  click("Navigation_Lights");
  parked = controls();
  EXPECT_EQ(parked.m_iBrakes, 0);
  EXPECT_EQ(parked.m_iNavigation, 0);
  EXPECT_EQ(parked.m_iLanding, 1);

  place("airstart 1500");
  click("Gear_Up");
  EXPECT_TRUE(waitFor([&] { return controls().m_iGearDown == 0; }, 10000)) << "the gear stays down";

  // Triggers held as the pilot leaves: his aircraft's guns let go at its next step.
  input("All_Guns_Fire", 1.0);
  EXPECT_TRUE(waitFor([&] { return controls().m_iFiring > 0; }, 10000)) << "no gun has a fire command";
  int open = 0;
  ASSERT_TRUE(waitFor(
    [&] {
      m_Client.send("canopy");
      std::sscanf(m_Client.expect("canopy", 10000).c_str(), "canopy %d", &open);
      return open >= 100;
    },
    20000));
  input("BC_EJECT", 1.0);
  input("BC_EJECT", 0.0);
  // Outlives the wait, so the firing state checked below comes from the very answer that first
  // shows him gone.
  SControls left;
  ASSERT_TRUE(waitFor(
    [&] {
      left = controls();
      return left.m_iPilot == 0;
    },
    20000))
    << "the pilot never left";
  // The fire button is still down here, so a zero comes from his leaving, not from a release.
  EXPECT_EQ(left.m_iFiring, 0) << "the triggers are still held";
  input("All_Guns_Fire", 0.0);
}
