#pragma once
// A compiling world (scripts are built from their sources) over a temporary data folder that is
// the current folder while the test runs.
#include "collision/AnimationLibrary.h"
#include "interfaces/common/AsyncMessageQueue.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/net/NetIndex.h"
#include "objects/GameObjectFactory.h"
#include "platform/MessageBox.h"
#include "script/runtime/GameObjectExeInst.h"
#include "simulation/SimulationThread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace ScriptGameTest
{
class CCompilingWorld : public ::testing::Test
{
protected:
  // folder names the temporary data folder; classes is the factory's class table at mission load.
  CCompilingWorld(const std::string& folder, SimulationSystem::CGameObjectFactory::ClassTable classes)
    : world(nullptr, true, true), m_Classes(classes)
  {
    namespace fs = std::filesystem;
    source = std::getenv("KALVEX_SOURCE_DIR") ? std::getenv("KALVEX_SOURCE_DIR") : "";
    root = fs::temp_directory_path() / (folder + "_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "LuaScripts/WorldObjects");
    fs::create_directories(root / "LuaScripts/scb");
    previous = fs::current_path();
    fs::current_path(root);
    CCFGPool::inst()->free();
    CGNetIndex::sm_p->set(1);
  }
  // The commands run on the simulation's own thread; the objects are made here while it idles.
  void SetUp() override { ASSERT_TRUE(world.startSimulation(nullptr, 1.0f)); }
  ~CCompilingWorld() override
  {
    world.terminate();
    SimulationSystem::CGameObjectFactory::setClassTable(nullptr);
    Collision::CAnimationLibrary::instance().clear();
    CCFGPool::inst()->free();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
  }

  // The example mission, loaded as a client loads it (no mission objects of its own): the load's
  // factory knows the classes written so far, and the load builds their scripts.
  void loadMission()
  {
    std::filesystem::copy_file(source / "data/Multiplayer/Cooperative/example.mission", "Test.mission",
                               std::filesystem::copy_options::overwrite_existing);
    SimulationSystem::CGameObjectFactory::setClassTable(m_Classes);
    SimulationSystem::SMissionRecord record{};
    std::strcpy(record.m_sMissionPath, "Test.mission");
    record.m_iMode = 1;
    record.m_iNetMode = SimulationSystem::SNM_CLIENT;
    ASSERT_EQ(world.requestCommand(SimulationSystem::SCMD_LOAD_MISSION, &record, sizeof(record)), 1);
  }
  static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  // The texts the simulation queued for the console (build and run-time errors).
  std::vector<std::string> scriptTexts()
  {
    SStructMessageList messages;
    world.PeekOutMessages(messages);
    std::vector<std::string> texts;
    for (const SStructMessage& message : messages)
      if (message.m_iType == SimulationSystem::SCRIPT_TEXT_MESSAGE)
        texts.emplace_back(reinterpret_cast<const char*>(message.m_pData));
    CAsyncMessageQueue::freeMessages(messages);
    return texts;
  }

  std::filesystem::path source;
  std::filesystem::path root;
  std::filesystem::path previous;
  SimulationSystem::CSimulationThread world;

private:
  SimulationSystem::CGameObjectFactory::ClassTable m_Classes;
};
} // namespace ScriptGameTest
