#pragma once
// A world that loads the repository's data tree, with the mission class registered as the program
// registers it; the mission tests drive it command by command.
#include "tests/simulation/frame/FrameWorld.h"

#include "interfaces/common/CfgPool.h"
#include "interfaces/common/UVarValues.h"
#include "interfaces/net/NetIndex.h"
#include "interfaces/registry/CommonSettings.h"
#include "mission/Airfield.h"
#include "mission/ComplexTrigger.h"
#include "mission/DFMission.h"
#include "mission/Flag.h"
#include "mission/GameChat.h"
#include "mission/GameMission.h"
#include "interfaces/common/CfgReader.h"
#include "objects/Controlled.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "interfaces/registry/CommonSettings.h"
#include "platform/MessageBox.h"
#include "platform/WinTime.h"
#include "tests/recording/LogFiles.h"
#include "tests/support/FreePort.h"
#include "tests/support/ScratchData.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

inline void registerMissionClasses(SimulationSystem::CGameObjectFactory& factory)
{
  factory.registerCreator("CGameMission", new SimulationSystem::CNetCreator<SimulationSystem::CGameMission>);
  factory.registerCreator("CDFMission", new SimulationSystem::CNetCreator<SimulationSystem::CDFMission>);
  factory.registerCreator("CGameChat", new SimulationSystem::CNetCreator<SimulationSystem::CGameChat>);
  factory.registerCreator("CComplexTrigger", new SimulationSystem::CNetCreator<SimulationSystem::CComplexTrigger>);
  factory.registerCreator("CAirfield", new SimulationSystem::CNetCreator<SimulationSystem::CAirfield>);
  factory.registerCreator("CBotField", new SimulationSystem::CNetCreator<SimulationSystem::CBotField>);
  factory.registerCreator("CFlag", new SimulationSystem::CNetCreator<SimulationSystem::CFlag>);
}

class CMissionWorld : public CFrameWorld
{
public:
  using CSimulationThread::isMissionInPlay;

  // Command 1 with a block of size bytes; the result word.
  int load(const void* record, int size)
  {
    writeCommand(SimulationSystem::SCMD_LOAD_MISSION, record, size);
    processState();
    return getResult();
  }
  void close()
  {
    writeCommand(SimulationSystem::SCMD_CLOSE_MISSION, nullptr, 0);
    processState();
  }
};

// The chat texts of the system notices that the world posted since the last call.
inline std::vector<std::string> systemNotices(CMissionWorld& world)
{
  std::vector<std::string> texts;
  std::vector<SStructMessage> posted = world.take(34);
  for (const SStructMessage& m : posted)
    texts.push_back(SUVarValues(std::string(reinterpret_cast<const char*>(m.m_pData), std::size_t(m.m_iSize)).c_str())
                      .getText("chatString"));
  freeAll(posted);
  return texts;
}

// An aircraft flown by a player (info flags 1 and 8), at the speed the test gives it.
class CTestPlane : public SimulationSystem::CPhysicsBody
{
public:
  CTestPlane(std::int32_t gid, SimulationSystem::IObjectWorld* world)
    : CPhysicsBody(gid, 0, world, SimulationSystem::GOT_PLANE)
  {
  }
  std::int32_t getInfoFlags() const override { return 9; }
  SimulationSystem::Vec3f getVelocity() const override { return m_Velocity; }

  SimulationSystem::Vec3f m_Velocity{0, 0, 0};
};

// A craft with crew stations flown by the world's own peer, at the speed the test gives it.
class CTestCraft : public SimulationSystem::CControlled
{
public:
  CTestCraft(std::int32_t gid, SimulationSystem::IObjectWorld* world)
    : CControlled(gid, 0, world, SimulationSystem::GOT_PLANE)
  {
    m_Config.LoadFromText("class_name = CControlled\n", "LuaScripts/WorldObjects/TestCraft.txt");
    init(&m_Config, nullptr);
  }
  SimulationSystem::Vec3f getVelocity() const override { return m_Velocity; }

  SimulationSystem::Vec3f m_Velocity{0, 0, 0};

private:
  CFGREADER m_Config;
};

inline SimulationSystem::SMissionRecord makeRecord(const char* path, std::int32_t netMode, bool dogfight = false)
{
  SimulationSystem::SMissionRecord record{};
  std::strncpy(record.m_sMissionPath, path, sizeof(record.m_sMissionPath) - 1);
  std::strcpy(record.m_sTrackPath, "track.trk");
  record.m_iMode = 1;
  record.m_iNetMode = netMode;
  record.m_uDogfight = dogfight ? 1 : 0;
  record.m_iTrackSizeLimit = 500;
  return record;
}

// Replaces the first `from` in a text file of the current data folder with `to`; false when the
// file or the text is missing.
inline bool replaceInDataFile(const std::string& path, const std::string& from, const std::string& to)
{
  std::string text;
  {
    std::ifstream in(path);
    if (!in)
      return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::size_t at = text.find(from);
  if (at == std::string::npos)
    return false;
  text.replace(at, from.size(), to);
  std::ofstream(path) << text;
  return true;
}

// Runs in a copy of the repository's data folder, as the controller runs in the game's, as net
// index 0 (the host).
class CDataFolderScope
{
public:
  CDataFolderScope()
  {
    m_Old = std::filesystem::current_path();
    std::filesystem::current_path(m_Data.data());
    CCFGPool::inst()->free();
    m_iOldIndex = CGNetIndex::sm_p->get();
    CGNetIndex::sm_p->set(0);
    SimulationSystem::CGameObjectFactory::setClassTable(&registerMissionClasses);
  }
  ~CDataFolderScope()
  {
    SimulationSystem::CGameObjectFactory::setClassTable(nullptr);
    CGNetIndex::sm_p->set(m_iOldIndex);
    CCFGPool::inst()->free();
    std::filesystem::current_path(m_Old);
  }

private:
  TestSupport::CScratchData m_Data;
  std::filesystem::path m_Old;
  short m_iOldIndex = -1;
};

// A scratch log folder and the settings that turn the text log on, for the holder's length.
class CLogSettings
{
public:
  CLogSettings()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalvex_end_XXXXXX").string();
    m_Folder = ::mkdtemp(pattern.data());
    const std::string folder = m_Folder.string() + "/";
    m_Store.LoadFromText("[system]\nmission_text_log = 1\ntext_log_folder = \"" + folder + "\"\nbin_log_folder = \"" +
                         folder + "\"\n");
    m_pSaved = g_pCommonSettings;
    g_pCommonSettings = &m_Store;
  }
  ~CLogSettings()
  {
    g_pCommonSettings = m_pSaved;
    std::error_code ignored;
    std::filesystem::remove_all(m_Folder, ignored);
  }
  // The part's text log: one file whose name ends in the part's suffix.
  std::vector<std::string> partLines(const std::string& suffix) const
  {
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder))
    {
      const std::string name = entry.path().filename().string();
      if (name.rfind("missionReport(", 0) == 0 && name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return readLines(entry.path().string());
    }
    return {};
  }

private:
  std::filesystem::path m_Folder;
  CCommonSettings m_Store;
  CCommonSettings* m_pSaved = nullptr;
};

constexpr const char* COOP_MISSION = "Multiplayer/Cooperative/example.mission";
constexpr const char* DOGFIGHT_MISSION = "Multiplayer/Dogfight/example.mission";

// Mission messages of a client as the hub delivers them (owner side): its join (28) under a
// name; a slot's reservation (1; the second readies); the craft its peer made for a slot (4).
inline void deliverMissionMessage(SimulationSystem::CGameMission& mission, std::int32_t client, std::int32_t type,
                                  std::int32_t param1, std::int32_t param2, void* data, std::int32_t size)
{
  SStructMessage message;
  message.m_iType = type;
  message.m_iParam1 = param1;
  message.m_iParam2 = param2;
  message.m_pData = static_cast<std::uint8_t*>(data);
  message.m_iSize = size;
  mission.receiveMissionMessage(client, message);
}
inline void joinMission(SimulationSystem::CGameMission& mission, std::int32_t client, const char* name)
{
  SimulationSystem::SPlayerRecord record;
  std::strncpy(record.m_sName, name, sizeof(record.m_sName) - 1);
  deliverMissionMessage(mission, client, SimulationSystem::GMM_JOIN, 0, 0, &record, sizeof(record));
}
inline void reserveSlot(SimulationSystem::CGameMission& mission, std::int32_t client, int slot)
{
  std::uint8_t payload[8] = {std::uint8_t(slot)};
  deliverMissionMessage(mission, client, SimulationSystem::GMM_RESERVE_SLOT, 0, 0, payload, sizeof(payload));
}
inline void reportCraftMade(SimulationSystem::CGameMission& mission, std::int32_t client, int slot,
                            const SimulationSystem::CGameObject& craft)
{
  deliverMissionMessage(mission, client, SimulationSystem::GMM_OBJECT_CREATED, craft.getId(),
                     mission.getSlots()[slot].m_iObjectId, nullptr, 0);
}

// A copy of a bundled mission beside it in the current (scratch) data folder whose first `slots`
// player crafts keep their craft slots: the entities of the others go, and copies of the first
// player craft are added when the mission has fewer. The copy's path (<name>_<slots>slots.mission).
inline std::string writeSlotMission(const char* mission, int slots)
{
  std::filesystem::path name(mission);
  name.replace_filename(name.stem().string() + "_" + std::to_string(slots) + "slots.mission");
  std::vector<std::vector<std::string>> blocks(1);
  {
    std::ifstream in(mission);
    for (std::string line; std::getline(in, line);)
    {
      // Top-level blocks open and close in the first column.
      if (!line.empty() && line[0] == '[' && line != "[end]")
        blocks.emplace_back();
      blocks.back().push_back(line);
      if (line == "[end]")
        blocks.emplace_back();
    }
  }
  const auto has = [](const std::vector<std::string>& block, const std::string& key) {
    return std::any_of(block.begin(), block.end(), [&](const std::string& line) {
      return line.find_first_not_of(' ') != std::string::npos && line.substr(line.find_first_not_of(' ')) == key;
    });
  };
  std::set<std::string> crafts;
  const std::vector<std::string>* first = nullptr;
  for (const std::vector<std::string>& block : blocks)
    if (!block.empty() && block[0].rfind("[Object ", 0) == 0 && (has(block, "CoopStart = true") || has(block, "AILevel = 0")))
    {
      crafts.insert(block[0].substr(8, block[0].size() - 9));
      first = first ? first : &block;
    }
  std::ofstream out(name);
  int entities = 0;
  for (const std::vector<std::string>& block : blocks)
  {
    const bool craftEntity =
      !block.empty() && block[0].rfind("[MCU ", 0) == 0 && has(block, "Type = Entity") &&
      std::any_of(crafts.begin(), crafts.end(), [&](const std::string& id) { return has(block, "Object = " + id); });
    if (craftEntity && entities++ >= slots)
      continue;
    for (const std::string& line : block)
      out << line << '\n';
  }
  for (int i = entities; i < slots && first; ++i)
  {
    out << "[Object " << 900 + i << "]\n";
    for (std::size_t l = 1; l < first->size(); ++l)
      out << ((*first)[l].rfind("  Name = ", 0) == 0 ? "  Name = \"Player " + std::to_string(i + 1) + "\"" : (*first)[l])
          << '\n';
    out << "[MCU " << 950 + i << "]\n  Type = Entity\n  Object = " << 900 + i << "\n[end]\n";
  }
  return name.string();
}

// The coop example (or the mission at path) loaded on a network server (net index 0); 1 on
// success.
inline int loadServerMission(CMissionWorld& world, const std::string& path = COOP_MISSION)
{
  world.command(SimulationSystem::SCMD_CLIENT_INIT);
  const SimulationSystem::SMissionRecord record = makeRecord(path.c_str(), SimulationSystem::SNM_SERVER);
  return world.load(&record, sizeof(record));
}

// loadServerMission of the mission at path, then the controller's start; the frames run until the
// mission has started (a lobby without craft slots gives way at once). Whether it got there.
inline bool startServerMission(CMissionWorld& world, const std::string& path)
{
  if (loadServerMission(world, path) != 1)
    return false;
  world.command(SimulationSystem::SCMD_START);
  for (int i = 0; i < 10 && world.getMission()->getState() != SimulationSystem::GMS_STARTED; ++i)
    world.passFrame();
  return world.getMission()->getState() == SimulationSystem::GMS_STARTED;
}

// Commands 8, 9 and 14 as the controller issues them, on a free loopback port: the running
// simulation serves, and joins its own server. The port, or 0 when no server started.
inline int startLoopbackServer(SimulationSystem::CSimulationThread& world, const char* serverName)
{
  using namespace SimulationSystem;
  int port = 0;
  bool started = false;
  for (int attempt = 0; attempt < 5 && !started; ++attempt)
  {
    SServerBlock block{};
    port = TestSupport::freeTcpPort();
    block.m_iTcpPort = port;
    block.m_iMaxClients = 8;
    std::strcpy(block.m_sListenAddress, "127.0.0.1");
    std::snprintf(block.m_sServerName, sizeof(block.m_sServerName), "%s", serverName);
    started = world.requestServerStart(&block);
  }
  if (!started || !world.requestClientInit())
    return 0;
  SConnectRecord connect{};
  std::snprintf(connect.m_sServerAddress, sizeof(connect.m_sServerAddress), "127.0.0.1:%i", port);
  return world.requestConnect(&connect) ? port : 0;
}

// Polls done every 10 ms until it holds; false when timeoutMs pass first.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000)
{
  for (int waited = 0; waited < timeoutMs; waited += 10, Sleep(10))
    if (done())
      return true;
  return false;
}

// The dogfight example (or the dogfight mission named) on a loopback server as the controller
// starts it (8, 9, 14, 1, 3) under the given rules, until the mission has started. The port, or 0
// when a step is refused or the mission does not start.
template <class TWorld>
int startDogfightServer(TWorld& world, const SServerDesc& rules, const char* serverName,
                        const char* mission = DOGFIGHT_MISSION, const SDifficultySettings* difficulty = nullptr)
{
  using namespace SimulationSystem;
  if (!world.startSimulation(nullptr, 1.0f))
    return 0;
  world.setServerSettings(rules);
  // The server's switches are read as the mission loads (the Tacview export among them).
  if (difficulty)
    world.setDifficulty(*difficulty);
  const int port = startLoopbackServer(world, serverName);
  const SMissionRecord record = makeRecord(mission, SNM_SERVER, true);
  if (port == 0 || !world.requestLoadMission(&record))
    return 0;
  world.requestStartMission();
  const bool started = waitFor(
    [&] { return world.getMission() && world.getMission()->getState() == GMS_STARTED; }, 15000);
  return started ? port : 0;
}

// The controller's stop of a server that startLoopbackServer started, then the thread's end; the
// out-queue's records are freed.
inline void stopLoopbackServer(SimulationSystem::CSimulationThread& world)
{
  world.requestHalt();
  world.requestStopMission();
  world.requestDisconnect();
  world.requestClientUninit();
  world.requestServerStop();
  world.terminate();
  SStructMessageList all;
  world.PeekOutMessages(all);
  CAsyncMessageQueue::freeMessages(all);
}

// Closes the mission, ends the network role and frees what the out-queue still holds.
inline void closeServerMission(CMissionWorld& world)
{
  world.close();
  world.command(SimulationSystem::SCMD_CLIENT_UNINIT);
  SStructMessageList all;
  world.PeekOutMessages(all);
  CAsyncMessageQueue::freeMessages(all);
}

// Holds the frames of a running world thread by the world's pause, as the controller's pause key
// holds them: its clock goes on, its frames wait, and the test runs each frame itself. Set on the
// world's thread where the test has a way there, else by the pause key (inbox 14).
template <class TWorld>
void holdFrames(TWorld& world)
{
  if constexpr (requires { world.onThread([] {}); })
  {
    world.onThread([&world] { world.setPause(true); });
  }
  else
  {
    world.postMessage(14, 0, nullptr);
    for (int i = 0; i < 5000 && !world.isPaused(); ++i)
      Sleep(1);
  }
}

// One frame of a world whose frames are held, run on its thread as its clock runs one.
template <class TWorld>
void stepHeldFrame(TWorld& world)
{
  world.onThread([&world] { world.simulateFrame(float(SimulationSystem::FRAME_STEP)); });
}

// Starts a world thread and loads and starts the mission at path as a network server, its frames
// held (holdFrames); false when a step is refused.
template <class TWorld>
bool startMissionThread(TWorld& world, const char* path)
{
  if (!world.startSimulation(nullptr, 1.0f) || !world.requestClientInit())
    return false;
  const SimulationSystem::SMissionRecord record = makeRecord(path, SimulationSystem::SNM_SERVER);
  if (!world.requestLoadMission(&record))
    return false;
  world.requestStartMission();
  holdFrames(world);
  return true;
}

// Stops the mission of a running world thread, ends its network role and the thread, and frees
// what the out-queue still holds.
inline void stopMissionThread(SimulationSystem::CSimulationThread& world)
{
  world.requestStopMission();
  world.requestClientUninit();
  world.terminate();
  SStructMessageList all;
  world.PeekOutMessages(all);
  CAsyncMessageQueue::freeMessages(all);
}
