// The world's run-time statics and mission checks on a mission the world loaded itself.
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "tests/mission/MissionWorld.h"
#include "tests/simulation/grid/WorldBodies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <shared_mutex>

using namespace SimulationSystem;
using namespace MissionManagerSpace;

// Loads a cooperative mission in server mode from a record, then checks static filing, the mission
// objects' lock and the map limits on the manager that load set up. The manager is fetched only
// once the load has succeeded, and close() comes after the last check that uses it.
TEST(LoadedWorldStatics, CratersAreFiledInTheLoadedMissionAndTakenOutAgain)
{
  CDataFolderScope folder;
  CMissionWorld world;
  // Without a mission nothing is made.
  EXPECT_EQ(world.createStaticObject(MOT_CRATER, "crater", 3000, 20, 3000, 0, 0, 0), nullptr);
  const SMissionRecord record = makeRecord(COOP_MISSION, SNM_SERVER);
  ASSERT_EQ(world.load(&record, sizeof(record)), 1);
  MissionManager* manager = world.getMissionManager();
  ASSERT_NE(manager, nullptr);

  MissionObject* crater = world.createStaticObject(MOT_CRATER, "crater", 3000, 20, 3000, 0, 1, 0);
  ASSERT_NE(crater, nullptr);
  EXPECT_EQ(world.createStaticObject(MOT_CRATER, "crater", -100, 20, 3000, 0, 1, 0), nullptr);
  CDBStatics& ground = *manager->getDBGround();
  // The cell is returned by value, so the comparisons below work on a copy after the shared lock
  // is released.
  auto cell = [&] {
    std::shared_lock lock(ground.getMX());
    int cx = 0, cz = 0;
    ground.getCellXZ(3000, 3000, cx, cz);
    return *ground.getCell(cx, cz);
  };
  EXPECT_EQ(cell(), std::vector<MissionObject*>{crater});
  // Read now because unregisterStatic destroys the crater; afterwards only the number may be used
  // for the lookup.
  int id = crater->getId();
  EXPECT_TRUE(world.unregisterStatic(crater));
  EXPECT_TRUE(cell().empty());
  EXPECT_EQ(manager->getObjectByID(id), nullptr);

  // The library's objects lock; once released, another thread takes the objects.
  world.lockMissionObjects();
  world.unlockMissionObjects();
  // The async policy forces a real second thread; a deferred task would make wait_for report
  // deferred, never ready.
  std::future<void> other = std::async(std::launch::async, [manager] { manager->getObjectsCacheLocked(); });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  double minX = 0, minZ = 0, maxX = 0, maxZ = 0;
  ASSERT_TRUE(manager->getDBLandscape()->getMapLimits(minX, minZ, maxX, maxZ));
  // One body sits at the centre; the other has x exactly equal to minX and is expected outside, so
  // the limit itself does not count as inside.
  GridTest::CPlacedBody inside(0x501, &world, (minX + maxX) / 2, (minZ + maxZ) / 2), edge(0x502, &world, minX, maxZ / 2);
  EXPECT_TRUE(world.isInsideMapLimits(&inside));
  EXPECT_FALSE(world.isInsideMapLimits(&edge));
  // The example cooperative mission is of type 0.
  EXPECT_FALSE(world.checkMissionType());
  world.close();
}
