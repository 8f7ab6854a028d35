// A dogfight server and a game client in a process of its own: an explosion the server places beside
// the client's aircraft goes through the server's explosion pass to the aircraft's owner, whose
// flight model's items lose life where its hit convexes were reached; the server's image of the
// aircraft built its collision map without a report.
#include "MissionWorld.h"
#include "PeerProcess.h"
#include "DogfightClient.h"
#include "RedSpawn.h"

#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/math/VectorMath.h"
#include "objects/BatchObject.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr const char* BURST = "LuaScripts/WorldObjects/Explosions/Detonation/FuelTankGnd.txt";
constexpr int FIGHTER_ITEMS = 28;

// The client's "items" answer: the aircraft type and each item's life in thousandths.
bool askItems(CPeerProcess& client, int& type, std::vector<int>& lives)
{
  client.send("items");
  std::istringstream in(client.expect("items ", 10000));
  std::string verb;
  int count = 0;
  if (!(in >> verb >> type >> count))
    return false;
  lives.assign(std::size_t(count), 0);
  for (int& life : lives)
    in >> life;
  return bool(in);
}

int worn(const std::vector<int>& lives)
{
  int n = 0;
  for (int life : lives)
    n += life < 1000 ? 1 : 0;
  return n;
}
} // namespace

class PlaneBlastNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  PlaneBlastNetwork() : TDogfightClientTest("Blast test server") { TVK::CDebugInfo::clearReports(); }

  CDataFolderScope m_Folder;
};

TEST_F(PlaneBlastNetwork, AnExplosionBesideTheClientsAircraftWearsTheItemsItsHitConvexesMap)
{
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");

  // The aircraft parks, so that its image stands where the burst is placed.
  m_Client.send("park");
  ASSERT_EQ(m_Client.expect("park", 10000), "park");
  // Vulnerable as the aircraft's start-up steps will make it.
  m_Client.send("vulnerable");
  ASSERT_EQ(m_Client.expect("vulnerable", 30000), "vulnerable");
  // The server's image, made with its flight model and so with its collision map.
  const auto withImage = [&](const std::function<void(CPlane&)>& work) {
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* plane = dynamic_cast<CPlane*>(body);
            plane && plane->isNetworkReplica() && (plane->getId() & 0x3FF) == m_iIndex && plane->getAeroplane())
          work(*plane);
    });
  };
  bool shown = false;
  ASSERT_TRUE(waitFor(
    [&] {
      withImage([&](CPlane& plane) { shown = !plane.getNetImage().m_bHidden && Math::vectorLength3f(plane.getVelocity()) < 0.1f; });
      return shown;
    },
    20000));
  for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
    EXPECT_NE(report.m_sMethod, "SimulationSystem::CPlane::initCollisionMap") << report.m_sText;

  int type = 0;
  std::vector<int> before;
  ASSERT_TRUE(askItems(m_Client, type, before));
  EXPECT_EQ(type, 1);
  ASSERT_EQ(before.size(), std::size_t(FIGHTER_ITEMS));
  EXPECT_EQ(worn(before), 0);

  // The burst 3 m above the aircraft, through the batch factory as any spawner places it.
  bool placed = false;
  withImage([&](CPlane& plane) {
    auto* burst = static_cast<SBatchExplosionRecord*>(m_World.spawnBatchObject(BURST, SBatchExplosionRecord::SIZE));
    if (!burst)
      return;
    const Vec3d at = plane.getWorldPosition();
    const double position[3] = {at.x, at.y + 3.0, at.z};
    std::memcpy(burst->m_Position, position, sizeof(position));
    burst->m_iOwner = m_World.getMission()->getId();
    placed = true;
  });
  ASSERT_TRUE(placed);

  std::vector<int> after;
  EXPECT_TRUE(waitFor([&] { return askItems(m_Client, type, after) && worn(after) > 0; }, 15000)) << [&] {
    std::string text;
    for (int life : after)
      text += " " + std::to_string(life);
    return text;
  }();
  ASSERT_EQ(after.size(), before.size());
  // Item 26 has no row in the type's table and so no convex: nothing reaches it.
  EXPECT_EQ(after[26], 1000);
  for (std::size_t i = 0; i < after.size(); ++i)
    EXPECT_LE(after[i], before[i]) << "item " << i;
}
