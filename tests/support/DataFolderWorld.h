#pragma once
// The bundled data folder current and a world that, as the dedicated server's, only loads compiled
// scripts, with a factory over the server's class table.
#include "RegisteredClasses.h"
#include "interfaces/common/CfgPool.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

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
    m_Factory = std::make_unique<SimulationSystem::CGameObjectFactory>(&m_World, "LuaScripts/WorldObjects/");
    m_World.setFactory(m_Factory.get());
  }
  void TearDown() override
  {
    m_World.removeAllObjects();
    m_World.setFactory(nullptr);
    m_Factory.reset();
    SimulationSystem::CGameObjectFactory::setClassTable(nullptr);
    CCFGPool::inst()->free();
    std::filesystem::current_path(m_Old);
  }

  std::filesystem::path m_Source;
  std::filesystem::path m_Old;
  SimulationSystem::CSimulationThread m_World{nullptr, false, true};
  std::unique_ptr<SimulationSystem::CGameObjectFactory> m_Factory;
};
} // namespace TestSupport
