// A dogfight server and two game clients: a wing that breaks off the first client's fighter high in
// the air becomes one falling fragment object in its own world, made by the aircraft's step there,
// and one replica of it in the server's and the second player's, following it down.
#include "DogfightClient.h"
#include "FragmentReport.h"
#include "RedSpawn.h"

#include "aircraft/object/Plane.h"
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

  // The height of the server's image of the first client's aircraft (mm), 0 without one.
  double serverHeight()
  {
    double height = 0.0;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* plane = dynamic_cast<CPlane*>(body); plane && plane->isNetworkReplica() && (plane->getId() & 0x3FF) == m_iIndex)
          height = plane->getWorldPosition().y * 1000.0;
    });
    return height;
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
  // Both images fly the new start, whenever a loaded peer gets to it.
  SPlaced held, image;
  ASSERT_TRUE(waitFor(
    [&] {
      held = placedPlane(m_Client, m_iIndex, 0);
      image = placedPlane(m_Second, m_iIndex, 1);
      const bool served = serverHeight() > (START_HEIGHT - 100.0) * 1000.0;
      return served && held.m_lY > (START_HEIGHT - 100.0) * 1000.0 && image.m_lY > (START_HEIGHT - 100.0) * 1000.0;
    },
    30000))
    << "own at " << held.m_lY << " mm, the second client's image at " << image.m_lY << " mm";
  ASSERT_TRUE(askFragments(m_Client).empty());
  const long breaking = missionMs(m_Client);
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
  EXPECT_GT(own[0].m_lHeight, (START_HEIGHT - 100.0) * 100.0) << fragmentText(own);
  const long first = own[0].m_lHeight;
  // A replica starts at the world's origin and glides onto the positions it is sent; after a few
  // seconds of the owner's mission each one flies where the owner's fragment falls. The fragment
  // falls on while a loaded peer answers, so each replica is held to the owner's heights read just
  // before and just after it, and the owner's no lower than a fall from rest in the time since.
  const long seen = missionMs(m_Client);
  waitFor(
    [&] {
      const long now = missionMs(m_Client);
      return now < 0 || now - seen >= 4000;
    },
    600000);
  for (const bool onServer : {true, false})
  {
    const std::vector<SFragmentReport> before = askFragments(m_Client);
    const std::vector<SFragmentReport> copies = onServer ? serverFragments() : askFragments(m_Second);
    const std::vector<SFragmentReport> after = askFragments(m_Client);
    const double falling = (missionMs(m_Client) - breaking) / 1000.0;
    ASSERT_EQ(before.size(), 1u) << fragmentText(before);
    ASSERT_EQ(after.size(), 1u) << fragmentText(after);
    EXPECT_LT(before[0].m_lHeight, first);
    EXPECT_GT(after[0].m_lHeight, (START_HEIGHT - 50.0 - 0.5 * 9.81 * falling * falling) * 100.0) << falling << " s";
    ASSERT_EQ(copies.size(), 1u) << fragmentText(copies);
    EXPECT_EQ(copies[0].m_iId, before[0].m_iId);
    EXPECT_EQ(copies[0].m_iReplica, 1);
    EXPECT_GE(copies[0].m_lHeight, after[0].m_lHeight - 5000) << (onServer ? "server " : "second client ") << fragmentText(copies);
    EXPECT_LE(copies[0].m_lHeight, before[0].m_lHeight + 5000) << (onServer ? "server " : "second client ") << fragmentText(copies);
  }
}
