// A burst that damages, over loopback: clients A and B fly the eight-gun fighter on the dogfight
// example, B made vulnerable as its start-up steps make it. A's rounds hit A's image of B's
// aircraft; B's machine, owning the aircraft, takes the packed hits, wears its flight model's
// items and lowers its health, and the server's image of B takes that health through command 15000.
// When B's flight model then reports the explosion, all three machines make the air debris and
// fireballs, B's alone the detonation; the aircraft is gone 0.1 s later everywhere and the
// server's mission log names A on B in its damage and kill lines.
#include "DogfightClient.h"
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "RedSpawn.h"

#include "aircraft/object/Plane.h"
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "objects/Damage.h"
#include "recording/MissionEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr const char* DEBRIS_AIR = "luascripts/worldobjects/trash/explosionplaneair.txt";
constexpr const char* FIREBALL = "luascripts/worldobjects/trash/explosionplanefireball.txt";
constexpr const char* DETONATION_AIR = "luascripts/worldobjects/explosions/detonation/planeair.txt";

std::string plainScript(std::string script)
{
  std::transform(script.begin(), script.end(), script.begin(),
                 [](unsigned char c) { return c == '\\' ? '/' : char(std::tolower(c)); });
  return script;
}

// The health × 1000 of the client's own aircraft, -1 without one.
int ownHealth(CPeerProcess& peer)
{
  peer.send("health");
  int health = -1;
  std::sscanf(peer.expect("health ", 10000).c_str(), "health %d", &health);
  return health;
}

// The summed wear (1000 − life × 1000) of the own aircraft's flight-model items.
int itemWear(CPeerProcess& peer)
{
  peer.send("items");
  std::istringstream in(peer.expect("items ", 10000).substr(5));
  int type = 0, count = 0, life = 0, wear = 0;
  in >> type >> count;
  while (in >> life)
    wear += 1000 - life;
  return wear;
}
// The batch scripts a peer has made objects of, lower case with '/'.
std::set<std::string> batchScripts(CPeerProcess& peer)
{
  peer.send("handlers");
  std::istringstream in(peer.expect("handlers ", 10000).substr(9));
  int count = 0;
  in >> count;
  std::set<std::string> scripts;
  for (std::string script; in >> script;)
    scripts.insert(plainScript(script));
  return scripts;
}
} // namespace

class PlaneGunDamageNetwork : public TDogfightClientTest<CDamageLogWorld>
{
protected:
  PlaneGunDamageNetwork() : TDogfightClientTest("Gun damage test server", 2) { offerOnRedField("fighter_c.txt"); }

  // The health command 15000 carries on the server's image of the second client's aircraft, -1
  // without that image.
  // Whether the server's world holds an image of the second client's aircraft.
  bool hasImage()
  {
    bool found = false;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* plane = dynamic_cast<CPlane*>(body);
            plane && plane->isNetworkReplica() && (plane->getId() & 0x3FF) == m_iSecondIndex)
          found = true;
    });
    return found;
  }

  std::set<std::string> serverBatchScripts()
  {
    std::set<std::string> scripts;
    m_World.onThread([&] {
      if (CBatchFactory* factory = m_World.getBatchFactory())
        for (std::int32_t h = 0; h < factory->getHandlerCount(); ++h)
          scripts.insert(plainScript(factory->getHandler(h)->getConfigPath()));
    });
    return scripts;
  }

  float imageHealth()
  {
    float health = -1.0f;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* plane = dynamic_cast<CPlane*>(body);
            plane && plane->isNetworkReplica() && (plane->getId() & 0x3FF) == m_iSecondIndex)
          health = getBodyHealth(plane);
    });
    return health;
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(PlaneGunDamageNetwork, ABurstWearsTheTargetsItemsAndItsHealthReachesTheServersImage)
{
  CPeerProcess& a = m_Client;
  CPeerProcess& b = m_Second;
  ASSERT_TRUE(requestRedSpawn(m_World, a));
  ASSERT_EQ(a.expect("craft", 10000), "craft");
  ASSERT_TRUE(requestRedSpawn(m_World, b));
  ASSERT_EQ(b.expect("craft", 10000), "craft");
  // Vulnerable as the aircraft's start-up steps will make it.
  b.send("vulnerable");
  ASSERT_EQ(b.expect("vulnerable", 60000), "vulnerable");
  int target = -1;
  ASSERT_TRUE(waitFor([&] { return ownPlane(a) != -1 && (target = ownPlane(b)) != -1; }, 10000));
  ASSERT_TRUE(reloadGuns(a));

  b.send("airstart 80");
  ASSERT_EQ(b.expect("airstart", 10000), "airstart");
  EXPECT_EQ(ownHealth(b), 1000);
  EXPECT_EQ(itemWear(b), 0);
  ASSERT_TRUE(waitFor([&] { return imageHealth() == 1.0f; }, 20000)) << imageHealth();
  Sleep(1000);

  a.send("behind " + std::to_string(target) + " 120");
  ASSERT_EQ(a.expect("behind", 10000), "behind");
  ASSERT_TRUE(holdButton(a, "All_Guns_Fire", true));
  int lines = 0;
  waitFor(
    [&] {
      for (std::string line = b.expect("hits ", 100); !line.empty(); line = b.expect("hits ", 100))
        ++lines;
      return lines >= 3;
    },
    3000);
  ASSERT_GT(lines, 0) << "A's rounds reached B's aircraft";

  int health = 1000;
  EXPECT_TRUE(waitFor([&] { return itemWear(b) > 0; }, 20000)) << "B's items worn";
  EXPECT_TRUE(waitFor([&] { return (health = ownHealth(b)) < 1000; }, 20000)) << health;
  EXPECT_GE(health, 0);
  float image = 1.0f;
  EXPECT_TRUE(waitFor([&] { return (image = imageHealth()) < 1.0f; }, 20000)) << image;
  EXPECT_GE(image, 0.0f);
  // A still takes commands after the burst.
  EXPECT_TRUE(holdButton(a, "All_Guns_Fire", false));
}

TEST_F(PlaneGunDamageNetwork, TheTargetsExplosionShowsOnEveryMachineAndTheLogNamesTheShooter)
{
  CPeerProcess& a = m_Client;
  CPeerProcess& b = m_Second;
  ASSERT_TRUE(requestRedSpawn(m_World, a));
  ASSERT_EQ(a.expect("craft", 10000), "craft");
  ASSERT_TRUE(requestRedSpawn(m_World, b));
  ASSERT_EQ(b.expect("craft", 10000), "craft");
  b.send("vulnerable");
  ASSERT_EQ(b.expect("vulnerable", 60000), "vulnerable");
  int shooter = -1, target = -1;
  ASSERT_TRUE(waitFor([&] { return (shooter = ownPlane(a)) != -1 && (target = ownPlane(b)) != -1; }, 10000));
  ASSERT_TRUE(reloadGuns(a));
  b.send("airstart 300");
  ASSERT_EQ(b.expect("airstart", 10000), "airstart");
  ASSERT_TRUE(waitFor([&] { return imageHealth() == 1.0f; }, 20000)) << imageHealth();
  Sleep(1000);

  // A's burst makes A B's last hitter.
  a.send("behind " + std::to_string(target) + " 120");
  ASSERT_EQ(a.expect("behind", 10000), "behind");
  ASSERT_TRUE(holdButton(a, "All_Guns_Fire", true));
  ASSERT_TRUE(waitFor([&] { return ownHealth(b) < 1000; }, 20000));
  ASSERT_TRUE(holdButton(a, "All_Guns_Fire", false));
  for (const std::set<std::string>& scripts : {batchScripts(a), batchScripts(b), serverBatchScripts()})
    EXPECT_EQ(scripts.count(DEBRIS_AIR) + scripts.count(FIREBALL) + scripts.count(DETONATION_AIR), 0u);

  // The flight model reports the explosion: B's own aircraft explodes in the air at 300 m.
  b.send("blowup");
  ASSERT_EQ(b.expect("blowup", 10000), "blowup");
  EXPECT_TRUE(waitFor([&] { return ownPlane(b) == -1; }, 10000)) << "B's aircraft removed";
  EXPECT_TRUE(waitFor([&] { return !hasImage(); }, 10000)) << "the server's image removed";
  EXPECT_TRUE(waitFor(
    [&] {
      a.send("netplanes");
      std::istringstream in(a.expect("netplanes", 10000).substr(9));
      for (std::string item; in >> item;)
        if (std::stoi(item) == m_iSecondIndex)
          return false;
      return true;
    },
    10000))
    << "A's image removed";

  const std::set<std::string> own = batchScripts(b);
  EXPECT_EQ(own.count(DEBRIS_AIR), 1u);
  EXPECT_EQ(own.count(FIREBALL), 1u);
  EXPECT_EQ(own.count(DETONATION_AIR), 1u);
  for (const std::set<std::string>& images : {batchScripts(a), serverBatchScripts()})
  {
    EXPECT_EQ(images.count(DEBRIS_AIR), 1u);
    EXPECT_EQ(images.count(FIREBALL), 1u);
    EXPECT_EQ(images.count(DETONATION_AIR), 0u) << "the detonation is the owner's";
  }

  // The aircraft's lines name A; its pilot, dying with it, has lines of his own that name nobody.
  std::vector<SMissionEvent> lines;
  const auto aircraftLines = [&](std::int32_t type) {
    return std::count_if(lines.begin(), lines.end(), [&](const SMissionEvent& e) {
      return e.m_iAType == type && (type == MLE_KILL ? e.m_Kill.m_iTarget : e.m_Damage.m_iTarget) == target;
    });
  };
  EXPECT_TRUE(waitFor(
    [&] {
      m_World.onThread([&] { lines = m_World.m_Events; });
      return aircraftLines(MLE_KILL) > 0;
    },
    10000));
  Sleep(500);
  m_World.onThread([&] { lines = m_World.m_Events; });
  EXPECT_EQ(aircraftLines(MLE_KILL), 1);
  EXPECT_GE(aircraftLines(MLE_DAMAGE), 1);
  for (const SMissionEvent& line : lines)
  {
    const bool kill = line.m_iAType == MLE_KILL;
    const std::int32_t attacker = kill ? line.m_Kill.m_iAttacker : line.m_Damage.m_iAttacker;
    const std::int32_t victim = kill ? line.m_Kill.m_iTarget : line.m_Damage.m_iTarget;
    EXPECT_EQ(victim & 0x3FF, m_iSecondIndex) << "only B's objects die";
    if (victim == target)
    {
      EXPECT_EQ(attacker, shooter);
    }
  }
  a.send("planes");
  EXPECT_NE(a.expect("planes ", 10000), "") << "A still answers";
}
