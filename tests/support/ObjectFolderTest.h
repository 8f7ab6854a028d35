#pragma once
// A test on a fresh temporary folder holding an object tree (LuaScripts/WorldObjects/), made the
// current folder with this process's net index 0; load() loads a mission into the world, whose
// factory catalogues the tree as written so far; tear-down removes the world's objects, closes
// the mission and puts folder, index and configuration pool back.
#include "interfaces/common/CfgPool.h"
#include "interfaces/net/NetIndex.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace TestSupport
{
class CObjectFolderTest : public ::testing::Test
{
protected:
  // The folder is the temporary folder's tag followed by the process id.
  explicit CObjectFolderTest(const char* tag) : m_sTag(tag) {}

  virtual SimulationSystem::CSimulationThread& world() = 0;

  void SetUp() override
  {
    m_Old = std::filesystem::current_path();
    m_Root = std::filesystem::temp_directory_path() / (m_sTag + std::to_string(::getpid()));
    std::filesystem::remove_all(m_Root);
    std::filesystem::create_directories(m_Root / "LuaScripts/WorldObjects");
    std::filesystem::current_path(m_Root);
    CCFGPool::inst()->free();
    m_iOldIndex = CGNetIndex::sm_p->get();
    CGNetIndex::sm_p->set(0);
  }

  void TearDown() override
  {
    removeObjects();
    if (m_Factory)
      world().closeMission();
    m_Factory = nullptr;
    CGNetIndex::sm_p->set(m_iOldIndex);
    CCFGPool::inst()->free();
    std::filesystem::current_path(m_Old);
    std::filesystem::remove_all(m_Root);
  }

  // Before the factory goes: every object of the world.
  virtual void removeObjects()
  {
    if (m_Factory)
      world().removeAllObjects();
  }

  // The mission file (the flat one when empty) loaded into the world; m_Factory is its factory.
  template <class World>
  void load(TLoadedWorld<World>& world, const std::string& mission = std::string())
  {
    ASSERT_TRUE(mission.empty() ? world.loadFlatMission() : world.loadMission(mission));
    m_Factory = world.getFactory();
  }

  // Written before the first object: the factory catalogues the folder once.
  void write(const std::string& name, const std::string& text)
  {
    std::filesystem::path path = m_Root / "LuaScripts/WorldObjects" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  // The repository's copy of a data file.
  std::filesystem::path sourceData(const std::string& name) const
  {
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    return (source ? std::filesystem::path(source) : m_Old) / "data" / name;
  }

  std::string m_sTag;
  std::filesystem::path m_Old, m_Root;
  short m_iOldIndex = -1;
  // The loaded mission's factory.
  SimulationSystem::CGameObjectFactory* m_Factory = nullptr;
};
} // namespace TestSupport
