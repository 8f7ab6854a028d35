// A burst over loopback: client A holds "All_Guns_Fire" in the eight-gun fighter; its world holds
// the projectiles with A's aircraft as shooter and A's owner id, its rounds and mass fall; client
// B replays the burst from its image of A as replica shots; the server's world replays none.
#include "DogfightClient.h"
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "RedSpawn.h"

#include "tests/effects/batch/ProjectileCount.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

using namespace SimulationSystem;

namespace
{
struct SProjectiles
{
  int m_iPlane = -1;
  int m_iOwn = 0;
  int m_iReplayed = 0;
  int m_iReplayedOfOthers = 0;
  int m_iRounds = 0;
  long m_lMass = 0;
};

bool askProjectiles(CPeerProcess& peer, SProjectiles& out)
{
  peer.send("projectiles");
  const std::string line = peer.expect("projectiles ", 10000);
  return std::sscanf(line.c_str(), "projectiles %d %d %d %d %d %ld", &out.m_iPlane, &out.m_iOwn, &out.m_iReplayed,
                     &out.m_iReplayedOfOthers, &out.m_iRounds, &out.m_lMass) == 6;
}

bool holdButton(CPeerProcess& peer, const char* control, bool held)
{
  peer.send(std::string("input ") + control + (held ? " 1" : " 0"));
  return peer.expect("input", 10000) == "input";
}
} // namespace

class PlaneGunFiringNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  PlaneGunFiringNetwork() : TDogfightClientTest("Gun firing test server", 2) { offerOnRedField("fighter_c.txt"); }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(PlaneGunFiringNetwork, ABurstFliesInTheShootersWorldAndReplaysInAnotherClientsNotOnTheServer)
{
  CPeerProcess& a = m_Client;
  CPeerProcess& b = m_Second;
  auto& world = m_World;
  ASSERT_TRUE(requestRedSpawn(world, a));
  ASSERT_EQ(a.expect("craft", 10000), "craft");
  SProjectiles before;
  ASSERT_TRUE(waitFor([&] { return askProjectiles(a, before) && before.m_iRounds > 0; }, 10000));
  // The pilot cocks his guns first, one after another, while B's image sets up its guns.
  ASSERT_TRUE(holdButton(a, "All_Guns_reLoad", true));
  Sleep(300);
  ASSERT_TRUE(holdButton(a, "All_Guns_reLoad", false));
  Sleep(15000);

  ASSERT_TRUE(holdButton(a, "All_Guns_Fire", true));
  SProjectiles shooter;
  SProjectiles replay;
  SProjectileCount server;
  bool serverReplayed = false;
  const bool seen = waitFor(
    [&] {
      world.onThread([&] {
        server = countProjectiles(world.getBatchFactory(), -1, -1);
        serverReplayed = serverReplayed || server.m_iReplayed > 0 || server.m_iOwn > 0;
      });
      SProjectiles now;
      if (askProjectiles(a, now) && now.m_iOwn > shooter.m_iOwn)
        shooter = now;
      if (askProjectiles(b, now) && now.m_iReplayed > replay.m_iReplayed)
        replay = now;
      return shooter.m_iOwn > 0 && replay.m_iReplayed > 0;
    },
    2000);
  Sleep(500);
  ASSERT_TRUE(holdButton(a, "All_Guns_Fire", false));
  SProjectiles after;
  ASSERT_TRUE(askProjectiles(a, after));
  EXPECT_TRUE(seen);
  EXPECT_GT(shooter.m_iOwn, 0) << "A's own projectiles, with A's aircraft and owner id";
  EXPECT_EQ(shooter.m_iPlane, before.m_iPlane);
  EXPECT_GT(replay.m_iReplayed, 0) << "B's replay of A's burst";
  EXPECT_EQ(replay.m_iReplayedOfOthers, replay.m_iReplayed) << "B flies no aircraft of its own";
  EXPECT_FALSE(serverReplayed) << "the server's world makes no projectiles of an image";
  EXPECT_LT(after.m_iRounds, before.m_iRounds);
  EXPECT_LT(after.m_lMass, before.m_lMass);

  for (CPeerProcess* peer : {&a, &b})
  {
    peer->send("disconnect");
    EXPECT_EQ(peer->expect("disconnected", 15000), "disconnected");
  }
}
