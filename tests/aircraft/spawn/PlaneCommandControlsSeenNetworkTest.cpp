// A dogfight server and two game clients: what the first player does with the flaps, lights and
// gear of his fighter shows in the arguments the server's image and the second player's image of
// it receive; a burst from the bomber's nose gun shakes its cockpit, and the shake reaches the
// server's image of the bomber as command 2005.
#include "DogfightClient.h"
#include "ImageArguments.h"
#include "RedSpawn.h"

#include "aircraft/object/Plane.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace SimulationSystem;

namespace
{
// The fighter's flaps and gear, and its landing and navigation lights.
constexpr std::int32_t ARG_FLAPS = 10241;
constexpr std::int32_t ARG_LANDING_LIGHT = 20100;
constexpr std::int32_t ARG_NAVIGATION_LIGHT = 60205;
const std::vector<std::int32_t> SEEN_IDS = {ARG_FLAPS, ARG_GEAR, ARG_LANDING_LIGHT, ARG_NAVIGATION_LIGHT};
constexpr std::int32_t CMD_SHAKE = 2005;

long seenValue(const CImages& images, std::int32_t id)
{
  return imageValue(images, "fighter_a", SEEN_IDS, id);
}

class PlaneCommandControlsSeen : public TDogfightClientTest<CMissionWorld>
{
protected:
  explicit PlaneCommandControlsSeen(int clients = 2) : TDogfightClientTest("Command controls seen test server", clients) {}

  static void input(CPeerProcess& client, const std::string& name, double value)
  {
    client.send("input " + name + " " + std::to_string(value));
    EXPECT_EQ(client.expect("input", 10000), "input") << name;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  static void click(CPeerProcess& client, const std::string& name)
  {
    input(client, name, 1.0);
    input(client, name, 0.0);
  }
  static void place(CPeerProcess& client, const std::string& command)
  {
    client.send(command);
    const std::string verb = command.substr(0, command.find(' '));
    EXPECT_EQ(client.expect(verb, 10000), verb) << command;
  }
  static void spawn(CPeerProcess& client)
  {
    ASSERT_EQ(client.expect("craft", 10000), "craft");
    ASSERT_TRUE(waitFor([&] { return ownPlane(client) != -1; }, 10000));
  }



  // Waits until the server's image and the second player's image of the fighter pass the test on id.
  template <class TTest>
  void expectSeen(std::int32_t id, TTest pass, const char* what)
  {
    CImages server, other;
    EXPECT_TRUE(waitFor(
      [&] {
        server = serverImages(m_World, SEEN_IDS);
        other = clientImages(m_Second, SEEN_IDS);
        return pass(seenValue(server, id)) && pass(seenValue(other, id));
      },
      15000))
      << what << ": server" << imagesText(server) << "; other client" << imagesText(other);
  }

  // The server's image of the bomber: its command 2005 word, −1 while it holds none.
  std::int64_t serverShake()
  {
    std::int64_t word = -1;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* plane = dynamic_cast<CPlane*>(body); plane && plane->isNetworkReplica() &&
                                                       std::string(plane->getClassName()) == "bomber_a")
        {
          std::int32_t raw = 0;
          if (plane->getCommandRaw(CMD_SHAKE, raw))
            word = std::uint32_t(raw);
        }
    });
    return word;
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

// The bomber's pilot alone.
class PlaneCockpitShakeSeen : public PlaneCommandControlsSeen
{
protected:
  PlaneCockpitShakeSeen() : PlaneCommandControlsSeen(1) {}
};
} // namespace

TEST_F(PlaneCommandControlsSeen, TheFightersFlapsLightsAndGearShowOnTheServersAndTheOtherPlayersImages)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client, 0));
  ASSERT_NO_FATAL_FAILURE(spawn(m_Client));
  ASSERT_TRUE(requestRedSpawn(m_World, m_Second, 1));
  ASSERT_NO_FATAL_FAILURE(spawn(m_Second));
  place(m_Client, "park");
  long up = -1;
  expectSeen(ARG_FLAPS, [&](long v) { return (up = v) >= 0; }, "flaps up");
  expectSeen(ARG_GEAR, [](long v) { return v == 1000; }, "gear down");
  expectSeen(ARG_LANDING_LIGHT, [](long v) { return v == 0; }, "landing light off");
  expectSeen(ARG_NAVIGATION_LIGHT, [](long v) { return v == 0; }, "navigation lights off");

  input(m_Client, "Flaps_Dn", 1.0);
  click(m_Client, "Landing_Lights");
  click(m_Client, "Navigation_Lights");
  expectSeen(ARG_FLAPS, [&](long v) { return v > up; }, "flaps down");
  expectSeen(ARG_LANDING_LIGHT, [](long v) { return v == 1000; }, "landing light on");
  expectSeen(ARG_NAVIGATION_LIGHT, [](long v) { return v == 1000; }, "navigation lights on");
  input(m_Client, "Flaps_Dn", 0.0);
  click(m_Client, "Navigation_Lights");
  expectSeen(ARG_NAVIGATION_LIGHT, [](long v) { return v == 0; }, "navigation lights off again");

  place(m_Client, "airstart 1500");
  click(m_Client, "Gear_Up");
  expectSeen(ARG_GEAR, [](long v) { return v == 0; }, "gear up");
}

TEST_F(PlaneCockpitShakeSeen, ABurstFromTheBombersNoseGunShakesItsImageOnTheServer)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client, 1));
  ASSERT_NO_FATAL_FAILURE(spawn(m_Client));
  place(m_Client, "airstart 1500");
  // The pilot cocks his gun first.
  click(m_Client, "All_Guns_reLoad");
  std::this_thread::sleep_for(std::chrono::milliseconds(8000));
  // The running engines' shake alone: byte 2 is the seat's second channel's amplitude.
  std::int64_t engines = -1;
  ASSERT_TRUE(waitFor([&] { return (engines = serverShake()) > 0; }, 15000)) << "no command 2005 on the image";
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  engines = serverShake();
  const long quiet = long((engines >> 16) & 0xFF);
  input(m_Client, "All_Guns_Fire", 1.0);
  std::int64_t burst = -1;
  EXPECT_TRUE(waitFor(
    [&] {
      burst = serverShake();
      return long((burst >> 16) & 0xFF) >= quiet + 4;
    },
    10000))
    << std::hex << "before the burst 0x" << engines << ", during it 0x" << burst;
  input(m_Client, "All_Guns_Fire", 0.0);
  EXPECT_TRUE(waitFor([&] { return long((serverShake() >> 16) & 0xFF) <= quiet + 1; }, 10000))
    << "the shake stays after the burst";
}
