#pragma once
// A world on a temporary data tree that makes controlled bodies, crew places and crew bots from
// their configuration texts, with a mission (net index 0, its owner) that keeps the messages it is
// handed and the bundled cooperative mission's landscape. Packets go to a recorder.
#include "tests/objects/replication/CircleBody.h"
#include "tests/objects/replication/ReplicationSupport.h"

#include "crew/bot/Bot.h"
#include "objects/BotController.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/net/NetIndex.h"
#include "mission/GameMission.h"
#include "objects/Controlled.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "platform/MessageBox.h"
#include "simulation/SimulationThread.h"
#include "tests/support/ObjectFolderTest.h"

#include <OpenThreads/ScopedLock>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ControlledTest
{
using namespace SimulationSystem;
namespace fs = std::filesystem;

// A little-endian field of a recorded packet or message.
template <class T>
T fieldAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// A vehicle whose motion the test sets, as the drive classes would.
class CMovingVehicle : public CControlled
{
public:
  CMovingVehicle(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CControlled(gid, typeId, world, GOT_TANK) {}
  Vec3f getVelocity() const override { return m_Velocity; }
  // A vehicle with its own air supply, as aircraft and platforms answer.
  float getOxygenSupply() override { return 0.7f; }
  Vec3f m_Velocity{};
};

class CRecordingMission : public CGameMission
{
public:
  CRecordingMission(std::int32_t gid, IObjectWorld* world) : CGameMission(gid, 0, world) {}
  struct SReceived
  {
    std::int32_t m_iType;
    std::int32_t m_iParam1;
    std::vector<std::uint8_t> m_Data;
  };
  void receiveMissionMessage(std::int32_t sender, const SStructMessage& message) override
  {
    const std::uint8_t* data = message.m_pData;
    m_Received.push_back({message.m_iType, message.m_iParam1,
                          std::vector<std::uint8_t>(data, data ? data + message.m_iSize : data)});
    CGameMission::receiveMissionMessage(sender, message);
  }
  std::vector<SReceived> m_Received;
};

class CControlledWorld : public CSimulationThread
{
public:
  CControlledWorld() : CSimulationThread(nullptr, false, true) {}
  float getDaylightFactor() const override { return m_fDaylight; }
  MissionManagerSpace::MissionManager* getMissionManager() const override { return m_pManager; }
  float m_fDaylight = 1.0f;
  MissionManagerSpace::MissionManager* m_pManager = nullptr;
};

// Deletes nothing: the fixture owns the mission.
class CKeeper : public CCreator
{
public:
  bool destroy(CGameObject* object) override { return object != nullptr; }
};

class ControlledWorldTest : public TestSupport::CObjectFolderTest
{
protected:
  static constexpr std::int32_t MISSION_GID = 1024 * 900;

  ControlledWorldTest() : CObjectFolderTest("kalvex_controlled_") {}
  CSimulationThread& world() override { return m_World; }

  void SetUp() override
  {
    CObjectFolderTest::SetUp();
    ASSERT_TRUE(m_Manager.openMission(sourceData("Multiplayer/Cooperative/example.mission").string().c_str()));
    write("Bot.txt", "class_name = CBot\nAcceleration_safe = 100\n");
    write("Place.txt", "class_name = CControlled\nmp_site = 1\n[attach 0]\n[end]\n");
    write("NoSeat.txt", "class_name = CControlled\nmp_site = 0\n[attach 0]\n[end]\n");
    write("Vehicle.txt", vehicleText(""));
  }

  // The factory catalogues the configuration files written so far.
  void start()
  {
    load(m_World, sourceData("Multiplayer/Cooperative/example.mission").string());
    m_Factory->registerCreator("CControlled", new CNetCreator<CControlled>);
    m_Factory->registerCreator("CMovingVehicle", new CNetCreator<CMovingVehicle>);
    m_Factory->registerCreator("CBot", new CNetCreator<CBot>);
    m_Factory->registerCreator("CBotController", new CSimCreator<CBotController>);
    m_World.m_pManager = &m_Manager;
    m_Mission = std::make_unique<CRecordingMission>(MISSION_GID, &m_World);
    m_Factory->registerObject(m_Mission.get(), &m_Keeper, "mission", 0);
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    ASSERT_TRUE(m_World.addObject(m_Mission.get(), true));
  }

  // The replicas and the mission are the fixture's own.
  void removeObjects() override
  {
    for (auto& made : m_Replicas)
      made->deinit();
    m_Replicas.clear();
    CObjectFolderTest::removeObjects();
    m_Mission.reset();
  }

  // Made from a configuration file written before the first object.
  template <class T = CControlled>
  T* make(const std::string& name)
  {
    if (!m_Factory)
      start();
    return dynamic_cast<T*>(m_World.createObject(("LuaScripts/WorldObjects/" + name).c_str(), 0, nullptr));
  }

  static std::string vehicleText(const std::string& lines)
  {
    return "class_name = CMovingVehicle\n" + lines + "\n[attach 0]\n[end]\n[attach 1]\n[end]\n[attach 2]\n[end]\n";
  }
  // The file name of a vehicle of the given configuration lines with sites 0 to 2.
  std::string vehicleConfig(const std::string& lines)
  {
    const std::string name = "Vehicle" + std::to_string(m_iFiles++) + ".txt";
    write(name, vehicleText(lines));
    return name;
  }
  CMovingVehicle* vehicle(const std::string& name = "Vehicle.txt") { return make<CMovingVehicle>(name); }

  // A crew bot of that health, active crew (info flag 0x8).
  CBot* bot(float health = 1.0f)
  {
    CBot* made = make<CBot>("Bot.txt");
    made->setInfoFlags(ICrewMember::INFO_ACTIVE_CREW);
    made->reduceHealth(1.0f - health);
    return made;
  }

  // A place of the given file with a bot of that health in it.
  CControlled* place(float health, const std::string& file = "Place.txt")
  {
    CControlled* made = make(file);
    made->attachChild(bot(health), 0);
    return made;
  }

  // A replica of another peer's controlled body (GID sequence 40 + n of peer 1) of the lines given.
  CControlled* replica(const std::string& lines)
  {
    auto made = std::make_unique<CControlled>(((40 + int(m_Replicas.size())) << 10) | 1, 0, &m_World, GOT_TANK);
    made->setNetworkReplica();
    m_ReplicaConfigs.push_back(std::make_unique<CFGREADER>());
    m_ReplicaConfigs.back()->LoadFromText("class_name = CControlled\n" + lines, "LuaScripts/WorldObjects/Replica.txt");
    EXPECT_TRUE(made->init(m_ReplicaConfigs.back().get(), nullptr));
    m_Replicas.push_back(std::move(made));
    return m_Replicas.back().get();
  }

  static void step(CPhysicsBody* body, int count = 1)
  {
    for (int i = 0; i < count; ++i)
      body->update(WORLD_STEP_LENGTH);
  }

  int m_iFiles = 0;
  ReplicationTest::CNetRecorder m_Sender;
  MissionManagerSpace::MissionManager m_Manager;
  TestSupport::TLoadedWorld<CControlledWorld> m_World;
  CKeeper m_Keeper;
  std::unique_ptr<CRecordingMission> m_Mission;
  std::vector<std::unique_ptr<CFGREADER>> m_ReplicaConfigs;
  std::vector<std::unique_ptr<CControlled>> m_Replicas;
};
} // namespace ControlledTest
