// A burst that hits, over loopback: clients A and B fly the eight-gun fighter on the dogfight
// example; A starts again in the air behind B and holds "All_Guns_Fire". A's rounds fly in A's
// world, hit A's image of B's aircraft there, and each (body, part) a round enters is reported
// once to B, B's machine owning the aircraft, as packed hits of message 12 with the bullet's type
// id, the round's sequence and A's owner id; a round that stops inside adds, last of its report, the
// surface it stopped at without an impact velocity. B's machine reports each hit to the server, whose
// mission log takes it as a hit line of A's aircraft on B's.
#include "DogfightClient.h"
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "RedSpawn.h"

#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "recording/MissionEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace SimulationSystem;

namespace
{
// The eight-gun fighter's rifle and heavy machine-gun rounds.
constexpr const char* RIFLE = "LuaScripts/WorldObjects/Ballistics/Bullet_7_92mm.txt";
constexpr const char* HEAVY = "LuaScripts/WorldObjects/Ballistics/Bullet_13mm.txt";

struct SPackedHitLine
{
  std::uint32_t m_TypeId;
  unsigned m_Sequence;
  std::uint32_t m_Shooter;
  int m_iPart;
  int m_iMoving;
};

// The records of one "hits <target> <count> ..." line.
std::vector<SPackedHitLine> readHits(const std::string& line, std::int32_t& target)
{
  std::istringstream in(line.substr(5));
  std::size_t count = 0;
  in >> target >> count;
  std::vector<SPackedHitLine> hits;
  std::string item;
  while (in >> item)
  {
    SPackedHitLine hit{};
    if (std::sscanf(item.c_str(), "%u:%u:%u:%d:%d", &hit.m_TypeId, &hit.m_Sequence, &hit.m_Shooter, &hit.m_iPart,
                    &hit.m_iMoving) == 5)
      hits.push_back(hit);
  }
  EXPECT_EQ(hits.size(), count) << line;
  return hits;
}
} // namespace

class PlaneGunHitNetwork : public TDogfightClientTest<CHitLogWorld>
{
protected:
  PlaneGunHitNetwork() : TDogfightClientTest("Gun hit test server", 2) { offerOnRedField("fighter_c.txt"); }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(PlaneGunHitNetwork, ABurstHitsAnotherClientsAircraftAndItsOwnerTakesThePackedHits)
{
  CPeerProcess& a = m_Client;
  CPeerProcess& b = m_Second;
  auto& world = m_World;
  ASSERT_TRUE(requestRedSpawn(world, a));
  ASSERT_EQ(a.expect("craft", 10000), "craft");
  ASSERT_TRUE(requestRedSpawn(world, b));
  ASSERT_EQ(b.expect("craft", 10000), "craft");
  int shooter = -1, target = -1;
  ASSERT_TRUE(waitFor([&] { return (shooter = ownPlane(a)) != -1 && (target = ownPlane(b)) != -1; }, 10000));
  ASSERT_TRUE(reloadGuns(a));

  // B flies level at 80 m, some 60 m over the field; A starts again 120 m behind it, B on its
  // nose line.
  b.send("airstart 80");
  ASSERT_EQ(b.expect("airstart", 10000), "airstart");
  Sleep(1000);
  a.send("behind " + std::to_string(target) + " 120");
  ASSERT_EQ(a.expect("behind", 10000), "behind");
  ASSERT_TRUE(holdButton(a, "All_Guns_Fire", true));
  std::vector<std::string> lines;
  waitFor(
    [&] {
      for (std::string line = b.expect("hits ", 100); !line.empty(); line = b.expect("hits ", 100))
        lines.push_back(line);
      return lines.size() >= 3;
    },
    3000);
  ASSERT_TRUE(holdButton(a, "All_Guns_Fire", false));
  for (std::string line = b.expect("hits ", 1000); !line.empty(); line = b.expect("hits ", 500))
    lines.push_back(line);
  ASSERT_FALSE(lines.empty()) << "A's rounds reached B's aircraft and B took the hit reports";

  const std::set<std::uint32_t> bulletTypes{CGameObjectFactory::getTypeId(RIFLE), CGameObjectFactory::getTypeId(HEAVY)};
  std::set<std::tuple<unsigned, int>> seen;
  int hits = 0;
  for (const std::string& line : lines)
  {
    std::int32_t reported = -1;
    const std::vector<SPackedHitLine> records = readHits(line, reported);
    for (const SPackedHitLine& hit : records)
    {
      EXPECT_TRUE(bulletTypes.count(hit.m_TypeId)) << line;
      EXPECT_EQ(hit.m_Shooter, std::uint32_t(shooter)) << "A's owner id: " << line;
      if (hit.m_iMoving)
        EXPECT_TRUE(seen.insert({hit.m_Sequence, hit.m_iPart}).second) << "each round's part once: " << line;
      else
        EXPECT_EQ(&hit, &records.back()) << "only where the round stopped: " << line;
      ++hits;
    }
    EXPECT_EQ(reported, target) << line;
  }
  EXPECT_GT(hits, 0);

  // The server's mission log prints the hit lines: A's aircraft on B's, named by the round.
  std::vector<SHitBody> logged;
  EXPECT_TRUE(waitFor(
    [&] {
      world.onThread([&] { logged = world.m_Hits; });
      return !logged.empty();
    },
    10000));
  for (const SHitBody& line : logged)
  {
    EXPECT_EQ(line.m_iAttacker, shooter);
    EXPECT_EQ(line.m_iTarget, target);
    const std::string ammo(line.m_sAmmo, strnlen(line.m_sAmmo, sizeof(line.m_sAmmo)));
    EXPECT_TRUE(ammo == "Bullet_7_92mm" || ammo == "Bullet_13mm") << ammo;
  }

  // The rounds that missed fall to the ground within their 10 s: each that strikes it bursts as the
  // bullet's "HitGround" explosion, once, 0.01 m off the ground, owned by A.
  std::set<std::tuple<long, long, long>> bursts;
  double x = 0.0, y = 0.0, z = 0.0;
  waitFor(
    [&] {
      a.send("explosions");
      const std::string reply = a.expect("explosions ", 10000);
      std::istringstream in(reply.substr(11));
      int count = 0;
      in >> count;
      std::string item;
      while (in >> item)
      {
        char path[300] = {};
        double px = 0.0, py = 0.0, pz = 0.0;
        int owner = -1;
        for (char& c : item)
          c = c == ':' ? ' ' : c;
        if (std::sscanf(item.c_str(), "%299s %lf %lf %lf %d", path, &px, &py, &pz, &owner) != 5 || py > 70.0)
          continue;
        std::string script = path;
        std::transform(script.begin(), script.end(), script.begin(), [](unsigned char c) { return std::tolower(c); });
        if (script.find("bullet") == std::string::npos || script.find("ground") == std::string::npos)
          continue;
        EXPECT_EQ(owner, shooter);
        if (bursts.insert({std::lround(px * 100.0), std::lround(py * 100.0), std::lround(pz * 100.0)}).second)
          std::tie(x, y, z) = std::make_tuple(px, py, pz);
      }
      return bursts.size() >= 3;
    },
    30000);
  EXPECT_FALSE(bursts.empty()) << "rounds into the ground";
  double ground = 0.0;
  world.onThread([&] {
    if (MissionManagerSpace::MissionManager* mission = world.getMissionManager())
      if (const MissionManagerSpace::DBLandscape* land = mission->getDBLandscape())
        ground = land->getHeight(x, z);
  });
  EXPECT_NEAR(y, ground + 0.01, 0.005) << x << " " << z;
  for (CPeerProcess* peer : {&a, &b})
  {
    peer->send("disconnect");
    EXPECT_EQ(peer->expect("disconnected", 15000), "disconnected");
  }
}
