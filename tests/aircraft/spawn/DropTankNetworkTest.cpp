// Over loopback a client flies the fighter with its drop tank, on a pipeline fuel system whose tank 3
// the drop tank is: the tank hangs full in the aircraft's fuel system, the stores' jettison lets it go with the fuel it holds, it falls over land, splashes
// once at each touchdown and is removed its landed delay after the drop, on the client and on the
// server, whose copy followed it down.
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

std::string readText(const char* path)
{
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void replaceOnce(std::string& text, const std::string& from, const std::string& to)
{
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// The shipped tank lying a shorter while, its landing dust a bare body that stays, to count; a copy
// of the fighter with the drop tank's pipeline whose first payload variant is that tank.
void writeFighterWithDropTank()
{
  std::ofstream("LuaScripts/WorldObjects/Bombs/TankSplash.txt") << "class_name = CDummyObject\nobject_name = TankSplash\n";
  std::string tank = readText("LuaScripts/WorldObjects/Bombs/DropTank.txt");
  replaceOnce(tank, "LandedDelay = 60", "LandedDelay = " + std::to_string(LANDED_DELAY));
  replaceOnce(tank, "Emitters/DropTankDust.txt", "Bombs/TankSplash.txt");
  std::ofstream("LuaScripts/WorldObjects/Bombs/DropTankTest.txt") << tank;
  std::string fighter = PlaneTest::fighterWithDropTankPipeline(readText("LuaScripts/WorldObjects/Planes/fighter_a.txt"));
  replaceOnce(fighter, "[Ammunition 0]", "[Ammunition 9]");
  replaceOnce(fighter, "[Ammunition 3]", "[Ammunition 0]");
  replaceOnce(fighter, "Bombs/DropTank.txt", "Bombs/DropTankTest.txt");
  std::ofstream("LuaScripts/WorldObjects/Planes/fighter_d.txt") << fighter;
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
  DropTankNetwork() : TDogfightClientTest("Drop tank test server")
  {
    writeFighterWithDropTank();
    offerOnRedField("fighter_d.txt");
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

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(DropTankNetwork, AClientsFighterDropsItsTankOverLandWhereItSplashesAtEachTouchdownAndIsRemoved)
{
  CPeerProcess& client = m_Client;
  ASSERT_TRUE(requestRedSpawn(m_World, client));
  EXPECT_EQ(client.expect("message 36 1 ", 10000), "message 36 1 0");
  EXPECT_EQ(client.expect("craft"), "craft");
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
