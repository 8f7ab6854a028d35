#pragma once
// A world on a temporary data tree whose factory makes crew bots and controllers from their
// configuration texts; the world's player input buffer is the one the controllers register with.
#include "crew/bot/Bot.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/input/InputBuffer.h"
#include "interfaces/net/NetIndex.h"
#include "objects/Controller.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "platform/MessageBox.h"
#include "simulation/SimulationThread.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace ControllerTest
{
using namespace SimulationSystem;
namespace fs = std::filesystem;

// A world whose simulation context has no input buffer.
class CNoInputWorld : public CSimulationThread
{
public:
  CNoInputWorld() : CSimulationThread(nullptr, false, true) {}
  inputinterface::InputBuffer* getInputBuffer() const override { return nullptr; }
};

class ControllerWorldTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Old = fs::current_path();
    m_Root = fs::temp_directory_path() / ("kalvex_controllers_" + std::to_string(::getpid()));
    fs::remove_all(m_Root);
    fs::create_directories(m_Root / "LuaScripts/WorldObjects");
    fs::current_path(m_Root);
    CCFGPool::inst()->free();
    m_iOldIndex = CGNetIndex::sm_p->get();
    CGNetIndex::sm_p->set(0);
  }

  void TearDown() override
  {
    if (m_Factory)
      m_World.removeAllObjects();
    m_World.setFactory(nullptr);
    m_Factory.reset();
    CGNetIndex::sm_p->set(m_iOldIndex);
    CCFGPool::inst()->free();
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }

  // Written before the first object: the factory catalogues the folder once.
  void write(const std::string& name, const std::string& text)
  {
    fs::path path = m_Root / "LuaScripts/WorldObjects" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  // Rows of the test's own classes besides the crew bot.
  virtual void registerClasses(CGameObjectFactory& factory) {}

  void start()
  {
    m_Factory = std::make_unique<CGameObjectFactory>(&m_World, "LuaScripts/WorldObjects/");
    m_Factory->registerCreator("CBot", new CNetCreator<CBot>);
    registerClasses(*m_Factory);
    m_World.setFactory(m_Factory.get());
  }

  template <class T>
  T* make(const std::string& name)
  {
    if (!m_Factory)
      start();
    return dynamic_cast<T*>(m_World.createObject(("LuaScripts/WorldObjects/" + name).c_str(), 0, nullptr));
  }

  inputinterface::InputBuffer& input() { return *m_World.getInputBuffer(); }

  fs::path m_Old, m_Root;
  short m_iOldIndex = -1;
  CSimulationThread m_World{nullptr, false, true};
  std::unique_ptr<CGameObjectFactory> m_Factory;
};
} // namespace ControllerTest
