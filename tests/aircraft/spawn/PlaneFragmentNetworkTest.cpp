// A dogfight server and two game clients: a wing that breaks off the first client's fighter high in
// the air becomes one falling fragment object in its own world, made by the aircraft's step there,
// and one replica of it in the server's and the second player's, following it down.
#include "DogfightClient.h"
#include "RedSpawn.h"

#include "effects/batch/AeroplaneFragment.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
// The bundled fighter's left wing.
constexpr int WING_L = 2;
constexpr double START_HEIGHT = 1500.0;

struct SFragment
{
  int m_iId = 0;
  int m_iReplica = -1;
  long m_lHeight = 0;
};

std::vector<SFragment> askFragments(CPeerProcess& client)
{
  client.send("fragments");
  std::istringstream in(client.expect("fragments ", 10000));
  std::string word;
  int count = 0;
  in >> word >> count;
  std::vector<SFragment> fragments;
  for (int i = 0; i < count; ++i)
  {
    SFragment f;
    char colon = 0;
    in >> f.m_iId >> colon >> f.m_iReplica >> colon >> f.m_lHeight;
    fragments.push_back(f);
  }
  return fragments;
}

std::string text(const std::vector<SFragment>& fragments)
{
  std::string out = std::to_string(fragments.size());
  for (const SFragment& f : fragments)
    out += " " + std::to_string(f.m_iId) + ":" + std::to_string(f.m_iReplica) + ":" + std::to_string(f.m_lHeight);
  return out;
}
} // namespace

class PlaneFragmentNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  PlaneFragmentNetwork() : TDogfightClientTest("Fragment test server", 2) {}

  // The server's fragments, read on its thread.
  std::vector<SFragment> serverFragments()
  {
    std::vector<SFragment> out;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* fragment = dynamic_cast<CAeroplaneFragment*>(body); fragment && !fragment->getStateFlag())
          out.push_back({fragment->getId(), fragment->isNetworkReplica() ? 1 : 0,
                         long(fragment->getWorldPosition().y)});
    });
    return out;
  }

  CDataFolderScope m_Folder;
};

TEST_F(PlaneFragmentNetwork, AWingBrokenOffInTheAirIsOneFallingFragmentOnBothClientsAndTheServer)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  ASSERT_TRUE(waitFor([&] { return ownPlane(m_Client) != -1; }, 10000));
  m_Client.send("airstart " + std::to_string(int(START_HEIGHT)));
  ASSERT_EQ(m_Client.expect("airstart", 10000), "airstart");
  // Long enough for both images to fly the new start.
  Sleep(2000);
  ASSERT_TRUE(askFragments(m_Client).empty());
  m_Client.send("breakoff " + std::to_string(WING_L));
  ASSERT_EQ(m_Client.expect("breakoff", 10000), "breakoff");

  std::vector<SFragment> own, server, other;
  EXPECT_TRUE(waitFor(
    [&] {
      own = askFragments(m_Client);
      server = serverFragments();
      other = askFragments(m_Second);
      return !own.empty() && !server.empty() && !other.empty();
    },
    15000))
    << "client " << text(own) << ", server " << text(server) << ", second client " << text(other);
  ASSERT_EQ(own.size(), 1u) << text(own);
  EXPECT_EQ(own[0].m_iReplica, 0);
  EXPECT_GT(own[0].m_lHeight, START_HEIGHT - 100.0);
  const long first = own[0].m_lHeight;
  // A replica starts at the world's origin and glides onto the positions it is sent; after a few
  // seconds each one flies where the owner's fragment falls.
  Sleep(4000);
  own = askFragments(m_Client);
  server = serverFragments();
  other = askFragments(m_Second);
  ASSERT_EQ(own.size(), 1u) << text(own);
  EXPECT_LT(own[0].m_lHeight, first);
  EXPECT_GT(own[0].m_lHeight, START_HEIGHT - 600.0);
  for (const auto* copies : {&server, &other})
  {
    ASSERT_EQ(copies->size(), 1u) << text(*copies);
    EXPECT_EQ(copies->front().m_iId, own[0].m_iId);
    EXPECT_EQ(copies->front().m_iReplica, 1);
    EXPECT_NEAR(double(copies->front().m_lHeight), double(own[0].m_lHeight), 50.0) << text(*copies);
  }
}
