// A burst that damages, over loopback: clients A and B fly the eight-gun fighter on the dogfight
// example, B made vulnerable as its start-up steps make it. A's rounds hit A's image of B's
// aircraft; B's machine, owning the aircraft, takes the packed hits, wears its flight model's
// items and lowers its health, and the server's image of B takes that health through command 15000.
#include "DogfightClient.h"
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "RedSpawn.h"

#include "aircraft/object/Plane.h"
#include "objects/Damage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
int ownPlane(CPeerProcess& peer)
{
  peer.send("projectiles");
  int plane = -1;
  std::sscanf(peer.expect("projectiles ", 10000).c_str(), "projectiles %d", &plane);
  return plane;
}

bool holdButton(CPeerProcess& peer, const char* control, bool held)
{
  peer.send(std::string("input ") + control + (held ? " 1" : " 0"));
  return peer.expect("input", 10000) == "input";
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
} // namespace

class PlaneGunDamageNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  PlaneGunDamageNetwork() : TDogfightClientTest("Gun damage test server", 2) { offerOnRedField("fighter_c.txt"); }

  // The health command 15000 carries on the server's image of the second client's aircraft, -1
  // without that image.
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
  ASSERT_TRUE(holdButton(a, "All_Guns_reLoad", true));
  Sleep(300);
  ASSERT_TRUE(holdButton(a, "All_Guns_reLoad", false));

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
