#pragma once
// The bundled data folder current and a world that, as the dedicated server's, only loads compiled
// scripts, with the coop example loaded over the server's class table.
#include "RegisteredClasses.h"
#include "interfaces/common/CfgPool.h"
#include "objects/GameObjectFactory.h"
#include "tests/support/LoadedWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace TestSupport
{
class CDataFolderWorld : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Old = std::filesystem::current_path();
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    m_Source = source;
    std::filesystem::current_path(m_Source / "data");
    CCFGPool::inst()->free();
    SimulationSystem::CGameObjectFactory::setClassTable(&SimulationSystem::registerObjectClasses);
    ASSERT_TRUE(m_World.loadMission("Multiplayer/Cooperative/example.mission"));
    m_Factory = m_World.getFactory();
  }
  void TearDown() override
  {
    m_World.unloadMission();
    m_Factory = nullptr;
    SimulationSystem::CGameObjectFactory::setClassTable(nullptr);
    CCFGPool::inst()->free();
    std::filesystem::current_path(m_Old);
  }

  std::filesystem::path m_Source;
  std::filesystem::path m_Old;
  CLoadedWorld m_World;
  // The loaded mission's.
  SimulationSystem::CGameObjectFactory* m_Factory = nullptr;
};
} // namespace TestSupport
