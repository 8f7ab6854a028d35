// A dogfight server and a game client flying the bomber it spawned: the player's stick, rudder and
// trim reach the flight-model pilot, the canopy button opens and closes the canopy, and the common
// throttle moves both engines while both are selected.
#include "DogfightClient.h"
#include "RedSpawn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace SimulationSystem;

namespace
{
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

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};
} // namespace

TEST_F(PlanePilotControlsNetwork, TheBombersStickCanopyAndCommonThrottleAnswerThePlayer)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  ASSERT_TRUE(waitFor([&] { return ownPlane(m_Client) != -1; }, 10000));
  m_Client.send("airstart 1500");
  ASSERT_EQ(m_Client.expect("airstart", 10000), "airstart");
  ASSERT_EQ(sticks().m_iPlayer, 1);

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
