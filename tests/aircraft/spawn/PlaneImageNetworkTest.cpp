// A dogfight server and two game clients in processes of their own: client A's aircraft shows as a
// network image in client B's world and in the server's, with its own flight model, its guns set
// up from A's weapon modes, at A's place, with A's engine through the image's filters and A's
// firing; while A's process stands still the images hide, and they show again when it goes on.
#include "MissionWorld.h"
#include "PeerProcess.h"

#include "RegisteredClasses.h"
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "mission/DFMission.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
struct SNetPlane
{
  int m_iIndex = -1;
  int m_iImage = 0;
  int m_iModel = 0;
  double m_Position[3] = {};
  int m_iHidden = 0;
  long m_iActive = -1;
  int m_iGuns = 0;
  int m_iBurst = 0;
  int m_iGun0 = 0;
  long m_iRpm = 0;
};

// The peer's aircraft of one net index, from its "netplanes" answer.
bool findPlane(const std::string& line, int index, int image, SNetPlane& out)
{
  std::istringstream in(line.substr(line.find(' ') == std::string::npos ? line.size() : line.find(' ')));
  std::string item;
  while (in >> item)
  {
    SNetPlane plane;
    long x = 0, y = 0, z = 0;
    if (std::sscanf(item.c_str(), "%d:%d:%d:%ld:%ld:%ld:%d:%ld:%d:%d:%d:%ld", &plane.m_iIndex, &plane.m_iImage,
                    &plane.m_iModel, &x, &y, &z, &plane.m_iHidden, &plane.m_iActive, &plane.m_iGuns, &plane.m_iBurst,
                    &plane.m_iGun0, &plane.m_iRpm) != 12)
      continue;
    plane.m_Position[0] = x / 1000.0;
    plane.m_Position[1] = y / 1000.0;
    plane.m_Position[2] = z / 1000.0;
    if (plane.m_iIndex == index && plane.m_iImage == image)
    {
      out = plane;
      return true;
    }
  }
  return false;
}

bool askPlane(CPeerProcess& peer, int index, int image, SNetPlane& out)
{
  peer.send("netplanes");
  return findPlane(peer.expect("netplanes", 5000), index, image, out);
}

double distance(const SNetPlane& a, const SNetPlane& b)
{
  double sum = 0.0;
  for (int k = 0; k < 3; ++k)
    sum += (a.m_Position[k] - b.m_Position[k]) * (a.m_Position[k] - b.m_Position[k]);
  return std::sqrt(sum);
}

// The server's image of the net index.
CPlane* serverImage(TOnThreadWorld<CMissionWorld>& world, int index)
{
  CPlane* found = nullptr;
  world.onThread([&] {
    for (CPhysicsBody* body : world.getBodies())
      if (auto* plane = dynamic_cast<CPlane*>(body); plane && (plane->getId() & 0x3FF) == index)
        found = plane;
  });
  return found;
}

int connect(CPeerProcess& peer, const char* user, int port)
{
  peer.send(std::string("user ") + user + " " + user);
  peer.expect("user");
  peer.send("connect 127.0.0.1:" + std::to_string(port) + " dogfight");
  const std::string connected = peer.expect("connected ", 15000);
  if (connected.empty() || peer.expect("mission", 10000).empty())
    return -1;
  return std::stoi(connected.substr(10));
}
} // namespace

TEST(PlaneImageNetwork, AClientsAircraftShowsInTheOtherClientAndTheServerAndHidesWhileItsOwnerStands)
{
  CDataFolderScope folder;
  CLogSettings logs;
  CGameObjectFactory::setClassTable(&registerObjectClasses);
  TOnThreadWorld<CMissionWorld> world;
  SServerDesc rules;
  rules.m_iRoundTime = -1;
  ASSERT_TRUE(world.startSimulation(nullptr, 1.0f));
  world.setServerSettings(rules);
  const int port = startLoopbackServer(world, "Aircraft image test server");
  ASSERT_NE(port, 0);
  const SMissionRecord record = makeRecord("Multiplayer/Dogfight/example.mission", SNM_SERVER, true);
  ASSERT_TRUE(world.requestLoadMission(&record));
  world.requestStartMission();
  auto* mission = dynamic_cast<CDFMission*>(world.getMission());
  ASSERT_NE(mission, nullptr);
  ASSERT_TRUE(waitFor([&] { return mission->getState() == GMS_STARTED; }, 15000));

  CPeerProcess a, b;
  ASSERT_TRUE(a.start(MISSION_CLIENT));
  ASSERT_TRUE(b.start(MISSION_CLIENT));
  const int index = connect(a, "pilotA", port);
  ASSERT_GE(index, 0);
  ASSERT_GE(connect(b, "pilotB", port), 0);

  a.send("coalition 1");
  ASSERT_FALSE(a.expect("sent").empty());
  std::int32_t fieldId = -1, revision = 0;
  ASSERT_TRUE(waitFor(
    [&] {
      world.onThread([&] {
        for (CPhysicsBody* body : world.getBodies())
          if (auto* field = dynamic_cast<CAirfield*>(body); field && field->getCoalition() == 1)
          {
            fieldId = field->getId();
            revision = field->getChangeCounter();
          }
      });
      return fieldId != -1;
    },
    15000));
  a.send("spawn " + std::to_string(fieldId) + " " + std::to_string(revision) + " 0 0");
  ASSERT_FALSE(a.expect("sent").empty());
  ASSERT_EQ(a.expect("craft", 10000), "craft");

  // B's image: made on the first packet, with its own flight model, guns set up, shown at A's
  // place, its engine running through the filters.
  SNetPlane own, image;
  ASSERT_TRUE(waitFor(
    [&] {
      return askPlane(b, index, 1, image) && image.m_iModel == 1 && image.m_iGuns == 1 && image.m_iActive == 100 &&
             image.m_iRpm >= 300;
    },
    20000))
    << image.m_iModel << image.m_iGuns << image.m_iActive << " " << image.m_iRpm;
  EXPECT_EQ(image.m_iHidden, 0);
  ASSERT_TRUE(waitFor(
    [&] { return askPlane(a, index, 0, own) && askPlane(b, index, 1, image) && distance(own, image) < 0.5; }, 10000))
    << distance(own, image);

  // A fires: the burst reaches B's image.
  a.send("fire 1");
  ASSERT_FALSE(a.expect("sent").empty());
  EXPECT_TRUE(waitFor([&] { return askPlane(b, index, 1, image) && image.m_iBurst == 1; }, 10000));
  CPlane* onServer = serverImage(world, index);
  ASSERT_NE(onServer, nullptr);
  const auto serverState = [&](bool& hidden, int& burst, bool& model) {
    world.onThread([&] {
      hidden = onServer->getNetImage().m_bHidden;
      burst = onServer->getNetImage().m_Firing[0];
      model = onServer->getAeroplane() != nullptr;
    });
  };
  bool hidden = true, model = false;
  int burst = 0;
  EXPECT_TRUE(waitFor([&] { return serverState(hidden, burst, model), burst == 1 && !hidden && model; }, 10000));

  // A stands still: after 8 s without its positions both images hide, then show again.
  ASSERT_EQ(::kill(a.pid(), SIGSTOP), 0);
  EXPECT_TRUE(waitFor([&] { return askPlane(b, index, 1, image) && image.m_iHidden == 1 && image.m_iActive == 0; }, 20000));
  EXPECT_TRUE(waitFor([&] { return serverState(hidden, burst, model), hidden; }, 5000));
  ASSERT_EQ(::kill(a.pid(), SIGCONT), 0);
  EXPECT_TRUE(waitFor([&] { return askPlane(b, index, 1, image) && image.m_iHidden == 0 && image.m_iActive == 100; }, 20000));
  EXPECT_TRUE(waitFor([&] { return serverState(hidden, burst, model), !hidden; }, 10000));

  for (CPeerProcess* peer : {&a, &b})
  {
    peer->send("disconnect");
    EXPECT_EQ(peer->expect("disconnected", 15000), "disconnected");
    peer->send("quit");
  }
  stopLoopbackServer(world);
  CGameObjectFactory::setClassTable(nullptr);
}
