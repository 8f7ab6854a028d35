// A dogfight server and two game clients: a wing that breaks off the first client's fighter high in
// the air becomes one falling fragment object in its own world, made by the aircraft's step there,
// and one replica of it in the server's and the second player's, following it down.
#include "DogfightClient.h"
#include "FragmentReport.h"
#include "RedSpawn.h"

#include "effects/batch/AeroplaneFragment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
// The bundled fighter's left wing.
constexpr int WING_L = 2;
constexpr double START_HEIGHT = 1500.0;
} // namespace

class PlaneFragmentNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  PlaneFragmentNetwork() : TDogfightClientTest("Fragment test server", 2) {}

  // The server's fragments, read on its thread.
  std::vector<SFragmentReport> serverFragments()
  {
    std::vector<SFragmentReport> out;
    m_World.onThread([&] { out = worldFragments(m_World); });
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

  std::vector<SFragmentReport> own, server, other;
  EXPECT_TRUE(waitFor(
    [&] {
      own = askFragments(m_Client);
      server = serverFragments();
      other = askFragments(m_Second);
      return !own.empty() && !server.empty() && !other.empty();
    },
    15000))
    << "client " << fragmentText(own) << ", server " << fragmentText(server) << ", second client " << fragmentText(other);
  ASSERT_EQ(own.size(), 1u) << fragmentText(own);
  EXPECT_EQ(own[0].m_iReplica, 0);
  EXPECT_GT(own[0].m_lHeight, (START_HEIGHT - 100.0) * 100.0);
  const long first = own[0].m_lHeight;
  // A replica starts at the world's origin and glides onto the positions it is sent; after a few
  // seconds each one flies where the owner's fragment falls.
  Sleep(4000);
  own = askFragments(m_Client);
  server = serverFragments();
  other = askFragments(m_Second);
  ASSERT_EQ(own.size(), 1u) << fragmentText(own);
  EXPECT_LT(own[0].m_lHeight, first);
  EXPECT_GT(own[0].m_lHeight, (START_HEIGHT - 600.0) * 100.0);
  for (const auto* copies : {&server, &other})
  {
    ASSERT_EQ(copies->size(), 1u) << fragmentText(*copies);
    EXPECT_EQ(copies->front().m_iId, own[0].m_iId);
    EXPECT_EQ(copies->front().m_iReplica, 1);
    EXPECT_NEAR(double(copies->front().m_lHeight), double(own[0].m_lHeight), 5000.0) << fragmentText(*copies);
  }
}
