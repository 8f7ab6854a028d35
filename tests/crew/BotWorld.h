#pragma once
// A world on a temporary data tree that makes crew bots, their heads, bot controllers and seats
// from configuration texts, over a flat landscape at 10 m with a deep lake (surface 30 m) east of
// x = 5000. The world's input buffer is the one the player controllers register with.
#include "cameras/BotHead.h"
#include "crew/bot/Bot.h"
#include "interfaces/common/AsyncMessageQueue.h"
#include "interfaces/input/InputBuffer.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/BotController.h"
#include "objects/Controlled.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "tests/support/ObjectFolderTest.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace BotTest
{
using namespace SimulationSystem;

constexpr double GROUND = 10.0;
constexpr double LAKE_SURFACE = 30.0;
constexpr double LAKE_X = 6000.0;

// A seat vehicle whose canopy the test opens.
class CSeatBody : public CControlled
{
public:
  CSeatBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType = GOT_TANK)
    : CControlled(gid, typeId, world, objectType)
  {
  }
  float getCanopyOpening() const override { return m_fCanopy; }
  float getMass() const override { return 1000.0f; }
  float m_fCanopy = 0.0f;
};

// A seat of the kind a bot on foot may climb into.
class CVehicleSeatBody : public CSeatBody
{
public:
  CVehicleSeatBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
    : CSeatBody(gid, typeId, world, GOT_VEHICLE)
  {
  }
};

class CBotWorld : public CSimulationThread
{
public:
  CBotWorld() : CSimulationThread(nullptr, false, true) {}
  MissionManagerSpace::MissionManager* getMissionManager() const override { return m_pManager; }
  MissionManagerSpace::MissionManager* m_pManager = nullptr;
};

class BotWorldTest : public TestSupport::CObjectFolderTest
{
protected:
  BotWorldTest() : CObjectFolderTest("kalvex_bots_") {}
  CSimulationThread& world() override { return m_World; }

  void SetUp() override
  {
    CObjectFolderTest::SetUp();
    // The bundled mission with its landscape flattened.
    std::ifstream example(sourceData("Multiplayer/Cooperative/example.mission"));
    std::string text((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
    const std::size_t from = text.find("[Landscape]");
    const std::size_t to = text.find("[Models]");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    text.replace(from, to - from,
                 "[Landscape]\n  Size = 10000 10000\n  PixelSize = 50\n  BaseHeight = 10\n"
                 "  Water = 5000 0 10000 10000 30\n  Sea = false\n  RiversIce = false\n[end]\n\n");
    // Still standard air: the world's atmosphere is this mission's.
    for (const char* line : {"  HeightMap", "  Wind =", "  Temperature", "  Turbulence"})
      for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line))
        text.erase(at, text.find('\n', at) + 1 - at);
    std::ofstream(m_Root / "flat.mission") << text;
    ASSERT_TRUE(m_Manager.openMission((m_Root / "flat.mission").string().c_str()));
    write("Controllers/Human.txt", "class_name = CBotInputController\ncontrolledtype = GOT_NONE\n"
                                   "controlledtype = GOT_TANK\n");
    write("Controllers/AI.txt", "class_name = CBotController\nartificial = true\ncontrolledtype = GOT_NONE\n"
                                "controlledtype = GOT_TANK\n");
    write("Head.txt", "class_name = CBotHead\n");
    write("Seat.txt", "class_name = CSeatBody\nmp_site = 1\n[attach 0]\n[end]\n");
    write("Bot.txt", "class_name = CBot\n[attach 0]\n[end]\n");
  }

  void start()
  {
    load(m_World, (m_Root / "flat.mission").string());
    m_Factory->registerCreator("CBot", new CNetCreator<CBot>);
    m_Factory->registerCreator("CBotHead", new CNetCreator<CBotHead>);
    m_Factory->registerCreator("CBotController", new CSimCreator<CBotController>);
    m_Factory->registerCreator("CBotInputController", new CSimCreator<CBotInputController>);
    m_Factory->registerCreator("CSeatBody", new CNetCreator<CSeatBody>);
    m_Factory->registerCreator("CVehicleSeatBody", new CNetCreator<CVehicleSeatBody>);
    m_World.m_pManager = &m_Manager;
  }

  template <class T>
  T* make(const std::string& name)
  {
    if (!m_Factory)
      start();
    return dynamic_cast<T*>(m_World.createObject(("LuaScripts/WorldObjects/" + name).c_str(), 0, nullptr));
  }

  // A bot configuration of the given lines with a site for its head; its file name. The factory
  // catalogues the folder at the first object, so every file is written before.
  std::string botFile(const std::string& lines)
  {
    const std::string name = "Bot" + std::to_string(m_iFiles++) + ".txt";
    write(name, "class_name = CBot\n[attach 0]\n[end]\n" + lines);
    return name;
  }

  // A bot of a configuration file, standing at (x, ground, z), with a head.
  CBot* bot(const std::string& file = "Bot.txt", double x = 100.0, double z = 100.0)
  {
    CBot* made = make<CBot>(file);
    EXPECT_NE(made, nullptr) << file;
    if (!made)
      return nullptr;
    made->setPosition(x, GROUND + 0.8, z);
    EXPECT_TRUE(made->attachChild(make<CBotHead>("Head.txt"), 0));
    return made;
  }

  // The controls of the world's input buffer, as a player would press them.
  void press(const char* name, bool down)
  {
    inputinterface::IControl* control = m_World.getInputBuffer()->findControl(name);
    ASSERT_NE(control, nullptr) << name;
    inputinterface::SControlData data;
    data.m_dValue = down ? 1.0 : 0.0;
    control->getValue()->set(data);
  }

  // The bodies of a tree, parents first. Gathered before a step: a figure that leaves its seat
  // in its own update is unlinked from its parent's children while a walk would still stand on it.
  static void gatherTree(CPhysicsBody* body, std::vector<CPhysicsBody*>& bodies)
  {
    bodies.push_back(body);
    for (const auto& [child, link] : body->getChildren())
      gatherTree(child, bodies);
  }

  // World steps of the tree of body's root, as the frame runs them: the input buffer closes the
  // step's button states, the bodies step parents first, then the state snapshots and the world
  // matrices.
  void step(CPhysicsBody* body, int count = 1)
  {
    CPhysicsBody* root = body->getRootBody();
    for (int i = 0; i < count; ++i)
    {
      m_World.getInputBuffer()->update(float(WORLD_STEP_LENGTH));
      std::vector<CPhysicsBody*> bodies;
      gatherTree(root, bodies);
      for (CPhysicsBody* b : bodies)
        b->update(WORLD_STEP_LENGTH);
      for (CPhysicsBody* b : bodies)
        b->rotateWorldStates();
      root->propagateWorldMatrix(nullptr);
    }
  }

  // The out-queue's messages of a type, payloads kept.
  std::vector<std::vector<std::uint8_t>> outMessages(std::int32_t type)
  {
    SStructMessageList list;
    m_World.getOutQueue()->PeekOutMessages(list);
    std::vector<std::vector<std::uint8_t>> found;
    for (const SStructMessage& message : list)
      if (message.m_iType == type)
        found.emplace_back(message.m_pData, message.m_pData + message.m_iSize);
    CAsyncMessageQueue::freeMessages(list);
    return found;
  }

  // The values of the control values of an id posted since the last call (they leave the queue).
  std::vector<float> controlValues(std::int32_t id)
  {
    SStructMessageList list;
    m_World.getOutQueue()->PeekOutMessages(list);
    std::vector<float> found;
    for (const SStructMessage& message : list)
      if (message.m_iType == 59 && message.m_iParam1 == id)
      {
        float value = 0.0f;
        std::memcpy(&value, &message.m_iParam2, sizeof(value));
        found.push_back(value);
      }
    CAsyncMessageQueue::freeMessages(list);
    return found;
  }

  int m_iFiles = 0;
  MissionManagerSpace::MissionManager m_Manager;
  TOnThreadWorld<TestSupport::TLoadedWorld<CBotWorld>> m_World;
};
} // namespace BotTest
