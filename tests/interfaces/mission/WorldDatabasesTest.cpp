// Water, visibility, craters, ground meshes, surface and sky, the statics databases, the forest
// and the roads of the bundled valley.
#include "MissionFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

using namespace MissionManagerSpace;

namespace
{
// Each test gets a fresh manager with the mission opened again, so craters, damage and cached
// blocks made by one test are not seen by the next.
class WorldDatabases : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A fatal failure here makes GoogleTest skip the test body, so no test runs with m_pLand still
    // null.
    ASSERT_TRUE(m_Manager.openMission(dataFile("Multiplayer/Cooperative/example.mission").c_str()));
    m_pLand = m_Manager.getDBLandscape();
  }

  // The objects of the 3 × 3 cells around a point, read under the database's lock.
  static std::vector<int> gather(const CDBStatics& statics, double x, double z)
  {
    // The lock is held while cell vectors are walked and objects are asked for their ids, because
    // another thread may insert or remove meanwhile. Only ids leave the function, so the result
    // stays usable after the lock is gone.
    std::shared_lock lock(statics.getMX());
    int cx = 0, cz = 0;
    statics.getCellXZ(x, z, cx, cz);
    std::vector<int> ids;
    // getCell answers null off the grid, so a point near the edge simply gathers from fewer than
    // nine cells. Ids come out in cell order, not sorted.
    for (int dx = -1; dx <= 1; ++dx)
      for (int dz = -1; dz <= 1; ++dz)
        if (const auto* cell = statics.getCell(cx + dx, cz + dz))
          for (MissionObject* object : *cell)
            ids.push_back(object->getId());
    return ids;
  }

  MissionManager m_Manager;
  DBLandscape* m_pLand = nullptr;
};
} // namespace

TEST_F(WorldDatabases, WaterValuesAndTypes)
{
  // The water value is the depth capped at 1, so 1.5 m gives 1.0 and 0.5 m gives 0.5. The open
  // water value grows more slowly: both river rows fit a fifth of the depth, 1.5 / 5 = 0.3 and 0.5
  // / 5 = 0.1.
  const struct
  {
    const char* place;
    double x, z;
    float water, openWater;
    int type;
  } cases[] = {
    {"river 1.5 m deep", 1000, 5000, 1.0f, 0.3f, 1},
    {"river 0.5 m deep", 1000, 5030, 0.5f, 0.1f, 1},
    {"sea", 9000, 1000, 1.0f, 1.0f, 2},
    {"dry land", 1000, 1000, 0.0f, 0.0f, 0},
  };
  for (const auto& c : cases)
  {
    EXPECT_NEAR(m_pLand->getWaterValue(c.x, c.z), c.water, 1e-4) << c.place;
    EXPECT_NEAR(m_pLand->getOpenWaterValue(c.x, c.z), c.openWater, 1e-4) << c.place;
    EXPECT_EQ(m_pLand->getWaterType(c.x, c.z), c.type) << c.place;
    EXPECT_EQ(m_pLand->isWater(c.x, c.z), c.water > 0.2f) << c.place;
  }
  // The sea's shore: the value follows the depth over the last metre.
  int ramp = 0;
  // Only samples with the ground strictly between -1 and 0 are compared, as the value stays at its
  // cap in deeper water. Ground at -0.4 has to give 0.4.
  for (double x = 7000; x < 9000; x += 1)
  {
    double ground = m_pLand->getHeight(x, 1000, nullptr, 0);
    if (ground < 0 && ground > -1)
    {
      EXPECT_NEAR(m_pLand->getWaterValue(x, 1000), -ground, 1e-4) << x;
      ++ramp;
    }
  }
  // Guards against a shore so steep, or moved so far, that the loop above compares next to
  // nothing.
  EXPECT_GT(ramp, 3);
  EXPECT_TRUE(m_pLand->getSeaDesc().m_bBelowZeroIsSea);
  EXPECT_FALSE(m_pLand->isRiversIce());
}

TEST(WorldDatabasesFile, FrozenRiversAndNoSea)
{
  // Both settings are changed in the text before opening. The old and new words differ in length,
  // so the replaced length is taken from the old one.
  std::string text = readText(dataFile("Multiplayer/Cooperative/example.mission"));
  for (auto [from, to] : {std::pair{"RiversIce = false", "RiversIce = true"}, std::pair{"Sea = true", "Sea = false"}})
    text.replace(text.find(from), std::strlen(from), to);
  CTempDir dir;
  MissionManager manager;
  ASSERT_TRUE(manager.openMission(dir.write("frozen.mission", text).c_str()));
  DBLandscape* land = manager.getDBLandscape();
  EXPECT_TRUE(land->isRiversIce());
  EXPECT_FALSE(land->getSeaDesc().m_bBelowZeroIsSea);
  // The ground lies at -40 here. Without the sea flag that is plain dry land, so mode 6 answers
  // the ground and not 0, while the river further on keeps its type under ice.
  EXPECT_EQ(land->getWaterType(9000, 1000), 0);
  EXPECT_NEAR(land->getHeight(9000, 1000, nullptr, 6), -40, 1e-4);
  EXPECT_EQ(land->getWaterType(1000, 5000), 1);
}

TEST_F(WorldDatabases, EvalHeightsAndVisibility)
{
  // getEvalHeight takes grid indexes with z first, whereas getHeight takes map positions with x
  // first. An index times the pixel size is the position, and at a grid node both must give
  // exactly the same height.
  double p = m_pLand->getPixelSize();
  for (int zi : {0, 500, 700, 1000})
    for (int xi : {0, 230, 300, 1000})
      EXPECT_EQ(m_pLand->getEvalHeight(zi, xi), m_pLand->getHeight(xi * p, zi * p, nullptr, 0)) << zi << " " << xi;
  // Indexes off the grid are clamped on each axis separately: -5 becomes 0 and 2000 becomes 1000,
  // the last index.
  EXPECT_EQ(m_pLand->getEvalHeight(-5, 2000), m_pLand->getEvalHeight(0, 1000));

  // Three lines run from x 1000 to 5000. At height 30 the one along z 7000 is blocked and the one
  // along z 4000 is free; raising the first to 300 frees it, so height alone makes the difference.
  const double west[3] = {1000, 30, 7000}, east[3] = {5000, 30, 7000};
  EXPECT_FALSE(m_pLand->isVisible(west, east));
  const double south[3] = {1000, 30, 4000}, southEast[3] = {5000, 30, 4000};
  EXPECT_TRUE(m_pLand->isVisible(south, southEast));
  const double high[3] = {1000, 300, 7000}, highEast[3] = {5000, 300, 7000};
  EXPECT_TRUE(m_pLand->isVisible(high, highEast));
  m_pLand->setSimThreadID(42);
  EXPECT_EQ(m_pLand->getSimThreadID(), 42u);
}

TEST_F(WorldDatabases, CratersDistortTheGround)
{
  CDBStatics* ground = m_Manager.getDBGround();
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(m_Manager.getDBStatics(2), nullptr);
  MissionObject* crater = m_Manager.createObjectFast(MOT_CRATER, "LuaScripts/WorldObjects/Craters/crater.txt");
  ASSERT_NE(crater, nullptr);
  // The position has to be set before the insert, which picks the cell from it.
  crater->setPosition(3000, 20, 3000);
  ASSERT_TRUE(ground->insert(crater));
  float slope[3];
  // The numbers fit a bowl 1 deep with a radius of 4. At the centre the ground drops by 1 and is
  // level; 2 away the drop is 1 - 4 / 16 = 0.75 and the slope 2 * 2 / 16 = 0.25; 4.5 away is
  // outside.
  EXPECT_FLOAT_EQ(m_pLand->getDistortion(3000, 3000, slope), -1.0f);
  EXPECT_FLOAT_EQ(slope[0], 0.0f);
  EXPECT_FLOAT_EQ(m_pLand->getDistortion(3002, 3000, slope), -0.75f);
  EXPECT_FLOAT_EQ(slope[0], 0.25f);
  EXPECT_EQ(m_pLand->getDistortion(3004.5, 3000), 0.0f);
  EXPECT_EQ(m_pLand->getDistortion(1000, 1000), 0.0f);

  // The id is kept because the pointer must not be used once the object is destroyed.
  int id = crater->getId();
  EXPECT_EQ(m_Manager.getObjectByID(id), crater);
  // The crater leaves the database before it is destroyed, so no cell is left pointing at a dead
  // object. A second removal finds nothing and says so.
  EXPECT_TRUE(ground->remove(crater));
  EXPECT_FALSE(ground->remove(crater));
  EXPECT_TRUE(m_Manager.destroyObjectFast(id));
  EXPECT_EQ(m_Manager.getObjectByID(id), nullptr);
  EXPECT_EQ(m_pLand->getDistortion(3000, 3000), 0.0f);
  EXPECT_EQ(m_Manager.createObjectFast(99, "x"), nullptr);
}

TEST(WorldDatabasesCells, AnObjectOnACellBorderIsInExactlyOneCell)
{
  // 2000 / 500 is 4, yet there are 5 cells: the extra one takes points exactly on the far edge,
  // whose index is 4.
  CDBStatics statics(MOT_STATIC, 2000, 2000, 500);
  EXPECT_EQ(statics.getCellsX(), 5);
  // These objects live on the stack and the database only points at them. The removals at the end
  // take out everything that was inserted.
  MDamageableStatic onBorder, twice, outside;
  // Both coordinates fall on a border, and a border belongs to the cell that starts there: 1000 /
  // 500 = 2 and 1500 / 500 = 3.
  onBorder.setPosition(1000, 0, 1500);
  ASSERT_TRUE(statics.insert(&onBorder));
  int found = 0;
  for (int cx = 0; cx < statics.getCellsX(); ++cx)
    for (int cz = 0; cz < statics.getCellsZ(); ++cz)
      for (MissionObject* object : *statics.getCell(cx, cz))
      {
        // Counts each occurrence, so an object stored in two neighbouring cells, or twice in one,
        // would give more than 1.
        found += object == &onBorder;
        EXPECT_EQ(cx, 2);
        EXPECT_EQ(cz, 3);
      }
  EXPECT_EQ(found, 1);
  // The far map edge is inside; points past it, before 0 or not a number are not.
  int cx = 0, cz = 0;
  EXPECT_TRUE(statics.getCellXZ(2000, 2000, cx, cz));
  // -0.001 would land in cell 0 if rounded towards zero, and 2500 / 500 = 5 is one past the last
  // cell. NaN compares false with everything, so a range test has to be written to reject it.
  for (double x : {-0.001, 2500.0, std::nan("")})
  {
    outside.setPosition(x, 0, 10);
    EXPECT_FALSE(statics.insert(&outside)) << x;
  }
  EXPECT_EQ(statics.getCell(-1, 0), nullptr);
  EXPECT_EQ(statics.getCell(0, 5), nullptr);
  // Removal takes the first equal element only.
  twice.setPosition(10, 0, 10);
  statics.insert(&twice);
  statics.insert(&twice);
  EXPECT_TRUE(statics.remove(&twice));
  EXPECT_EQ(statics.getCell(0, 0)->size(), 1u);
  // Only what went in and came out counts.
  EXPECT_EQ(statics.getObjectCount(), 2);
  // This object was never stored and its last position is not a number, so removal has no cell to
  // search and must answer false without touching the count.
  EXPECT_FALSE(statics.remove(&outside));
  EXPECT_TRUE(statics.remove(&twice));
  EXPECT_TRUE(statics.remove(&onBorder));
  EXPECT_EQ(statics.getObjectCount(), 0);
}

TEST_F(WorldDatabases, MapStaticsAndModels)
{
  EXPECT_EQ(m_Manager.getModelCount(), 4);
  ASSERT_NE(m_Manager.getModelByIndex(1), nullptr);
  EXPECT_EQ(m_Manager.getModelByIndex(1)->m_sFile, "collision/bridge.mgm");
  EXPECT_EQ(m_Manager.getModelByIndex(1)->m_iKind, MOT_BLOCK);
  // Valid indexes run from 0 to 3, so 4 is the first one past the end.
  EXPECT_EQ(m_Manager.getModelByIndex(4), nullptr);
  EXPECT_EQ(m_Manager.getModelByIndex(-1), nullptr);
  EXPECT_EQ(gather(*m_Manager.getDBBridges(), 2000, 5000), (std::vector<int>{22}));
  std::vector<int> houses = gather(*m_Manager.getDBBlocks(), 2000, 2800);
  // gather returns ids in cell order, which depends on where the houses stand, so they are sorted
  // before the comparison.
  std::sort(houses.begin(), houses.end());
  EXPECT_EQ(houses, (std::vector<int>{15, 21}));
  EXPECT_EQ(gather(*m_Manager.getDBAirfields(), 8000, 8000), (std::vector<int>{24}));
  EXPECT_TRUE(gather(*m_Manager.getDBBlocks(), 9000, 9000).empty());
  auto* mill = dynamic_cast<MDamageableStatic*>(m_Manager.getObjectByID(21));
  EXPECT_EQ(mill->getResourceID(), 0);
  EXPECT_FLOAT_EQ(mill->getAverageDurability(), 8000);
  // Only the part whose level was set may be listed, by its own index.
  mill->setDamageLevel(1, 0.25f);
  EXPECT_EQ(mill->getAllDamagedIndexes(), (std::vector<int>{1}));
}

TEST(WorldDatabasesMesh, RotationMaskAndEmptyBlocks)
{
  SDBGroundMeshDesc mesh;
  mesh.m_Areas.push_back({100, 100, 200, 200});
  for (int ix = 0; ix < 8; ++ix)
    for (int iz = 0; iz < 8; ++iz)
    {
      // The rotation has to depend on the cell alone: the same cell asked twice gives the same
      // value from 0 to 3.
      int r = mesh.getRotation(ix, iz);
      EXPECT_TRUE(r >= 0 && r <= 3);
      EXPECT_EQ(r, mesh.getRotation(ix, iz));
    }
  // The last argument widens the area on its sides. The point x = 95 is 5 short of the edge at
  // 100, so a margin of 6 covers it and one of 4 does not.
  EXPECT_TRUE(mesh.isMasked(150, 150, 0));
  EXPECT_TRUE(mesh.isMasked(95, 150, 6));
  EXPECT_FALSE(mesh.isMasked(95, 150, 4));
  // The area's borders belong to it: (100, 200) is a corner and not empty, while x = 99 is already
  // outside.
  EXPECT_FALSE(mesh.isEmptyBlock(100, 200));
  EXPECT_TRUE(mesh.isEmptyBlock(99, 150));
}

TEST_F(WorldDatabases, GroundMeshSurfaceAndSky)
{
  ASSERT_EQ(m_pLand->getGroundMeshDesc().size(), 1u);
  const SDBGroundMeshDesc& mesh = m_pLand->getGroundMeshDesc()[0];
  EXPECT_EQ(mesh.getModelName(), "collision/groundtile.col");
  EXPECT_EQ(mesh.getBlockSize(), 100);
  EXPECT_TRUE(mesh.getRotationSwitch());
  EXPECT_TRUE(mesh.getTerrainFollowing());
  CDBSurface* surface = m_Manager.getDBSurface();
  // The smoothest of the three points lies on the road that ForestAndRoads finds at the same
  // place.
  EXPECT_FLOAT_EQ(surface->getSurfaceRoughness(1500, 2000, false), 0.05f);
  EXPECT_FLOAT_EQ(surface->getSurfaceRoughness(3000, 7000, false), 0.8f);
  EXPECT_FLOAT_EQ(surface->getSurfaceRoughness(5000, 1000, false), 0.2f);
  CDBSky* sky = m_Manager.getDBSky();
  double a[3] = {0, 0, 0}, b[3] = {5000, 100, 5000};
  EXPECT_EQ(sky->getVisibility(1, 2, a, b, 10.0), 1.0f);
  EXPECT_EQ(sky->getRain(0, 0, 0), 0.0f);
  EXPECT_EQ(sky->getHCloudVol()->getCloudIntensity(0, 1000, 0), 0.0f);
  double offset[3] = {1, 2, 3}, read[3];
  sky->SetOffset(offset);
  sky->getOffset(read);
  EXPECT_EQ(read[2], 3);
}

TEST_F(WorldDatabases, ForestAndRoads)
{
  CDBForest* forest = m_Manager.getDBForest();
  EXPECT_FLOAT_EQ(forest->getGlobalForest(1000, 7000), 0.8f);
  EXPECT_FLOAT_EQ(forest->getGlobalForest(6000, 3000), 0.4f);
  EXPECT_EQ(forest->getGlobalForest(5000, 5000), 0.0f);
  EXPECT_EQ(forest->getGlobalForestMask(6000, 3000), 1.0f);
  EXPECT_EQ(forest->getForestPixelSize(), 50);
  EXPECT_EQ(forest->getBlockSize(), 250);
  EXPECT_EQ(forest->getRenderWidth(), 40);
  EXPECT_EQ(forest->getRenderHeight(), 40);
  // The block of (1000, 7000): i = 4 along x, k = 28 along z, rows run against x.
  EXPECT_EQ(forest->getRendererID(28, 35), 0);
  EXPECT_EQ(forest->getBlockFlags(28, 35), 1);
  // The point (6000, 3000) worked the same way: 3000 / 250 = 12 is the first index, and 6000 / 250
  // = 24 counted back from the last of 40 rows is 40 - 1 - 24 = 15.
  EXPECT_EQ(forest->getRendererID(12, 40 - 1 - 24), 1);
  EXPECT_EQ(forest->getBlockFlags(12, 15), 0);
  // A block without forest and an index off the grid give the same answer, -1, so callers need no
  // range check of their own.
  EXPECT_EQ(forest->getRendererID(0, 0), -1);
  EXPECT_EQ(forest->getRendererID(40, 0), -1);
  EXPECT_EQ(forest->getRendererID(0, -1), -1);
  EXPECT_EQ(forest->getDescriptions().size(), 2u);
  ASSERT_NE(forest->getDescSeeds(0), nullptr);
  EXPECT_EQ(forest->getDescSeeds(0)->size(), 16u);
  // Seeds are kept per description. There are two, so index 2 is past the end and gives null.
  EXPECT_EQ(forest->getDescSeeds(2), nullptr);
  // The last argument says whether a missing block may be built. With false the answer is null
  // until some call with true has built it; later calls return that same block.
  EXPECT_EQ(forest->getCachedBlock(28, 35, false), nullptr);
  const SForestCachedBlock* block = forest->getCachedBlock(28, 35, true);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->m_Trees.size(), 13u);
  // Tree positions are whole steps of 1/32 within the block, so a block of 250 allows 0 to 7999.
  for (const auto& tree : block->m_Trees)
    EXPECT_TRUE(tree.m_iX >= 0 && tree.m_iX < 250 * 32 && tree.m_iZ >= 0 && tree.m_iZ < 250 * 32);
  EXPECT_EQ(forest->getCachedBlock(28, 35, true), block);
  EXPECT_EQ(forest->getCachedBlock(-1, 35, true), nullptr);

  EXPECT_EQ(forest->getBlockTreeRot(28, 35, false), nullptr);
  SDBTreeRotations* rotations = forest->getBlockTreeRot(28, 35, true);
  ASSERT_NE(rotations, nullptr);
  rotations->setAngle(511, 77);
  // 511 is the last tree index. Writing to 512 is ignored and reading it gives 0, so neighbouring
  // memory is never touched.
  rotations->setAngle(512, 78);
  EXPECT_EQ(rotations->getAngle(511), 77u);
  EXPECT_EQ(rotations->getAngle(512), 0u);
  EXPECT_EQ(forest->getTreeRotations().size(), 1u);
  // Resetting clears the angles in place: the pointer taken earlier stays usable and reads 0.
  forest->resetTreeRotations();
  EXPECT_EQ(rotations->getAngle(511), 0u);
  EXPECT_EQ(forest->getBlockTreeRot(99, 0, true), nullptr);
  EXPECT_FLOAT_EQ(forest->getRoadsCutMul(), 1.0f);

  CRoadDatabase* roads = m_Manager.getDBRoad();
  EXPECT_EQ(roads->isRoadsAt(1500, 2000, 1), 1);
  // A larger last argument reaches further from the point: x = 2005 misses the road with 1 and
  // meets it with 2, while 2003.9 is near enough with 1.
  EXPECT_EQ(roads->isRoadsAt(2003.9, 5000, 1), 1);
  EXPECT_EQ(roads->isRoadsAt(2005, 5000, 1), 0);
  EXPECT_EQ(roads->isRoadsAt(2005, 5000, 2), 1);
  EXPECT_EQ(roads->isRoadsAt(100, 100, 1), 0);
}

TEST(TreeRotations, PackAndUnpackRoundTrip)
{
  // The largest error allowed for each value is one storage step: 4096 steps in a full turn of
  // direction, 1023 in a quarter turn of tilt, and 510 across the sway range from -1 to 1.
  const float quantum[3] = {float(2 * M_PI / 4096), float(M_PI / 2 / 1023), 2.0f / 510};
  const struct
  {
    float direction, tilt, sway;
    bool broken;
  } cases[] = {
    {0, 0, 0, false},
    {float(M_PI), float(M_PI / 4), 0.5f, true},
    {float(2 * M_PI - 0.001), float(35 * M_PI / 180), -0.25f, false},
    {float(M_PI / 3), float(80 * M_PI / 180), 1.0f, true},
    {1.0f, float(M_PI / 2), -1.0f, false},
  };
  for (const auto& c : cases)
  {
    std::uint32_t word = SDBTreeRotations::pack(c.direction, c.tilt, c.sway, c.broken);
    float direction, tilt, sway;
    EXPECT_EQ(SDBTreeRotations::unpack(word, direction, tilt, sway), c.broken);
    float turn = std::fabs(direction - c.direction);
    // Directions wrap, so the shorter way round is measured. A direction just under a full turn
    // may come back as 0; the plain difference is then almost 2π although the real error is 0.001.
    EXPECT_LE(std::min(turn, float(2 * M_PI) - turn), quantum[0]) << c.direction;
    EXPECT_LE(std::fabs(tilt - c.tilt), quantum[1]) << c.tilt;
    EXPECT_LE(std::fabs(sway - c.sway), quantum[2]) << c.sway;
    // Packing the unpacked values must give the same word again, so repeated round trips do not
    // drift.
    EXPECT_EQ(SDBTreeRotations::pack(direction, tilt, sway, c.broken), word);
  }
  // A negative direction is the same turn.
  float direction, tilt, sway;
  SDBTreeRotations::unpack(SDBTreeRotations::pack(float(-M_PI / 2), 0, 0, false), direction, tilt, sway);
  EXPECT_NEAR(direction, 3 * M_PI / 2, quantum[0]);
}

// Readers of the line-of-sight kind against the simulation adding and removing craters.
TEST_F(WorldDatabases, ReadersRunBesideCraterChanges)
{
  std::atomic<bool> done{false};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r)
    readers.emplace_back([this, r, &done] {
      CDBForest* forest = m_Manager.getDBForest();
      int rounds = 0;
      // A reader goes on until the changes are over but does at least 50 rounds, so one that
      // starts late still does its share.
      while (!done.load() || rounds < 50)
      {
        float slope[3];
        m_pLand->getDistortion(3000 + r, 3000, slope);
        gather(*m_Manager.getDBGround(), 3000, 3000);
        // Each reader writes angles to a block of its own, 35 down to 32, but all of them create
        // entries in the same forest at once.
        forest->getBlockTreeRot(28, 35 - r, true)->setAngle(r, std::uint32_t(rounds));
        forest->getCachedBlock(28, 30 + r, true);
        (void)forest->getGlobalForest(1000, 7000);
        ++rounds;
      }
    });
  for (int i = 0; i < 300; ++i)
  {
    MissionObject* crater = m_Manager.createObjectFast(MOT_CRATER, "crater");
    crater->setPosition(3000 + i % 7, 20, 3000);
    m_Manager.getDBGround()->insert(crater);
    // Every third crater is taken out again, so 100 of the 300 go and 200 stay. Positions span
    // only x 3000 to 3006, which the final gather covers.
    if (i % 3 == 2)
    {
      // Removal comes first: a reader walking the cell must not meet a pointer to an object
      // already destroyed.
      m_Manager.getDBGround()->remove(crater);
      m_Manager.destroyObjectFast(crater->getId());
    }
  }
  done = true;
  for (auto& reader : readers)
    reader.join();
  EXPECT_EQ(gather(*m_Manager.getDBGround(), 3000, 3000).size(), 200u);
}
