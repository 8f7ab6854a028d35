// The terrain body on the bundled mission: its ground-mesh blocks, contacts, rays, hit materials
// and ground images.
#include "TerrainWorld.h"

#include "collision/AnimatedObject.h"
#include "collision/ConvexInstance.h"
#include "interfaces/core/Error.h"
#include "interfaces/mission/MissionObject.h"
#include "simulation/GridDB.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace TerrainTest;

namespace
{
// Cells of the example's ground-mesh area (x 1000..2000, z 1500..2500, 100 m blocks).
std::uint64_t cell(int ix, int iz)
{
  return std::uint64_t(std::uint32_t(ix)) | (std::uint64_t(std::uint32_t(iz)) << 32);
}
} // namespace

TEST_F(TerrainWorldTest, IsTheWorldsTerrainWhereABlocksArrayCameFirst)
{
  EXPECT_EQ(m_World.getTerrainArray(), m_pTerrain);
  EXPECT_EQ(m_pTerrain->getObjectType(), GOT_STATICARRAY);
  EXPECT_EQ(m_pTerrain->getMeshEntries().size(), 1u);
  EXPECT_TRUE(m_World.removeObject(m_pTerrain));
  EXPECT_EQ(m_World.getTerrainArray(), nullptr);

  // A blocks array shares type 26 and the mission makes it first: it is not the terrain.
  CPhysicsBody blocks(0x400 * 40 + 1, 0, &m_World, GOT_STATICARRAY);
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    ASSERT_TRUE(m_World.addObject(&blocks, true));
  }
  EXPECT_EQ(m_World.getTerrainArray(), nullptr);
  auto* terrain =
    dynamic_cast<CTerrainArray*>(m_World.createObject("LuaScripts/WorldObjects/Terrain.txt", 0, nullptr));
  ASSERT_NE(terrain, nullptr);
  EXPECT_EQ(m_World.getTerrainArray(), terrain);
  // Not the factory's: the world lets it go and the test keeps it.
  m_World.removeObject(&blocks);
  EXPECT_EQ(m_World.getTerrainArray(), terrain);
}

TEST_F(TerrainWorldTest, MeshBlocksAreFoundRecycledAfter250StepsOrMade)
{
  CTerrainArray::SGroundMeshEntry& entry = m_pTerrain->getMeshEntries()[0];
  ASSERT_EQ(entry.m_Blocks.size(), 1u);
  CTerrainArray::SMeshBlock* warmUp = entry.m_Blocks.at(CTerrainArray::WARMUP_KEY).get();

  // Before 250 steps even the warm-up block is too fresh: a new one is made, then taken back.
  steps(249);
  CTerrainArray::SMeshBlock* early = m_pTerrain->acquireMeshBlock(cell(12, 16), entry);
  EXPECT_NE(early, warmUp);
  EXPECT_EQ(entry.m_Blocks.size(), 2u);
  entry.m_Blocks.erase(cell(12, 16));
  steps(1);
  // The warm-up block goes first.
  CTerrainArray::SMeshBlock* first = m_pTerrain->acquireMeshBlock(cell(10, 15), entry);
  EXPECT_EQ(first, warmUp);
  EXPECT_EQ(entry.m_Blocks.count(CTerrainArray::WARMUP_KEY), 0u);
  EXPECT_DOUBLE_EQ(first->m_Position.x, 1050.0);
  EXPECT_DOUBLE_EQ(first->m_Position.z, 1550.0);
  EXPECT_TRUE(first->m_bActive);

  steps(249);
  CTerrainArray::SMeshBlock* second = m_pTerrain->acquireMeshBlock(cell(11, 15), entry);
  EXPECT_NE(second, first);
  // Back after 249 steps: its old block.
  EXPECT_EQ(m_pTerrain->acquireMeshBlock(cell(10, 15), entry), first);
  steps(1);
  CTerrainArray::SMeshBlock* third = m_pTerrain->acquireMeshBlock(cell(12, 15), entry);
  EXPECT_EQ(entry.m_Blocks.size(), 3u);
  steps(250);
  // Both others idle 251 steps: the first in key order is taken.
  CTerrainArray::SMeshBlock* fourth = m_pTerrain->acquireMeshBlock(cell(13, 15), entry);
  EXPECT_EQ(fourth, first);
  EXPECT_EQ(entry.m_Blocks.size(), 3u);
  EXPECT_NE(third, fourth);
}

TEST_F(TerrainWorldTest, RotationSwitchTurnsBlocksByQuarterTurns)
{
  CTerrainArray::SGroundMeshEntry& entry = m_pTerrain->getMeshEntries()[0];
  const auto& desc = *entry.m_pDesc;
  ASSERT_TRUE(desc.getRotationSwitch());
  int turned = -1, straight = -1;
  for (int ix = 10; ix < 20; ++ix)
  {
    if (desc.getRotation(ix, 20) == 1 && turned < 0)
      turned = ix;
    if (desc.getRotation(ix, 20) == 0 && straight < 0)
      straight = ix;
  }
  ASSERT_GE(turned, 0);
  ASSERT_GE(straight, 0);
  auto xAxis = [&](int ix) {
    CTerrainArray::SMeshBlock* block = m_pTerrain->acquireMeshBlock(cell(ix, 20), entry);
    const auto& m = block->m_pModel->getInstance(0)->getMatrix();
    return Vec3d{m.m[0][0], m.m[0][1], m.m[0][2]};
  };
  const Vec3d a = xAxis(turned), b = xAxis(straight);
  EXPECT_NEAR(a.x, 0.0, 1e-6);
  EXPECT_NEAR(a.z, -1.0, 1e-6);
  EXPECT_NEAR(b.x, 1.0, 1e-6);
  EXPECT_NEAR(b.z, 0.0, 1e-6);
}

TEST_F(TerrainWorldTest, SpherePreparationRegathersOnlyWhenLeavingTheRegion)
{
  const Vec3d p{1450.0, ground(1450, 1950), 1950.0};
  m_pTerrain->syncCollisionShapes(&p, 1.0f, nullptr);
  const auto firstBlocks = m_pTerrain->getActiveBlocks();
  EXPECT_EQ(firstBlocks.size(), 9); // columns 13..15, rows 18..20
  EXPECT_FALSE(m_pTerrain->getActiveConvexes().empty());
  // 51 m gathered: 50.05 m on, the 0.1 m allowance still covers a 1 m query.
  const Vec3d covered = p + Vec3d{50.05, 0.0, 0.0};
  m_pTerrain->syncCollisionShapes(&covered, 1.0f, nullptr);
  EXPECT_EQ(m_pTerrain->getActiveBlocks().size(), 9);
  const Vec3d beyond = p + Vec3d{50.2, 0.0, 0.0};
  m_pTerrain->syncCollisionShapes(&beyond, 1.0f, nullptr);
  EXPECT_EQ(m_pTerrain->getActiveBlocks().size(), 6); // columns 14..15
  // Far from every ground-mesh area nothing is gathered.
  const Vec3d away{5000.0, 30.0, 3000.0};
  m_pTerrain->syncCollisionShapes(&away, 1.0f, nullptr);
  EXPECT_TRUE(m_pTerrain->getActiveBlocks().empty());
  EXPECT_TRUE(m_pTerrain->getActiveConvexes().empty());
}

TEST_F(TerrainWorldTest, ABodyThreeCentimetresAboveTheGroundTouchesWithDepth002)
{
  const double h = ground(5000, 3000);
  CProbeBody* body = box({5000.0, h + 0.53, 3000.0});
  SBodyContact contacts[8];
  // The four bottom corners and the probe under the centre.
  ASSERT_EQ(m_pTerrain->collideWithBody(body, contacts, 8), 5);
  for (const SBodyContact& c : contacts)
    if (c.m_pOther)
    {
      EXPECT_NEAR(c.m_fDepth, 0.02f, 1e-4f);
      EXPECT_NEAR(c.m_Point.y, h + 0.05, 1e-6);
      EXPECT_NEAR(c.m_Normal.y, 1.0f, 1e-4f);
      EXPECT_EQ(c.m_pOther, body);
      EXPECT_NE(c.m_pOtherPart, nullptr);
      EXPECT_EQ(c.m_pPart, nullptr);
    }
  EXPECT_EQ(m_pTerrain->collideWithBody(body, contacts, 2), 2);
  EXPECT_EQ(m_pTerrain->collideWithBody(body, contacts, 0), 0);
  // 6 cm up: out of the allowance.
  body->place({5000.0, h + 0.56, 3000.0});
  EXPECT_EQ(m_pTerrain->collideWithBody(body, contacts, 8), 0);
  // A body that has not stepped yet gets none.
  body->place({5000.0, h + 0.53, 3000.0});
  body->setUpdateCount(0);
  EXPECT_EQ(m_pTerrain->collideWithBody(body, contacts, 8), 0);
}

TEST_F(TerrainWorldTest, TheFramesCollisionStepGivesABodyThreeCentimetresUpItsGroundContacts)
{
  const double h = ground(5000, 3000);
  auto config = std::make_unique<CFGREADER>();
  ASSERT_TRUE(config->LoadFromText("collisionbody = collision/box.col\n", "Box.txt"));
  CProbeBody body(0x400 * 50 + 1, 0, &m_World);
  ASSERT_TRUE(body.init(config.get(), nullptr));
  body.place({5000.0, h + 0.53, 3000.0});
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    ASSERT_TRUE(m_World.addObject(&body, true));
  }
  ASSERT_NE(m_World.getGridDB(), nullptr);
  m_World.getGridDB()->insertBody(&body, body.getStateBlock());
  m_World.runCollisions(0.02f);
  // Seen from the body: pointing down into the ground, the terrain as the other body.
  ASSERT_EQ(body.m_Handled.size(), 5u);
  for (const SBodyContact& c : body.m_Handled)
  {
    EXPECT_NEAR(c.m_fDepth, 0.02f, 1e-4f);
    EXPECT_NEAR(c.m_Normal.y, -1.0f, 1e-4f);
    EXPECT_EQ(c.m_pOther, m_pTerrain);
  }
  m_World.removeObject(&body);
}

TEST_F(TerrainWorldTest, ChildContactsNameTheParent)
{
  const double h = ground(5000, 3000);
  CProbeBody* parent = box({5000.0, h + 20.0, 3000.0});
  CProbeBody* child = box({5000.0, h + 0.53, 3000.0});
  SAttachSite site;
  site.m_iId = 1;
  ASSERT_TRUE(parent->insertAttachSite(site));
  ASSERT_TRUE(parent->attachChild(child, 1));
  Math::Matrix<4, double> offset = Math::Matrix<4, double>::identity();
  offset.m[3][1] = 0.53 - 20.0;
  child->setLocalMatrix(offset);
  parent->place({5000.0, h + 20.0, 3000.0});
  child->place({5000.0, h + 0.53, 3000.0});
  child->setLocalMatrix(offset);
  parent->propagateWorldMatrix(nullptr);
  SBodyContact contacts[8];
  ASSERT_EQ(m_pTerrain->collideWithBody(parent, contacts, 8), 5);
  EXPECT_EQ(contacts[0].m_pOther, parent);
  EXPECT_EQ(contacts[4].m_pOther, parent);
  parent->detachChild(child);
}

TEST_F(TerrainWorldTest, MeshPhaseRunsWithinRadiusPlusFiveMetres)
{
  // Over the ground-mesh area: at 6.1 m above the ground (box radius 0.87) nothing is gathered.
  const double h = ground(1450, 1950);
  CProbeBody* body = box({1450.0, h + 6.1, 1950.0});
  SBodyContact contacts[8];
  EXPECT_EQ(m_pTerrain->collideWithBody(body, contacts, 8), 0);
  EXPECT_TRUE(m_pTerrain->getActiveBlocks().empty());
  body->place({1450.0, h + 4.0, 1950.0});
  EXPECT_EQ(m_pTerrain->collideWithBody(body, contacts, 8), 0);
  EXPECT_EQ(m_pTerrain->getActiveBlocks().size(), 9);
  // Sunk 0.2 m into the tile, which stands on the ground: mesh contacts with the box's part.
  body->place({1450.0, h + 0.3, 1950.0});
  const int count = m_pTerrain->collideWithBody(body, contacts, 8);
  ASSERT_GT(count, 0);
  // 0.2 m into the tile and the pair test's 0.05 m skin.
  EXPECT_NEAR(contacts[0].m_fDepth, 0.25f, 1e-4f);
  EXPECT_EQ(contacts[0].m_pOther, body);
  EXPECT_EQ(contacts[0].m_pOtherPart, body->getMainShape()->getInstance(0));
}

TEST_F(TerrainWorldTest, RaysHitTheHeightFieldOnceAndMeshesFirst)
{
  const double h = ground(5000, 3000);
  SBodyContact hits[4];
  ASSERT_EQ(m_pTerrain->intersectRay({5000, h + 10, 3000}, {5003, h - 10, 3004}, hits, 4, 0), 1);
  EXPECT_NEAR(hits[0].m_Point.y, h, 1e-3);
  EXPECT_NEAR(hits[0].m_Point.x, 5001.5, 0.01);
  EXPECT_EQ(hits[0].m_pOther, m_pTerrain);
  EXPECT_NEAR(hits[0].m_Normal.y, 1.0f, 1e-4f);
  // Staying above, or starting below, gives no height-field hit.
  EXPECT_EQ(m_pTerrain->intersectRay({5000, h + 10, 3000}, {5100, h + 1, 3000}, hits, 4, 0), 0);
  EXPECT_EQ(m_pTerrain->intersectRay({5000, h - 1, 3000}, {5100, h - 10, 3000}, hits, 4, 0), 0);

  // Over the tiles: the mesh crossings first, then the ground.
  const double g = ground(1450, 1950);
  const int count = m_pTerrain->intersectRay({1450, g + 10, 1950}, {1450, g - 10, 1950}, hits, 4, 0);
  ASSERT_GE(count, 2);
  EXPECT_NE(hits[0].m_pOtherPart, nullptr);
  EXPECT_EQ(hits[count - 1].m_pOtherPart, nullptr);
  ASSERT_EQ(m_pTerrain->intersectRay({1450, g + 10, 1950}, {1450, g - 10, 1950}, hits, 1, 0), 1);
  EXPECT_NE(hits[0].m_pOtherPart, nullptr);
  // Both ends 5 m or more up: no mesh work at all.
  EXPECT_EQ(m_pTerrain->intersectRay({1450, g + 10, 1950}, {1460, g + 5, 1950}, hits, 4, 0), 0);
}

TEST_F(TerrainWorldTest, HitMaterials)
{
  EXPECT_EQ(m_pTerrain->getHitMaterial({5000, 18, 5000}), CTerrainArray::MATERIAL_WATER); // river, rough 0.2
  EXPECT_EQ(m_pTerrain->getHitMaterial({5000, 20, 3000}), CTerrainArray::MATERIAL_ROUGH); // 0.2
  EXPECT_EQ(m_pTerrain->getHitMaterial({1500, 20, 2000}), CTerrainArray::MATERIAL_SOFT);  // airfield, 0.05
  // The same through the damage side of the static body the terrain is, as projectile hits ask.
  CDamage* damage = m_pTerrain->getDamage();
  ASSERT_NE(damage, nullptr);
  const double river[3] = {5000, 18, 5000}, field[3] = {1500, 20, 2000};
  EXPECT_EQ(damage->getHitMaterial(nullptr, river), CTerrainArray::MATERIAL_WATER);
  EXPECT_EQ(damage->getHitMaterial(nullptr, field), CTerrainArray::MATERIAL_SOFT);
  EXPECT_NE(dynamic_cast<CStaticBody*>(m_pTerrain), nullptr);
}

// The example written to a scratch file with an edit of the test's.
class EditedExampleTest : public TerrainWorldTest
{
protected:
  virtual void edit(std::string& mission) = 0;
  std::string missionPath() override
  {
    std::ifstream in{std::string(COOP_MISSION)};
    std::stringstream text;
    text << in.rdbuf();
    std::string mission = text.str();
    edit(mission);
    std::ofstream(m_Path) << mission;
    return m_Path.string();
  }
  void TearDown() override
  {
    TerrainWorldTest::TearDown();
    std::filesystem::remove(m_Path);
  }

  std::filesystem::path m_Path =
    std::filesystem::temp_directory_path() / ("kalvex_edited_" + std::to_string(getpid()) + ".mission");
};

// The example with a field of roughness exactly 0.1 east of the hill.
class RoughFieldTest : public EditedExampleTest
{
protected:
  void edit(std::string& mission) override
  {
    const std::string anchor = "  StaticsCellSize = 500\n";
    mission.insert(mission.find(anchor), "  Roughness = 6000 6000 6500 6500 0.1\n");
  }
};

TEST_F(RoughFieldTest, RoughnessOfExactlyOneTenthIsSoft)
{
  ASSERT_FLOAT_EQ(m_pTerrain->getLandscape()->getDBSurface()->getSurfaceRoughness(6200, 6200, true), 0.1f);
  EXPECT_EQ(m_pTerrain->getHitMaterial({6200, 20, 6200}), CTerrainArray::MATERIAL_SOFT);
  EXPECT_EQ(m_pTerrain->getHitMaterial({6600, 20, 6200}), CTerrainArray::MATERIAL_ROUGH);
}

TEST_F(TerrainWorldTest, GroundImagesKeepTheLastFourApart)
{
  MissionManagerSpace::MissionManager& manager = *m_World.getMissionManager();
  for (int i = 0; i < 4; ++i)
    m_pTerrain->addGroundImage("crater", {3000.0 + 10 * i, 20.0, 3000.0});
  ASSERT_EQ(m_pTerrain->getGroundImages().size(), 4u);
  const std::int32_t oldest = m_pTerrain->getGroundImages()[0];
  ASSERT_NE(manager.getObjectByID(oldest), nullptr);
  EXPECT_EQ(manager.getObjectByID(oldest)->getType(), MissionManagerSpace::MOT_CRATER);
  // 4.9 m from a kept one, or on water: none.
  m_pTerrain->addGroundImage("crater", {3034.9, 20.0, 3000.0});
  m_pTerrain->addGroundImage("crater", {5000.0, 18.0, 5000.0});
  EXPECT_EQ(m_pTerrain->getGroundImages().size(), 4u);
  EXPECT_EQ(m_pTerrain->getGroundImages()[0], oldest);
  // A fifth removes the first from the library.
  m_pTerrain->addGroundImage("crater", {3040.0, 20.0, 3000.0});
  EXPECT_EQ(m_pTerrain->getGroundImages().size(), 4u);
  EXPECT_NE(m_pTerrain->getGroundImages()[0], oldest);
  EXPECT_EQ(manager.getObjectByID(oldest), nullptr);
}

namespace
{
// The example with its ground mesh naming a file that is not there.
class MissingTileTest : public EditedExampleTest
{
protected:
  void edit(std::string& mission) override
  {
    const std::string model = "collision/groundtile.col";
    mission.replace(mission.find(model), model.size(), "collision/missingtile.col");
    CGlobalError::ms_pErr->setSink([this](const std::string&, const std::string& line) { m_Lines.push_back(line); });
  }
  void TearDown() override
  {
    CGlobalError::ms_pErr->setSink({});
    EditedExampleTest::TearDown();
  }

  std::vector<std::string> m_Lines;
};
} // namespace

TEST_F(MissingTileTest, AMissingMeshModelIsLoggedOnce)
{
  CTerrainArray::SGroundMeshEntry& entry = m_pTerrain->getMeshEntries()[0];
  EXPECT_TRUE(entry.m_Blocks.empty());
  for (int ix = 10; ix < 20; ++ix)
    EXPECT_EQ(m_pTerrain->acquireMeshBlock(cell(ix, 15), entry), nullptr);
  // Rays all over the mesh area find the ground alone.
  for (double x = 1050; x < 2000; x += 100)
  {
    const double g = ground(x, 1950);
    SBodyContact hits[4];
    ASSERT_EQ(m_pTerrain->intersectRay({x, g + 10, 1950}, {x, g - 10, 1950}, hits, 4, 0), 1);
    EXPECT_EQ(hits[0].m_pOtherPart, nullptr);
  }
  const auto named = std::count(m_Lines.begin(), m_Lines.end(),
                                std::string("Collision object file not found: collision/missingtile.col"));
  EXPECT_EQ(named, 1);
}
