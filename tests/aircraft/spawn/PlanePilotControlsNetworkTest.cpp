// A dogfight server and a game client flying the bomber it spawned: the player's stick, rudder and
// trim reach the flight-model pilot, the canopy button opens and closes the canopy, and the common
// throttle moves both engines while both are selected; the control surfaces move on the server's
// image, and the order to the gunners goes out as the pilot's radio phrase.
#include "DogfightClient.h"
#include "ImageArguments.h"
#include "RedSpawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace SimulationSystem;

namespace
{
// The bomber's elevator, ailerons and rudder, each 0.5 while centred.
constexpr std::int32_t BOMBER_ELEVATOR = 10211;
constexpr std::int32_t BOMBER_AILERONS = 10221;
constexpr std::int32_t BOMBER_RUDDER = 10231;
const std::vector<std::int32_t> BOMBER_SURFACES = {BOMBER_ELEVATOR, BOMBER_AILERONS, BOMBER_RUDDER};

struct SSticks
{
  long m_iPitch = -1, m_iRoll = -1, m_iYaw = -1, m_iTrim = -1;
  int m_iCanopy = -1, m_iPlayer = -1, m_iUpdates = -1;
};

class PlanePilotControlsNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  PlanePilotControlsNetwork() : TDogfightClientTest("Pilot controls test server") { offerOnRedField("bomber_a.txt"); }

  void input(const std::string& name, double value)
  {
    m_Client.send("input " + name + " " + std::to_string(value));
    EXPECT_EQ(m_Client.expect("input", 10000), "input") << name;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  SSticks sticks()
  {
    m_Client.send("sticks");
    std::istringstream in(m_Client.expect("sticks", 10000));
    std::string word;
    SSticks s;
    in >> word >> s.m_iPitch >> s.m_iRoll >> s.m_iYaw >> s.m_iTrim >> s.m_iCanopy >> s.m_iPlayer >> s.m_iUpdates;
    return s;
  }

  // Waits until the client's aircraft has taken that many more steps.
  void afterSteps(int count)
  {
    const int from = sticks().m_iUpdates;
    EXPECT_TRUE(waitFor([&] { return sticks().m_iUpdates >= from + count; }, 10000)) << count << " steps";
  }

  // The throttle lever × 1000 of each engine of the client's aircraft.
  std::vector<int> throttles()
  {
    m_Client.send("engines");
    std::istringstream in(m_Client.expect("engines", 10000));
    std::string word;
    int count = 0;
    in >> word >> count;
    std::vector<int> levers;
    for (int i = 0; i < count; ++i)
    {
      std::string engine;
      in >> engine;
      levers.push_back(std::stoi(engine.substr(engine.rfind(':') + 1)));
    }
    return levers;
  }

  // The client spawns in the bomber, starts it at 1500 m and sits at its controls.
  void flyBomber()
  {
    ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
    ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
    ASSERT_TRUE(waitFor([&] { return ownPlane(m_Client) != -1; }, 10000));
    m_Client.send("airstart 1500");
    ASSERT_EQ(m_Client.expect("airstart", 10000), "airstart");
    ASSERT_EQ(sticks().m_iPlayer, 1);
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};
} // namespace

TEST_F(PlanePilotControlsNetwork, TheBombersStickCanopyAndCommonThrottleAnswerThePlayer)
{
  ASSERT_NO_FATAL_FAILURE(flyBomber());

  input("RPC_PITCH", 0.5);
  input("RPC_ROLL", -0.25);
  input("RPC_YAW", 0.75);
  SSticks moved;
  EXPECT_TRUE(waitFor(
    [&] {
      moved = sticks();
      return moved.m_iPitch == -500 && moved.m_iRoll == 250 && moved.m_iYaw == 750;
    },
    20000))
    << "pitch " << moved.m_iPitch << " roll " << moved.m_iRoll << " yaw " << moved.m_iYaw;

  input("Canopy_Open_Close", 1.0);
  input("Canopy_Open_Close", 0.0);
  EXPECT_EQ(sticks().m_iCanopy, 1);
  input("Canopy_Open_Close", 1.0);
  input("Canopy_Open_Close", 0.0);
  EXPECT_EQ(sticks().m_iCanopy, 0);

  const std::vector<int> before = throttles();
  ASSERT_EQ(before.size(), 2u);
  input("RPC_ALL_ENGINES_THROTTLES", 0.6);
  std::vector<int> after;
  EXPECT_TRUE(waitFor(
    [&] {
      after = throttles();
      return after.size() == 2 && std::abs(after[0] - 600) <= 5 && std::abs(after[1] - 600) <= 5;
    },
    10000))
    << "both engines follow the common lever";
}

TEST_F(PlanePilotControlsNetwork, TheBombersTrimSurfacesAndGunnerOrderAnswerThePlayer)
{
  ASSERT_NO_FATAL_FAILURE(flyBomber());

  // The bomber's trimmers run on buttons: the pitch trimmer moves down while "up" is held and up
  // while "down" is, and stays where it was let go.
  const long start = sticks().m_iTrim;
  SSticks trimmed;
  const auto holdTrim = [&](const char* button, const std::function<bool(long)>& there, const char* what) {
    m_Client.send(std::string("input ") + button + " 1");
    EXPECT_EQ(m_Client.expect("input", 10000), "input");
    EXPECT_TRUE(waitFor(
      [&] {
        trimmed = sticks();
        return there(trimmed.m_iTrim);
      },
      20000))
      << what << ": pitch trimmer " << trimmed.m_iTrim << " from " << start;
    m_Client.send(std::string("input ") + button + " 0");
    EXPECT_EQ(m_Client.expect("input", 10000), "input");
    afterSteps(2);
  };
  holdTrim("Pitch_Trim_Switch_Up", [&](long trim) { return trim <= start - 100; }, "trimmed down");
  const long low = sticks().m_iTrim;
  holdTrim("Pitch_Trim_Switch_Dn", [&](long trim) { return trim >= low + 100; }, "trimmed up");
  const long high = sticks().m_iTrim;
  afterSteps(10);
  EXPECT_EQ(sticks().m_iTrim, high) << "let go, it stays";

  // The surfaces on the server's image of the bomber move over with the stick and pedals.
  std::vector<long> rest;
  CImages server;
  ASSERT_TRUE(waitFor(
    [&] {
      server = serverImages(m_World, BOMBER_SURFACES);
      rest.clear();
      for (std::int32_t id : BOMBER_SURFACES)
        rest.push_back(imageValue(server, "bomber_a", BOMBER_SURFACES, id));
      return std::all_of(rest.begin(), rest.end(), [](long v) { return v >= 0; });
    },
    20000))
    << "at rest: server" << imagesText(server);
  input("RPC_PITCH", 0.8);
  input("RPC_ROLL", -0.8);
  input("RPC_YAW", 0.8);
  EXPECT_TRUE(waitFor(
    [&] {
      server = serverImages(m_World, BOMBER_SURFACES);
      bool all = true;
      for (std::size_t i = 0; i < BOMBER_SURFACES.size(); ++i)
        all = all && std::abs(imageValue(server, "bomber_a", BOMBER_SURFACES, BOMBER_SURFACES[i]) - rest[i]) >= 200;
      return all;
    },
    20000))
    << "over: server" << imagesText(server) << ", at rest " << rest[0] << " " << rest[1] << " " << rest[2];

  // The order to fire at will: with the radio on, the pilot hears his own order in the cockpit.
  m_Client.send("cockpit");
  ASSERT_EQ(m_Client.expect("cockpit", 10000), "cockpit");
  // The radio equipment's step tunes the receiver in after the controls step: a step first.
  afterSteps(2);
  input("AI_TURRET_ACT_BY_YOURSELF", 1.0);
  input("AI_TURRET_ACT_BY_YOURSELF", 0.0);
  EXPECT_EQ(m_Client.expect("radio text ", 15000), "radio text Gunners, fire at will");
  EXPECT_EQ(m_Client.expect("radio sample ", 5000), "radio sample 50");
}
