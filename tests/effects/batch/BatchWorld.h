/*
 * Gives each batch test a fresh data tree under the temporary directory and puts the process-wide
 * state back afterwards. SetUp writes the base scripts and makes the tree the current directory,
 * so the relative script paths lead into it. A derived fixture then adds its own scripts and loads
 * the mission, through start() or by itself; scripts have to be written before that load to be
 * catalogued.
 */
#pragma once
// A world on a scratch data tree with the batch configurations of the tests, whose batch factory
// the mission load makes through the object factory.
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "effects/batch/BatchPool.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/net/NetIndex.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/ObjectAttr.h"
#include "platform/MessageBox.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace BatchTest
{
using namespace SimulationSystem;
namespace fs = std::filesystem;

constexpr const char* GROUND = "LuaScripts/WorldObjects/Explosions/Bomb/Ground.txt";
constexpr const char* BULLET = "LuaScripts/WorldObjects/Bullet.txt";
constexpr const char* TRASH = "LuaScripts/WorldObjects/Trash.txt";
constexpr const char* TRASH_TOO = "LuaScripts/WorldObjects/TrashToo.txt";
constexpr const char* SPARKS = "LuaScripts/WorldObjects/Sparks.txt";

class CWorld : public TestSupport::TLoadedWorld<CSimulationThread>
{
public:
  CWorld() : TLoadedWorld(nullptr, false, true) {}
};

inline void registerBatchClasses(CGameObjectFactory& factory)
{
  factory.registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
}

class BatchWorld : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Old = fs::current_path();
    // The process id keeps test processes that run at the same time out of each other's tree.
    m_Root = fs::temp_directory_path() / ("kalvex_batch_" + std::to_string(::getpid()));
    fs::remove_all(m_Root);
    write("LuaScripts/WorldObjects/BatchFactory.txt", "class_name = CBatchFactory\n");
    write(GROUND, "class_name = CBatchExplosion\nRadius = 25\nTNT_equ = 50\n");
    write(BULLET, "class_name = CBatchBallistics\nobject_name = bullet\n");
    // Debris that ends at its first step.
    write(TRASH, "class_name = CBatchTrash\nlifetime = 0\n");
    write(TRASH_TOO, "class_name = CBatchTrash\n");
    write(SPARKS, "class_name = CBatchFreeEffect\n");
    fs::current_path(m_Root);
    CCFGPool::inst()->free();
    m_OldIndex = CGNetIndex::sm_p->get();
    CGNetIndex::sm_p->set(0);
  }

  void TearDown() override
  {
    // Unloading comes first, while the class table, the index and the scripts the world was made
    // with are still in place.
    m_World.unloadMission();
    CGameObjectFactory::setClassTable(nullptr);
    CGNetIndex::sm_p->set(m_OldIndex);
    CCFGPool::inst()->free();
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }

  // The mission's object factory catalogues what was written so far; the batch factory is the world's.
  CBatchFactory* start()
  {
    CGameObjectFactory::setClassTable(&registerBatchClasses);
    EXPECT_TRUE(m_World.loadFlatMission());
    return m_World.getBatchFactory();
  }

  // The path is relative to m_Root, so SetUp must have set it. An existing file is replaced, and
  // the temporary stream closes at the end of its statement, so the text is written out when this
  // returns.
  void write(const std::string& path, const std::string& text)
  {
    fs::create_directories((m_Root / path).parent_path());
    std::ofstream(m_Root / path) << text;
  }

  fs::path m_Old;
  fs::path m_Root;
  short m_OldIndex = -1;
  CWorld m_World;
};
} // namespace BatchTest
