#pragma once
// A mission of its own (the example's options and landscape) with blocks of box-part models,
// loaded in a world whose class table makes the blocks arrays.
#include "collision/AnimationLibrary.h"
#include "collision/blocksarray/BlocksArray.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "recording/MissionEvent.h"
#include "tests/collision/blocksarray/BoxModels.h"
#include "tests/collision/terrain/ProbeBody.h"
#include "tests/mission/MissionWorld.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace BlocksTest
{
using namespace SimulationSystem;
using TerrainTest::CProbeBody;

inline void registerBlocksClasses(CGameObjectFactory& factory)
{
  registerMissionClasses(factory);
  factory.registerCreator("CBlocksArray", new CNetCreator<CBlocksArray>);
}

// Models of the test mission.
enum EModel
{
  MODEL_HOUSE, // walls (destructible, part 0), weak roof (part 1), chimney without id
  MODEL_TOWER, // no "." in its name: one cube
  MODEL_ROW,   // five cubes in one place
  MODEL_MANY,  // 50 cubes
  MODEL_DIAG,  // two cubes on a diagonal: their tree's root touches both at their outer corners
};
constexpr int HOUSE = 100, TOWER = 101, ROW = 102, MANY = 103, DIAG = 104;
// Towers for the slot recycling, ids TOWERS.. along z = 3000.
constexpr int TOWERS = 200, TOWER_COUNT = 50;
constexpr double VILLAGE_X = 4000, VILLAGE_Z = 2000;
// The bundled house's damage rules: walls and roof break in collisions, the roof falls with the walls.
// The house's parts are just weak enough for projectiles (durability 1000).
constexpr const char* HOUSE_SCRIPT = "LuaScripts/WorldObjects/Blocks/house.txt";

// The mission world, keeping a copy of each mission event it logs.
class CEventWorld : public CMissionWorld
{
public:
  void logMissionEvent(const SimulationSystem::SMissionEvent& event) override
  {
    m_Events.push_back(event);
    CMissionWorld::logMissionEvent(event);
  }
  std::vector<SimulationSystem::SMissionEvent> m_Events;
};

class BlocksWorldTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Dir = std::filesystem::temp_directory_path() / ("kalvex_blocks_" + std::to_string(getpid()));
    std::filesystem::create_directories(m_Dir);
    write("house.col", boxesFile({{"~walls_0", {-5, 0, -4}, {5, 6, 4}},
                                  {"r#roof_1", {-5.5, 6, -4.5}, {5.5, 7, 4.5}},
                                  {"chimney", {3, 7, 2}, {4, 9, 3}}}));
    write("tower.col", boxesFile({{"~tower_0", {-1, 0, -1}, {1, 10, 1}}}));
    write("row.col", boxesFile(cubeRow(5, 0.0)));
    write("many.col", boxesFile(cubeRow(50)));
    write("diag.col", boxesFile({{"~near_0", {-0.5, 0, -0.5}, {0.5, 1, 0.5}}, {"~far_1", {1.5, 2, 1.5}, {2.5, 3, 2.5}}}));
    writeMission();
    CGameObjectFactory::setClassTable(&registerBlocksClasses);
    const SMissionRecord record = makeRecord(m_sMission.c_str(), SNM_SERVER);
    ASSERT_EQ(m_World.load(&record, sizeof(record)), 1);
    // The mission made its own arrays too; the test's is made as they are, by the factory.
    m_pArray = dynamic_cast<CBlocksArray*>(m_World.createObject("LuaScripts/WorldObjects/BlocksArray.txt", 0, nullptr));
    ASSERT_NE(m_pArray, nullptr);
  }
  void TearDown() override
  {
    m_Bodies.clear();
    m_World.close();
    Collision::CAnimationLibrary::instance().clear();
    std::filesystem::remove_all(m_Dir);
  }

  void write(const std::string& name, const std::string& text)
  {
    std::ofstream((m_Dir / name).string()) << text;
  }

  void writeMission()
  {
    const std::string dir = m_Dir.string();
    std::vector<SBlockLine> blocks = {{HOUSE, MODEL_HOUSE, VILLAGE_X, VILLAGE_Z, 3},
                                      {TOWER, MODEL_TOWER, VILLAGE_X + 100, VILLAGE_Z, 1},
                                      {ROW, MODEL_ROW, VILLAGE_X + 200, VILLAGE_Z, 5},
                                      {MANY, MODEL_MANY, VILLAGE_X + 300, VILLAGE_Z, 50},
                                      {DIAG, MODEL_DIAG, VILLAGE_X + 450, VILLAGE_Z, 2}};
    for (int i = 0; i < TOWER_COUNT; ++i)
      blocks.push_back({TOWERS + i, MODEL_TOWER, VILLAGE_X + 5 * i, 3000, 1});
    m_sMission = (m_Dir / "blocks.mission").string();
    write("blocks.mission",
          blocksMission({dir + "/house.mgm", dir + "/tower", dir + "/row.mgm", dir + "/many.mgm", dir + "/diag.mgm"}, blocks,
                        {{HOUSE, "Script = \"" + std::string(HOUSE_SCRIPT) + "\"\n  Durability = 1000"}}));
  }

  MissionManagerSpace::MissionManager& manager() { return *m_World.getMissionManager(); }
  MissionManagerSpace::MDamageableStatic& block(int id)
  {
    return dynamic_cast<MissionManagerSpace::MDamageableStatic&>(*manager().getObjectByID(id));
  }
  double ground(double x, double z) { return manager().getDBLandscape()->getHeight(x, z, nullptr, 6); }

  // The unit box (half size 0.5) with its centre at the point, updated once.
  CProbeBody* box(const Vec3d& at, const std::string& extra = "")
  {
    auto config = std::make_unique<CFGREADER>();
    EXPECT_TRUE(config->LoadFromText("collisionbody = collision/box.col\n" + extra, "Box.txt"));
    auto body = std::make_unique<CProbeBody>(0x400 * (10 + int(m_Bodies.size())) + 1, 0);
    EXPECT_TRUE(body->init(config.get(), nullptr));
    body->place(at);
    m_Configs.push_back(std::move(config));
    m_Bodies.push_back(std::move(body));
    return m_Bodies.back().get();
  }

  // Waits (bounded) until the builder has no job left.
  bool treesBuilt()
  {
    for (int i = 0; i < 5000 && m_pArray->getBuilder().getActiveCount() > 0; ++i)
      usleep(1000);
    return m_pArray->getBuilder().getActiveCount() == 0;
  }

  // Gathered slot of an object, or null.
  CBlocksArray::SSlot* gathered(int id)
  {
    for (CBlocksArray::SSlot* slot : m_pArray->getGathered())
      if (slot->m_iObject == id)
        return slot;
    return nullptr;
  }

  std::filesystem::path m_Dir;
  std::string m_sMission;
  CDataFolderScope m_Folder;
  CEventWorld m_World;
  CBlocksArray* m_pArray = nullptr;
  std::vector<std::unique_ptr<CFGREADER>> m_Configs;
  std::vector<std::unique_ptr<CProbeBody>> m_Bodies;
};
} // namespace BlocksTest
