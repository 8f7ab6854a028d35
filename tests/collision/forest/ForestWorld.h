/*
 * Writes the mission to a temporary file with its forest swapped for a known one, loads it as a
 * server world and keeps pointers to the forest body, its database and block (0, 0). SetUp also
 * asserts the layout the tests count on: two trees, slots from 0, more than 60 m apart. Tests then
 * gather around a tree, build a contact on the returned instance and read the outcome from the
 * forest or the rotation words. Each gathering binds the instances anew, so a part kept from an
 * earlier one may stand for another tree.
 */
#pragma once
// The forest body on the cooperative example with a forest of its own: 1000 m blocks, a stand of
// 15 m trees with 12 m crowns and one of 20 m trees as wide as they are high.
#include "collision/AnimationLibrary.h"
#include "collision/ConvexInstance.h"
#include "collision/forest/ForestBody.h"
#include "collision/terrain/TerrainArray.h"
#include "interfaces/mission/DBForest.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "tests/collision/terrain/ProbeBody.h"
#include "tests/mission/MissionWorld.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ForestWorld
{
using namespace SimulationSystem;
using MissionManagerSpace::SDBTreeRotations;

inline constexpr const char* FOREST = "[Forest]\n"
                               "  BlockSize = 1000\n"
                               "  [Description]\n"
                               "    Seed = 100 100 15 12 0\n"
                               "    Seed = 300 300 20 20 1\n"
                               "  [end]\n"
                               "  Area = 0 0 1000 1000 1 0 0 1\n"
                               "[end]\n";

inline void registerForestClasses(CGameObjectFactory& factory)
{
  registerMissionClasses(factory);
  factory.registerCreator("CTerrainArray", new CNetCreator<CTerrainArray>);
  factory.registerCreator("CForestBody", new CNetCreator<CForestBody>);
}

// The example with its [Forest] block replaced.
inline std::string forestMission()
{
  std::ifstream in{std::string(COOP_MISSION)};
  std::stringstream text;
  text << in.rdbuf();
  std::string mission = text.str();
  const std::size_t begin = mission.find("[Forest]");
  std::size_t at = begin;
  int depth = 0;
  do
  {
    // Brackets are counted to find the [end] that belongs to [Forest]: another opening goes one
    // deeper, an [end] one back. In a block like the one above, [Description] gives 1, its [end] 0
    // and the last [end] -1, which stops the loop.
    const std::size_t open = mission.find('[', at + 1);
    depth += mission.compare(open, 5, "[end]") == 0 ? -1 : 1;
    at = open;
  } while (depth >= 0 && at != std::string::npos);
  mission.replace(begin, mission.find('\n', at) + 1 - begin, FOREST);
  return mission;
}

class ForestTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGameObjectFactory::setClassTable(&registerForestClasses);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // load reads it.
    std::ofstream(m_Path) << forestMission();
    const SMissionRecord record = makeRecord(m_Path.c_str(), SNM_SERVER);
    ASSERT_EQ(m_World.load(&record, sizeof(record)), 1);
    for (CPhysicsBody* body : m_World.getRootBodies())
      if (auto* forest = dynamic_cast<CForestBody*>(body))
        m_pForest = forest;
    ASSERT_NE(m_pForest, nullptr);
    m_pDatabase = m_World.getMissionManager()->getDBForest();
    m_pBlock = m_pForest->findBlockAt(0, 0);
    ASSERT_NE(m_pBlock, nullptr);
    // Density 1: both seeds of the description as movable trees, in slot order.
    ASSERT_EQ(m_pBlock->m_Trees.size(), 2u);
    // From 0 on, a tree's slot is also the index of its rotation word, as the tests use it.
    ASSERT_EQ(m_pBlock->m_iFirstRotatable, 0);
    // The cached positions are the database's; the tests take each tree alone.
    ASSERT_GT(std::hypot(foot(0).x - foot(1).x, foot(0).z - foot(1).z), 60.0);
  }
  void TearDown() override
  {
    m_Bodies.clear();
    m_World.close();
    // The library is shared by the whole process, so it is emptied lest a test find shapes loaded
    // by the one before.
    Collision::CAnimationLibrary::instance().clear();
    std::filesystem::remove(m_Path);
  }

  double ground(double x, double z) const
  {
    return m_World.getMissionManager()->getDBLandscape()->getHeight(x, z, nullptr, 6);
  }
  // The world foot of the block's tree of a slot.
  Vec3d foot(int slot) const
  {
    const SForestTree& t = m_pBlock->m_Trees[std::size_t(slot)];
    const double x = t.m_iX / 32.0, z = t.m_iZ / 32.0;
    return {x, ground(x, z), z};
  }
  // Gathers around the tree; its instance is the first.
  Collision::CConvexInstance* instanceAt(int slot)
  {
    const Vec3d at = foot(slot);
    m_pForest->syncCollisionShapes(&at, 0.0f, nullptr);
    return m_pForest->getGathered().empty() ? nullptr : m_pForest->getGathered()[0];
  }
  SBodyContact contactOn(Collision::CConvexInstance* part, const Vec3d& point)
  {
    SBodyContact contact;
    contact.m_Point = point;
    contact.m_Normal = {1, 0, 0};
    contact.m_pPart = part;
    return contact;
  }
  // Render rows run against the block's z: block z 0 is the last row.
  SDBTreeRotations* rotations() { return m_pDatabase->getBlockTreeRot(0, m_pDatabase->getRenderHeight() - 1, true); }
  TerrainTest::CProbeBody* box(const Vec3d& at)
  {
    auto config = std::make_unique<CFGREADER>();
    EXPECT_TRUE(config->LoadFromText("collisionbody = collision/box.col\n", "Box.txt"));
    // The size before the push makes each id distinct: the first box gets 0x400 × 10 + 1, the
    // second 0x400 × 11 + 1.
    auto body = std::make_unique<TerrainTest::CProbeBody>(0x400 * (10 + int(m_Bodies.size())) + 1, 1);
    EXPECT_TRUE(body->init(config.get(), nullptr));
    body->place(at);
    m_Configs.push_back(std::move(config));
    m_Bodies.push_back(std::move(body));
    return m_Bodies.back().get();
  }

  CDataFolderScope m_Folder;
  CMissionWorld m_World;
  std::string m_Path =
    (std::filesystem::temp_directory_path() / ("kalvex_forest_" + std::to_string(getpid()) + ".mission")).string();
  CForestBody* m_pForest = nullptr;
  MissionManagerSpace::CDBForest* m_pDatabase = nullptr;
  CForestBody::SBlock* m_pBlock = nullptr;
  std::vector<std::unique_ptr<CFGREADER>> m_Configs;
  std::vector<std::unique_ptr<TerrainTest::CProbeBody>> m_Bodies;
};
} // namespace ForestWorld
