// A wing shot off over loopback, as players meet on the dogfight example: clients A and B fly its
// fighter. B, vulnerable and its wing tank leaking, is held still in the air over the field; A is
// held above B's left side, one of its guns bearing on B's left wing box from above, and holds
// "All_Guns_Fire". A's rounds hit A's image of B, B's machine takes the reported hits until the
// wing's item breaks, and the wing becomes one fragment: B's own, falling, its leak dying away,
// splinters thrown from the break and dust raised once where it strikes the ground (an emitter that
// runs 0.5 s, then goes); the server and A each hold one replica of it that follows it down, and a
// replica of the dust.
#include "DogfightClient.h"
#include "FragmentReport.h"
#include "RedSpawn.h"

#include "RegisteredClasses.h"
#include "effects/debris/StaticEmitter.h"
#include "objects/Creator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
// The bundled fighter's left wing item and its hit box; A's middle gun of its left wing, whose
// neighbours' rounds fall 0.3 m either side along B's length, on the same box.
constexpr int SHOT_WING = 2;
constexpr const char* SHOT_BOX = "WingL_Mid_0";
constexpr int AIMED_GUN = 1;
// A's gun 40 m from the box, from 70 degrees above B's wings: past the box the rounds go down
// steeply, clear of the wheel and its leg below.
constexpr double AIM_DISTANCE = 40.0;
constexpr double AIM_ELEVATION = 70.0;
// How high over its parking place B is held (m).
constexpr double HELD_HEIGHT = 30.0;
constexpr const char* SPLINTERS = "luascripts/worldobjects/trash/batchtrashplane.txt";
// The fuel-tank slot of that wing's tank, "~ftank01"; it leaks at the most from five holes on.
constexpr int WING_TANK = 1;
constexpr int FULL_BYTE = 255;

std::string lowerSlashed(std::string script)
{
  std::transform(script.begin(), script.end(), script.begin(),
                 [](unsigned char c) { return c == '\\' ? '/' : char(std::tolower(c)); });
  return script;
}

std::set<std::string> handlerScripts(CPeerProcess& peer)
{
  peer.send("handlers");
  const std::string reply = peer.expect("handlers ", 10000);
  std::istringstream in(reply.empty() ? reply : reply.substr(9));
  int count = 0;
  in >> count;
  std::set<std::string> scripts;
  for (std::string script; in >> script;)
    scripts.insert(lowerSlashed(script));
  return scripts;
}

// The life × 1000 of one flight-model item of the client's own aircraft, -1 when not answered.
int itemLife(CPeerProcess& peer, int item)
{
  peer.send("items");
  const std::string reply = peer.expect("items ", 10000);
  std::istringstream in(reply.empty() ? reply : reply.substr(5));
  int type = 0, count = 0;
  in >> type >> count;
  int life = -1;
  for (int i = 0; i <= item && in >> life;)
    ++i;
  return count > item ? life : -1;
}

// How many emitters the peer's world made of its own among those it told of since last asked.
int ownEmittersMade(CPeerProcess& peer)
{
  int own = 0;
  for (std::string line = peer.expect("emitter ", 0); !line.empty(); line = peer.expect("emitter ", 0))
  {
    int id = 0, replica = 1;
    own += std::sscanf(line.c_str(), "emitter %d %d", &id, &replica) == 2 && replica == 0;
  }
  return own;
}

// The gid of the next emitter the peer's world tells it made of its own, -1 when none comes.
int firstOwnEmitter(CPeerProcess& peer)
{
  for (std::string line = peer.expect("emitter ", 10000); !line.empty(); line = peer.expect("emitter ", 10000))
  {
    int id = 0, replica = 1;
    if (std::sscanf(line.c_str(), "emitter %d %d", &id, &replica) == 2 && replica == 0)
      return id;
  }
  return -1;
}

// The fire and the leak of the wing tank of the client's own aircraft as its command bytes carry
// them (0..255), -1 each without an answer.
struct STankBytes
{
  int m_iFire = -1;
  int m_iLeak = -1;
};

STankBytes wingTankBytes(CPeerProcess& peer)
{
  peer.send("effects");
  long engines = 0, engineFire = 0, bits = 0, fires = 0, leaks = 0;
  STankBytes tank;
  if (std::sscanf(peer.expect("effects", 10000).c_str(), "effects %ld %ld %ld %ld %ld", &engines, &engineFire, &bits,
                  &fires, &leaks) == 5 &&
      fires >= 0 && leaks >= 0)
    tank = {int((fires >> (8 * WING_TANK)) & 0xFF), int((leaks >> (8 * WING_TANK)) & 0xFF)};
  return tank;
}

// The server's static emitters as they are set up, by gid, with whether each is a replica: a dust
// blow lives about a second.
std::mutex g_SeenLock;
std::map<int, bool> g_SeenEmitters;

class CSeenEmitter : public CStaticEmitter
{
public:
  CSeenEmitter(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CStaticEmitter(gid, typeId, world) {}

  bool init(CFGREADER* config, const SObjectAttr* attr) override
  {
    {
      std::lock_guard<std::mutex> guard(g_SeenLock);
      g_SeenEmitters[getId()] = isNetworkReplica();
    }
    return CStaticEmitter::init(config, attr);
  }
};

void registerWingShotClasses(CGameObjectFactory& factory)
{
  // The first creator of a class name stays.
  factory.registerCreator("CStaticEmitter", new CNetCreator<CSeenEmitter>);
  registerObjectClasses(factory);
}
} // namespace

class PlaneWingShotNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  PlaneWingShotNetwork() : TDogfightClientTest("Wing shot test server", 2)
  {
    m_ClassTable = &registerWingShotClasses;
    // The classic fuel system's wing tank: the fighter without its pipeline.
    offerClassicFighterOnRedField();
    std::lock_guard<std::mutex> guard(g_SeenLock);
    g_SeenEmitters.clear();
  }

  std::vector<SFragmentReport> serverFragments()
  {
    std::vector<SFragmentReport> out;
    m_World.onThread([&] { out = worldFragments(m_World); });
    return out;
  }

  // The server's live emitters that run once, by gid.
  std::set<int> serverRuns()
  {
    std::set<int> runs;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* emitter = dynamic_cast<CStaticEmitter*>(body); emitter && !emitter->getStateFlag() && !emitter->isLooping())
          runs.insert(emitter->getId());
    });
    return runs;
  }

  CDataFolderScope m_Folder;
};

TEST_F(PlaneWingShotNetwork, AShotOffWingIsOneFallingFragmentThatRaisesDustOnce)
{
  CPeerProcess& a = m_Client;
  CPeerProcess& b = m_Second;
  ASSERT_TRUE(requestRedSpawn(m_World, a));
  ASSERT_EQ(a.expect("craft", 10000), "craft");
  ASSERT_TRUE(requestRedSpawn(m_World, b));
  ASSERT_EQ(b.expect("craft", 10000), "craft");
  b.send("vulnerable");
  ASSERT_EQ(b.expect("vulnerable", 60000), "vulnerable");
  int target = -1;
  ASSERT_TRUE(waitFor([&] { return ownPlane(a) != -1 && (target = ownPlane(b)) != -1; }, 10000));
  ASSERT_TRUE(reloadGuns(a));

  // B held still over its parking place, the wing's tank leaking its most from rounds of its own (or
  // burning, which ends the leak): the fragment takes the effect over as it stands at the break and
  // runs it down at the rate that takes a full one to 0, so a one-hole leak, a fifth of full, is
  // gone within a few seconds. A's image of B comes to rest there.
  const SPlaced parked = placedPlane(b, m_iSecondIndex, 0);
  ASSERT_TRUE(parked.m_bFound);
  const double heldAt = parked.m_lY / 1000.0 + HELD_HEIGHT;
  b.send("pin " + std::to_string(heldAt) + " 0");
  ASSERT_EQ(b.expect("pin", 10000), "pin");
  STankBytes tank;
  ASSERT_TRUE(waitFor(
    [&] {
      b.send("shoot ~ftank01 5");
      b.expect("shoot", 10000);
      tank = wingTankBytes(b);
      return tank.m_iLeak == FULL_BYTE || tank.m_iFire > 0;
    },
    1000))
    << "fire " << tank.m_iFire << ", leak " << tank.m_iLeak;
  SPlaced held, image;
  ASSERT_TRUE(waitFor(
    [&] {
      held = placedPlane(b, m_iSecondIndex, 0);
      image = placedPlane(a, m_iSecondIndex, 1);
      return held.m_bFound && image.m_bFound && std::abs(held.m_lY / 1000.0 - heldAt) < 0.05 &&
             std::abs(image.m_lX - held.m_lX) + std::abs(image.m_lY - held.m_lY) + std::abs(image.m_lZ - held.m_lZ) < 100;
    },
    15000))
    << "image " << image.m_lX << " " << image.m_lY << " " << image.m_lZ << ", held " << held.m_lX << " " << held.m_lY
    << " " << held.m_lZ;
  for (CPeerProcess* peer : {&a, &b})
    ASSERT_TRUE(askFragments(*peer).empty());
  ASSERT_TRUE(serverFragments().empty());
  ASSERT_EQ(handlerScripts(b).count(SPLINTERS), 0u);
  // B's world made no emitter of its own yet: the mission's are the server's.
  ASSERT_EQ(ownEmittersMade(b), 0);

  // A's gun on B's left wing box, from above its left side; A fires until the wing is off.
  a.send("aimat " + std::to_string(target) + " " + SHOT_BOX + " " + std::to_string(AIMED_GUN) + " " +
         std::to_string(AIM_DISTANCE) + " " + std::to_string(AIM_ELEVATION) + " 1");
  // Aiming pauses the client's world, which a loaded machine takes long to reach.
  const std::string aimed = a.expect("aimat", 30000);
  long miss = -1;
  ASSERT_EQ(std::sscanf(aimed.c_str(), "aimat %ld", &miss), 1) << aimed;
  EXPECT_LT(miss, 10);
  const long rounds = roundsLeft(a);
  ASSERT_TRUE(holdButton(a, "All_Guns_Fire", true));
  long firing = rounds;
  ASSERT_TRUE(waitFor([&] { return (firing = roundsLeft(a)) < rounds; }, 5000)) << "A fires: " << rounds << " " << firing;
  // B's fragment is looked at first, the moment it is there, its effects still fresh.
  std::vector<SFragmentReport> own, server, other;
  const bool broke = waitFor([&] { return !(own = askFragments(b)).empty(); }, 15000);
  ASSERT_TRUE(holdButton(a, "All_Guns_Fire", false));
  ASSERT_TRUE(broke) << "B's left wing item's life " << itemLife(b, SHOT_WING);
  ASSERT_EQ(own.size(), 1u) << fragmentText(own);
  std::vector<SFragmentReport> track{own[0]};
  EXPECT_EQ(itemLife(b, SHOT_WING), 0);
  EXPECT_GT(track[0].m_lEffects, 0) << "the tank's effect goes with the wing";

  // One fragment, B's own, with splinters thrown from the break; one replica of it on the server
  // and on A.
  ASSERT_TRUE(waitFor(
    [&] {
      own = askFragments(b);
      server = serverFragments();
      other = askFragments(a);
      return !own.empty() && !server.empty() && !other.empty();
    },
    10000))
    << "B " << fragmentText(own) << ", server " << fragmentText(server) << ", A " << fragmentText(other);
  ASSERT_EQ(own.size(), 1u) << fragmentText(own);
  const int fragment = own[0].m_iId;
  EXPECT_EQ(own[0].m_iReplica, 0);
  EXPECT_GE(own[0].m_lLifeLimit, 20000);
  EXPECT_LE(own[0].m_lLifeLimit, 60000);
  EXPECT_EQ(handlerScripts(b).count(SPLINTERS), 1u);

  // It falls, its leak dying away, until it strikes the ground and raises dust; the replicas
  // follow it down.
  track.push_back(own[0]);
  bool alone = true;
  const bool dusty = waitFor(
    [&] {
      own = askFragments(b);
      server = serverFragments();
      other = askFragments(a);
      alone = alone && own.size() == 1 && server.size() == 1 && other.size() == 1 && own[0].m_iId == fragment &&
              server[0].m_iId == fragment && other[0].m_iId == fragment && server[0].m_iReplica == 1 &&
              other[0].m_iReplica == 1;
      if (!alone)
        return true;
      track.push_back(own[0]);
      return own[0].m_iDust == 1;
    },
    15000);
  ASSERT_TRUE(alone) << "B " << fragmentText(own) << ", server " << fragmentText(server) << ", A " << fragmentText(other);
  ASSERT_TRUE(dusty) << fragmentText(own);
  EXPECT_LT(track.back().m_lHeight, std::lround(heldAt * 100.0) - 1000) << "fell from " << heldAt;

  // The dust: one emitter of B's that runs 0.5 s, made for the fragment where it struck, then goes;
  // a replica of it on the server and on A, which goes with it.
  const int emitter = firstOwnEmitter(b);
  ASSERT_NE(emitter, -1);
  const std::string gone = b.expect("emitter gone " + std::to_string(emitter) + " ", 10000);
  int replica = -1, belongs = -1;
  long duration = -1, x = 0, z = 0;
  ASSERT_EQ(std::sscanf(gone.c_str(), "emitter gone %*d %d %d %ld %ld %ld", &replica, &belongs, &duration, &x, &z), 5)
    << gone;
  EXPECT_EQ(replica, 0);
  EXPECT_EQ(belongs, fragment);
  EXPECT_EQ(duration, 500);
  EXPECT_LE(std::abs(x * 1000 - held.m_lX), 10000) << x;
  EXPECT_LE(std::abs(z * 1000 - held.m_lZ), 10000) << z;
  EXPECT_EQ(a.expect("emitter " + std::to_string(emitter) + " ", 10000), "emitter " + std::to_string(emitter) + " 1");
  EXPECT_FALSE(a.expect("emitter gone " + std::to_string(emitter) + " 1 ", 10000).empty());
  EXPECT_TRUE(waitFor(
    [&] {
      std::lock_guard<std::mutex> guard(g_SeenLock);
      return g_SeenEmitters.count(emitter) != 0;
    },
    10000));
  {
    std::lock_guard<std::mutex> guard(g_SeenLock);
    EXPECT_TRUE(g_SeenEmitters[emitter]) << "the server's is a replica";
  }
  EXPECT_TRUE(waitFor([&] { return serverRuns().count(emitter) == 0; }, 10000)) << "the server's dust goes";
  // Only the fragment's own machine raises it, once; its leak goes on dying away on the ground, and
  // the replicas follow it there.
  own = askFragments(b);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].m_iDust, 1);
  track.push_back(own[0]);
  for (std::size_t i = 1; i < track.size(); ++i)
  {
    EXPECT_LE(track[i].m_lEffects, track[i - 1].m_lEffects) << i;
    EXPECT_GE(track[i].m_lLife, track[i - 1].m_lLife) << i;
  }
  EXPECT_LT(track.back().m_lEffects, track.front().m_lEffects);
  EXPECT_GT(track.back().m_lLife, track.front().m_lLife);
  EXPECT_EQ(ownEmittersMade(b), 0) << "dust once";
  EXPECT_TRUE(waitFor(
    [&] {
      server = serverFragments();
      other = askFragments(a);
      return server.size() == 1 && other.size() == 1 && std::abs(server[0].m_lHeight - own[0].m_lHeight) < 200 &&
             std::abs(other[0].m_lHeight - own[0].m_lHeight) < 200;
    },
    10000))
    << "B " << fragmentText(own) << ", server " << fragmentText(server) << ", A " << fragmentText(other);
}
