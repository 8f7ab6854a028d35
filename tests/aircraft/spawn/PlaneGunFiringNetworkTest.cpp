// A burst over loopback: client A holds "All_Guns_Fire" in the eight-gun fighter; its world holds
// the projectiles with A's aircraft as shooter and A's owner id, its rounds and mass fall; client
// B replays the burst from its image of A as replica shots; the server's world replays none, so
// neither its track nor its mission log has a record of the rounds. In both clients' worlds a
// tracer-marked round vanishes when its flight ends and an unmarked one lingers stopped for 1 s.
#include "DogfightClient.h"
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "RedSpawn.h"

#include "tests/effects/batch/ProjectileCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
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

// What polling a world's gun projectiles saw of each round, by serial (times in ms). A stop or
// an end falls somewhere between two polls, so a round's linger is known only between two bounds.
struct SRound
{
  int m_iMark = -1; // tracer mark while it flew, -1 when never seen flying
  long m_lBeforeStop = -1; // the poll before the one that first saw it stopped
  long m_lStopped = -1;
  long m_lLastSeen = -1;
  long m_lGone = -1;
};

class CRoundWatch
{
public:
  // One look at the peer's rounds, timed by its own simulation clock (a loaded machine's wall
  // clock sees a world catch up in bursts); false while any round it saw is still there.
  bool poll(CPeerProcess& peer)
  {
    peer.send("rounds");
    std::istringstream in(peer.expect("rounds ", 10000).substr(7));
    long now = 0;
    if (!(in >> now))
      return false;
    std::map<int, bool> present;
    int serial = 0, tracer = 0, stopped = 0;
    char colon = 0;
    while (in >> serial >> colon >> tracer >> colon >> stopped)
    {
      SRound& round = m_Rounds[serial];
      present[serial] = true;
      round.m_lLastSeen = now;
      if (!stopped)
        round.m_iMark = tracer;
      else if (round.m_lStopped < 0)
      {
        round.m_lStopped = now;
        round.m_lBeforeStop = m_lLastPoll;
      }
    }
    for (auto& [id, round] : m_Rounds)
      if (round.m_lGone < 0 && !present.count(id))
        round.m_lGone = now;
    m_lLastPoll = now;
    return present.empty();
  }

  // Rounds seen flying with the mark, then going: the least of their lingers' upper bounds and
  // the most of their lower bounds (a round never seen stopped lingered at least 0).
  int ended(int mark, long& leastUpper, long& mostLower) const
  {
    int count = 0;
    leastUpper = 1000000;
    mostLower = -1;
    for (const auto& [id, round] : m_Rounds)
      if (round.m_iMark == mark && round.m_lGone >= 0 && (mark == 1 || round.m_lStopped >= 0))
      {
        ++count;
        if (round.m_lStopped >= 0)
          leastUpper = std::min(leastUpper, round.m_lGone - round.m_lBeforeStop);
        mostLower = std::max(mostLower, round.m_lStopped < 0 ? 0 : round.m_lLastSeen - round.m_lStopped);
      }
    return count;
  }

private:
  std::map<int, SRound> m_Rounds;
  long m_lLastPoll = 0;
};

void expectEnds(const CRoundWatch& watch, const char* who)
{
  long leastUpper = 0;
  long mostLower = 0;
  EXPECT_GT(watch.ended(1, leastUpper, mostLower), 0) << who << ": tracer-marked rounds ending";
  EXPECT_LT(mostLower, 300) << who << ": a tracer-marked round vanishes when its flight ends";
  EXPECT_GT(watch.ended(0, leastUpper, mostLower), 0) << who << ": unmarked rounds stopping";
  EXPECT_GE(leastUpper, 700) << who << ": an unmarked round lingers 1 s";
  EXPECT_LE(mostLower, 1400) << who << ": an unmarked round lingers 1 s";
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
  // Level at 150 m, so that the rounds' flights end on the ground.
  a.send("airstart 150");
  ASSERT_EQ(a.expect("airstart", 10000), "airstart");
  // The pilot cocks his guns first, one after another, while B's image sets up its guns.
  ASSERT_TRUE(reloadGuns(a));
  Sleep(8000);

  ASSERT_TRUE(holdButton(a, "All_Guns_Fire", true));
  CRoundWatch shot;
  CRoundWatch replayed;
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
      shot.poll(a);
      replayed.poll(b);
      SProjectiles now;
      if (askProjectiles(a, now) && now.m_iOwn > shooter.m_iOwn)
        shooter = now;
      if (askProjectiles(b, now) && now.m_iReplayed > replay.m_iReplayed)
        replay = now;
      return shooter.m_iOwn > 0 && replay.m_iReplayed > 0;
    },
    2000);
  waitFor(
    [&] {
      shot.poll(a);
      replayed.poll(b);
      return false;
    },
    2000);
  ASSERT_TRUE(holdButton(a, "All_Guns_Fire", false));
  // Until every round of the burst has ended in both clients' worlds (their life is 10 s).
  bool doneA = false;
  bool doneB = false;
  waitFor(
    [&] {
      doneA = doneA || shot.poll(a);
      doneB = doneB || replayed.poll(b);
      return doneA && doneB;
    },
    14000);
  expectEnds(shot, "the shooter's world");
  expectEnds(replayed, "another client's world");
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
