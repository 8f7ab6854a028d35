#pragma once
// A world with a game mission (net index 0, its owner) and bodies that carry a damage component
// and a decal container; what the mission receives is kept for the tests. Projectile
// configurations live in a temporary data folder.
#include "collision/Convex.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/net/NetIndex.h"
#include "mission/GameMission.h"
#include "objects/BodyEvents.h"
#include "objects/Creator.h"
#include "objects/Damage.h"
#include "objects/GameObjectFactory.h"
#include "objects/HitDecals.h"
#include "objects/PhysicsBody.h"
#include "platform/MessageBox.h"
#include "recording/MissionEvent.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <OpenThreads/ScopedLock>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace DamageTest
{
using namespace SimulationSystem;

// A body with a damage component whose health the test sets (the variants compute theirs).
class CDamagedBody : public CPhysicsBody, public CDamage, public CDecalsContainer
{
public:
  CDamagedBody(std::int32_t gid, IObjectWorld* world, std::int32_t type = GOT_PLANE)
    : CPhysicsBody(gid, 0, world, type)
  {
  }
  CDamage* getDamage() override { return this; }
  CDecalsContainer* getDecals() override { return this; }
  float getCanopyOpening() const override { return m_fCanopy; }
  Vec3f getVelocity() const override { return m_Velocity; }
  bool getInputOwner() const override { return m_bInput; }
  void sendInputFeedback(std::int32_t event, const void* data, std::int32_t size) override
  {
    m_Feedback.push_back({event, std::vector<float>(static_cast<const float*>(data),
                                                    static_cast<const float*>(data) + size / 4)});
  }
  // The owner's step runs the component.
  void simulate(float step) override
  {
    CPhysicsBody::simulate(step);
    CDamage::update();
  }
  float evaluateHealth() override { return m_fHealth; }
  void applyDamage(float amount) override { m_fHealth -= amount; }

  // One owner step of the component.
  void step()
  {
    ++m_UpdateCount;
    CDamage::update();
  }
  void setStep(std::int32_t count) { m_UpdateCount = count; }
  void moveTo(double x, double y, double z)
  {
    Mat4d m = Mat4d::identity();
    m.setRow3(3, Vec3d{x, y, z});
    m_WorldMatrix = m;
  }
  void setWorldMatrix(const Mat4d& m) { m_WorldMatrix = m; }
  std::uint32_t command(std::int32_t id) const
  {
    std::int32_t value = 0;
    return getCommandRaw(id, value) ? std::uint32_t(value) : 0xDEADBEEFu;
  }
  bool hasCommand(std::int32_t id) const
  {
    std::int32_t value = 0;
    return getCommandRaw(id, value);
  }

  struct SFeedback
  {
    std::int32_t m_iEvent;
    std::vector<float> m_Data;
  };
  float m_fHealth = 1.0f;
  float m_fCanopy = -1.0f;
  Vec3f m_Velocity{};
  bool m_bInput = false;
  std::vector<SFeedback> m_Feedback;
};

// The mission as the owner: keeps the message types and script events it is handed.
class CRecordingMission : public CGameMission
{
public:
  CRecordingMission(std::int32_t gid, IObjectWorld* world) : CGameMission(gid, 0, world) {}
  void receiveMissionMessage(std::int32_t sender, const SStructMessage& message) override
  {
    m_Types.push_back(message.m_iType);
    CGameMission::receiveMissionMessage(sender, message);
  }
  void transferScriptMessage(std::int32_t sender, CPhysicsBody* body, std::int32_t code,
                             const SScriptEvent& event) override
  {
    m_ScriptCodes.push_back(code);
    CGameMission::transferScriptMessage(sender, body, code, event);
  }
  std::vector<std::int32_t> m_Types;
  std::vector<std::int32_t> m_ScriptCodes;
};

// Keeps the event records and chat lines that reach the world.
class CRecordingWorld : public CSimulationThread
{
public:
  CRecordingWorld() : CSimulationThread(nullptr, false, true) {}
  void logMissionEvent(const SMissionEvent& event) override { m_Events.push_back(event); }
  // A mission library the test opened itself stands for the loaded mission's.
  MissionManagerSpace::MissionManager* getMissionManager() const override
  {
    return m_pManager ? m_pManager : CSimulationThread::getMissionManager();
  }
  MissionManagerSpace::MissionManager* m_pManager = nullptr;
  void postSystemChat(const char* text, const char* type) override
  {
    m_Chat.push_back(std::string(type) + ":" + text);
  }
  std::vector<SMissionEvent> m_Events;
  std::vector<std::string> m_Chat;
};

// Deletes nothing: the fixture owns its bodies.
class CKeeper : public CCreator
{
public:
  bool destroy(CGameObject* object) override { return object != nullptr; }
};

class DamageWorldTest : public ::testing::Test
{
protected:
  static constexpr std::int32_t MISSION_GID = 1024 * 6;
  static constexpr const char* BULLET = "LuaScripts/WorldObjects/Bullet.txt";

  void SetUp() override
  {
    m_Old = std::filesystem::current_path();
    m_Root = std::filesystem::temp_directory_path() / ("kalvex_damage_" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_Root);
    std::filesystem::create_directories(m_Root / "LuaScripts/WorldObjects");
    std::filesystem::current_path(m_Root);
    writeConfig(BULLET, "mass = 0.01\nHitMisc = 0, 1, 2, 0.08\nHitMetal = 0, 1, 2, 0.08, 1, 3, 0.2\n"
                        "HitMiscEffect = \"LuaScripts/WorldObjects/Spark.txt\", 0, 5, 0.05, 1\n");
    CCFGPool::inst()->free();
    m_iOldIndex = CGNetIndex::sm_p->get();
    CGNetIndex::sm_p->set(0);
    writeConfigs();
    ASSERT_TRUE(m_World.loadFlatMission());
    m_Factory = m_World.getFactory();
    m_Mission = std::make_unique<CRecordingMission>(MISSION_GID, &m_World);
    m_Mission->attachMissionManager(&m_Manager);
    add(m_Mission.get());
  }

  // The fixture's configuration files, written before the mission's factory catalogues them.
  virtual void writeConfigs() {}

  void TearDown() override
  {
    for (auto it = m_Bodies.rbegin(); it != m_Bodies.rend(); ++it)
      remove(it->get());
    remove(m_Mission.get());
    m_Mission.reset();
    m_World.unloadMission();
    m_Factory = nullptr;
    SStructMessageList left;
    m_World.PeekOutMessages(left);
    CAsyncMessageQueue::freeMessages(left);
    CGNetIndex::sm_p->set(m_iOldIndex);
    CCFGPool::inst()->free();
    std::filesystem::current_path(m_Old);
    std::filesystem::remove_all(m_Root);
  }

  void writeConfig(const char* path, const std::string& text) { std::ofstream(m_Root / path) << text; }

  void add(CGameObject* object)
  {
    m_Factory->registerObject(object, &m_Keeper, "test", 0);
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    ASSERT_TRUE(m_World.addObject(object, true));
  }

  void remove(CGameObject* object)
  {
    if (auto* body = dynamic_cast<CDamagedBody*>(object))
    {
      body->CDamage::deinit();
      body->CPhysicsBody::deinit();
    }
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    m_World.unregisterObject(object);
  }

  // A registered, initialised body bound to its damage component (decals on, 512 of them), from
  // a configuration file of its own.
  CDamagedBody* makeBody(std::int32_t index, std::int32_t type = GOT_PLANE, const char* config = "")
  {
    m_Bodies.push_back(std::make_unique<CDamagedBody>(1024 * (10 + index) + 1, &m_World, type));
    CDamagedBody* body = m_Bodies.back().get();
    add(body);
    const std::string path = "LuaScripts/WorldObjects/Body" + std::to_string(index) + ".txt";
    writeConfig(path.c_str(), std::string("EnabledDecals = 1\n") + config);
    CFGREADER* reader = m_Factory->getConfig(path.c_str());
    SObjectAttr attr;
    EXPECT_TRUE(body->CPhysicsBody::init(reader, &attr));
    body->initFromConfig(reader, body);
    body->CDecalsContainer::init(reader, body);
    return body;
  }

  // The body's health h for one step, with the reports handed on.
  void stepAt(CDamagedBody* body, float health)
  {
    body->m_fHealth = health;
    body->step();
    m_World.deliverBodyReports();
  }

  std::vector<SMissionEvent> eventsOf(std::int32_t type) const
  {
    std::vector<SMissionEvent> found;
    for (const SMissionEvent& event : m_World.m_Events)
      if (event.m_iAType == type)
        found.push_back(event);
    return found;
  }

  // A model node of that name.
  static std::unique_ptr<Collision::CConvex> makePart(const char* name, int index = 0)
  {
    CFGREADER reader;
    reader.LoadFromText(std::string("[object 0]\nname = ") + name + "\n[end]\n");
    auto part = std::make_unique<Collision::CConvex>(nullptr, reader.GetBlock(0));
    part->setIndex(index);
    return part;
  }

  std::filesystem::path m_Old, m_Root;
  short m_iOldIndex = -1;
  TestSupport::TLoadedWorld<CRecordingWorld> m_World;
  MissionManagerSpace::MissionManager m_Manager;
  CKeeper m_Keeper;
  // The loaded mission's.
  CGameObjectFactory* m_Factory = nullptr;
  std::unique_ptr<CRecordingMission> m_Mission;
  std::vector<std::unique_ptr<CDamagedBody>> m_Bodies;
};
} // namespace DamageTest
