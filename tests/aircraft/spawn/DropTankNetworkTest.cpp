// Over loopback a client flies the shipped fighter on the dogfight example with the drop tank its
// player picked.
// Hanging, the tank is tank 3 of the fighter's fuel pipeline: the stores' jettison lets it go with
// the fuel it holds, it falls over land, splashes once at each touchdown and is removed its landed
// delay after the drop, on the client and on the server, whose copy followed it down. A round of
// the server's striking the hanging tank holes the fighter's pipeline tank, and the tank shows the
// leak on the other client.
#include "DogfightClient.h"
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "RedSpawn.h"
#include "effects/ordnance/DropFuelTank.h"
#include "tests/aircraft/fuel/DropTankFighter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
// Left lying this long (s) instead of the shipped minute.
constexpr int LANDED_DELAY = 15;
// The fighter's payload "6 x 12.7 mm, drop tank".
constexpr int DROP_TANK_PAYLOAD = 3;
using PlaneTest::DROP_TANK_LITRES;
using PlaneTest::FIGHTER_WING_LITRES;

struct SDropTank
{
  int m_iGid = -1, m_iAttached = -1, m_iReplica = -1;
  double m_dHeight = 0.0, m_dClimb = 0.0;
  int m_iLeak = 0, m_iFuel = 0;
};

struct SDropTanks
{
  long m_iLitres = -2;
  int m_iSplashes = -1;
  std::vector<SDropTank> m_Tanks;
};

SDropTanks askDropTanks(CPeerProcess& client)
{
  SDropTanks answer;
  client.send("droptanks");
  std::istringstream in(client.expect("droptanks ", 10000).substr(10));
  in >> answer.m_iLitres >> answer.m_iSplashes;
  std::string item;
  while (in >> item)
  {
    SDropTank tank;
    if (std::sscanf(item.c_str(), "%d:%d:%d:%lf:%lf:%d:%d", &tank.m_iGid, &tank.m_iAttached, &tank.m_iReplica,
                    &tank.m_dHeight, &tank.m_dClimb, &tank.m_iLeak, &tank.m_iFuel) == 7)
      answer.m_Tanks.push_back(tank);
  }
  return answer;
}

// The shipped tank lying a shorter while, its landing dust a bare body that stays, to count.
void prepareDropTank()
{
  std::ofstream("LuaScripts/WorldObjects/Bombs/TankSplash.txt") << "class_name = CDummyObject\nobject_name = TankSplash\n";
  const char* tank = "LuaScripts/WorldObjects/Bombs/DropTank.txt";
  ASSERT_TRUE(replaceInDataFile(tank, "LandedDelay = 60", "LandedDelay = " + std::to_string(LANDED_DELAY)));
  ASSERT_TRUE(replaceInDataFile(tank, "Emitters/DropTankDust.txt", "Bombs/TankSplash.txt"));
}

// The player picks the fighter's drop-tank payload and asks for the red field's fighter.
void spawnWithDropTank(TOnThreadWorld<CMissionWorld>& world, CPeerProcess& client)
{
  client.send("payload LuaScripts/WorldObjects/Planes/fighter_a.txt " + std::to_string(DROP_TANK_PAYLOAD));
  ASSERT_EQ(client.expect("payload", 10000), "payload");
  ASSERT_TRUE(requestRedSpawn(world, client));
  EXPECT_EQ(client.expect("message 36 1 ", 10000), "message 36 1 0");
  EXPECT_EQ(client.expect("craft"), "craft");
}

void input(CPeerProcess& client, const std::string& name, int value)
{
  client.send("input " + name + " " + std::to_string(value));
  EXPECT_EQ(client.expect("input", 10000), "input") << name;
}
} // namespace

class DropTankNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  explicit DropTankNetwork(int clients = 1) : TDogfightClientTest("Drop tank test server", clients)
  {
    prepareDropTank();
  }

  // The server's drop tanks: their count and whether each is a copy.
  std::vector<bool> serverTanks()
  {
    std::vector<bool> replicas;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* tank = dynamic_cast<CDropFuelTank*>(body))
          replicas.push_back(tank->isNetworkReplica());
    });
    return replicas;
  }

  // A round of the server's striking its copy of the hanging tank from below at 800 m/s, reported to
  // the tank's owner as the server reports its rounds' hits on other machines' bodies.
  bool hitHangingTank()
  {
    bool sent = false;
    m_World.onThread([&] {
      std::uint32_t bullet = 0;
      for (const auto& [id, path] : m_World.getFactory()->getTypePaths())
        if (path.find("Ballistics/Bullet_13mm") != std::string::npos)
          bullet = id;
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* tank = dynamic_cast<CDropFuelTank*>(body); tank && bullet != 0 && tank->getParentBody())
        {
          SBodyContact hit;
          hit.m_pOther = tank;
          hit.m_Point = tank->getStoreWorldPosition();
          hit.m_Normal = Vec3f{0.0f, -1.0f, 0.0f};
          hit.m_Velocity = tank->getPointVelocity(&hit.m_Point) + Vec3f{0.0f, 800.0f, 0.0f};
          m_World.sendHitReports(bullet, 7, &hit, 1, 0x40 << 10, false);
          sent = true;
        }
    });
    return sent;
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

class DropTankHitNetwork : public DropTankNetwork
{
protected:
  DropTankHitNetwork() : DropTankNetwork(2) {}
};

TEST_F(DropTankNetwork, AClientsFighterDropsItsTankOverLandWhereItSplashesAtEachTouchdownAndIsRemoved)
{
  CPeerProcess& client = m_Client;
  ASSERT_NO_FATAL_FAILURE(spawnWithDropTank(m_World, client));
  client.send("airstart 120");
  EXPECT_EQ(client.expect("airstart", 10000), "airstart");
  // Hanging, the tank is one of the aircraft's tanks: the wings' 1000 l and its 150 l, less what the
  // engine burnt.
  SDropTanks tanks;
  ASSERT_TRUE(waitFor(
    [&] {
      tanks = askDropTanks(client);
      return tanks.m_Tanks.size() == 1 && tanks.m_iLitres > FIGHTER_WING_LITRES + DROP_TANK_LITRES / 2;
    },
    15000))
    << tanks.m_iLitres << " " << tanks.m_Tanks.size();
  EXPECT_EQ(tanks.m_Tanks[0].m_iAttached, 1);
  EXPECT_EQ(tanks.m_Tanks[0].m_iReplica, 0);
  EXPECT_EQ(tanks.m_iSplashes, 0);
  EXPECT_TRUE(waitFor([&] { return serverTanks().size() == 1; }, 15000));

  input(client, "Jettison_Stores_Command", 1);
  ASSERT_TRUE(waitFor(
    [&] {
      tanks = askDropTanks(client);
      return tanks.m_Tanks.size() == 1 && tanks.m_Tanks[0].m_iAttached == 0;
    },
    15000));
  const auto released = std::chrono::steady_clock::now();
  input(client, "Jettison_Stores_Command", 0);
  // It left (nearly) full, and the aircraft's pipeline without it.
  EXPECT_GE(tanks.m_Tanks[0].m_iFuel, 990);
  EXPECT_TRUE(waitFor([&] { return askDropTanks(client).m_iLitres <= FIGHTER_WING_LITRES; }, 5000));
  // It falls, and the server's copy with it.
  EXPECT_TRUE(waitFor(
    [&] {
      tanks = askDropTanks(client);
      return !tanks.m_Tanks.empty() && tanks.m_Tanks[0].m_dClimb < -20.0;
    },
    15000));
  const std::vector<bool> copies = serverTanks();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(copies[0]);
  // A splash where it lands. At some 80 m/s it hops off the ground for most of a second and lands
  // again, which splashes again; sliding on, it splashes no more, however many contacts it has.
  ASSERT_TRUE(waitFor([&] { return askDropTanks(client).m_iSplashes >= 1; }, 20000));
  EXPECT_TRUE(waitFor(
    [&] {
      tanks = askDropTanks(client);
      return !tanks.m_Tanks.empty() && std::abs(tanks.m_Tanks[0].m_dClimb) < 0.5;
    },
    LANDED_DELAY * 1000));
  // Removed its landed delay after the drop, here and on the server.
  ASSERT_TRUE(waitFor([&] { return askDropTanks(client).m_Tanks.empty(); }, (LANDED_DELAY + 20) * 1000));
  const int splashes = askDropTanks(client).m_iSplashes;
  EXPECT_GE(splashes, 1);
  EXPECT_LE(splashes, 3);
  const double lying = std::chrono::duration<double>(std::chrono::steady_clock::now() - released).count();
  EXPECT_GT(lying, LANDED_DELAY - 1.0);
  EXPECT_TRUE(waitFor([&] { return serverTanks().empty(); }, 10000));
}

TEST_F(DropTankHitNetwork, ARoundIntoTheHangingTankHolesTheFightersFuelSystemAndTheOtherClientSeesTheLeak)
{
  ASSERT_NO_FATAL_FAILURE(spawnWithDropTank(m_World, m_Client));
  m_Client.send("airstart 300");
  EXPECT_EQ(m_Client.expect("airstart", 10000), "airstart");
  m_Client.send("vulnerable");
  EXPECT_EQ(m_Client.expect("vulnerable", 20000), "vulnerable");
  // Hanging and whole on the owner, and a hanging copy on the other client.
  SDropTanks own, seen;
  ASSERT_TRUE(waitFor(
    [&] {
      own = askDropTanks(m_Client);
      seen = askDropTanks(m_Second);
      return own.m_Tanks.size() == 1 && own.m_Tanks[0].m_iAttached == 1 && seen.m_Tanks.size() == 1 &&
             seen.m_Tanks[0].m_iAttached == 1;
    },
    15000));
  EXPECT_EQ(own.m_Tanks[0].m_iLeak, 0);
  EXPECT_EQ(seen.m_Tanks[0].m_iReplica, 1);
  EXPECT_EQ(seen.m_Tanks[0].m_iLeak, 0);
  ASSERT_TRUE(waitFor([&] { return serverTanks().size() == 1; }, 15000));

  ASSERT_TRUE(hitHangingTank());
  // The owner's tank shows its pipeline tank's leak, and the fighter's fuel runs out of it.
  ASSERT_TRUE(waitFor(
    [&] {
      own = askDropTanks(m_Client);
      return own.m_Tanks.size() == 1 && own.m_Tanks[0].m_iLeak > 0;
    },
    10000))
    << "the owner took the hit on its fighter's fuel system";
  EXPECT_EQ(own.m_Tanks[0].m_iAttached, 1);
  // A round's hole leaks some hundredths of a litre a second; the answer counts whole litres.
  const long litres = own.m_iLitres;
  EXPECT_TRUE(waitFor([&] { return askDropTanks(m_Client).m_iLitres < litres; }, 30000));
  // The other client's copy, still hanging, shows the leak.
  EXPECT_TRUE(waitFor(
    [&] {
      seen = askDropTanks(m_Second);
      return seen.m_Tanks.size() == 1 && seen.m_Tanks[0].m_iLeak > 0;
    },
    10000));
  ASSERT_EQ(seen.m_Tanks.size(), 1u);
  EXPECT_EQ(seen.m_Tanks[0].m_iAttached, 1);
  EXPECT_EQ(seen.m_Tanks[0].m_iReplica, 1);
}
