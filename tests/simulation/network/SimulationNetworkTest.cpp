#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include "PeerProcess.h"
#include "interfaces/common/CRC.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/core/Error.h"
#include "interfaces/registry/CommonSettings.h"
#include "interfaces/net/Net.h"
#include "interfaces/net/NetIndex.h"
#include "interfaces/net/NetObjectLimits.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/NetPacketDepot.h"
#include "mission/GameMission.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/NetSimulated.h"
#include "objects/PhysicsBody.h"
#include "platform/MessageBox.h"
#include "platform/WinTime.h"
#include "tests/support/FreePort.h"
#include "tests/support/WorldThreadWork.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using namespace SimulationSystem;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{
constexpr const char* BODY_PATH = "LuaScripts/WorldObjects/TestBody.txt";
constexpr const char* MISSION_PATH = "LuaScripts/WorldObjects/TestMission.txt";
constexpr const char* PLAIN_PATH = "LuaScripts/WorldObjects/PlainBody.txt";
constexpr const char* MISSION_FILE = "Missions/Test.mission";

// A replica with one position channel of three floats, as the test peer sends it.
class CTestBody : public CNetSimulated
{
public:
  CTestBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
    : CNetSimulated(gid, typeId, world, GOT_TRASH)
  {
  }
  void initNetChannels() override { initNetChannel(0, this, &CTestBody::onPosition, NETMODE_POSITION, true); }

  float m_Position[3] = {};
  int m_iPackets = 0;

private:
  bool onPosition(CNetPacket* packet)
  {
    ++m_iPackets;
    return packet->take(sizeof(m_Position), m_Position);
  }
};

// A body that opens no channel of its own.
class CPlainBody : public CPhysicsBody
{
public:
  CPlainBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysicsBody(gid, typeId, world, GOT_TRASH)
  {
  }
};

// The mission of these tests: it keeps what the world tells it.
class CTestMission : public CGameMission
{
public:
  using CGameMission::CGameMission;

  void onPlayerQuit(int netIndex) override
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Quits.push_back(netIndex);
  }
  void onRemoteObjectCreated(CGameObject* object) override
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Told.push_back(object);
  }
  std::vector<int> quits()
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Quits;
  }
  std::vector<CGameObject*> told()
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Told;
  }

private:
  std::mutex m_Lock;
  std::vector<int> m_Quits;
  std::vector<CGameObject*> m_Told;
};

SPlayerRecord makePlayer(std::int32_t clientId, const char* name, char idFill)
{
  SPlayerRecord player;
  player.m_iClientId = clientId;
  player.m_iBan = 7;
  player.m_iBanSecond = 9;
  std::memset(player.m_sUserId, 'u', 36);
  player.m_sUserId[0] = idFill;
  std::memset(player.m_sPersonageId, 'p', 36);
  player.m_sPersonageId[0] = idFill;
  std::strncpy(player.m_sName, name, sizeof(player.m_sName) - 1);
  return player;
}

// A thread whose inbox passes are counted.
class CNetTestThread : public TestSupport::TLoadedWorld<CSimulationThread>
{
public:
  CNetTestThread() : TLoadedWorld(nullptr, false, true) {}

  using CSimulationThread::editMissionRecord;
  using CSimulationThread::findPlayerRecord;
  using CSimulationThread::handleNetworkMessage;
  using CSimulationThread::isMissionInPlay;
  using CSimulationThread::waitForNetIndex;

  bool start() { return startSimulation(&m_Sounds, 1.0f); }

  // Both records posted now have been handled once this returns.
  void waitForTwoPasses()
  {
    for (int round = 0; round < 2; ++round)
      ASSERT_TRUE(runOnWorldThread(*this, m_Sounds.m_Runner, [] {}));
  }

private:
  CWorkRunnerSounds m_Sounds;
};

struct SOutMessage
{
  std::int32_t m_iType;
  std::int32_t m_iParam1;
  std::string m_Data;
};

std::vector<SOutMessage> takeOut(CSimulationThread& thread)
{
  SStructMessageList list;
  thread.PeekOutMessages(list);
  std::vector<SOutMessage> out;
  for (SStructMessage& message : list)
  {
    out.push_back({message.m_iType, message.m_iParam1,
                   std::string(reinterpret_cast<const char*>(message.m_pData), std::size_t(message.m_iSize))});
    message.freeData();
  }
  return out;
}

// The messages of one type: a running world also posts its timing records every second, and its
// overload warnings on a loaded machine.
std::vector<SOutMessage> takeOutOf(CSimulationThread& thread, std::int32_t type)
{
  std::vector<SOutMessage> out = takeOut(thread);
  out.erase(std::remove_if(out.begin(), out.end(), [type](const SOutMessage& message) { return message.m_iType != type; }),
            out.end());
  return out;
}

std::string chatLine(const std::string& text)
{
  return "playerName=#&chatString=" + text + "&playerSide=0&recipients=0&room=0&target=-1&type=system";
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition())
  {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    Sleep(2);
  }
  return true;
}

using TestSupport::freePort;
using TestSupport::freeTcpPort;

// Whether a UDP socket can take the loopback port.
bool udpPortIsFree(int port)
{
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(std::uint16_t(port));
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return bound;
}

CNetPacket* makePacket(std::uint32_t gid, std::uint32_t typeId, const float (&position)[3], CNetPacket& packet)
{
  packet.header() = SNetPacketHeader::make(gid, typeId, 0, NETMODE_POSITION);
  packet.open();
  packet.add(sizeof(position), position);
  packet.close();
  return &packet;
}

void registerNetClasses(CGameObjectFactory& factory)
{
  factory.registerCreator("CTestBody", new CNetCreator<CTestBody>);
  factory.registerCreator("CTestMission", new CNetCreator<CTestMission>);
  factory.registerCreator("CPlainBody", new CNetCreator<CPlainBody>);
}

// A temporary data folder (the working folder) with the object catalogue and a mission file.
class SimulationNetworkTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_Old = fs::current_path();
    m_Root = fs::temp_directory_path() / ("kalvex_simnet_" + std::to_string(::getpid()));
    fs::remove_all(m_Root);
    fs::create_directories(m_Root / "LuaScripts/WorldObjects");
    fs::create_directories(m_Root / "Missions");
    std::ofstream(m_Root / BODY_PATH) << "class_name = CTestBody\n";
    std::ofstream(m_Root / MISSION_PATH) << "class_name = CTestMission\n";
    std::ofstream(m_Root / PLAIN_PATH) << "class_name = CPlainBody\n";
    // A body under the mission's file name: only the hub's filter keeps a client's packets of
    // that type out.
    std::ofstream(m_Root / GAME_MISSION_PATH) << "class_name = CTestBody\n";
    std::ofstream(m_Root / MISSION_FILE) << "Mission\n{\n}\n";
    fs::current_path(m_Root);
    CCFGPool::inst()->free();
    CGameObjectFactory::setClassTable(&registerNetClasses);
    load(SNM_SINGLE);
    m_uBodyType = CGameObjectFactory::getTypeId(BODY_PATH);
  }

  // A flat mission loaded in the net mode (the one loaded before closed): the objects the load
  // made of the catalogue go again, and the record names the fixture's mission file and CRC.
  void load(std::int32_t mode)
  {
    if (m_Factory)
      m_Thread.unloadMission();
    ASSERT_TRUE(m_Thread.loadFlatMission(mode));
    m_Factory = m_Thread.getFactory();
    m_Thread.removeAllObjects();
    std::strcpy(m_Thread.editMissionRecord().m_sMissionPath, MISSION_FILE);
    m_Thread.editMissionRecord().m_uMissionCrc = 0x12345678;
  }
  void TearDown() override
  {
    if (m_Thread.isRunning())
      m_Thread.terminate();
    m_Thread.unloadMission();
    m_Factory = nullptr;
    CGameObjectFactory::setClassTable(nullptr);
    CCFGPool::inst()->free();
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }

  // Commands 8, 9 and 14 as the controller issues them, on a free loopback port.
  void startNetwork(const char* password)
  {
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt)
    {
      SServerBlock block{};
      m_iPort = freeTcpPort();
      block.m_iTcpPort = m_iPort;
      block.m_iMaxClients = 8;
      std::strcpy(block.m_sListenAddress, "127.0.0.1");
      std::strcpy(block.m_sPassword, password);
      std::strcpy(block.m_sServerName, "Test server");
      started = m_Thread.requestServerStart(&block);
    }
    ASSERT_TRUE(started);
    ASSERT_TRUE(m_Thread.requestClientInit());
    SConnectRecord connect{};
    std::snprintf(connect.m_sServerAddress, sizeof(connect.m_sServerAddress), "%s:%i", "127.0.0.1", m_iPort);
    std::strcpy(connect.m_sPassword, password);
    ASSERT_TRUE(m_Thread.requestConnect(&connect));
    EXPECT_EQ(CGNetIndex::sm_p->get(), 0);
  }

  // The controller's stop: halt, disconnect, client uninit, server stop (the second of each
  // finds nothing).
  void stopNetwork()
  {
    m_Thread.requestHalt();
    EXPECT_TRUE(m_Thread.requestDisconnect());
    EXPECT_TRUE(m_Thread.requestClientUninit());
    EXPECT_FALSE(m_Thread.requestClientUninit());
    EXPECT_TRUE(m_Thread.requestServerStop());
    EXPECT_FALSE(m_Thread.requestServerStop());
  }

  int connectPeer(CPeerProcess& peer, const char* password)
  {
    peer.send("connect 127.0.0.1:" + std::to_string(m_iPort) + " " + password);
    std::string line = peer.expect("index ", 5000);
    EXPECT_FALSE(line.empty());
    peer.send("activate");
    EXPECT_FALSE(peer.expect("active", 5000).empty());
    return line.empty() ? -1 : std::stoi(line.substr(6));
  }

  // The mission made by the factory and registered with the world, as a mission load makes it;
  // its announcement (message 71) is taken out.
  CTestMission* addMission()
  {
    m_pMission = dynamic_cast<CTestMission*>(m_Thread.createObject(MISSION_PATH, 0, nullptr));
    EXPECT_NE(m_pMission, nullptr);
    EXPECT_EQ(m_Thread.getMission(), m_pMission);
    takeOut(m_Thread);
    return m_pMission;
  }

  // Adds a player record while the world stands still.
  void addPlayer(const SPlayerRecord& player)
  {
    int saved = m_Thread.beginPause();
    m_pMission->getPlayers().push_back(player);
    m_Thread.endPause(saved);
  }

  // In play: the network server's start opens the lobby. Out of play: the mission's end
  // reports it. Changed while the world stands still once it runs; what they post is dropped.
  void setInPlay(bool inPlay)
  {
    const bool running = m_Thread.isRunning();
    int saved = running ? m_Thread.beginPause() : 0;
    if (inPlay)
      m_pMission->handleControlCommand(SNM_SERVER);
    else
      m_pMission->finishMission();
    if (running)
      m_Thread.endPause(saved);
    takeOut(m_Thread);
  }

  std::vector<std::string> chatTexts()
  {
    std::vector<std::string> texts;
    for (const SOutMessage& message : takeOut(m_Thread))
      if (message.m_iType == 34)
        texts.push_back(message.m_Data);
    return texts;
  }

  fs::path m_Old;
  fs::path m_Root;
  CNetTestThread m_Thread;
  CTestMission* m_pMission = nullptr;
  // The loaded mission's.
  CGameObjectFactory* m_Factory = nullptr;
  std::uint32_t m_uBodyType = 0;
  int m_iPort = 0;
};
} // namespace

TEST(SimulationNetworkNames, ConnectAddressServerDescriptionAndCommandNames)
{
  EXPECT_EQ(CSimulationThread::makeConnectAddress(""), "localhost:28000");
  EXPECT_EQ(CSimulationThread::makeConnectAddress(nullptr), "localhost:28000");
  EXPECT_EQ(CSimulationThread::makeConnectAddress("127.0.0.1:28123"), "127.0.0.1:28123");

  SNetInfo open = CSimulationThread::describeServer("My server", "", 28000);
  EXPECT_EQ(open.m_sName, "localhost");
  EXPECT_EQ(open.m_sAddress, "");
  EXPECT_EQ(open.m_iPort, 28000);
  EXPECT_TRUE(open.m_Data.empty());
  SNetInfo fixed = CSimulationThread::describeServer("My server", "127.0.0.1", 28001);
  EXPECT_EQ(fixed.m_sName, "My server");
  EXPECT_EQ(fixed.m_sAddress, "127.0.0.1");
  EXPECT_EQ(fixed.m_iPort, 28001);

  EXPECT_STREQ(CSimulationThread::missionCommandName(8, false), "Mission name");
  EXPECT_STREQ(CSimulationThread::missionCommandName(8, true), "Protected Mission name");
  EXPECT_STREQ(CSimulationThread::missionCommandName(10, false), "Mission CRC");
  EXPECT_STREQ(CSimulationThread::missionCommandName(10, true), "Protected Mission CRC");
  EXPECT_STREQ(CSimulationThread::missionCommandName(9, false), "");
}

TEST(SimulationNetworkWait, NetIndexWaitEndsAfterItsRounds)
{
  EXPECT_EQ(CSimulationThread::NET_INDEX_WAIT_ROUNDS, 99);
  EXPECT_EQ(CSimulationThread::NET_INDEX_WAIT_MS, 10);
  ASSERT_EQ(CGNetIndex::sm_p->get(), -1);
  CNetTestThread thread;
  auto begin = std::chrono::steady_clock::now();
  thread.waitForNetIndex();
  auto elapsed = std::chrono::steady_clock::now() - begin;
  EXPECT_GE(elapsed, 980ms);
  EXPECT_LT(elapsed, 10s);
}

TEST_F(SimulationNetworkTest, MissingObjectOfUnknownAndKnownType)
{
  load(SNM_SERVER);
  addMission();
  const float position[3] = {1.5f, -2.0f, 300.25f};
  const std::uint32_t gid = (7u << 10) | 3u;
  CNetPacket packet;
  EXPECT_FALSE(m_Thread.onNetObjectMissing(makePacket(gid, 0xDEADBEEF, position, packet)));
  EXPECT_EQ(m_Thread.getObject(std::int32_t(gid)), nullptr);
  EXPECT_EQ(m_Factory->getObjectList().size(), 1u); // the mission
  ASSERT_EQ(m_pMission->told().size(), 1u);
  EXPECT_EQ(m_pMission->told()[0], nullptr);

  EXPECT_TRUE(m_Thread.onNetObjectMissing(makePacket(gid, m_uBodyType, position, packet)));
  auto* body = dynamic_cast<CTestBody*>(m_Thread.getObject(std::int32_t(gid)));
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->isNetworkReplica());
  EXPECT_EQ(body->getObjType(), m_uBodyType);
  EXPECT_EQ(body->getClassName(), "CTestBody");
  EXPECT_EQ(body->getAttr().m_BelongsToID, -1);
  EXPECT_EQ(body->m_iPackets, 1);
  EXPECT_FLOAT_EQ(body->m_Position[0], 1.5f);
  EXPECT_FLOAT_EQ(body->m_Position[2], 300.25f);
  ASSERT_EQ(m_pMission->told().size(), 2u);
  EXPECT_EQ(m_pMission->told()[1], body);

  // The owner deletes it; an unknown GID removes nothing.
  EXPECT_TRUE(m_Thread.onNetObjectDeleted(gid + 1024));
  EXPECT_EQ(m_Thread.getObject(std::int32_t(gid)), body);
  EXPECT_TRUE(m_Thread.onNetObjectDeleted(gid));
  EXPECT_EQ(m_Thread.getObject(std::int32_t(gid)), nullptr);
  EXPECT_EQ(m_Factory->getObjectList().size(), 1u); // the mission
}

// One client cannot fill the world: its objects beyond the cap are refused and counted; the
// host's never are, and a place freed is a place taken again.
TEST_F(SimulationNetworkTest, ReplicasOfAClientAreCapped)
{
  constexpr std::uint32_t CAP = CSimulationThread::DEFAULT_MAX_CLIENT_OBJECTS;
  const float position[3] = {};
  CGNetIndex::sm_p->set(0);
  load(SNM_SERVER);
  auto offer = [&](std::uint32_t sequence, std::uint32_t index) {
    CNetPacket packet;
    return m_Thread.onNetObjectMissing(makePacket((sequence << 10) | index, m_uBodyType, position, packet));
  };
  for (std::uint32_t sequence = 1; sequence <= CAP; ++sequence)
    ASSERT_TRUE(offer(sequence, 3)) << sequence;
  EXPECT_FALSE(offer(CAP + 1, 3));
  EXPECT_FALSE(offer(CAP + 2, 3));
  EXPECT_EQ(m_Thread.getObject(std::int32_t(((CAP + 1) << 10) | 3)), nullptr);
  EXPECT_EQ(m_Thread.getRefusedReplicas(), 2u);
  std::string error;
  ASSERT_TRUE(m_Factory->popError(error));
  EXPECT_EQ(error, "Client 3 holds 1024 objects: the objects it names beyond them are refused");
  EXPECT_FALSE(m_Factory->popError(error)); // reported once, counted always

  EXPECT_TRUE(offer(1, 4)); // another client
  EXPECT_TRUE(m_Thread.onNetObjectDeleted((5u << 10) | 3u));
  EXPECT_TRUE(offer(CAP + 3, 3));
  EXPECT_EQ(m_Factory->getObjectList().size(), CAP + 1);

  // A client of another server takes the whole world from its host.
  m_Thread.removeAllObjects();
  CGNetIndex::sm_p->set(3);
  load(SNM_CLIENT);
  for (std::uint32_t sequence = 1; sequence <= CAP + 10; ++sequence)
    ASSERT_TRUE(offer(sequence, 0)) << sequence;
  EXPECT_EQ(m_Thread.getRefusedReplicas(), 2u);
  CGNetIndex::sm_p->set(-1);
}

TEST_F(SimulationNetworkTest, MissingObjectRulesByNetMode)
{
  const float position[3] = {};
  const std::uint32_t missionType = CGameObjectFactory::getTypeId(MISSION_PATH);
  struct SCase
  {
    int m_iMode;
    std::uint32_t m_uGid;
    std::uint32_t m_uType;
    bool m_bCreated;
    std::size_t m_uTold;
  };
  // The host (index 0 here) never takes a singleton or an object under its own index from a
  // client; the mission hears of replicas in mode 1 only.
  CGNetIndex::sm_p->set(0);
  const SCase cases[] = {
    {SNM_SERVER, (9u << 10) | 2u, missionType, false, 1},  {SNM_SERVER, (9u << 10) | 0u, m_uBodyType, false, 0},
    {SNM_SERVER, (10u << 10) | 2u, m_uBodyType, true, 1},  {SNM_SINGLE, (11u << 10) | 2u, m_uBodyType, true, 0},
    {SNM_CLIENT, (12u << 10) | 2u, m_uBodyType, true, 0}, {SNM_CLIENT, (13u << 10) | 0u, m_uBodyType, true, 0},
  };
  for (const SCase& c : cases)
  {
    load(c.m_iMode);
    addMission();
    std::size_t before = m_pMission->told().size();
    CNetPacket packet;
    EXPECT_EQ(m_Thread.onNetObjectMissing(makePacket(c.m_uGid, c.m_uType, position, packet)), c.m_bCreated)
      << c.m_iMode << " " << c.m_uGid;
    EXPECT_EQ(m_Thread.getObject(std::int32_t(c.m_uGid)) != nullptr, c.m_bCreated) << c.m_uGid;
    EXPECT_EQ(m_pMission->told().size() - before, c.m_uTold) << c.m_uGid;
  }
  // A client's mission never replaces the world's own.
  EXPECT_EQ(m_Thread.getMission(), m_pMission);
  CGNetIndex::sm_p->set(-1);
}

TEST_F(SimulationNetworkTest, KickOfIndexZeroIsIgnoredAndBansPostTheirRecords)
{
  std::vector<SPlayerRecord>& players = addMission()->getPlayers();
  players.push_back(makePlayer(0, "Host", 'h'));
  players.push_back(makePlayer((77 << 10) | 5, "Pilot Five", 'a'));
  m_Thread.kickClient(0);
  EXPECT_TRUE(takeOut(m_Thread).empty());
  // Nor is the host banned, under either id, nor under a connection number above the index.
  for (const std::int32_t host : {0, 5 << 10})
    for (const bool user : {true, false})
    {
      m_Thread.banClient(host, user);
      EXPECT_TRUE(takeOut(m_Thread).empty()) << host << " " << user;
    }

  struct SCase
  {
    bool m_bUser;
    std::int32_t m_iType;
    std::size_t m_uOffset;
  };
  for (const SCase& c : {SCase{true, 30, 26}, SCase{false, 29, 191}})
  {
    players[1].m_iBan = 7;
    players[1].m_iBanSecond = 9;
    m_Thread.banClient((77 << 10) | 5, c.m_bUser);
    std::vector<SOutMessage> out = takeOut(m_Thread);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].m_iType, c.m_iType);
    ASSERT_EQ(out[0].m_Data.size(), 37u);
    const char* record = reinterpret_cast<const char*>(&players[1]);
    EXPECT_EQ(out[0].m_Data, std::string(record + c.m_uOffset, 37));
    EXPECT_EQ(out[0].m_Data[0], 'a');
    EXPECT_EQ(out[0].m_Data[36], '\0');
    EXPECT_EQ(players[1].m_iBan, 0);
    EXPECT_EQ(players[1].m_iBanSecond, 0);
    EXPECT_EQ(out[1].m_iType, 34);
    EXPECT_EQ(out[1].m_Data, chatLine("sysPilotBanned;Pilot Five"));
    EXPECT_EQ(out[2].m_Data, chatLine("sysPilotKicked;Pilot Five"));
  }

  // No record: no ban and no chat line; without a mission nothing at all.
  m_Thread.banClient(6, true);
  m_Thread.kickClient(6);
  EXPECT_TRUE(takeOut(m_Thread).empty());
  EXPECT_TRUE(m_Thread.removeObject(m_pMission));
  EXPECT_EQ(m_Thread.getMission(), nullptr);
  m_Thread.banClient(5, true);
  m_Thread.kickClient(5);
  EXPECT_TRUE(takeOut(m_Thread).empty());
  m_Thread.postSystemChat("", "system");
  EXPECT_TRUE(takeOut(m_Thread).empty());
}

TEST_F(SimulationNetworkTest, UnbanAllOnlyWhileRunningAndInPlay)
{
  ASSERT_TRUE(m_Thread.start());
  const std::int32_t cid = 5;
  addMission();
  setInPlay(true);
  ASSERT_TRUE(m_Thread.postMessage(7, 0, nullptr));
  ASSERT_TRUE(m_Thread.postMessage(4, 4, &cid));
  m_Thread.waitForTwoPasses();
  EXPECT_TRUE(takeOut(m_Thread).empty());

  m_Thread.requestStartMission();
  setInPlay(false);
  ASSERT_TRUE(m_Thread.postMessage(7, 0, nullptr));
  m_Thread.waitForTwoPasses();
  EXPECT_TRUE(takeOutOf(m_Thread, 31).empty());

  setInPlay(true);
  ASSERT_TRUE(m_Thread.postMessage(7, 0, nullptr));
  m_Thread.waitForTwoPasses();
  std::vector<SOutMessage> out = takeOutOf(m_Thread, 31);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].m_Data.empty());
}

// Packets of another peer for a body class that opens no channel: the first makes the replica,
// which the client holds from then on, so the next ones neither remake it nor report an error.
TEST_F(SimulationNetworkTest, ReplicaWithoutChannelsIsMadeOnce)
{
  load(SNM_SERVER);
  ASSERT_TRUE(m_Thread.start());
  ASSERT_NO_FATAL_FAILURE(startNetwork(""));
  m_Thread.requestStartMission();
  CPeerProcess peer;
  ASSERT_TRUE(peer.start(SIM_NET_PEER));
  const int index = connectPeer(peer, "");
  ASSERT_GT(index, 0);
  const std::uint64_t missingBefore = CGNetPacketDepot::sm_p->getMissingCalls();
  const std::uint32_t plainType = CGameObjectFactory::getTypeId(PLAIN_PATH);
  for (int packet = 0; packet < 3; ++packet)
  {
    peer.send("position 30 " + std::to_string(plainType) + " 1 2 " + std::to_string(packet));
    EXPECT_EQ(peer.expect("sent", 5000), "sent");
  }
  const std::int32_t gid = (30 << 10) | index;
  ASSERT_TRUE(waitFor([&] { return m_Thread.getObject(gid) != nullptr; }));
  // A marker on the same link: once it arrived, the three packets before it have been handled.
  peer.send("position 31 " + std::to_string(m_uBodyType) + " 0 0 0");
  EXPECT_EQ(peer.expect("sent", 5000), "sent");
  ASSERT_TRUE(waitFor([&] { return m_Thread.getObject((31 << 10) | index) != nullptr; }));
  int saved = m_Thread.beginPause();
  EXPECT_EQ(CGNetPacketDepot::sm_p->getMissingCalls() - missingBefore, 2u);
  EXPECT_EQ(m_Factory->getObjectList().size(), 2u);
  EXPECT_EQ(m_Factory->getErrorCount(), 0u);
  m_Thread.endPause(saved);
  peer.send("quit");
  stopNetwork();
}

// An addressed message passes the hub from any client, under any GID: only the peer the GID
// names makes its object with one, as it does with its streams; a stranger's makes nothing.
TEST_F(SimulationNetworkTest, AddressedMessagesMakeObjectsOnlyForTheirOwner)
{
  load(SNM_SERVER);
  ASSERT_TRUE(m_Thread.start());
  ASSERT_NO_FATAL_FAILURE(startNetwork(""));
  m_Thread.requestStartMission();
  CPeerProcess peer;
  ASSERT_TRUE(peer.start(SIM_NET_PEER));
  const int index = connectPeer(peer, "");
  ASSERT_GT(index, 0);
  struct SCase
  {
    const char* m_sWhat;
    std::int32_t m_iGid;
    bool m_bMade;
  };
  const SCase cases[] = {
    {"another client's object", (42 << 10) | 7, false},
    {"the host's object", (45 << 10) | 0, false},
    {"its own object", (43 << 10) | index, true},
  };
  for (const SCase& c : cases)
  {
    peer.send("message " + std::to_string(c.m_iGid) + " " + std::to_string(m_uBodyType));
    EXPECT_EQ(peer.expect("sent", 5000), "sent") << c.m_sWhat;
  }
  // A position after them shows that they had arrived.
  peer.send("position 44 " + std::to_string(m_uBodyType) + " 0 0 0");
  EXPECT_EQ(peer.expect("sent", 5000), "sent");
  ASSERT_TRUE(waitFor([&] { return m_Thread.getObject((44 << 10) | index) != nullptr; }));
  for (const SCase& c : cases)
  {
    CGameObject* object = m_Thread.getObject(c.m_iGid);
    EXPECT_EQ(object != nullptr, c.m_bMade) << c.m_sWhat;
    if (auto* body = dynamic_cast<CPhysicsBody*>(object))
    {
      EXPECT_TRUE(body->isNetworkReplica()) << c.m_sWhat;
    }
  }
  peer.send("quit");
  stopNetwork();
}

// The hub takes packets of the mission's type only from the host: a client's never arrive.
TEST_F(SimulationNetworkTest, HubRefusesTheMissionTypeFromClients)
{
  load(SNM_SERVER);
  ASSERT_TRUE(m_Thread.start());
  ASSERT_NO_FATAL_FAILURE(startNetwork(""));
  m_Thread.requestStartMission();
  CPeerProcess peer;
  ASSERT_TRUE(peer.start(SIM_NET_PEER));
  const int index = connectPeer(peer, "");
  ASSERT_GT(index, 0);
  peer.send("position 40 " + std::to_string(CGameObjectFactory::getTypeId(GAME_MISSION_PATH)) + " 0 0 0");
  EXPECT_EQ(peer.expect("sent", 5000), "sent");
  peer.send("position 41 " + std::to_string(m_uBodyType) + " 0 0 0");
  EXPECT_EQ(peer.expect("sent", 5000), "sent");
  ASSERT_TRUE(waitFor([&] { return m_Thread.getObject((41 << 10) | index) != nullptr; }));
  EXPECT_EQ(m_Thread.getObject((40 << 10) | index), nullptr);
  peer.send("quit");
  stopNetwork();
}

// The SDS "UDPPort" reaches the hub: a client's datagrams are taken on that port, not on the
// TCP port's number.
TEST_F(SimulationNetworkTest, HubTakesDatagramsOnItsOwnUdpPort)
{
  const int udpPort = freePort(SOCK_DGRAM);
  ASSERT_GT(udpPort, 0);
  m_Thread.setUdpPort(udpPort);
  ASSERT_TRUE(m_Thread.start());
  ASSERT_NO_FATAL_FAILURE(startNetwork(""));
  ASSERT_NE(m_iPort, udpPort);
  EXPECT_FALSE(udpPortIsFree(udpPort));
  EXPECT_TRUE(udpPortIsFree(m_iPort));
  m_Thread.requestStartMission();
  CPeerProcess peer;
  ASSERT_TRUE(peer.start(SIM_NET_PEER));
  ASSERT_GT(connectPeer(peer, ""), 0);
  bool bound = false;
  for (int round = 0; round < 200 && !bound; ++round)
  {
    peer.send("udp");
    bound = peer.expect("udp", 5000) == "udp bound";
    if (!bound)
      Sleep(10);
  }
  EXPECT_TRUE(bound);
  peer.send("quit");
  stopNetwork();
}

class SimulationNetworkModeTest : public SimulationNetworkTest, public ::testing::WithParamInterface<int>
{
};

// The controller's sequence, an external client whose body becomes a replica, its removal,
// its departure, and (mode 1) a kick through the inbox.
TEST_P(SimulationNetworkModeTest, ExternalClientLifecycle)
{
  const int mode = GetParam();
  load(mode);
  addMission();
  setInPlay(true);
  ASSERT_TRUE(m_Thread.start());
  ASSERT_NO_FATAL_FAILURE(startNetwork("secret"));
  m_Thread.requestStartMission();
  m_Thread.resumeNetPing();
  EXPECT_EQ(m_Thread.getCommand(), SCMD_RUNNING);

  CPeerProcess peer;
  ASSERT_TRUE(peer.start(SIM_NET_PEER));
  peer.send("connect 127.0.0.1:" + std::to_string(m_iPort) + " wrong");
  EXPECT_FALSE(peer.expect("refused", 5000).empty());
  int index = connectPeer(peer, "secret");
  ASSERT_GT(index, 0);
  addPlayer(makePlayer((3 << 10) | index, "Pilot One", 'a'));

  // The user commands of the local client, answered through the hub.
  peer.send("request 10 secret");
  EXPECT_EQ(peer.expect("answer", 5000), "answer 1 4 " + std::to_string(0x12345678));
  peer.send("request 8 secret");
  std::uint32_t first = 0;
  std::memcpy(&first, MISSION_FILE, 4);
  EXPECT_EQ(peer.expect("answer", 5000),
            "answer 1 " + std::to_string(std::strlen(MISSION_FILE) + 5) + " " + std::to_string(first));
  peer.send("request 10 wrong");
  EXPECT_EQ(peer.expect("answer", 5000), "answer 0 0 0");

  auto gidOf = [&](int sequence) { return std::int32_t((sequence << 10) | index); };
  for (int sequence : {7, 8, 9})
  {
    peer.send("position " + std::to_string(sequence) + " " + std::to_string(m_uBodyType) + " 1.5 2.5 " +
              std::to_string(sequence));
    EXPECT_EQ(peer.expect("sent", 5000), "sent");
  }
  for (int sequence : {7, 8, 9})
    ASSERT_TRUE(waitFor([&] { return m_Thread.getObject(gidOf(sequence)) != nullptr; })) << sequence;
  {
    int saved = m_Thread.beginPause();
    auto* body = dynamic_cast<CTestBody*>(m_Thread.getObject(gidOf(8)));
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isNetworkReplica());
    EXPECT_FLOAT_EQ(body->m_Position[1], 2.5f);
    EXPECT_FLOAT_EQ(body->m_Position[2], 8.0f);
    EXPECT_EQ(m_pMission->told().size(), mode == SNM_SERVER ? 3u : 0u);
    m_Thread.endPause(saved);
  }

  // Another peer's replica stays when this one leaves.
  const float elsewhere[3] = {};
  const std::uint32_t otherGid = (40u << 10) | 9u;
  {
    int saved = m_Thread.beginPause();
    CNetPacket packet;
    EXPECT_TRUE(m_Thread.onNetObjectMissing(makePacket(otherGid, m_uBodyType, elsewhere, packet)));
    m_Thread.endPause(saved);
  }

  peer.send("remove 7");
  EXPECT_EQ(peer.expect("removed", 5000), "removed");
  EXPECT_TRUE(waitFor([&] { return m_Thread.getObject(gidOf(7)) == nullptr; }));
  takeOut(m_Thread);

  peer.send("disconnect");
  EXPECT_EQ(peer.expect("disconnected", 5000), "disconnected");
  EXPECT_TRUE(waitFor([&] { return !m_Thread.getObject(gidOf(8)) && !m_Thread.getObject(gidOf(9)); }));
  EXPECT_TRUE(waitFor([&] { return !m_pMission->quits().empty() || mode != SNM_SERVER; }));
  EXPECT_NE(m_Thread.getObject(std::int32_t(otherGid)), nullptr);
  if (mode == SNM_SERVER)
  {
    EXPECT_EQ(m_pMission->quits(), std::vector<int>{index});
    EXPECT_EQ(chatTexts(), std::vector<std::string>{chatLine("sysPilotExit;Pilot One")});
  }
  else
  {
    m_Thread.waitForTwoPasses();
    EXPECT_TRUE(m_pMission->quits().empty());
    EXPECT_TRUE(chatTexts().empty());
  }

  if (mode == SNM_SERVER)
  {
    // A kick: the controller's 4-byte CID, whose low 10 bits are the net index.
    index = connectPeer(peer, "secret");
    ASSERT_GT(index, 0);
    addPlayer(makePlayer((5 << 10) | index, "Pilot Two", 'b'));
    peer.send("position 7 " + std::to_string(m_uBodyType) + " 0 0 0");
    ASSERT_TRUE(waitFor([&] { return m_Thread.getObject(gidOf(7)) != nullptr; }));
    const std::int32_t cid = (0x4D << 10) | index;
    ASSERT_TRUE(m_Thread.postMessage(4, sizeof(cid), &cid));
    EXPECT_EQ(peer.expect("kicked", 5000), "kicked");
    EXPECT_TRUE(waitFor([&] { return m_Thread.getObject(gidOf(7)) == nullptr; }));
    std::vector<std::string> texts = chatTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], chatLine("sysPilotKicked;Pilot Two"));
  }
  stopNetwork();
  peer.send("quit");
}

// Over the network: a client naming more objects than it may hold gets the cap, the others are
// refused, and its leaving takes all of them along in one pass.
TEST_F(SimulationNetworkTest, AClientNamingTooManyObjectsIsCappedAndCleanedUp)
{
  // The world's own cap, and the objects named, within what the hub lets a client introduce at
  // once: the world alone refuses the ones beyond its cap.
  constexpr int CAP = 40;
  constexpr int NAMED = CAP + 20;
  struct SSettingsScope
  {
    CCommonSettings m_Store;
    CCommonSettings* m_pSaved = g_pCommonSettings;
    SSettingsScope() { g_pCommonSettings = &m_Store; }
    ~SSettingsScope() { g_pCommonSettings = m_pSaved; }
  } settings;
  settings.m_Store.LoadFromText("[network]\nmax_client_objects = 40\n");
  static_assert(NAMED <= NET_CLIENT_OBJECT_LIMITS.m_iPerSecond * NET_CLIENT_OBJECT_LIMITS.m_dBurstSeconds);
  load(SNM_SERVER);
  addMission();
  setInPlay(true);
  ASSERT_TRUE(m_Thread.start());
  ASSERT_NO_FATAL_FAILURE(startNetwork(""));
  m_Thread.requestStartMission();
  CPeerProcess peer;
  ASSERT_TRUE(peer.start(SIM_NET_PEER));
  int index = connectPeer(peer, "");
  ASSERT_GT(index, 0);
  peer.send("udp");
  peer.expect("udp", 5000);
  auto held = [&] {
    int saved = m_Thread.beginPause();
    int count = 0;
    for (CGameObject* object : m_Factory->getObjectList())
      count += object && (object->getId() & 0x3FF) == index;
    m_Thread.endPause(saved);
    return count;
  };
  // Sent twice: a datagram lost on the way is sent again.
  for (int round = 0; round < 2; ++round)
  {
    peer.send("positions 1 " + std::to_string(NAMED) + " " + std::to_string(m_uBodyType));
    EXPECT_EQ(peer.expect("sent", 5000), "sent");
  }
  EXPECT_TRUE(waitFor([&] { return held() == CAP && m_Thread.getRefusedReplicas() > 0; }));
  EXPECT_EQ(held(), CAP);

  peer.send("disconnect");
  EXPECT_EQ(peer.expect("disconnected", 5000), "disconnected");
  EXPECT_TRUE(waitFor([&] { return held() == 0; }));
  EXPECT_EQ(m_Thread.getMission(), m_pMission);
  stopNetwork();
  peer.send("quit");
}

INSTANTIATE_TEST_SUITE_P(NetModes, SimulationNetworkModeTest, ::testing::Values(SNM_SERVER, SNM_CLIENT));

// A client of another server checks the mission there; every failure ends the request with 0.
TEST_F(SimulationNetworkTest, MissionCheckOfAClientOfAnotherServer)
{
  const std::uint32_t crc = CCRC::CalcFileCRC(MISSION_FILE);
  ASSERT_NE(crc, 0u);
  struct SCase
  {
    const char* m_sName;
    std::string m_sHost;
    int m_iResult;
    int m_iKind;
    std::string m_sText;
  };
  const std::string wrongCrc = std::to_string(std::int32_t(crc ^ 1u));
  const SCase cases[] = {
    {"match", "host pw crc " + std::to_string(crc), 1, -1, ""},
    {"crc", "host pw crc " + std::to_string(crc ^ 1u), 0, 2,
     "Invalid receaved miccion CRC [" + wrongCrc + "],mission mame \"Missions/Test.mission\"."},
    {"refused", "host pw crc " + std::to_string(crc) + " other", 0, 0, "Invalid pswword."},
    {"short", "host pw short " + std::to_string(crc), 0, 1, "Invalid receaved data."},
    {"open", "host - crc " + std::to_string(crc), 1, -1, ""},
  };
  bool wasServer = CNet::sm_bSrvInit.exchange(false);
  ASSERT_TRUE(m_Thread.start());
  for (const SCase& c : cases)
  {
    CPeerProcess host;
    ASSERT_TRUE(host.start(SIM_NET_PEER));
    host.send(c.m_sHost);
    std::string line = host.expect("hosting ", 5000);
    ASSERT_FALSE(line.empty()) << c.m_sName;
    ASSERT_TRUE(m_Thread.requestClientInit());
    SConnectRecord connect{};
    std::snprintf(connect.m_sServerAddress, sizeof(connect.m_sServerAddress), "127.0.0.1:%s", line.c_str() + 8);
    std::strcpy(connect.m_sPassword, c.m_sHost.find(" pw ") != std::string::npos ? "pw" : "");
    EXPECT_EQ(m_Thread.requestConnect(&connect), c.m_iResult == 1) << c.m_sName;
    EXPECT_EQ(m_Thread.getCommand(), SCMD_IDLE);
    std::vector<SOutMessage> out = takeOut(m_Thread);
    if (c.m_iKind < 0)
      EXPECT_TRUE(out.empty()) << c.m_sName;
    else
    {
      ASSERT_EQ(out.size(), 1u) << c.m_sName;
      EXPECT_EQ(out[0].m_iType, 48);
      EXPECT_EQ(out[0].m_iParam1, c.m_iKind);
      EXPECT_EQ(out[0].m_Data, c.m_sText + std::string(1, '\0'));
      EXPECT_EQ(CGlobalError::ms_pErr->lastText(), c.m_sText);
      EXPECT_EQ(CGlobalError::ms_pErr->lastPlace(), "SimulationSystem::CSimulationThread::processConnectClientState");
    }
    EXPECT_TRUE(m_Thread.requestDisconnect());
    EXPECT_TRUE(m_Thread.requestClientUninit());
    host.send("quit");
  }
  // A join with the wrong password fails before any check.
  CPeerProcess host;
  ASSERT_TRUE(host.start(SIM_NET_PEER));
  host.send("host pw crc " + std::to_string(crc));
  std::string line = host.expect("hosting ", 5000);
  ASSERT_FALSE(line.empty());
  ASSERT_TRUE(m_Thread.requestClientInit());
  SConnectRecord connect{};
  std::snprintf(connect.m_sServerAddress, sizeof(connect.m_sServerAddress), "127.0.0.1:%s", line.c_str() + 8);
  std::strcpy(connect.m_sPassword, "other");
  EXPECT_FALSE(m_Thread.requestConnect(&connect));
  EXPECT_TRUE(takeOut(m_Thread).empty());
  EXPECT_TRUE(m_Thread.requestClientUninit());
  host.send("quit");
  CNet::sm_bSrvInit.store(wasServer);
}

TEST_F(SimulationNetworkTest, ConnectWithoutAClientEndsWithZero)
{
  ASSERT_TRUE(m_Thread.start());
  SConnectRecord connect{};
  EXPECT_FALSE(m_Thread.requestConnect(&connect));
  EXPECT_EQ(m_Thread.getCommand(), SCMD_IDLE);
  EXPECT_FALSE(m_Thread.requestClientUninit());
}

// The world's mission is the mission object that registered: kicks and bans read its records
// while it is there, and nothing of it once it has left.
TEST_F(SimulationNetworkTest, MissionOfTheWorldIsTheRegisteredMissionObject)
{
  EXPECT_EQ(m_Thread.getMission(), nullptr);
  CTestMission* mission = addMission();
  ASSERT_NE(mission, nullptr);
  mission->getPlayers().push_back(makePlayer((3 << 10) | 4, "Pilot Four", 'z'));
  CNetTestThread& thread = m_Thread;
  EXPECT_EQ(thread.findPlayerRecord(4), reinterpret_cast<std::uint8_t*>(&mission->getPlayers()[0]));
  EXPECT_EQ(thread.findPlayerRecord(3), nullptr);
  // Idle, the lobby and the end; the running states are the mission tests' own.
  EXPECT_FALSE(thread.isMissionInPlay());
  setInPlay(true);
  EXPECT_EQ(mission->getState(), GMS_LOBBY);
  EXPECT_TRUE(thread.isMissionInPlay());
  setInPlay(false);
  EXPECT_EQ(mission->getState(), GMS_REPORT);
  EXPECT_FALSE(thread.isMissionInPlay());

  m_Thread.banClient((3 << 10) | 4, false);
  std::vector<SOutMessage> out = takeOut(m_Thread);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].m_iType, 29);
  EXPECT_EQ(out[0].m_Data, std::string(mission->getPlayers()[0].m_sPersonageId, 37));
  EXPECT_EQ(mission->getPlayers()[0].m_iBan, 0);
  EXPECT_EQ(out[2].m_Data, chatLine("sysPilotKicked;Pilot Four"));

  // Leaving empties the world and the mission pointer; a kick then only reaches the hub.
  EXPECT_TRUE(m_Thread.removeObject(mission));
  EXPECT_EQ(m_Thread.getMission(), nullptr);
  EXPECT_TRUE(m_Factory->getObjectList().empty());
  m_Thread.kickClient(4);
  EXPECT_TRUE(takeOut(m_Thread).empty());
  EXPECT_FALSE(thread.isMissionInPlay());
}

// The hub going away ends the local client's link: a hub that says goodbye disconnects it
// (message 15), one that vanishes loses it (message 14); either way the world is emptied.
TEST_F(SimulationNetworkTest, LinkEndsPostTheirMessagesAndEmptyTheWorld)
{
  const float position[3] = {};
  auto addReplica = [&](std::uint32_t gid) {
    int saved = m_Thread.beginPause();
    CNetPacket packet;
    EXPECT_TRUE(m_Thread.onNetObjectMissing(makePacket(gid, m_uBodyType, position, packet)));
    m_Thread.endPause(saved);
  };
  auto linkMessages = [&] {
    std::vector<int> types;
    for (const SOutMessage& message : takeOut(m_Thread))
      if (message.m_iType == 14 || message.m_iType == 15)
        types.push_back(message.m_iType);
    return types;
  };
  ASSERT_TRUE(m_Thread.start());
  ASSERT_NO_FATAL_FAILURE(startNetwork(""));
  addReplica((20u << 10) | 9u);
  m_Thread.requestStartMission();
  EXPECT_TRUE(m_Thread.requestServerStop());
  m_Thread.requestStartMission();
  EXPECT_TRUE(waitFor([&] { return m_Thread.getObject((20 << 10) | 9) == nullptr; }));
  m_Thread.requestHalt();
  EXPECT_EQ(linkMessages(), std::vector<int>{15});
  EXPECT_TRUE(m_Thread.requestClientUninit());

  CPeerProcess host;
  ASSERT_TRUE(host.start(SIM_NET_PEER));
  host.send("host - crc 0");
  std::string line = host.expect("hosting ", 5000);
  ASSERT_FALSE(line.empty());
  ASSERT_TRUE(m_Thread.requestClientInit());
  SConnectRecord connect{};
  std::snprintf(connect.m_sServerAddress, sizeof(connect.m_sServerAddress), "127.0.0.1:%s", line.c_str() + 8);
  ASSERT_TRUE(m_Thread.requestConnect(&connect));
  addReplica((21u << 10) | 9u);
  m_Thread.requestStartMission();
  host.kill();
  EXPECT_TRUE(waitFor([&] { return m_Thread.getObject((21 << 10) | 9) == nullptr; }));
  m_Thread.requestHalt();
  EXPECT_EQ(linkMessages(), std::vector<int>{14});
  EXPECT_TRUE(m_Thread.requestClientUninit());
}
