// The bomber's dorsal gunner station over loopback: the dogfight example's red field offers the
// bomber, a client process spawns it, and the server's world holds the station attached to it
// with its position, axes at rest and guns; it goes with the aircraft. The client's station fires
// its own projectiles; the server's copy spawns none.
#include "DogfightClient.h"
#include "RedSpawn.h"

#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "tests/effects/batch/ProjectileCount.h"
#include "turrets/Turret.h"
#include "turrets/TurretRiffle.h"
#include "turrets/TurretsMachineGun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
struct SStation
{
  int m_iStations = 0;
  int m_iOnClientBomber = 0;
  int m_iPositions = -1;
  std::vector<double> m_Axes;
  std::vector<double> m_Rests;
  std::vector<int> m_PositionGuns;
  int m_iGunModels = 0;
  std::vector<int> m_Images;
  std::vector<int> m_OwnImages;
};

// The stations of the world, and what the one on the client's bomber (its replica here) holds.
SStation inspectStation(CMissionWorld& world, int client)
{
  SStation s;
  for (CPhysicsBody* body : world.getBodies())
  {
    auto* turret = dynamic_cast<CPlaneTurret*>(body);
    if (!turret)
      continue;
    ++s.m_iStations;
    auto* plane = dynamic_cast<CPlane*>(turret->getParentBody());
    if (!turret->isNetworkReplica())
    {
      s.m_OwnImages.clear();
      for (const auto& [id, image] : turret->getVisualImages())
        s.m_OwnImages.push_back(id);
    }
    if (!plane || !plane->isNetworkReplica() || (plane->getId() & 0x3FF) != client)
      continue;
    for (const auto& [id, image] : turret->getVisualImages())
      s.m_Images.push_back(id);
    ++s.m_iOnClientBomber;
    s.m_iPositions = int(turret->getPositions().size());
    if (s.m_iPositions != 1)
      continue;
    for (const CTurretsAxis& axis : turret->getPositions()[0].getAxes())
    {
      s.m_Axes.push_back(axis.m_dValue);
      s.m_Rests.push_back(axis.m_dRestValue);
    }
    s.m_PositionGuns = turret->getPositions()[0].getGuns();
    for (std::size_t i = 0; i < turret->getGunCount(); ++i)
      if (auto* gun = dynamic_cast<CTurretsMachineGun*>(turret->getGun(int(i))); gun && gun->getGunModel())
        ++s.m_iGunModels;
  }
  return s;
}
} // namespace

class PlaneTurretNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  PlaneTurretNetwork() : TDogfightClientTest("Turret test server")
  {
    offerOnRedField("bomber_a.txt");
    TVK::CDebugInfo::clearReports();
  }

  // The client's bomber, spawned on the red field.
  void spawnBomber()
  {
    ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
    ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(PlaneTurretNetwork, TheBomberSpawnsWithItsDorsalStationAndLeavesNoneBehind)
{
  ASSERT_NO_FATAL_FAILURE(spawnBomber());
  auto& world = m_World;
  const int index = m_iIndex;

  SStation station;
  EXPECT_TRUE(waitFor(
    [&] {
      world.onThread([&] { station = inspectStation(world, index); });
      return station.m_iOnClientBomber > 0;
    },
    15000));
  EXPECT_EQ(station.m_iOnClientBomber, 1);
  // The example's two raid bombers carry theirs too.
  EXPECT_EQ(station.m_iStations, 3);
  EXPECT_EQ(station.m_iPositions, 1);
  EXPECT_EQ(station.m_Axes, (std::vector<double>{0.5, 0.2}));
  EXPECT_EQ(station.m_Rests, (std::vector<double>{0.5, 0.2}));
  EXPECT_EQ(station.m_PositionGuns, (std::vector<int>{0, 1}));
  EXPECT_EQ(station.m_iGunModels, 2);
  // A peer's copy keeps only the main image; the raid bombers' own stations keep both.
  EXPECT_EQ(station.m_Images, (std::vector<int>{0}));
  EXPECT_EQ(station.m_OwnImages, (std::vector<int>{0, 2}));
  for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
    EXPECT_EQ(report.m_sMethod.find("Gun"), std::string::npos) << report.m_sMethod << ": " << report.m_sText;

  // The client leaves: its bomber's station goes with it.
  m_Client.send("quit");
  EXPECT_TRUE(waitFor(
    [&] {
      world.onThread([&] { station = inspectStation(world, index); });
      return station.m_iStations == 2;
    },
    15000));
  EXPECT_EQ(station.m_iOnClientBomber, 0);
  // Closing the mission leaves none.
  stopServer();
  int left = 0;
  for (CPhysicsBody* body : world.getBodies())
    left += dynamic_cast<CTurret*>(body) ? 1 : 0;
  EXPECT_EQ(left, 0);
}

namespace
{
// The projectiles the station of that id fired into the world, and replayed ones.
SProjectileCount stationShots(CMissionWorld& world, std::int32_t id)
{
  return countProjectiles(world.getBatchFactory(), id, -1);
}

// Whether the peer's own station has stepped and runs no position change, which would drop a
// trigger, within a generous bound.
bool positionChangeOver(CPeerProcess& peer)
{
  return waitFor(
    [&] {
      peer.send("station changing");
      std::istringstream in(peer.expect("changing ", 5000));
      std::string word;
      long steps = -1, changing = 1;
      return in >> word >> steps >> changing && steps > 0 && changing == 0;
    },
    30000);
}

std::vector<long> fields(const std::string& line)
{
  std::istringstream in(line);
  std::string word;
  in >> word;
  std::vector<long> out;
  for (long value = 0; in >> value;)
    out.push_back(value);
  return out;
}
} // namespace

TEST_F(PlaneTurretNetwork, TheClientsStationFiresItsOwnProjectilesAndTheServerSpawnsNone)
{
  ASSERT_NO_FATAL_FAILURE(spawnBomber());
  auto& world = m_World;
  CPeerProcess& client = m_Client;
  std::vector<long> before;
  ASSERT_TRUE(waitFor(
    [&] {
      client.send("station");
      before = fields(client.expect("station", 5000));
      return before.size() == 5 && before[0] >= 0;
    },
    15000));
  // Two guns of two 500-round magazines, cold.
  EXPECT_EQ(before[3], 2000);
  EXPECT_EQ(before[4], 0);

  // The station's start runs its position change first: no trigger reaches the guns during it.
  ASSERT_TRUE(positionChangeOver(client));
  client.send("station fire 1");
  ASSERT_EQ(client.expect("sent", 5000), "sent");
  std::vector<long> firing;
  EXPECT_TRUE(waitFor(
    [&] {
      client.send("station");
      firing = fields(client.expect("station", 5000));
      return firing.size() == 5 && firing[1] >= 6;
    },
    15000));
  ASSERT_EQ(firing.size(), 5u);
  // Every shot is a projectile of the station and a round less; two of three are tracers.
  EXPECT_GE(2000 - firing[3], firing[1]);
  EXPECT_GT(firing[2], 0);
  EXPECT_LT(firing[2], firing[1]);
  EXPECT_GT(firing[4], 0);
  client.send("station fire 0");
  ASSERT_EQ(client.expect("sent", 5000), "sent");

  // The server's copy of the station spawns nothing.
  SProjectileCount onServer;
  world.onThread([&] { onServer = stationShots(world, std::int32_t(firing[0])); });
  EXPECT_EQ(onServer.m_iOwn, 0);
  EXPECT_EQ(onServer.m_iReplayed, 0);
}

namespace
{
struct STurretImage
{
  int m_iRifle = -1;
  double m_dSound = 0.0;
  double m_dLevel = 0.0;
  long m_iHeat = -1;
};

// That peer's network image of the station.
bool askImage(CPeerProcess& peer, long station, STurretImage& out)
{
  peer.send("image " + std::to_string(station));
  return std::sscanf(peer.expect("image ", 10000).c_str(), "image %d %lf %lf %ld", &out.m_iRifle, &out.m_dSound,
                     &out.m_dLevel, &out.m_iHeat) == 4;
}

} // namespace

// Client A's bomber station fires and, manned by A's player, turns; client B holds the station as
// a network image, with its cradle body, whose guns fire with A's and whose traverse sound follows
// the turn.
class PlaneTurretImageNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  PlaneTurretImageNetwork() : TDogfightClientTest("Turret image test server", 2) { offerOnRedField("bomber_a.txt"); }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(PlaneTurretImageNetwork, AnotherClientsImageOfTheStationFiresWithItAndHearsItsTraverse)
{
  CPeerProcess& a = m_Client;
  CPeerProcess& b = m_Second;
  ASSERT_TRUE(requestRedSpawn(m_World, a));
  ASSERT_EQ(a.expect("craft", 10000), "craft");
  std::vector<long> own;
  ASSERT_TRUE(waitFor(
    [&] {
      a.send("station");
      own = fields(a.expect("station", 5000));
      return own.size() == 5 && own[0] >= 0;
    },
    15000));
  const long station = own[0];

  // B's image carries the cradle body, and so does the server's.
  STurretImage image;
  EXPECT_TRUE(waitFor([&] { return askImage(b, station, image) && image.m_iRifle == 1; }, 15000)) << image.m_iRifle;
  bool serverRifle = false;
  EXPECT_TRUE(waitFor(
    [&] {
      m_World.onThread([&] {
        for (CPhysicsBody* body : m_World.getBodies())
          if (auto* turret = dynamic_cast<CTurret*>(body); turret && turret->getId() == station)
            serverRifle = turret->isNetworkReplica() && turret->getRifle();
      });
      return serverRifle;
    },
    15000));

  // A's station fires a burst once its start's position change is over: the image's guns fire
  // with it (each shot heats them).
  ASSERT_TRUE(positionChangeOver(a));
  a.send("station fire 1");
  ASSERT_EQ(a.expect("sent", 5000), "sent");
  EXPECT_TRUE(waitFor([&] { return askImage(b, station, image) && image.m_iHeat > 0; }, 15000)) << image.m_iHeat;
  a.send("station");
  const std::vector<long> fired = fields(a.expect("station", 5000));
  a.send("station fire 0");
  ASSERT_EQ(a.expect("sent", 5000), "sent");
  ASSERT_EQ(fired.size(), 5u);
  EXPECT_GT(fired[1], 0) << "A's own shots";

  // A's player takes the station.
  std::string seat;
  ASSERT_TRUE(waitFor(
    [&] {
      a.send("seat 1");
      seat = a.expect("seat ", 10000);
      return !seat.empty() && seat != "seat none";
    },
    15000))
    << seat;
  // A turns the ring: B's image hears the traverse.
  ASSERT_TRUE(holdButton(a, "TC_HORIZONTAL", true));
  double loudest = 0.0;
  waitFor(
    [&] {
      if (askImage(b, station, image))
        loudest = std::max(loudest, image.m_dLevel);
      return loudest > 0.0;
    },
    10000);
  ASSERT_TRUE(holdButton(a, "TC_HORIZONTAL", false));
  EXPECT_GT(loudest, 0.0) << "the image's traverse level (5391)";
}
