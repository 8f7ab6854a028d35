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
#include "tests/support/ObjectFolderTest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

class ControllerWorldTest : public TestSupport::CObjectFolderTest
{
protected:
  ControllerWorldTest() : CObjectFolderTest("kalvex_controllers_") {}
  CSimulationThread& world() override { return m_World; }

  // Rows of the test's own classes besides the crew bot.
  virtual void registerClasses(CGameObjectFactory& factory) {}

  void start()
  {
    load(m_World);
    m_Factory->registerCreator("CBot", new CNetCreator<CBot>);
    registerClasses(*m_Factory);
    m_MissionControls = input().getControlCount();
  }

  // The controls the mission's load registered in the player buffer, the camera controls among
  // them: what the test's controllers find there before they register theirs.
  std::size_t missionControls()
  {
    if (!m_Factory)
      start();
    return m_MissionControls;
  }
  // Each name's registration count as it stands; taken before the test's controllers are made,
  // the mission's own.
  std::map<std::string, int> registrationsOf(const std::vector<std::string>& names)
  {
    if (!m_Factory)
      start();
    std::map<std::string, int> counts;
    for (const std::string& name : names)
      counts[name] = input().getRegistrationCount(name.c_str());
    return counts;
  }

  template <class T>
  T* make(const std::string& name)
  {
    if (!m_Factory)
      start();
    return dynamic_cast<T*>(m_World.createObject(("LuaScripts/WorldObjects/" + name).c_str(), 0, nullptr));
  }

  inputinterface::InputBuffer& input() { return *m_World.getInputBuffer(); }

  TestSupport::CLoadedWorld m_World;
  std::size_t m_MissionControls = 0;
};
} // namespace ControllerTest
