// Run-time statics filed in the bundled mission's databases, and readers beside their changes.
#include "simulation/WorldStatics.h"

#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "tests/interfaces/mission/MissionFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

using namespace MissionManagerSpace;

namespace
{
// Opens a mission directly in a manager, with no world around it, and creates and unregisters
// statics through the simulation's free functions. The tests then compare what the crater cell,
// the lookup by id and the mission's object list say about the same object. Cells are read under
// the ground database's shared lock, also by threads running beside the changes.
class WorldStatics : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_Manager.openMission(dataFile("Multiplayer/Cooperative/example.mission").c_str()));
  }

  // Only type, x and z vary. The three orientation components differ, so a mixed-up order would
  // show in a check of one of them.
  MissionObject* create(int type, double x, double z)
  {
    const double position[3] = {x, 20, z};
    const float orientation[3] = {0.5f, 1.0f, 0.25f};
    return SimulationSystem::createStaticObject(&m_Manager, type, "LuaScripts/WorldObjects/Craters/crater.txt",
                                                position, orientation);
  }

  // The crater cell of a point, copied under the database's lock.
  std::vector<MissionObject*> cellAt(double x, double z)
  {
    CDBStatics& ground = *m_Manager.getDBGround();
    std::shared_lock lock(ground.getMX());
    int cx = 0, cz = 0;
    ground.getCellXZ(x, z, cx, cz);
    const std::vector<MissionObject*>* cell = ground.getCell(cx, cz);
    // The copy is made before the lock is released. A missing cell and an empty one both come back
    // as an empty vector.
    return cell ? *cell : std::vector<MissionObject*>{};
  }

  std::size_t objectCount() const { return m_Manager.getMission()->getObjects().size(); }

  MissionManager m_Manager;
};
} // namespace

TEST_F(WorldStatics, InsideTheGridIsFiledOutsideIsDestroyed)
{
  // Counted first so that objects the mission brought along do not affect the check.
  std::size_t before = objectCount();
  MissionObject* crater = create(MOT_CRATER, 3000, 3000);
  ASSERT_NE(crater, nullptr);
  EXPECT_EQ(crater->getPosition()[0], 3000);
  EXPECT_EQ(crater->getOrientation()[1], 1.0f);
  EXPECT_EQ(cellAt(3000, 3000), (std::vector<MissionObject*>{crater}));
  EXPECT_EQ(m_Manager.getObjectByID(crater->getId()), crater);

  EXPECT_EQ(create(MOT_CRATER, -50, 3000), nullptr);
  // Two creations raised the count by one: the crater at x = -50 was also removed from the
  // mission, not just left out of the cells.
  EXPECT_EQ(objectCount(), before + 1);

  // No database for vehicles: made and handed back, filed nowhere.
  MissionObject* vehicle = create(MOT_VEHICLE, 3000, 3000);
  ASSERT_NE(vehicle, nullptr);
  EXPECT_EQ(m_Manager.getDBStatics(MOT_VEHICLE), nullptr);
  EXPECT_EQ(m_Manager.getObjectByID(vehicle->getId()), vehicle);
  EXPECT_EQ(cellAt(3000, 3000).size(), 1u);

  // The point is inside the grid, so here the null comes from the type and not from the position.
  EXPECT_EQ(create(MOT_TIMER, 3000, 3000), nullptr);
  const double position[3] = {3000, 0, 3000};
  const float orientation[3] = {};
  EXPECT_EQ(SimulationSystem::createStaticObject(nullptr, MOT_CRATER, "crater", position, orientation), nullptr);
}

TEST_F(WorldStatics, UnregisterTakesTheFirstEqualElementAndDestroys)
{
  MissionObject* a = create(MOT_CRATER, 3000, 3000);
  // x = 3000, 3001 and 3002 fall into one cell, in creation order.
  MissionObject* b = create(MOT_CRATER, 3001, 3000);
  MissionObject* c = create(MOT_CRATER, 3002, 3000);
  ASSERT_TRUE(a && b && c);
  int bId = b->getId();
  EXPECT_TRUE(SimulationSystem::unregisterStatic(&m_Manager, b));
  EXPECT_EQ(cellAt(3000, 3000), (std::vector<MissionObject*>{a, c}));
  EXPECT_EQ(m_Manager.getObjectByID(bId), nullptr);

  // Filed twice: only the first entry goes.
  m_Manager.getDBGround()->insert(a);
  EXPECT_TRUE(SimulationSystem::unregisterStatic(&m_Manager, a));
  std::vector<MissionObject*> left = cellAt(3000, 3000);
  ASSERT_EQ(left.size(), 2u);
  // The cell held {a, c, a}. Removing the first a and closing the gap gives {c, a}; removing the
  // last one instead would have left {a, c}.
  EXPECT_EQ(left[0], c);
  EXPECT_EQ(left[1], a);
  // The stale entry is the caller's fault here; take it out without touching the object.
  std::lock_guard lock(m_Manager.getDBGround()->getMX());
  int cx = 0, cz = 0;
  m_Manager.getDBGround()->getCellXZ(3000, 3000, cx, cz);
  // The stale pointer is the last entry, so pop_back removes it and leaves c. This changes the
  // cell, hence the exclusive lock rather than a shared one.
  m_Manager.getDBGround()->getCell(cx, cz)->pop_back();
}

// The line-of-sight worker's kind of reading while the simulation adds and removes craters.
TEST_F(WorldStatics, ReadersRunBesideCraterChanges)
{
  std::atomic<bool> done{false};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r)
    readers.emplace_back([this, r, &done] {
      int rounds = 0;
      double seen = 0;
      // Each reader keeps going until the writer is done, and does at least 50 rounds even if the
      // writer finishes first.
      while (!done.load() || rounds < 50)
      {
        float slope[3];
        m_Manager.getDBLandscape()->getDistortion(3000 + r, 3000, slope);
        CDBStatics& ground = *m_Manager.getDBGround();
        // Held for the whole walk, since an unregistered crater is destroyed and its pointer must
        // not be followed after that. It is released at the end of each round, which lets the
        // writer in.
        std::shared_lock lock(ground.getMX());
        int cx = 0, cz = 0;
        ground.getCellXZ(3000, 3000, cx, cz);
        for (MissionObject* crater : *ground.getCell(cx, cz))
          seen += crater->getPosition()[0];
        ++rounds;
      }
      EXPECT_GE(seen, 0);
    });
  std::vector<MissionObject*> kept;
  for (int i = 0; i < 300; ++i)
  {
    MissionObject* crater = create(MOT_CRATER, 3000 + i % 7, 3000);
    ASSERT_NE(crater, nullptr);
    // Every third crater goes again at once: of 300, 100 are removed and 200 stay. x runs from
    // 3000 to 3006, within the cell the readers walk.
    if (i % 3 == 2)
      SimulationSystem::unregisterStatic(&m_Manager, crater);
    else
      kept.push_back(crater);
  }
  done = true;
  for (auto& reader : readers)
    reader.join();
  // Compared after the join, element by element, so the survivors must also still be in creation
  // order.
  EXPECT_EQ(cellAt(3000, 3000), kept);
}
