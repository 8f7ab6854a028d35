// The game-type controllers on the real simulation thread with the offline web services: the
// example dogfight loads, ends on out-queue 11 and loads again after the rotation wait; the
// message tables, the rotation choice and the login password.
#include "app/controller/CoopDedicated.h"
#include "app/controller/PlayerEventLog.h"
#include "interfaces/common/AsyncMessageQueue.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/registry/CommonSettings.h"
#include "objects/GameObjectFactory.h"
#include "RegisteredClasses.h"
#include "online/InetServiceThread.h"
#include "platform/CrtRandom.h"
#include "platform/WinTime.h"
#include "simulation/SimulationThread.h"
#include "tests/support/FreePort.h"
#ifdef KALVEX_PYTHON
#include "tests/online/WebServerProcess.h"
#endif

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <vector>
#include <memory>
#include <thread>

namespace
{
using TestSupport::freeTcpPort;

// Said once when every entry of the rotation has failed to load.
const std::string ROTATION_STOPS = "!!! ERROR: No mission of the rotation could be loaded: the rotation stops\n";

// A socket listening on a free port of address; the port through port.
int listenOnFreePort(std::uint32_t address, int& port)
{
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_addr.s_addr = htonl(address);
  bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof(bound));
  socklen_t size = sizeof(bound);
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
  listen(fd, 1);
  port = ntohs(bound.sin_port);
  return fd;
}

// Runs with <source>/app/controller current, so the controller's "../../data" is the bundled
// data folder; the SDS files live in a temporary folder.
class ControllerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    m_Previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(source) / "app" / "controller");
    std::string pattern = (std::filesystem::temp_directory_path() / "kalvex_controller_XXXXXX").string();
    m_Temp = ::mkdtemp(pattern.data());
    SimulationSystem::CGameObjectFactory::setClassTable(&SimulationSystem::registerObjectClasses);
  }
  void TearDown() override
  {
    if (m_pController)
      m_pController->uninit();
    m_pController.reset();
    SimulationSystem::CGameObjectFactory::setClassTable(nullptr);
    g_pCommonSettings = m_pPreviousSettings;
    std::filesystem::current_path(m_Previous);
    std::filesystem::remove_all(m_Temp);
  }

  std::string writeSds(const std::string& extra, int tcpPort, int downloaderPort, int mode = 1)
  {
    const std::filesystem::path path = m_Temp / "server.sds";
    std::ofstream(path) << "mode = " << mode << "\nServerName = \"Controller Test\"\nServerIP = \"127.0.0.1\"\n"
                        << "TCPPort = " << tcpPort << "\nUDPPort = " << tcpPort
                        << "\nDownloaderPort = " << downloaderPort << "\n"
                        << extra << "[rotation]\nfile = \"Dogfight/example\"\n[end]\n";
    return path.string();
  }

  bool start(const std::string& sdsPath, const TStockMissionMap* stock = nullptr, int mode = 1)
  {
    m_pController.reset(createDedicatedController(mode));
    m_pController->setStockMissions(stock);
    CFGREADER reader(sdsPath.c_str());
    return m_pController->init(&reader);
  }

  // Takes the controller's out-queue: log lines into m_sLog, other records counted by type.
  void drain()
  {
    SStructMessageList records;
    m_pController->PeekOutMessages(records);
    for (const SStructMessage& record : records)
    {
      if (record.m_iType == SRV_LOG && record.m_pData)
        m_sLog += std::string(reinterpret_cast<const char*>(record.m_pData)) + "\n";
      else if (record.m_iType == SRV_STATE && record.m_pData && m_sStateText.empty())
      {
        m_sStateText = reinterpret_cast<const char*>(record.m_pData);
        m_iCountdown = record.m_iParam1;
      }
      ++m_Counts[record.m_iType];
    }
    CAsyncMessageQueue::freeMessages(records);
  }
  std::size_t countOf(const std::string& text) const
  {
    std::size_t count = 0;
    for (std::size_t at = m_sLog.find(text); at != std::string::npos; at = m_sLog.find(text, at + 1))
      ++count;
    return count;
  }
  bool waitForLog(const std::string& text, std::size_t count = 1, int timeoutMs = 30000)
  {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until)
    {
      drain();
      if (countOf(text) >= count)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void postSim(std::int32_t type, const void* data, std::int32_t size, std::int32_t p1 = 0, std::int32_t p2 = 0)
  {
    m_pController->getSimulation()->PostOutMessage(type, data, size, p1, p2);
  }

  // The missions named in the load failures of the log, in order.
  std::vector<std::string> failedLoads() const
  {
    static const std::string prefix = "!!! ERROR: COULDN'T LOAD MISSION ";
    std::vector<std::string> names;
    for (std::size_t at = m_sLog.find(prefix); at != std::string::npos; at = m_sLog.find(prefix, at + 1))
    {
      const std::size_t begin = at + prefix.size();
      names.push_back(m_sLog.substr(begin, m_sLog.find('\n', begin) - begin));
    }
    return names;
  }

  std::filesystem::path m_Previous;
  std::filesystem::path m_Temp;
  std::unique_ptr<CCoopDedicated> m_pController;
  std::string m_sLog;
  std::string m_sStateText;
  std::int32_t m_iCountdown = -1;
  // A test's own settings store; TearDown puts the process's back.
  CCommonSettings m_Settings;
  CCommonSettings* m_pPreviousSettings = g_pCommonSettings;
  std::map<int, int> m_Counts;
};
} // namespace

TEST_F(ControllerTest, ExampleLoadsEndsAndLoadsAgainAfterTheRotationWait)
{
  const int tcp = freeTcpPort();
  const int downloader = freeTcpPort();
  ASSERT_TRUE(start(writeSds("ShutdownLoads = 2\n", tcp, downloader)));
  ASSERT_TRUE(waitForLog("... Mission loaded successfully")) << m_sLog;
  for (const char* line : {"=====\tDeathMatch mode\t=====\n=====\tDedicated server\t=====\n",
                           "NOTICE: no web service configured in master.cfg, working offline\n",
                           "Brief info:\n\tMax clients = 16\n", "\tShutdown load counter = 2\n",
                           "\tLogin with UserName ''\n", "... Login success\n", "\tServer is being created\n",
                           "... Server name 'Controller Test'\n"})
    EXPECT_NE(m_sLog.find(line), std::string::npos) << line << "\n" << m_sLog;
  EXPECT_LT(m_sLog.find("DeathMatch mode"), m_sLog.find("Dedicated server"));
  EXPECT_EQ(m_sLog.find("Cooperative mode"), std::string::npos);
  // The aircraft types the flight model registered from the data folder, logged after the load.
  ASSERT_TRUE(waitForLog("Flight model: type 78 ")) << m_sLog;
  for (const char* line : {"Flight model: type 1 fighter_a (FlightModels/fighter_a.txt)\n",
                           "Flight model: type 7 bomber_a (FlightModels/bomber_a.txt)\n",
                           "Flight model: type 30 twin_a (FlightModels/twin_a.txt)\n",
                           "Flight model: type 38 biplane_a (FlightModels/biplane_a.txt)\n",
                           "Flight model: type 78 drone_a (FlightModels/drone_a.txt)\n"})
    EXPECT_NE(m_sLog.find(line), std::string::npos) << line << "\n" << m_sLog;
  EXPECT_EQ(m_sLog.find("not registered"), std::string::npos) << m_sLog;
  EXPECT_EQ(m_pController->getServerState(), SS_RUNNING);
  EXPECT_EQ(m_pController->getSimulation()->getNetMode(), 1);
  EXPECT_EQ(m_pController->getRegistrations(), 1);

  // The message tables while the mission runs.
  const std::int32_t cid = 5;
  m_pController->postMessage(2, 4, &cid);
  EXPECT_TRUE(waitForLog("... CID #5 kicked\n"));
  postSim(72, "broken script", 14);
  postSim(26, "peer bytes", 10);
  postSim(5, nullptr, 0);
  std::uint8_t relay[16 + 2000] = {};
  const std::int32_t header[2] = {2000, 3};
  std::memcpy(relay, header, 8);
  postSim(69, relay, sizeof(relay), 1, 3);
  const std::uint8_t timing[16] = {1, 2, 3, 4};
  postSim(35, timing, 16, 7, 8);
  EXPECT_TRUE(waitForLog("!!! ERROR:\nbroken script\n")) << m_sLog;
  EXPECT_TRUE(waitForLog("Unhandled SIM thread message: 5\n"));
  EXPECT_EQ(m_sLog.find("Unhandled SIM thread message: 26"), std::string::npos) << "posted before 5";
  // A technical-chat item of an aircraft flown in the server's own world: logged, its block freed.
  EXPECT_EQ(m_sLog.find("Unhandled SIM thread message: 59"), std::string::npos);
  m_pController->getSimulation()->postControlValue(470, 0.75f, 2.5f);
  EXPECT_TRUE(waitForLog("Unhandled SIM thread message: 59\n"));
  // Stored before the line above was posted; the next load clears it.
  EXPECT_EQ(m_pController->getRelaySlots().m_Length[3], 1024);
  EXPECT_GE(m_Counts[SRV_TIMING], 1);
  EXPECT_GE(m_Counts[SRV_PLAYERS], 1);
  EXPECT_GE(m_Counts[SRV_MISSION], 1);

  // The mission ends: the wait banner, then the same row again after 2 seconds.
  postSim(11, nullptr, 0);
  ASSERT_TRUE(waitForLog("\n=====\tRotation is in progress (2 seconds to wait before loading)\t=====\n"));
  const std::uint32_t waitStart = GetTickCount();
  ASSERT_TRUE(waitForLog("... Mission loaded successfully", 2)) << m_sLog;
  EXPECT_GE(GetTickCount() - waitStart, 1900u);
  EXPECT_EQ(m_pController->getRegistrations(), 2);
  EXPECT_EQ(m_Counts[SRV_SHUTDOWN], 0);
  // The second end reaches the shutdown count: window record 6 once.
  postSim(11, nullptr, 0);
  ASSERT_TRUE(waitForLog("Rotation is in progress", 2));
  drain();
  EXPECT_EQ(m_Counts[SRV_SHUTDOWN], 1);

  m_pController->uninit();
  drain();
  EXPECT_EQ(m_sLog.substr(m_sLog.size() - std::strlen("=====\tServer uninit\t=====\n\n\n")),
            "=====\tServer uninit\t=====\n\n\n");
  m_pController.reset();
}

// Both bundled missions in one cooperative rotation, each ended by the simulation's mission-end
// record (until the mission-script relay and the dogfight rules end them by themselves); the
// rotation wraps. The chat log of each mission holds the console's line and no overload notice.
TEST_F(ControllerTest, BundledMissionsRotateThroughTheirEnds)
{
  const std::filesystem::path chat = m_Temp / "chat";
  m_Settings.LoadFromText("[system]\nchatlog = 1\nchatlog_folder = \"" + chat.string() + "/\"\n");
  g_pCommonSettings = &m_Settings;
  const std::string rotation =
    "[rotation]\ndelay = 100\nfile = \"Cooperative/example\"\nfile = \"Dogfight/example\"\n[end]\n";
  ASSERT_TRUE(start(writeSds(rotation, freeTcpPort(), freeTcpPort(), 0), nullptr, 0));
  for (std::size_t load = 1; load <= 3; ++load)
  {
    ASSERT_TRUE(waitForLog("... Mission loaded successfully", load)) << m_sLog;
    // A chat line as the remote console sends it, then a few seconds of world frames.
    std::uint8_t line[16 + 7] = {'i', 'i', 's', 0};
    std::memcpy(line + 16, "marker", 7);
    m_pController->postMessage(9, sizeof(line), line);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (load == 1)
    {
      // The first state text: no player ready, so no countdown. Without craft slots the mission
      // leaves its lobby at once, so which state the first update names depends on timing.
      drain();
      EXPECT_EQ(m_sStateText.rfind("GMS_", 0), 0u) << m_sStateText;
      EXPECT_EQ(m_iCountdown, 0);
    }
    if (load < 3)
      postSim(11, nullptr, 0);
  }
  m_pController->uninit();
  drain();
  const std::string coop = "\tLoading mission 'Multiplayer/Cooperative/example.mission'";
  const std::string dogfight = "\tLoading mission 'Multiplayer/Dogfight/example.mission'";
  EXPECT_EQ(countOf(coop), 2u);
  EXPECT_EQ(countOf(dogfight), 1u);
  EXPECT_LT(m_sLog.find(coop), m_sLog.find(dogfight));
  EXPECT_EQ(countOf("!!! ERROR"), 0u) << m_sLog;
  std::size_t logs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(chat))
  {
    ++logs;
    std::ifstream file(entry.path());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("]: marker\n"), std::string::npos) << entry.path();
    EXPECT_EQ(text.find("sysServerOverloaded"), std::string::npos) << entry.path();
  }
  EXPECT_EQ(logs, 3u);
  m_pController.reset();
}

// A damaged mission in the rotation: the server log names its file and line, not only standard
// error.
TEST_F(ControllerTest, ALoadFailureGivesItsReasonInTheLog)
{
  std::ifstream in(std::string(std::getenv("KALVEX_SOURCE_DIR")) + "/data/Multiplayer/Dogfight/example.mission");
  const std::string original{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t object = original.find("\n[Object ") + 1;
  const std::size_t cut = original.find('\n', original.find('\n', object) + 1) + 1;
  std::ofstream(m_Temp / "broken.mission") << original.substr(0, cut);
  const int line = 1 + int(std::count(original.begin(), original.begin() + std::ptrdiff_t(object), '\n'));
  // Up from the data folder to the root, then down to the scratch folder.
  std::string file;
  for (int i = 0; i < 32; ++i)
    file += "../";
  file += (m_Temp / "broken").relative_path().string();
  ASSERT_TRUE(start(writeSds("[rotation]\nfile = \"" + file + "\"\n[end]\n", freeTcpPort(), freeTcpPort())));
  const std::string path = "Multiplayer/" + file + ".mission";
  const std::string reason =
    "!!! ERROR: " + path + ":" + std::to_string(line) + ": unexpected end of file in block \"Object\"\n";
  ASSERT_TRUE(waitForLog(reason)) << m_sLog;
  const std::size_t failure = m_sLog.find("!!! ERROR: Could not load mission: " + path + "\n");
  ASSERT_NE(failure, std::string::npos) << m_sLog;
  EXPECT_LT(failure, m_sLog.find(reason));
  m_pController->uninit();
  m_pController.reset();
}

TEST_F(ControllerTest, OccupiedTcpPortIsReportedWithItsReasonAndTheServerGivesUp)
{
  int port = 0;
  const int blocker = listenOnFreePort(INADDR_LOOPBACK, port);
  ASSERT_TRUE(start(writeSds("maxClients = 2\n", port, freeTcpPort())));
  EXPECT_EQ(m_pController->getMaxClients(), 4);
  const std::string reason =
    "Could not open the game port (TCP port " + std::to_string(port) + ": Address already in use)";
  ASSERT_TRUE(waitForLog("!!! ERROR: " + reason + "\n")) << m_sLog;
  ASSERT_TRUE(waitForLog("!!! ERROR: COULDN'T LOAD MISSION Multiplayer/Dogfight/example")) << m_sLog;
  // No second try, and no client that would join whatever holds the port.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  drain();
  EXPECT_EQ(countOf("COULDN'T LOAD MISSION"), 1u) << m_sLog;
  EXPECT_EQ(m_Counts[SRV_CANNOT_SERVE], 1);
  EXPECT_EQ(m_sLog.find("Could not connect to created server"), std::string::npos) << m_sLog;
  EXPECT_EQ(m_sLog.find("... Mission loaded successfully"), std::string::npos);
  EXPECT_EQ(m_pController->getServerState(), SS_IDLE);
  EXPECT_EQ(m_pController->getRegistrations(), 0);
  m_pController->uninit();
  m_pController.reset();
  close(blocker);
}

// Start-up makes the module loader, the input interface and the silent sound manager in that
// order, before the workers; uninit releases them in reverse, before its closing banner.
TEST_F(ControllerTest, ModulesAreMadeInOrderAndReleasedInReverse)
{
  const std::string folder = std::filesystem::current_path().string();
  ASSERT_TRUE(start(writeSds("[rotation]\nfile = \"Dogfight/missing\"\n[end]\n", freeTcpPort(), freeTcpPort())));
  ASSERT_TRUE(waitForLog("!!! ERROR: COULDN'T LOAD MISSION Multiplayer/Dogfight/missing")) << m_sLog;
  m_pController->uninit();
  drain();
  const std::string loader = "\tModule loader in '" + folder + "'\n";
  const std::string order[] = {"=====\tDedicated server\t=====\n",
                               loader,
                               "\tInput interface created, control map '.\\input\\input.map'\n",
                               "\tSound manager created (silent)\n",
                               "NOTICE: no web service configured in master.cfg, working offline\n",
                               "Brief info:\n",
                               "\tServer is being created\n",
                               "\tSound manager released\n",
                               "\tInput interface released\n",
                               "\tModule loader closed\n",
                               "=====\tServer uninit\t=====\n"};
  std::size_t at = 0;
  for (const std::string& line : order)
  {
    const std::size_t found = m_sLog.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << m_sLog;
    at = found + line.size();
  }
  for (const char* once : {"\tModule loader in '", "\tInput interface created", "\tSound manager created",
                           "\tSound manager released", "\tInput interface released", "\tModule loader closed"})
    EXPECT_EQ(countOf(once), 1u) << once;
  m_pController.reset();
}

// The wait between missions is the rotation block's signed "delay": below 0 it waits nothing,
// above a day a day, each said once.
TEST_F(ControllerTest, RotationDelayIsKeptBetweenNothingAndADay)
{
  const struct
  {
    const char* m_pDelay;
    int m_iWait;
    const char* m_pNotice;
  } cases[] = {
    {"-1", 0, "NOTICE: rotation delay -1 ms is out of range, waiting 0 ms\n"},
    {"0", 0, nullptr},
    {"86400000", 86400000, nullptr},
    {"86400001", 86400000, "NOTICE: rotation delay 86400001 ms is out of range, waiting 86400000 ms\n"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_pDelay);
    m_sLog.clear();
    const std::string rotation = std::string("[rotation]\ndelay = ") + c.m_pDelay + "\nfile = \"Dogfight/missing\"\n[end]\n";
    ASSERT_TRUE(start(writeSds(rotation, freeTcpPort(), freeTcpPort())));
    ASSERT_TRUE(waitForLog("!!! ERROR: COULDN'T LOAD MISSION Multiplayer/Dogfight/missing")) << m_sLog;
    m_pController->uninit();
    drain();
    EXPECT_EQ(m_pController->getRotationDelay(), c.m_iWait);
    EXPECT_EQ(countOf("NOTICE: rotation delay"), c.m_pNotice ? 1u : 0u) << m_sLog;
    if (c.m_pNotice)
    {
      EXPECT_NE(m_sLog.find(c.m_pNotice), std::string::npos) << m_sLog;
    }
    m_pController.reset();
  }
}

// A negative delay no longer becomes a wait of 49 days: the next mission loads at once.
TEST_F(ControllerTest, NegativeRotationDelayLoadsTheNextMissionAtOnce)
{
  const std::string rotation = "[rotation]\ndelay = -1\nfile = \"Dogfight/example\"\n[end]\n";
  ASSERT_TRUE(start(writeSds(rotation, freeTcpPort(), freeTcpPort())));
  ASSERT_TRUE(waitForLog("... Mission loaded successfully")) << m_sLog;
  EXPECT_EQ(countOf("NOTICE: rotation delay -1 ms is out of range, waiting 0 ms\n"), 1u) << m_sLog;
  postSim(11, nullptr, 0);
  ASSERT_TRUE(waitForLog("\n=====\tRotation is in progress (0 seconds to wait before loading)\t=====\n")) << m_sLog;
  ASSERT_TRUE(waitForLog("... Mission loaded successfully", 2)) << m_sLog;
  EXPECT_EQ(m_pController->getRegistrations(), 2);
  m_pController->uninit();
  m_pController.reset();
}

namespace
{
// Asks the downloader on the port for a file: the reply's status (1 the file follows, 2 refused)
// and, with status 1, the file's bytes; -1 when no reply came.
int download(int port, const std::string& name, std::string& content)
{
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  timeval timeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(std::uint16_t(port));
  int status = -1;
  std::uint32_t header[4] = {1, std::uint32_t(name.size()), 7, 0};
  std::string request(reinterpret_cast<const char*>(header), sizeof(header));
  request += name;
  std::uint32_t reply[4] = {};
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size()) &&
      recv(fd, reply, sizeof(reply), MSG_WAITALL) == ssize_t(sizeof(reply)) && reply[0] == 2 && reply[2] == 7)
  {
    status = int(reply[3]);
    content.assign(reply[1], '\0');
    if (reply[1] > 0 && recv(fd, content.data(), content.size(), MSG_WAITALL) != ssize_t(content.size()))
      status = -1;
  }
  close(fd);
  return status;
}
} // namespace

// The bundled example in a data folder of its own, as an operator runs it: the downloader serves
// the mission but no file of secrets, whatever name, link or second name reaches it.
TEST_F(ControllerTest, DownloaderServesMissionsButNoSecretsWhateverTheName)
{
  const std::filesystem::path source = std::filesystem::path(std::getenv("KALVEX_SOURCE_DIR")) / "data";
  const std::filesystem::path data = m_Temp / "root" / "data";
  std::filesystem::create_directories(m_Temp / "root" / "bin" / "game");
  std::filesystem::copy(source, data, std::filesystem::copy_options::recursive);
  const int downloader = freeTcpPort();
  std::filesystem::copy_file(writeSds("", freeTcpPort(), downloader), data / "my.sds");
  std::filesystem::create_symlink("my.sds", data / "inside.txt");
  std::filesystem::create_symlink("../example.sds", data / "Multiplayer" / "notes.txt");
  std::filesystem::create_hard_link(data / "my.sds", data / "Multiplayer" / "copy.txt");
  std::filesystem::current_path(m_Temp / "root" / "bin" / "game");
  ASSERT_TRUE(start("../../data/my.sds"));
  ASSERT_TRUE(waitForLog("... Mission loaded successfully")) << m_sLog;

  for (const char* name : {"master.cfg", "example.sds", "startup.cfg", "my.sds", "MY.SDS", "inside.txt",
                           "Multiplayer/notes.txt", "Multiplayer/copy.txt"})
  {
    std::string content;
    EXPECT_EQ(download(downloader, name, content), 2) << name;
  }
  std::string mission;
  EXPECT_EQ(download(downloader, "Multiplayer/Dogfight/example.mission", mission), 1);
  std::ifstream file(data / "Multiplayer" / "Dogfight" / "example.mission", std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(expected.empty());
  EXPECT_TRUE(mission == expected);
  m_pController->uninit();
  m_pController.reset();
}

TEST(ControllerRotation, SequentialRowsAndSwitchRequests)
{
  CCoopDedicated controller;
  for (const char* file : {"a", "b", "c"})
    controller.addRotationEntry(file);
  EXPECT_EQ(controller.getNextMission(), "Multiplayer/a");
  EXPECT_EQ(controller.getNextMission(), "Multiplayer/b");
  EXPECT_EQ(controller.getNextMission(), "Multiplayer/c");
  EXPECT_EQ(controller.getNextMission(), "Multiplayer/a");
  SStructMessage request;
  const char name[] = "MULTIPLAYER\\C";
  request.m_iType = 55;
  request.m_pData = reinterpret_cast<std::uint8_t*>(const_cast<char*>(name));
  request.m_iSize = sizeof(name);
  EXPECT_TRUE(controller.processSimMessage(request));
  EXPECT_EQ(controller.getNextMission(), "Multiplayer/c");
  // A request that matches nothing is dropped: the next row follows.
  const char other[] = "Multiplayer/none";
  request.m_pData = reinterpret_cast<std::uint8_t*>(const_cast<char*>(other));
  request.m_iSize = sizeof(other);
  controller.processSimMessage(request);
  EXPECT_EQ(controller.getNextMission(), "Multiplayer/a");
  EXPECT_EQ(controller.getNextMission(), "Multiplayer/b");
}

TEST(ControllerRotation, PlayersTableFollowsMessage42)
{
  CCoopDedicated controller;
  std::uint8_t rows[2 * CCoopDedicated::PLAYER_ROW_SIZE] = {};
  SStructMessage table;
  table.m_iType = 42;
  table.m_pData = rows;
  table.m_iSize = sizeof(rows);
  table.m_iParam1 = 2;
  EXPECT_TRUE(controller.processSimMessage(table));
  EXPECT_EQ(controller.getPlayersTable().size(), 2u);
  // A count beyond the payload takes only whole rows inside it.
  table.m_iParam1 = 9;
  controller.processSimMessage(table);
  EXPECT_EQ(controller.getPlayersTable().size(), 2u);
  table.m_iParam1 = 0;
  controller.processSimMessage(table);
  EXPECT_TRUE(controller.getPlayersTable().empty());
}

TEST(ControllerPlayers, JoinsLeavesAndKicksGetALineWithTheClientAndTheReason)
{
  CPlayerEventLog events;
  events.notePlayer("Ace", (3 << 10) | 7);
  events.notePlayer("Sleepy", 9);
  events.notePlayer("Far", 11);
  events.notePlayer("Rude", 12);
  events.noteConsoleKick(12);
  struct SCase
  {
    const char* m_sNotice;
    const char* m_sLine;
  };
  const SCase cases[] = {
    {"sysPilotConnected;Ace", "... Player \"Ace\" (CID #7) joined"},
    {"sysPilotExit;Ace", "... Player \"Ace\" (CID #7) left"},
    {"sysIdlePlayerWarning;Sleepy;10", ""},
    {"sysPilotKicked;Sleepy", "... Player \"Sleepy\" (CID #9) kicked: idle"},
    {"sysPlayerPingLimitKick;Far", ""},
    {"sysPilotKicked;Far", "... Player \"Far\" (CID #11) kicked: ping limit"},
    {"sysPilotKicked;Rude", "... Player \"Rude\" (CID #12) kicked: console"},
    {"sysPilotKicked;Nobody", "... Player \"Nobody\" (CID #-1) kicked: server rules"},
    {"sysPilotConnected;Two\nLines", "... Player \"Two?Lines\" (CID #-1) joined"},
    {"sysMissionEnd", ""},
  };
  for (const SCase& c : cases)
    EXPECT_EQ(events.lineFor(c.m_sNotice), c.m_sLine) << c.m_sNotice;
}

TEST(ControllerPlayers, ASystemNoticeOfAJoinReachesTheLog)
{
  CCoopDedicated controller;
  SUVarValues line;
  line.set("chatString", "sysPilotConnected;Ace");
  line.set("type", "system");
  std::string text = line.getString();
  SStructMessage notice;
  notice.m_iType = 34;
  notice.m_pData = reinterpret_cast<std::uint8_t*>(text.data());
  notice.m_iSize = std::int32_t(text.size());
  EXPECT_TRUE(controller.processSimMessage(notice));
  // A chat line of a player is not the operator's.
  line.set("type", "chat");
  std::string chat = line.getString();
  notice.m_pData = reinterpret_cast<std::uint8_t*>(chat.data());
  notice.m_iSize = std::int32_t(chat.size());
  EXPECT_TRUE(controller.processSimMessage(notice));
  SStructMessageList records;
  controller.PeekOutMessages(records);
  std::vector<std::string> seen;
  for (const SStructMessage& record : records)
    if (record.m_iType == SRV_LOG)
      seen.emplace_back(reinterpret_cast<const char*>(record.m_pData));
  CAsyncMessageQueue::freeMessages(records);
  EXPECT_EQ(seen, std::vector<std::string>{"... Player \"Ace\" (CID #-1) joined"});
}

TEST(ControllerTexts, LoginPasswordStateNamesAndMissionPaths)
{
  EXPECT_EQ(CQAVDedicated::loginPassword("secret"), "5ebe2294ecd0e0f08eab7690d2a6ee69");
  const std::string stored = ":0123456789abcdef0123456789abcdef";
  EXPECT_EQ(CQAVDedicated::loginPassword(stored), stored.substr(1));
  EXPECT_EQ(CQAVDedicated::loginPassword(stored.substr(1)).size(), 32u);
  EXPECT_NE(CQAVDedicated::loginPassword(stored.substr(1)), stored.substr(1));
  EXPECT_EQ(CQAVDedicated::loginPassword(""), "");
  EXPECT_EQ(CQAVDedicated::normalizeMissionPath("Multiplayer\\Dogfight\\M1.mission"), "multiplayer/dogfight/m1.mission");
  EXPECT_STREQ(CCoopDedicated::stateName(4), "GMS_STARTED");
  EXPECT_STREQ(CCoopDedicated::stateName(7), "GMS_SHUTDOWN");
  EXPECT_STREQ(CCoopDedicated::stateName(8), "");
  EXPECT_STREQ(CCoopDedicated::stateName(-1), "");
}

TEST_F(ControllerTest, DownloaderThatCannotListenStopsTheStartedMission)
{
  int port = 0;
  const int blocker = listenOnFreePort(INADDR_ANY, port);
  const int tcp = freeTcpPort();
  ASSERT_TRUE(start(writeSds("", tcp, port)));
  ASSERT_TRUE(waitForLog(ROTATION_STOPS)) << m_sLog;
  EXPECT_EQ(countOf("!!! ERROR: COULDN'T LOAD MISSION Multiplayer/Dogfight/example"), 1u) << m_sLog;
  EXPECT_EQ(countOf("!!! ERROR: loadServer failed to start rserver.\n"), 1u);
  EXPECT_EQ(m_sLog.find("... Mission loaded successfully"), std::string::npos);
  EXPECT_EQ(m_pController->getServerState(), SS_IDLE);
  EXPECT_EQ(m_pController->getRegistrations(), 0);
  // The stop closed the game server: its port binds again.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  sockaddr_in game{};
  game.sin_family = AF_INET;
  game.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  game.sin_port = htons(std::uint16_t(tcp));
  EXPECT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&game), sizeof(game)), 0);
  close(probe);
  m_pController->uninit();
  m_pController.reset();
  close(blocker);
}

TEST(ControllerInet, LoginExpiredClosesTheSdsOnceAndUnknownResultsAreRefused)
{
  CCoopDedicated controller;
  InetService::SInetResult expired;
  expired.m_iResult = InetService::MIS_LOGIN_EXPIRED;
  InetService::SInetResult registered;
  registered.m_iRequest = 45;
  InetService::SInetResult crcLate;
  crcLate.m_iRequest = 6;
  EXPECT_TRUE(controller.processInetMessage(expired));
  EXPECT_TRUE(controller.processInetMessage(expired));
  EXPECT_TRUE(controller.processInetMessage(registered));
  EXPECT_FALSE(controller.processInetMessage(crcLate));
  // Inbox messages before the login are dropped without a line.
  const std::int32_t cid = 5;
  controller.processMessage(2, reinterpret_cast<const std::uint8_t*>(&cid), 4);
  SStructMessageList records;
  controller.PeekOutMessages(records);
  std::vector<std::pair<int, std::string>> seen;
  for (const SStructMessage& record : records)
    seen.emplace_back(record.m_iType, record.m_pData ? reinterpret_cast<const char*>(record.m_pData) : "");
  CAsyncMessageQueue::freeMessages(records);
  const std::vector<std::pair<int, std::string>> expected = {
    {SRV_LOG, "!!! ERROR: Current user account used more than one time"},
    {SRV_CLOSE, ""},
    {SRV_LOG, "Server succesfully registered on master server"}};
  EXPECT_EQ(seen, expected);
}

// Rows that cannot load are tried once each in the shuffled order: the n failures name every row
// once, whatever the generator gives, and then the rotation stops, saying so once.
TEST_F(ControllerTest, RandomRotationShufflesEveryRowOnce)
{
  const std::vector<std::string> rows = {"Multiplayer/r0", "Multiplayer/r1", "Multiplayer/r2",
                                         "Multiplayer/r3", "Multiplayer/r4", "Multiplayer/r5"};
  for (CrtRandSource source : std::vector<CrtRandSource>{nullptr, [] { return CRT_RAND_MAX; }, [] { return 0; }})
  {
    m_sLog.clear();
    crtSetRandSource(source);
    std::string rotation = "[rotation]\nrandom = 1\n";
    for (const std::string& row : rows)
      rotation += "file = \"" + row.substr(std::strlen("Multiplayer/")) + "\"\n";
    ASSERT_TRUE(start(writeSds(rotation + "[end]\n", freeTcpPort(), freeTcpPort())));
    ASSERT_TRUE(waitForLog(ROTATION_STOPS)) << m_sLog;
    m_pController->uninit();
    m_pController.reset();
    crtSetRandSource(nullptr);
    const std::vector<std::string> failed = failedLoads();
    EXPECT_EQ(failed.size(), rows.size()) << m_sLog;
    EXPECT_EQ(std::set<std::string>(failed.begin(), failed.end()), std::set<std::string>(rows.begin(), rows.end()))
      << m_sLog;
    EXPECT_EQ(countOf(ROTATION_STOPS), 1u);
  }
}

TEST_F(ControllerTest, RankedRotationKeepsOnlyStockMissions)
{
  TStockMissionMap stock;
  stock["dogfight/example"] = SStockMission{"Example", "Dogfight/example", "Dogfight/Example"};
  const std::string rotation = "ranked = 1\n[rotation]\nfile = \"Dogfight/Other\"\nfile = \"DOGFIGHT/EXAMPLE\"\n[end]\n";
  ASSERT_TRUE(start(writeSds(rotation, freeTcpPort(), freeTcpPort()), &stock));
  ASSERT_TRUE(waitForLog("\tMission Dogfight/Other is ignored.\n")) << m_sLog;
  ASSERT_TRUE(waitForLog("\tLoading mission")) << m_sLog;
  m_pController->uninit();
  const SUVarValuesTable& rows = m_pController->getRotation();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].getText("missionName"), "Multiplayer/Dogfight/example");
  m_pController.reset();
}

#ifdef KALVEX_PYTHON
namespace
{
// The controller against the local web front end of tests/online: a data folder of links to the
// bundled one with its own master.cfg, so every web-service action the controller asks for reaches
// the front end as an HTTP request, listed in its actions.txt.
class OnlineControllerTest : public ControllerTest
{
protected:
  static void SetUpTestSuite() { s_pServer = startEncodingWebServer("http", BODY_KEY, s_sReplyKey); }
  static void TearDownTestSuite() { delete s_pServer; }

  void SetUp() override
  {
    ControllerTest::SetUp();
    ASSERT_NE(s_pServer->port(), 0);
    std::ofstream(s_pServer->file("proxylist.txt")) << "127.0.0.1:{port};A";
    std::ofstream(s_pServer->file("login.txt")) << "STATUS=1&userId=pilot&sessionId=S-1&list=one";
    std::ofstream(s_pServer->file("personages.txt"))
      << "STATUS=1&personageCount=1&currentPersonageId=P-1&currentPersonageNick=Ace";
    std::filesystem::remove(s_pServer->file("actions.txt"));

    const std::filesystem::path source = std::filesystem::path(std::getenv("KALVEX_SOURCE_DIR")) / "data";
    const std::filesystem::path data = m_Temp / "root" / "data";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(m_Temp / "root" / "bin" / "game");
    for (const auto& entry : std::filesystem::directory_iterator(source))
      if (entry.path().filename() != "master.cfg")
        std::filesystem::create_directory_symlink(entry.path(), data / entry.path().filename());
    std::ofstream(data / "master.cfg") << "\\iservice\\proxy_name = \"127.0.0.1:" << s_pServer->port()
                                       << "\"\n\\iservice\\use_https = 0\n\\iservice\\reply_key = \""
                                       << s_sReplyKey << "\"\n\\iservice\\body_key = \"" << BODY_KEY << "\"\n";
    std::filesystem::current_path(m_Temp / "root" / "bin" / "game");
  }

  // The web-service actions served so far, in order, without the proxy list.
  static std::vector<std::string> actions()
  {
    std::ifstream file(s_pServer->file("actions.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
      if (line != "MASTER/GETPROXYLIST")
        lines.push_back(line);
    return lines;
  }
  static bool waitForAction(const std::string& action, std::size_t count = 1)
  {
    for (int i = 0; i < 1500; ++i)
    {
      const std::vector<std::string> served = actions();
      if (std::size_t(std::count(served.begin(), served.end(), action)) >= count)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  static constexpr const char* BODY_KEY = "5a3c9621";
  static inline std::string s_sReplyKey;
  static inline CWebServerProcess* s_pServer = nullptr;
};
} // namespace

// The first load registers (request 44) and notifies (45), as does the first update; the end of
// the mission notifies while the mission is still there, the second load only notifies, and the
// stop notifies and unregisters (47).
TEST_F(OnlineControllerTest, FirstLoadRegistersOnceLaterLoadsOnlyNotify)
{
  ASSERT_TRUE(start(writeSds("login = \"pilot\"\npassword = \"secret\"\n", freeTcpPort(), freeTcpPort())));
  ASSERT_TRUE(waitForLog("... Mission loaded successfully")) << m_sLog;
  EXPECT_EQ(m_sLog.find("NOTICE: no web service"), std::string::npos);
  EXPECT_EQ(m_sLog.find("!!! ERROR"), std::string::npos) << m_sLog;
  ASSERT_TRUE(waitForAction("ONLINE/NOTIFYSERVER"));
  postSim(11, nullptr, 0);
  ASSERT_TRUE(waitForLog("... Mission loaded successfully", 2)) << m_sLog;
  ASSERT_TRUE(waitForAction("ONLINE/NOTIFYSERVER", 4));
  m_pController->uninit();
  drain();
  EXPECT_EQ(countOf("Server succesfully registered on master server"), 1u) << m_sLog;
  // The server's own player asks for its ban state on each join (request 53) in between.
  std::vector<std::string> served = actions();
  served.erase(std::remove(served.begin(), served.end(), "ONLINE/GETCLIENTBANSTATE"), served.end());
  const std::vector<std::string> expected = {
    "MASTER/LOGIN",        "MASTER/GETPERSONAGES", "ONLINE/REGISTERONPROXY", "ONLINE/NOTIFYSERVER",
    "ONLINE/NOTIFYSERVER", "ONLINE/NOTIFYSERVER",  "ONLINE/NOTIFYSERVER",    "ONLINE/NOTIFYSERVER",
    "ONLINE/UNREGISTERONPROXY"};
  EXPECT_EQ(served, expected);
  m_pController.reset();
}

// A ranked server waits for each mission's CRC answer. Results of other requests that arrive
// meanwhile (a ban check the web service holds back, the upload of a mission-log part and the
// status notification) are set aside and handled once the load is over, once each and in order.
TEST_F(OnlineControllerTest, ResultsArrivingDuringTheCrcWaitAreHandledAfterIt)
{
  std::ofstream(s_pServer->file("DATA_CHECKMISSIONCRC.txt")) << "STATUS=1&crcOk=1";
  TStockMissionMap stock;
  stock["dogfight/example"] = SStockMission{"Example", "Dogfight/example", "Dogfight/Example"};
  const std::string sds = "ranked = 1\n[rotation]\ndelay = 0\nfile = \"Dogfight/example\"\n[end]\n";
  ASSERT_TRUE(start(writeSds(sds, freeTcpPort(), freeTcpPort()), &stock));
  ASSERT_TRUE(waitForLog("... Mission loaded successfully")) << m_sLog;
  ASSERT_TRUE(waitForAction("DATA/CHECKMISSIONCRC"));

  // The check keeps the web service busy while the mission ends and the next load waits.
  const char check[] = "personageId=P-9&delay=3&fail=1";
  postSim(32, check, sizeof(check));
  const char part[] = "missionReport(test)[0].txt";
  postSim(13, part, sizeof(part), 0, 0);
  postSim(11, nullptr, 0);
  ASSERT_TRUE(waitForLog("... Mission loaded successfully", 2)) << m_sLog;
  ASSERT_TRUE(waitForLog("Unable to check client profile ban\n")) << m_sLog;
  m_pController->uninit();
  drain();
  EXPECT_EQ(countOf("Unable to check client profile ban\n"), 1u) << m_sLog;
  EXPECT_EQ(countOf("Unhandled INET service message"), 0u) << m_sLog;
  // Logged after the second load: the result waited for the end of the CRC wait.
  const std::size_t secondLoad = m_sLog.find("... Mission loaded successfully", m_sLog.find("... Mission loaded successfully") + 1);
  EXPECT_GT(m_sLog.find("Unable to check client profile ban\n"), secondLoad) << m_sLog;
  // The second CRC check was asked while the ban check was served.
  std::vector<std::string> served = actions();
  const auto ban = std::find(served.begin(), served.end(), "ONLINE/GETCLIENTBANSTATE");
  ASSERT_EQ(std::count(served.begin(), served.end(), "DATA/CHECKMISSIONCRC"), 2);
  const auto secondCrc = std::find(std::find(served.begin(), served.end(), "DATA/CHECKMISSIONCRC") + 1, served.end(),
                                   "DATA/CHECKMISSIONCRC");
  EXPECT_LT(ban, secondCrc);
  m_pController.reset();
}

// Before a mission has loaded the simulation is not a network server: a notification request of
// the simulation (27) sends nothing, while a later request (31, unban all) reaches the service.
TEST_F(OnlineControllerTest, NoNotificationBeforeAMissionLoaded)
{
  const std::string rotation = "[rotation]\nfile = \"Dogfight/missing\"\n[end]\n";
  ASSERT_TRUE(start(writeSds(rotation, freeTcpPort(), freeTcpPort())));
  ASSERT_TRUE(waitForLog("!!! ERROR: COULDN'T LOAD MISSION Multiplayer/Dogfight/missing")) << m_sLog;
  EXPECT_EQ(m_pController->getSimulation()->getNetMode(), 0);
  postSim(27, nullptr, 0);
  postSim(31, nullptr, 0);
  ASSERT_TRUE(waitForAction("ONLINE/UNBANALL"));
  m_pController->uninit();
  const std::vector<std::string> expected = {"MASTER/LOGIN", "MASTER/GETPERSONAGES", "ONLINE/UNBANALL"};
  EXPECT_EQ(actions(), expected);
  m_pController.reset();
}
#endif
