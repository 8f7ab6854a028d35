// A dogfight server and two game clients; the first client's fighter is the bundled one, whose tanks
// belong to its pipeline fuel system. Rounds through its left wing tank hole it: the owner's leak
// bit and leak argument show the leak, and the server's and the other player's images of the
// aircraft show the owner's leak argument soon after.
#include "DogfightClient.h"
#include "RedSpawn.h"

#include "aircraft/object/Plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

using namespace SimulationSystem;

namespace
{
// The left wing tank's leak argument and its slot's leak bit in command 2004.
constexpr std::int32_t ARG_LEFT_LEAK = 50602;
constexpr std::uint32_t LEFT_LEAK_BIT = 1u << 0;
constexpr long LEAK_CLOSE = 100;

struct SPipelineEffects
{
  std::int32_t m_iBits = -1;
  std::map<std::int32_t, long> m_Args;
  bool leaks() const { return m_iBits > 0 && (std::uint32_t(m_iBits) & LEFT_LEAK_BIT) != 0; }
  long arg(std::int32_t id) const { return m_Args.count(id) ? m_Args.at(id) : -1; }
};

SPipelineEffects ownPipelineEffects(CPeerProcess& peer)
{
  peer.send("pipefx");
  std::istringstream in(peer.expect("pipefx ", 10000).substr(6));
  SPipelineEffects own;
  in >> own.m_iBits;
  for (std::string item; in >> item;)
  {
    const std::size_t colon = item.find(':');
    own.m_Args[std::atoi(item.substr(0, colon).c_str())] = std::atol(item.substr(colon + 1).c_str());
  }
  return own;
}

// The other client's image of the net index: the argument × 1000, -1 when not received.
long clientImageArg(CPeerProcess& peer, int index, std::int32_t id)
{
  peer.send("netargs " + std::to_string(id));
  std::istringstream in(peer.expect("netargs", 10000));
  std::string word;
  in >> word;
  long value = -1;
  while (in >> word)
  {
    int n = -1;
    char name[64] = {};
    long v = -1;
    if (std::sscanf(word.c_str(), "%d:%63[^:]:%ld", &n, name, &v) == 3 && n == index)
      value = v;
  }
  return value;
}
} // namespace

class PlanePipelineLeakNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  PlanePipelineLeakNetwork() : TDogfightClientTest("Pipeline leak test server", 2) {}

  long serverImageArg(std::int32_t id)
  {
    long value = -1;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* plane = dynamic_cast<CPlane*>(body);
            plane && plane->isNetworkReplica() && (plane->getId() & 0x3FF) == m_iIndex)
        {
          const int found = plane->getReceivedArgs().find(id);
          if (found >= 0)
            value = std::lround(plane->getReceivedArgs().valueAt(found).getValue() * 1000.0f);
        }
    });
    return value;
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(PlanePipelineLeakNetwork, AHoledPipelineTankShowsItsLeakOnTheOwnerTheServerAndTheOtherPlayer)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  m_Client.send("vulnerable");
  ASSERT_EQ(m_Client.expect("vulnerable", 60000), "vulnerable");
  SPipelineEffects own = ownPipelineEffects(m_Client);
  EXPECT_FALSE(own.leaks());

  // A round holes the tank about one time in five: forty leave it whole about once in ten thousand.
  bool holed = false;
  for (int i = 0; i < 40 && !holed; ++i)
  {
    m_Client.send("shoot ~ftank01 1");
    ASSERT_EQ(m_Client.expect("shoot", 10000), "shoot 1");
    holed = waitFor([&] { return (own = ownPipelineEffects(m_Client)).leaks(); }, 200);
  }
  ASSERT_TRUE(holed) << "2004 " << own.m_iBits;
  EXPECT_TRUE(waitFor([&] { return (own = ownPipelineEffects(m_Client)).arg(ARG_LEFT_LEAK) > 0; }, 5000));

  // Both images follow the owner's argument through their filters.
  long server = -1, client = -1;
  EXPECT_TRUE(waitFor(
    [&] {
      own = ownPipelineEffects(m_Client);
      server = serverImageArg(ARG_LEFT_LEAK);
      client = clientImageArg(m_Second, m_iIndex, ARG_LEFT_LEAK);
      const long shown = own.arg(ARG_LEFT_LEAK);
      return shown > 0 && std::abs(server - shown) <= LEAK_CLOSE && std::abs(client - shown) <= LEAK_CLOSE;
    },
    15000))
    << "owner " << own.arg(ARG_LEFT_LEAK) << "; server " << server << "; other client " << client;
}

