// A client of a server takes the world's singletons only from the host (index 0).
#include "simulation/SimulationThread.h"

#include "interfaces/common/CfgPool.h"
#include "interfaces/net/NetIndex.h"
#include "interfaces/net/NetPacket.h"
#include "mission/GameMission.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/NetSimulated.h"
#include "platform/MessageBox.h"
#include "tests/support/LoadedWorld.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace SimulationSystem;
namespace fs = std::filesystem;

namespace
{
// Names the file that SetUp writes and is also what the test passes to getTypeId, so the type in
// the packets matches the catalogued file only while both use this one string.
constexpr const char* SINGLETON_MISSION_PATH = "LuaScripts/WorldObjects/SingletonMission.txt";

class CSingletonMission : public CGameMission
{
public:
  using CGameMission::CGameMission;
};

class CSingletonThread : public TestSupport::TLoadedWorld<CSimulationThread>
{
public:
  CSingletonThread() : TLoadedWorld(nullptr, false, true) {}
};

void registerSingletonClasses(CGameObjectFactory& factory)
{
  // The name must equal the class_name value in the file SetUp writes, as that text is how the
  // configuration picks its class.
  factory.registerCreator("CSingletonMission", new CNetCreator<CSingletonMission>);
}

class SimulationSingletonReplica : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Old = fs::current_path();
    m_Root = fs::temp_directory_path() / ("kalvex_singleton_" + std::to_string(::getpid()));
    fs::remove_all(m_Root);
    fs::create_directories(m_Root / "LuaScripts/WorldObjects");
    std::ofstream(m_Root / SINGLETON_MISSION_PATH) << "class_name = CSingletonMission\n";
    // The mission path is relative, so the working directory has to change before the test loads
    // the world.
    fs::current_path(m_Root);
    CCFGPool::inst()->free();
    CGameObjectFactory::setClassTable(&registerSingletonClasses);
  }
  void TearDown() override
  {
    // The index is process-wide and the test left it at 3, which tests run later in this process
    // would otherwise inherit.
    CGNetIndex::sm_p->set(-1);
    m_Thread.unloadMission();
    CGameObjectFactory::setClassTable(nullptr);
    CCFGPool::inst()->free();
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }

  fs::path m_Old;
  fs::path m_Root;
  CSingletonThread m_Thread;
};
} // namespace

TEST_F(SimulationSingletonReplica, ClientTakesTheMissionOnlyFromTheHost)
{
  // Index 3 is neither the host's 0 nor the 2 of the other client in the cases, so both packets
  // name an object owned elsewhere.
  CGNetIndex::sm_p->set(3);
  ASSERT_TRUE(m_Thread.loadFlatMission(SNM_CLIENT));
  const std::uint32_t missionType = CGameObjectFactory::getTypeId(SINGLETON_MISSION_PATH);
  const float position[3] = {};
  struct SCase
  {
    // Sequence number shifted left by ten, with the owner's index in the low ten bits: (20 << 10)
    // | 2 is 20482, from client 2, and (21 << 10) | 0 is 21504, from the host.
    std::uint32_t m_uGid;
    bool m_bCreated;
  };
  // Another client's "mission" is refused; the host's is a replica like any other.
  const SCase cases[] = {{(20u << 10) | 2u, false}, {(21u << 10) | 0u, true}};
  for (const SCase& c : cases)
  {
    CNetPacket packet;
    packet.header() = SNetPacketHeader::make(c.m_uGid, missionType, 0, NETMODE_STATE);
    packet.open();
    packet.add(sizeof(position), position);
    packet.close();
    m_Thread.onNetObjectMissing(&packet);
    EXPECT_EQ(m_Thread.getObject(std::int32_t(c.m_uGid)) != nullptr, c.m_bCreated) << c.m_uGid;
  }
  // One object in total means that the refused packet left nothing in the factory and that the
  // client's own load made no mission.
  EXPECT_EQ(m_Thread.getFactory()->getObjectList().size(), 1u);
}
