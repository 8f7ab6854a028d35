// A second player in another player's gunner seat over loopback: client A flies the bomber of the
// dogfight example's red field, client B asks for its dorsal station; A's machine reserves it, B's
// creates its own station at the seat with B's gunner in it, a human one, who rises to the gun,
// cocks the guns and holds the trigger: rounds leave the station's guns in B's world, and A's world
// replays them from the trigger band as replica shots while the server's spawns none.
#include "DogfightClient.h"
#include "RedSpawn.h"

#include "tests/effects/batch/ProjectileCount.h"
#include "turrets/Turret.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
// The bomber's dorsal station hangs at attach site 1.
constexpr int DORSAL_SEAT = 1;

struct SGunner
{
  long m_iTurret = -1;
  long m_iShots = 0;
  long m_iTracers = 0;
  long m_iRounds = 0;
  long m_iHeat = 0;
  long m_iCraft = -1;
  long m_iReady = 0;
  long m_iHuman = 0;
  long m_iSit = 100;
};

bool askGunner(CPeerProcess& peer, SGunner& gunner)
{
  peer.send("gunner");
  std::istringstream in(peer.expect("gunner", 10000));
  std::string word;
  in >> word;
  return bool(in >> gunner.m_iTurret >> gunner.m_iShots >> gunner.m_iTracers >> gunner.m_iRounds >> gunner.m_iHeat >>
              gunner.m_iCraft >> gunner.m_iReady >> gunner.m_iHuman >> gunner.m_iSit);
}

// A world's copy of the station ("image" of the test client).
struct SImage
{
  int m_iRifle = 0;
  long m_iHeat = 0;
  long m_iInterval = 0;
  long m_iShots = 0;
  long m_iReplayed = 0;
  long m_iReach = 0;
};

bool askImage(CPeerProcess& peer, long turret, SImage& out)
{
  peer.send("image " + std::to_string(turret));
  double sound = 0.0, level = 0.0;
  return std::sscanf(peer.expect("image ", 10000).c_str(), "image %d %lf %lf %ld %ld %ld %ld %ld", &out.m_iRifle,
                     &sound, &level, &out.m_iHeat, &out.m_iInterval, &out.m_iShots, &out.m_iReplayed,
                     &out.m_iReach) == 8;
}

bool press(CPeerProcess& peer, const char* control, double value)
{
  peer.send(std::string("input ") + control + " " + std::to_string(value));
  return peer.expect("input", 10000) == "input";
}
} // namespace

class CraftSeatNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  CraftSeatNetwork() : TDogfightClientTest("Craft seat test server", 2) { offerOnRedField("bomber_a.txt"); }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(CraftSeatNetwork, ASecondPlayerMansTheBombersStationAndFires)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  const int bomber = ownPlane(m_Client);
  ASSERT_GE(bomber, 0);
  EXPECT_EQ(bomber & 0x3FF, m_iIndex);

  // B's image of A's bomber offers the station's seat, as the seat search reads it there.
  CPeerProcess& b = m_Second;
  const std::string offered = "freeseats " + std::to_string(bomber) + " " + std::to_string(DORSAL_SEAT);
  std::string seats;
  for (int attempt = 0; attempt < 20 && seats != offered; ++attempt)
  {
    if (attempt)
      Sleep(500);
    b.send("freeseats " + std::to_string(bomber));
    seats = b.expect("freeseats", 10000);
  }
  EXPECT_EQ(seats, offered);

  // B asks until the grant arrives.
  SGunner gunner;
  bool seated = false;
  for (int attempt = 0; attempt < 20 && !seated; ++attempt)
  {
    b.send("craftseat " + std::to_string(bomber) + " " + std::to_string(DORSAL_SEAT));
    ASSERT_EQ(b.expect("sent", 5000), "sent") << attempt;
    Sleep(1000);
    seated = askGunner(b, gunner);
  }
  ASSERT_TRUE(seated);
  // B's own station on the bomber, B's gunner a human one.
  EXPECT_EQ(gunner.m_iCraft, bomber);
  EXPECT_EQ(gunner.m_iTurret & 0x3FF, m_iSecondIndex);
  EXPECT_EQ(gunner.m_iHuman, 1);
  EXPECT_EQ(gunner.m_iShots, 0);
  EXPECT_EQ(gunner.m_iRounds, 2000);

  // He rises to the gun.
  ASSERT_TRUE(press(b, "TC_AIMING", 1.0));
  Sleep(200);
  ASSERT_TRUE(press(b, "TC_AIMING", 0.0));
  EXPECT_TRUE(waitFor([&] { return askGunner(b, gunner) && gunner.m_iReady == 1 && gunner.m_iSit == 0; }, 10000))
    << gunner.m_iReady << " " << gunner.m_iSit;

  // He cocks the guns and holds the trigger: rounds leave the station's guns in B's world.
  ASSERT_TRUE(press(b, "TC_RELOAD", 1.0));
  Sleep(200);
  ASSERT_TRUE(press(b, "TC_RELOAD", 0.0));
  Sleep(500);
  ASSERT_TRUE(press(b, "TC_FIRE", 1.0));
  EXPECT_TRUE(waitFor([&] { return askGunner(b, gunner) && gunner.m_iShots >= 6; }, 15000)) << gunner.m_iShots;
  // A's world and the server's replay B's shots from the trigger band: the copies warm and fire at
  // the owner's interval, A's as replica shots from the cradle where B's sits, the server's none.
  SImage own, image;
  ASSERT_TRUE(askImage(b, gunner.m_iTurret, own));
  EXPECT_EQ(own.m_iReplayed, 0);
  EXPECT_EQ(own.m_iInterval, 60) << "1000 rounds a minute";
  // B's world holds only his own shots; a human gunner's carry no owner id (an AI one's would carry
  // the bomber's owner's).
  b.send("shots");
  std::istringstream shots(b.expect("shots", 5000));
  std::string word;
  int count = 0;
  shots >> word >> count;
  EXPECT_GT(count, 0);
  while (shots >> word)
    EXPECT_EQ(word.substr(0, 5), "-1:0:") << word;
  // The cradle sits on the gun frame: the ring's pivot and the cradle's, under 3 m from the station.
  EXPECT_GT(own.m_iReach, 2000) << "mm";
  EXPECT_LT(own.m_iReach, 3000) << "mm";
  EXPECT_TRUE(waitFor([&] { return askImage(m_Client, gunner.m_iTurret, image) && image.m_iShots >= 6; }, 10000))
    << image.m_iShots;
  EXPECT_EQ(image.m_iReplayed, image.m_iShots);
  EXPECT_GT(image.m_iHeat, 0);
  EXPECT_EQ(image.m_iInterval, own.m_iInterval);
  EXPECT_EQ(image.m_iRifle, 1);
  EXPECT_NEAR(image.m_iReach, own.m_iReach, 50) << "mm";
  // The server's copy shoots nothing, so it does not warm either.
  bool serverCopy = false;
  float serverHeat = -1.0f;
  int serverShots = -1;
  m_World.onThread([&] {
    serverShots = 0;
    for (const SBatchProjectileRecord* record : liveProjectiles(m_World.getBatchFactory()))
      serverShots += record->m_iShooterRoot == gunner.m_iTurret;
    if (auto* turret = dynamic_cast<CTurret*>(m_World.getObject(std::int32_t(gunner.m_iTurret))))
    {
      serverCopy = turret->isNetworkReplica();
      serverHeat = turret->getPosMaxHeat();
    }
  });
  EXPECT_TRUE(serverCopy);
  EXPECT_EQ(serverShots, 0);
  EXPECT_EQ(serverHeat, 0.0f);
  ASSERT_TRUE(press(b, "TC_FIRE", 0.0));
  // Every shot a round less; two of three are tracers.
  EXPECT_GE(2000 - gunner.m_iRounds, gunner.m_iShots);
  EXPECT_GT(gunner.m_iTracers, 0);
  EXPECT_LT(gunner.m_iTracers, gunner.m_iShots);
  EXPECT_GT(gunner.m_iHeat, 0);
}
