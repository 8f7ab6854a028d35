// A dogfight server and two game clients: the second player's fighter rolls back into the first
// player's turning airscrew on the ground, and both players' worlds strike the tail with the
// airscrew, raising the sparks.
#include "DogfightClient.h"
#include "RedSpawn.h"

#include "platform/WinTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace
{
// Whether the peer has made the airscrew strike's spark effect.
bool madeSparks(CPeerProcess& peer)
{
  peer.send("handlers");
  std::string scripts = peer.expect("handlers ", 10000);
  std::transform(scripts.begin(), scripts.end(), scripts.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return scripts.find("btbulletplane.txt") != std::string::npos;
}

// The rpm of the peer's own engine 1, -1 without an aircraft.
int engineRPM(CPeerProcess& peer)
{
  peer.send("engines");
  int count = 0, mode = 0, running = 0, rpm = -1;
  std::sscanf(peer.expect("engines ", 10000).c_str(), "engines %d %d:%d:%d", &count, &mode, &running, &rpm);
  return count > 0 ? rpm : -1;
}
} // namespace

class PlaneAirscrewStrikeNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  PlaneAirscrewStrikeNetwork() : TDogfightClientTest("Airscrew strike test server", 2) {}

  void click(CPeerProcess& peer, const char* control)
  {
    ASSERT_TRUE(holdButton(peer, control, true));
    Sleep(200);
    ASSERT_TRUE(holdButton(peer, control, false));
  }

  CDataFolderScope m_Folder;
};

TEST_F(PlaneAirscrewStrikeNetwork, AFighterRolledBackIntoAnothersTurningAirscrewIsStruckInTheStrikersWorld)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  ASSERT_TRUE(requestRedSpawn(m_World, m_Second));
  ASSERT_EQ(m_Second.expect("craft", 10000), "craft");
  int plane = -1;
  ASSERT_TRUE(waitFor([&] { return ownPlane(m_Second) != -1 && (plane = ownPlane(m_Client)) != -1; }, 10000));
  m_Client.send("vulnerable");
  ASSERT_EQ(m_Client.expect("vulnerable", 60000), "vulnerable");
  m_Second.send("vulnerable");
  ASSERT_EQ(m_Second.expect("vulnerable", 60000), "vulnerable");
  // The first player parks and starts his engine, opening it past the 752 rpm at which the
  // airscrew makes 360 rpm and strikes; his wheel brakes hold him.
  m_Client.send("park");
  ASSERT_EQ(m_Client.expect("park", 10000), "park");
  Sleep(500);
  click(m_Client, "All_Engines_Switch");
  ASSERT_TRUE(waitFor([&] { return engineRPM(m_Client) >= 400; }, 30000)) << engineRPM(m_Client);
  m_Client.send("input RPC_ALL_ENGINES_THROTTLES 0.1");
  ASSERT_EQ(m_Client.expect("input", 10000), "input");
  ASSERT_TRUE(waitFor([&] { return engineRPM(m_Client) >= 900; }, 20000)) << engineRPM(m_Client);
  ASSERT_FALSE(madeSparks(m_Client));
  ASSERT_FALSE(madeSparks(m_Second));

  // The second player's tail rolls into the airscrew until both worlds have struck it: the first
  // player's, where the second aircraft is the image, and the second player's own, where the
  // parked aircraft is.
  bool struck = false, strikerSaw = false;
  for (int i = 0; i < 10 && !(struck && strikerSaw); ++i)
  {
    m_Second.send("backinto " + std::to_string(plane) + " 10 1");
    ASSERT_EQ(m_Second.expect("backinto", 10000), "backinto");
    struck = waitFor([&] { return madeSparks(m_Second); }, 3000);
    strikerSaw = waitFor([&] { return madeSparks(m_Client); }, 1500);
  }
  EXPECT_TRUE(strikerSaw) << "no sparks in the striking player's world";
  EXPECT_TRUE(struck) << "no sparks in the struck player's world";
}
