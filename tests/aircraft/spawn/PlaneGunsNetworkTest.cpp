// A player's eight-gun fighter over loopback: the dogfight example's red field offers it, a client
// process spawns it and flies it with its guns built from the weapon mode, every gun with its
// carriage, its type's name, two belts and its ammunition's mass on the flight model; a copy with
// a gun labelled outside the slots is reported and flies with its other guns.
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "RedSpawn.h"

#include "RegisteredClasses.h"
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "tests/mission/peer/ClientJoin.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
std::string readText(const char* path)
{
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct SGuns
{
  std::vector<std::string> m_Slots;
  std::vector<std::string> m_Reports;
  int m_iPresent = -1;
  long m_lMass = 0;
  long m_lAmmunition = 0;
};

// What the client answers of its aircraft's guns.
SGuns askGuns(CPeerProcess& client)
{
  SGuns guns;
  client.send("guns");
  const std::string last = client.expect("guns ", 10000);
  EXPECT_EQ(std::sscanf(last.c_str(), "guns %d %ld %ld", &guns.m_iPresent, &guns.m_lMass, &guns.m_lAmmunition), 3) << last;
  for (std::string line; !(line = client.expect("gun ", 10)).empty();)
    guns.m_Slots.push_back(line.substr(4));
  for (std::string line; !(line = client.expect("gunreport ", 10)).empty();)
    guns.m_Reports.push_back(line.substr(10));
  return guns;
}

// A copy of the eight-gun fighter whose last gun block is labelled 12.
void writeLabel12Copy()
{
  std::string text = readText("LuaScripts/WorldObjects/Planes/fighter_c.txt");
  const std::size_t at = text.find("[Gun 7]");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 7, "[Gun 12]");
  std::ofstream("LuaScripts/WorldObjects/Planes/fighter_c12.txt") << text;
}

// The client spawned on the red field, then its guns; the fighter file offered there.
SGuns spawnAndAsk(const std::string& planeFile, long* emptyMass, bool label12 = false)
{
  CDataFolderScope folder;
  CLogSettings logs;
  if (label12)
    writeLabel12Copy();
  offerOnRedField(planeFile);
  CGameObjectFactory::setClassTable(&registerObjectClasses);
  TOnThreadWorld<CMissionWorld> world;
  SServerDesc rules;
  rules.m_iRoundTime = -1;
  const int port = startDogfightServer(world, rules, "Guns test server");
  EXPECT_NE(port, 0);
  SGuns guns;
  CPeerProcess client;
  if (port != 0 && client.start(MISSION_CLIENT))
  {
    const int index = joinLoopbackServer(client, "u1", "Pilot1", port, "dogfight");
    EXPECT_GE(index, 0);
    EXPECT_TRUE(requestRedSpawn(world, client));
    EXPECT_EQ(client.expect("message 36 1 ", 10000), "message 36 1 0");
    EXPECT_EQ(client.expect("craft"), "craft");
    guns = askGuns(client);
    client.send("quit");
  }
  // The same aircraft made here with full tanks and no guns: the mass the ammunition adds to.
  world.onThread([&] {
    SObjectAttr attr;
    attr.m_CountryID = 101;
    auto* plane = dynamic_cast<CPlane*>(world.createObject(("LuaScripts/WorldObjects/Planes/" + planeFile).c_str(), 0, &attr));
    if (plane && plane->initTVK())
    {
      plane->setFuelCapacity(1.0f);
      *emptyMass = std::lround(plane->getAeroplane()->getMass() * 1000.0);
      world.removeObject(plane);
    }
  });
  stopLoopbackServer(world);
  CGameObjectFactory::setClassTable(nullptr);
  return guns;
}
} // namespace

TEST(PlaneGunsNetwork, TheEightGunFighterSpawnsWithItsGunsBeltsAndAmmunitionMass)
{
  long empty = 0;
  const SGuns guns = spawnAndAsk("fighter_c.txt", &empty);
  EXPECT_EQ(guns.m_iPresent, 8);
  EXPECT_EQ(guns.m_Slots, (std::vector<std::string>{"0:MG 7.92 Sync:1:1:2:1", "1:MG 7.92 Sync:1:1:2:1", "2:MG 13:1:0:2:1",
                                                     "3:MG 13:1:0:2:1", "4:MG 13:1:0:2:1", "5:MG 13:1:0:2:1",
                                                     "6:Cannon 20:1:0:2:1", "7:Cannon 20:1:0:2:1"}));
  EXPECT_TRUE(guns.m_Reports.empty()) << guns.m_Reports.front();
  EXPECT_EQ(guns.m_lAmmunition, 140000);
  EXPECT_EQ(guns.m_lMass - guns.m_lAmmunition, empty);
}

TEST(PlaneGunsNetwork, AGunLabelledOutsideTheSlotsIsReportedAndTheOthersFly)
{
  long empty = 0;
  const SGuns guns = spawnAndAsk("fighter_c12.txt", &empty, true);
  EXPECT_EQ(guns.m_iPresent, 7);
  ASSERT_FALSE(guns.m_Reports.empty());
  EXPECT_EQ(guns.m_Reports.front(), "21 SimulationSystem::CPlane::initGun: Gun index is out of range: [0...11]!|numGun = "
                                    "12|Airplane model name: \"Fighter A\"");
}
