// Bursts that reach the equipment, over loopback: clients A and B fly the eight-gun fighter on the
// dogfight example, A made vulnerable. B starts again in the air 20 m behind A and fires; its
// ball rounds go on through the thin airframe they strike, so the hits its machine reports to A's
// include the fuel tanks and coolers inside the wings and nose. A's machine, owning the aircraft,
// hands those hits to its on-board systems, whose counters move, while the server's mission log
// takes B's hit lines on A's aircraft.
#include "DogfightClient.h"
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "RedSpawn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr double HELD_AT = 300.0;

// What hits did to a client's own aircraft's systems; nothing moved when it has none.
struct SSystemCounters
{
  int m_iTankHits = 0;
  int m_iTankHoles = 0;
  int m_iRadiatorHits = 0;
  int m_iRadiatorHoles = 0;
  int m_iFuelLeak = 0;
  std::vector<int> m_EngineLives;

  bool moved() const { return m_iTankHits + m_iTankHoles + m_iRadiatorHits + m_iRadiatorHoles > 0; }
};

SSystemCounters systemCounters(CPeerProcess& peer)
{
  peer.send("systems");
  const std::string reply = peer.expect("systems", 10000);
  std::istringstream in(reply.size() > 7 ? reply.substr(7) : std::string());
  SSystemCounters counters;
  in >> counters.m_iTankHits >> counters.m_iTankHoles >> counters.m_iRadiatorHits >> counters.m_iRadiatorHoles >>
    counters.m_iFuelLeak;
  for (int life = 0; in >> life;)
    counters.m_EngineLives.push_back(life);
  return counters;
}
} // namespace

class PlaneSystemHitNetwork : public TDogfightClientTest<CHitLogWorld>
{
protected:
  PlaneSystemHitNetwork() : TDogfightClientTest("System hit test server", 2) { offerOnRedField("fighter_c.txt"); }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(PlaneSystemHitNetwork, BurstsFromBehindReachTheTanksAndCoolersInside)
{
  CPeerProcess& target = m_Client;
  CPeerProcess& shooter = m_Second;
  ASSERT_TRUE(requestRedSpawn(m_World, target));
  ASSERT_EQ(target.expect("craft", 10000), "craft");
  ASSERT_TRUE(requestRedSpawn(m_World, shooter));
  ASSERT_EQ(shooter.expect("craft", 10000), "craft");
  target.send("vulnerable");
  ASSERT_EQ(target.expect("vulnerable", 60000), "vulnerable");
  int aimedAt = -1, firing = -1;
  ASSERT_TRUE(waitFor([&] { return (firing = ownPlane(shooter)) != -1 && (aimedAt = ownPlane(target)) != -1; }, 10000));
  ASSERT_TRUE(reloadGuns(shooter));
  const SSystemCounters whole = systemCounters(target);
  EXPECT_FALSE(whole.moved());
  EXPECT_EQ(whole.m_iFuelLeak, 0);
  ASSERT_FALSE(whole.m_EngineLives.empty());

  // A is held still at 300 m; each pass holds B 20 m behind its image of A and lower, so that B's
  // wing guns' rounds, still well outside their convergence, cross A's wings about the height of
  // its tanks; the height varies from pass to pass. Held, the two stay placed however far the
  // loaded peers' clocks run apart. B fires some 60 rounds, or for 5 s of its mission time; the
  // hits are waited for 3 s of A's.
  target.send("pin " + std::to_string(HELD_AT) + " 0");
  ASSERT_EQ(target.expect("pin", 10000), "pin");
  SPlaced held, image;
  ASSERT_TRUE(waitFor([&] { return imageAtRest(target, shooter, m_iIndex, HELD_AT, held, image); }, 30000))
    << "A at " << held.m_lX << " " << held.m_lY << " " << held.m_lZ << " mm, B's image of it at " << image.m_lX << " "
    << image.m_lY << " " << image.m_lZ;
  static constexpr double HEIGHTS[] = {-1.0, -1.6, -1.1, -0.8, -1.7, -1.3};
  // Whether the peer's mission clock ran ms past from, or the peer no longer answers.
  const auto ranPast = [](CPeerProcess& peer, long from, long ms) {
    const long now = missionMs(peer);
    return now < 0 || now - from > ms;
  };
  SSystemCounters hit;
  for (int pass = 0; pass < 18 && !hit.moved(); ++pass)
  {
    const double above = HEIGHTS[pass % std::size(HEIGHTS)];
    shooter.send("behind " + std::to_string(aimedAt) + " 20 " + std::to_string(above) + " 0");
    ASSERT_EQ(shooter.expect("behind", 10000), "behind");
    const long loaded = roundsLeft(shooter);
    ASSERT_TRUE(holdButton(shooter, "All_Guns_Fire", true));
    const long pressed = missionMs(shooter);
    waitFor([&] { return roundsLeft(shooter) < loaded - 60 || ranPast(shooter, pressed, 5000); }, 600000);
    ASSERT_TRUE(holdButton(shooter, "All_Guns_Fire", false));
    const long fired = missionMs(target);
    waitFor([&] { return (hit = systemCounters(target)).moved() || ranPast(target, fired, 3000); }, 600000);
    ASSERT_FALSE(hit.m_EngineLives.empty()) << "A still flies its aircraft";
  }
  ASSERT_TRUE(hit.moved()) << "a tank or cooler of A's aircraft took a round";
  EXPECT_GE(hit.m_iTankHits + hit.m_iRadiatorHits, 1);

  // The server's mission log took B's hit lines on A's aircraft.
  std::vector<SHitBody> logged;
  EXPECT_TRUE(waitFor(
    [&] {
      m_World.onThread([&] { logged = m_World.m_Hits; });
      return !logged.empty();
    },
    10000));
  for (const SHitBody& line : logged)
  {
    EXPECT_EQ(line.m_iAttacker, firing);
    EXPECT_EQ(line.m_iTarget, aimedAt);
  }
  for (CPeerProcess* peer : {&target, &shooter})
  {
    peer->send("disconnect");
    EXPECT_EQ(peer->expect("disconnected", 15000), "disconnected");
  }
}
