// A dogfight server with the server's class table and a game client in a process of its own: the
// client's spawn on its side's airfield makes a CPlane with its flight model and configuration
// there, resting at its type's attitude with the spawn's options, and a network image on the
// server that makes its own flight model on its first step; both go when the client leaves, and
// the flight model's aircraft count is back where it started.
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "RedSpawn.h"

#include "RegisteredClasses.h"
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/ProcessState.h"
#include "mission/DFMission.h"
#include "tests/support/OnThreadWorld.h"
#include "tests/mission/peer/ClientJoin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
bool spawnWaitLong(const std::function<bool()>& done)
{
  return waitFor(done, 15000);
}

// The aircraft of the client's net index (of any, without one) in the server's world, as
// "<name>:<class>:<image>:<model>".
std::vector<std::string> serverPlanes(TOnThreadWorld<CMissionWorld>& world, int index = -1)
{
  std::vector<std::string> planes;
  world.onThread([&] {
    for (CPhysicsBody* body : world.getBodies())
      if (auto* plane = dynamic_cast<CPlane*>(body); plane && (index < 0 || (plane->getId() & 0x3FF) == index))
        planes.push_back(std::string(plane->getName()) + ":" + plane->getClassName() + ":" +
                         std::to_string(int(plane->isNetworkReplica())) + ":" +
                         std::to_string(int(plane->getAeroplane() != nullptr)));
  });
  return planes;
}
// How many aircraft a "planes <count> <aircraft>…" answer lists.
std::size_t listedPlanes(const std::string& answer)
{
  return std::size_t(std::count(answer.begin(), answer.end(), ' ') - 1);
}
} // namespace

TEST(PlaneSpawn, AClientsSpawnMakesItsAircraftThereAndAnImageWithoutFlightModelHere)
{
  CDataFolderScope folder;
  CLogSettings logs;
  CGameObjectFactory::setClassTable(&registerObjectClasses);
  TVK::CDebugInfo::clearReports();
  const int planesAtStart = TVK::g_nNumPlanes;
  TOnThreadWorld<CMissionWorld> world;
  SServerDesc rules;
  rules.m_iRoundTime = -1;
  const int port = startDogfightServer(world, rules, "Aircraft test server");
  ASSERT_NE(port, 0);
  auto* mission = dynamic_cast<CDFMission*>(world.getMission());
  ASSERT_NE(mission, nullptr);

  const int planesInPlay = TVK::g_nNumPlanes;
  CPeerProcess client;
  ASSERT_TRUE(client.start(MISSION_CLIENT));
  client.send("planes");
  const std::string clientStart = client.expect("planes ");
  const int index = joinLoopbackServer(client, "u1", "Pilot1", port, "dogfight");
  ASSERT_GE(index, 0);
  // The server's own aircraft reach the client as images, each with a flight model of its own, in
  // their own time: the count is taken once the client shows every one of them.
  std::string before;
  EXPECT_TRUE(spawnWaitLong([&] {
    client.send("planes");
    before = client.expect("planes ");
    return listedPlanes(before) == serverPlanes(world).size();
  })) << before;
  ASSERT_FALSE(before.empty());

  ASSERT_TRUE(requestRedSpawn(world, client));
  EXPECT_EQ(client.expect("message 36 1 ", 10000), "message 36 1 0");
  EXPECT_EQ(client.expect("craft"), "craft");

  // The client flies the red fighter with its flight model and the pilot bot in its first seat,
  // so the flight model keeps its pilot.
  client.send("planes");
  const std::string flying = client.expect("planes ");
  ASSERT_FALSE(flying.empty());
  // The count takes the aircraft and, apart, its flight model.
  EXPECT_EQ(std::stoi(flying.substr(7)), std::stoi(before.substr(7)) + 2) << flying;
  EXPECT_NE(flying.find(":fighter_a:0:1:1"), std::string::npos) << flying;

  // The server holds the image, named by its configuration's object name, with the flight model
  // its first step made.
  std::vector<std::string> images;
  EXPECT_TRUE(spawnWaitLong([&] {
    images = serverPlanes(world, index);
    return images.size() == 1 && images[0].ends_with(":1:1");
  }));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_TRUE(images[0].starts_with("fighter_a:")) << images[0];
  EXPECT_TRUE(images[0].ends_with(":fighter_a:1:1")) << images[0];
  EXPECT_EQ(TVK::g_nNumPlanes, planesInPlay + 2);

  // On the airfield the fighter (type 1) was placed at 12° and 1.6 m with its engine running; its
  // gear has settled it by a little since.
  client.send("attitude");
  const std::string attitude = client.expect("attitude ");
  int pitch = 0, height = 0, running = 0;
  ASSERT_EQ(std::sscanf(attitude.c_str(), "attitude fighter_a:%d:%d:%d", &pitch, &height, &running), 3) << attitude;
  EXPECT_NEAR(pitch, 120, 15) << attitude;
  EXPECT_NEAR(height, 1600, 150) << attitude;
  EXPECT_EQ(running, 1) << attitude;

  // The spawn's options reach the server's image: damageable and vulnerable 1 from the airfield
  // entry and the server's switches (command 2000), payload 0 and the convergence of 150 m
  // (command 2043).
  const auto imageBytes = [&] {
    std::vector<float> bytes(4, -1.0f);
    world.onThread([&] {
      for (CPhysicsBody* body : world.getBodies())
        if (auto* plane = dynamic_cast<CPlane*>(body); plane && (plane->getId() & 0x3FF) == index)
        {
          plane->getCommandByte(2000, 0, &bytes[0]);
          plane->getCommandByte(2000, 1, &bytes[1]);
          plane->getCommandByte(2043, 0, &bytes[2]);
          plane->getCommandByte(2043, 1, &bytes[3]);
        }
    });
    return bytes;
  };
  const std::vector<float> expected = {1.0f, 1.0f, 0.0f, 27.0f / 255.0f};
  EXPECT_TRUE(spawnWaitLong([&] { return imageBytes() == expected; }));
  EXPECT_EQ(imageBytes(), expected);

  // Gone on both sides with the client.
  client.send("disconnect");
  EXPECT_EQ(client.expect("disconnected", 15000), "disconnected");
  EXPECT_TRUE(spawnWaitLong([&] { return serverPlanes(world, index).empty(); }));
  EXPECT_EQ(TVK::g_nNumPlanes, planesInPlay);
  client.send("planes");
  EXPECT_EQ(client.expect("planes "), clientStart);
  client.send("quit");
  stopLoopbackServer(world);
  EXPECT_EQ(TVK::g_nNumPlanes, planesAtStart);
  for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
    EXPECT_FALSE(report.m_sMethod.starts_with("SimulationSystem::CPlane")) << report.m_sMethod << ": " << report.m_sText;
  CGameObjectFactory::setClassTable(nullptr);
}
