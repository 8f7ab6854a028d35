// A dogfight server and two game clients, the first flying the example fighter (WWII), the second
// the biplane (WWI): what each owner does with its stick, gear and throttle shows in the draw arguments
// the server's image and the other player's image of its aircraft receive, and so does a wing that
// breaks off.
#include "DogfightClient.h"
#include "ImageArguments.h"
#include "RedSpawn.h"

#include "aircraft/object/Plane.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace SimulationSystem;

namespace
{
// The shipped types' visual arguments: ailerons, rudder, gear, the first engine's propeller blur,
// and the wear of the fighter's left wing.
constexpr std::int32_t ARG_AILERON = 10221;
constexpr std::int32_t ARG_RUDDER = 10231;
constexpr std::int32_t ARG_BLUR = 14134;
constexpr int FIGHTER_WING = 2;
constexpr std::int32_t ARG_WING_WEAR = 11100 + 10 * FIGHTER_WING;
const std::vector<std::int32_t> SHAPE_IDS = {ARG_AILERON, ARG_RUDDER, ARG_GEAR, ARG_BLUR, ARG_WING_WEAR};

long shapeValue(const CImages& images, const std::string& plane, std::int32_t id)
{
  return imageValue(images, plane, SHAPE_IDS, id);
}

} // namespace

class PlaneExteriorShapeNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  // The red field's second entry, the bomber, becomes the biplane.
  PlaneExteriorShapeNetwork() : TDogfightClientTest("Exterior shape test server", 2) { offerBiplane(); }

  static void offerBiplane()
  {
    const std::string bomber = "Planes/bomber_a.txt";
    const char* mission = "Multiplayer/Dogfight/example.mission";
    std::ifstream in(mission);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::size_t at = text.find(bomber);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, bomber.size(), "Planes/biplane_a.txt");
    std::ofstream(mission) << text;
  }


  // Waits until the server's image and the other client's image of the plane pass the test on id.
  template <class TTest>
  void expectOnPeers(CPeerProcess& other, const char* plane, std::int32_t id, TTest pass, const char* what)
  {
    CImages server, client;
    EXPECT_TRUE(waitFor(
      [&] {
        server = serverImages(m_World, SHAPE_IDS);
        client = clientImages(other, SHAPE_IDS);
        return pass(shapeValue(server, plane, id)) && pass(shapeValue(client, plane, id));
      },
      15000))
      << plane << " " << what << ": server" << imagesText(server) << "; other client" << imagesText(client);
  }

  static void input(CPeerProcess& client, const std::string& name, double value)
  {
    client.send("input " + name + " " + std::to_string(value));
    EXPECT_EQ(client.expect("input", 10000), "input") << name;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  static void spawnInTheAir(CPeerProcess& client)
  {
    ASSERT_EQ(client.expect("craft", 10000), "craft");
    ASSERT_TRUE(waitFor([&] { return ownPlane(client) != -1; }, 10000));
    client.send("airstart 1500");
    ASSERT_EQ(client.expect("airstart", 10000), "airstart");
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(PlaneExteriorShapeNetwork, SticksGearThrottleAndALostWingShowOnTheServersAndTheOtherPlayersImages)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client, 0));
  ASSERT_NO_FATAL_FAILURE(spawnInTheAir(m_Client));
  ASSERT_TRUE(requestRedSpawn(m_World, m_Second, 1));
  ASSERT_NO_FATAL_FAILURE(spawnInTheAir(m_Second));
  const auto centred = [](long v) { return v >= 450 && v <= 550; };
  const auto atAnEnd = [](long v) { return v == 0 || v == 1000; };

  // Stick and pedals, each owner's own.
  expectOnPeers(m_Client, "biplane_a", ARG_AILERON, centred, "ailerons at rest");
  expectOnPeers(m_Second, "fighter_a", ARG_RUDDER, centred, "rudder at rest");
  input(m_Second, "RPC_ROLL", -1.0);
  input(m_Client, "RPC_YAW", 1.0);
  expectOnPeers(m_Client, "biplane_a", ARG_AILERON, atAnEnd, "ailerons over");
  expectOnPeers(m_Second, "fighter_a", ARG_RUDDER, atAnEnd, "rudder over");
  input(m_Second, "RPC_ROLL", 0.0);
  input(m_Client, "RPC_YAW", 0.0);
  expectOnPeers(m_Client, "biplane_a", ARG_AILERON, centred, "ailerons back");
  expectOnPeers(m_Second, "fighter_a", ARG_RUDDER, centred, "rudder back");

  // The fighter, started in the air with its gear up, lowers it; the biplane's fixed gear is down.
  // A moving argument reaches the images within its send threshold (0.005): its last change, if
  // smaller, is not sent.
  expectOnPeers(m_Second, "fighter_a", ARG_GEAR, [](long v) { return v <= 5; }, "gear up");
  input(m_Client, "Gear_Dn", 1.0);
  input(m_Client, "Gear_Dn", 0.0);
  expectOnPeers(m_Second, "fighter_a", ARG_GEAR, [](long v) { return v >= 995; }, "gear down");
  expectOnPeers(m_Client, "biplane_a", ARG_GEAR, [](long v) { return v == 1000; }, "fixed gear");

  // The biplane's propeller blurs more as its rpm rises.
  input(m_Second, "RPC_ALL_ENGINES_THROTTLES", 0.0);
  long idle = -1;
  expectOnPeers(m_Client, "biplane_a", ARG_BLUR, [&](long v) { return (idle = v) >= 0 && v < 1000; }, "blur at idle");
  input(m_Second, "RPC_ALL_ENGINES_THROTTLES", 1.0);
  expectOnPeers(m_Client, "biplane_a", ARG_BLUR, [&](long v) { return v > idle; }, "blur at full throttle");

  // A wing that breaks off is worn through on every peer.
  expectOnPeers(m_Second, "fighter_a", ARG_WING_WEAR, [](long v) { return v >= 0 && v < 1000; }, "wing whole");
  m_Client.send("breakoff " + std::to_string(FIGHTER_WING));
  ASSERT_EQ(m_Client.expect("breakoff", 10000), "breakoff");
  expectOnPeers(m_Second, "fighter_a", ARG_WING_WEAR, [](long v) { return v == 1000; }, "wing gone");
}
