// Runs the real server in a game-root-like folder as an operator would: bad command lines, files
// it cannot start from, and stops by signal.
#include "TempRoot.h"
#include "tests/support/FreePort.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

std::vector<std::filesystem::path> logFiles(const std::filesystem::path& folder)
{
  std::vector<std::filesystem::path> logs;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
  {
    std::string name = entry.path().filename().string();
    if (name.rfind("Kalvex_", 0) == 0 && entry.path().extension() == ".log")
      logs.push_back(entry.path());
  }
  return logs;
}

std::string readRunFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string firstLine(const std::string& text)
{
  return text.substr(0, text.find('\n'));
}

std::size_t count(const std::string& text, const std::string& part)
{
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++found;
  return found;
}

// Waits for the child to end; false when it still runs after the limit.
bool waitExit(pid_t pid, int& status, std::chrono::milliseconds limit)
{
  auto end = Clock::now() + limit;
  while (Clock::now() < end)
  {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

struct SRun
{
  bool m_bEnded = false;
  int m_iStatus = -1; // exit status, -1 when it did not exit normally
  std::string m_sOut;
  std::string m_sErr;
};

// Runs the server in the root's game folder with args. With a signal, sends it once the server
// has written ready to its standard output and reached its loop (after inspect has looked at
// the running process); without one, the server must end by itself.
SRun runServer(const CTempRoot& root, std::vector<std::string> args, int signal = 0,
               const std::string& ready = "Cooperative mode", const std::function<void(pid_t)>& inspect = nullptr,
               const std::string& executable = KALVEX_EXECUTABLE)
{
  std::filesystem::path out = root.root() / "stdout.txt";
  std::filesystem::path err = root.root() / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, root.game().c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string program = executable;
  std::vector<char*> argv{program.data()};
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  SRun run;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0);
  if (spawned != 0)
    return run;

  if (signal)
  {
    // Bounds for a loaded machine, where a sanitized server takes many times its quiet start-up.
    auto end = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < end && readRunFile(out).find(ready) == std::string::npos)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (inspect)
      inspect(pid);
    // Lets the window reach its loop; a signal before that is kept and handled there too.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(pid, signal);
  }
  int status = 0;
  run.m_bEnded = waitExit(pid, status, std::chrono::seconds(60));
  if (!run.m_bEnded)
  {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  run.m_iStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.m_sOut = readRunFile(out);
  run.m_sErr = readRunFile(err);
  return run;
}

// The repository's data tree in the root and "<name>.sds", a dogfight server on free loopback ports
// that serves the dogfight example; false without the source folder.
bool writeDogfightRoot(const CTempRoot& root, const std::string& name)
{
  const char* source = std::getenv("KALVEX_SOURCE_DIR");
  if (!source)
    return false;
  std::filesystem::remove_all(root.data());
  std::filesystem::copy(std::filesystem::path(source) / "data", root.data(), std::filesystem::copy_options::recursive);
  const std::string game = std::to_string(TestSupport::freeTcpPort());
  root.write(root.data() / (name + ".sds"),
             "mode = 1\nServerName = \"" + name + "\"\nServerIP = \"127.0.0.1\"\nTCPPort = " + game +
                 "\nUDPPort = " + game + "\nDownloaderPort = " + std::to_string(TestSupport::freeTcpPort()) +
                 "\n[rotation]\nfile = \"Dogfight/example\"\n[end]\n");
  return true;
}

const char* const GOOD_SDS = "mode = 0\nServerName = \"Test server\"\n";
const char* const UNINIT_BANNER = "\t=====\tServer uninit\t=====\n";

void runAndStop(int signal)
{
  CTempRoot root;
  root.write(root.data() / "startup.cfg", "");
  // A path with a blank, given as one word, stays whole.
  root.write(root.data() / "my test.sds", GOOD_SDS);
  SRun run = runServer(root, {"../../data/my test.sds"}, signal);
  EXPECT_TRUE(run.m_bEnded) << "the server did not stop";
  EXPECT_EQ(run.m_iStatus, 0) << run.m_sErr;
  EXPECT_NE(run.m_sOut.find("=====\tCooperative mode\t====="), std::string::npos) << run.m_sOut;
  std::vector<std::filesystem::path> logs = logFiles(root.game());
  ASSERT_EQ(logs.size(), 1u);
  // The orderly shutdown ran: the controller's end banner reached the log file.
  EXPECT_EQ(count(readRunFile(logs[0]), UNINIT_BANNER), 1u) << readRunFile(logs[0]);
}
} // namespace

TEST(ServerRun, EndsCleanlyOnSigterm)
{
  runAndStop(SIGTERM);
}

TEST(ServerRun, EndsCleanlyOnSigint)
{
  runAndStop(SIGINT);
}

TEST(ServerRun, EndsCleanlyOnSighup)
{
  runAndStop(SIGHUP);
}

TEST(ServerRun, StartFailuresEndWithAStatusAndTheirReason)
{
  CTempRoot root;
  root.write(root.data() / "startup.cfg", "");
  root.write(root.data() / "empty.sds", "");
  root.write(root.data() / "noname.sds", "mode = 1\n");
  root.write(root.data() / "mode5.sds", "mode = 5\nServerName = \"Test server\"\n");
  const std::string usage = "Usage: " + std::string(KALVEX_EXECUTABLE) + " [options] [SDS]";
  const struct
  {
    std::vector<std::string> m_Args;
    int m_iStatus;
    std::string m_sErr; // first line of standard error
    std::string m_sOut; // first line of standard output, when checked
  } cases[] = {
    {{"../../data/nosuch.sds"}, 1, "!!! ERROR: could not open SDS '../../data/nosuch.sds': No such file or directory", ""},
    {{"../../data"}, 1, "!!! ERROR: could not open SDS '../../data': Is a directory", ""},
    {{"../../data/empty.sds"}, 1, "!!! ERROR: could not open SDS '../../data/empty.sds': the file holds no settings", ""},
    {{"../../data/noname.sds"}, 1, "Can't start server: Empty server name", ""},
    {{"../../data/mode5.sds"}, 1, "Can't start server: Dedicated server mode implementation not found", ""},
    {{}, 1,
     "!!! ERROR: no SDS file on the command line and the Remote Console is off: nothing can start (kalvex --help)", ""},
    {{"--help"}, 0, "", usage},
    {{"--version"}, 0, "", "Kalvex dedicated server " KALVEX_VERSION},
    {{"--bogus", "../../data/mode5.sds"}, 2, std::string(KALVEX_EXECUTABLE) + ": unknown option '--bogus'", ""},
  };
  for (const auto& c : cases)
  {
    std::string label = c.m_Args.empty() ? "(none)" : c.m_Args[0];
    SRun run = runServer(root, c.m_Args);
    EXPECT_TRUE(run.m_bEnded) << label;
    EXPECT_EQ(run.m_iStatus, c.m_iStatus) << label;
    EXPECT_EQ(firstLine(run.m_sErr), c.m_sErr) << label;
    if (!c.m_sOut.empty())
    {
      EXPECT_EQ(firstLine(run.m_sOut), c.m_sOut) << label;
    }
    // No power-scheme talk on a system without power schemes.
    EXPECT_EQ(run.m_sOut.find("power"), std::string::npos) << label;
  }
}

TEST(ServerRun, APortSettingOutOfRangeEndsWithStatus1NamingTheKey)
{
  CTempRoot root;
  root.write(root.data() / "startup.cfg", "");
  const struct
  {
    const char* m_sLine;
    const char* m_sReason;
  } cases[] = {
    {"TCPPort = 70000", "!!! ERROR: TCPPort = 70000 is not a port number (0 to 65535)"},
    {"UDPPort = -1", "!!! ERROR: UDPPort = -1 is not a port number (0 to 65535)"},
    {"DownloaderPort = 65536", "!!! ERROR: DownloaderPort = 65536 is not a port number (0 to 65535)"},
  };
  for (const auto& c : cases)
  {
    root.write(root.data() / "port.sds", std::string(GOOD_SDS) + c.m_sLine + "\n");
    SRun run = runServer(root, {"../../data/port.sds"});
    EXPECT_TRUE(run.m_bEnded) << c.m_sLine;
    EXPECT_EQ(run.m_iStatus, 1) << c.m_sLine;
    EXPECT_EQ(count(run.m_sOut, c.m_sReason), 1u) << run.m_sOut;
  }
}

TEST(ServerRun, TwoStartsInTheSameMinuteShareOneLog)
{
  // A minute that turns between the two starts gives two logs: then the pair runs once more.
  for (int attempt = 0; attempt < 2; ++attempt)
  {
    CTempRoot root;
    root.write(root.data() / "startup.cfg", "");
    root.write(root.data() / "test.sds", GOOD_SDS);
    SRun first = runServer(root, {"../../data/test.sds"}, SIGTERM);
    SRun second = runServer(root, {"../../data/test.sds"}, SIGTERM);
    EXPECT_EQ(first.m_iStatus, 0);
    EXPECT_EQ(second.m_iStatus, 0);
    std::vector<std::filesystem::path> logs = logFiles(root.game());
    if (logs.size() != 1)
      continue;
    std::string log = readRunFile(logs[0]);
    EXPECT_EQ(count(log, UNINIT_BANNER), 2u) << log;
    EXPECT_EQ(count(log, "=====\tCooperative mode\t====="), 2u) << log;
    // The second run begins with a separator that names the date and its process.
    std::size_t separator = log.find("=====\t20");
    ASSERT_NE(separator, std::string::npos) << log;
    EXPECT_GT(separator, log.find(UNINIT_BANNER));
    EXPECT_NE(log.find(" UTC, process ", separator), std::string::npos) << log;
    return;
  }
  ADD_FAILURE() << "the two starts never fell into the same minute";
}

TEST(ServerRun, ALogThatCannotBeOpenedIsReportedAndTheServerRunsOn)
{
  CTempRoot root;
  root.write(root.data() / "startup.cfg", "");
  root.write(root.data() / "test.sds", GOOD_SDS);
  // A folder in the log's place fails the open even for root; this minute's and the next.
  std::time_t now = std::time(nullptr);
  for (std::time_t at : {now, now + 60})
  {
    std::tm local{};
    localtime_r(&at, &local);
    char name[64];
    std::snprintf(name, sizeof(name), "Kalvex_%.2i_%.2i__%.2i_%.2i.log", local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min);
    std::filesystem::create_directory(root.game() / name);
  }
  SRun run = runServer(root, {"../../data/test.sds"}, SIGTERM);
  EXPECT_EQ(run.m_iStatus, 0);
  std::string line = firstLine(run.m_sErr);
  EXPECT_EQ(line.rfind("!!! ERROR: cannot open the log file ", 0), 0u) << line;
  EXPECT_NE(line.find(": Is a directory; the log goes to standard output only"), std::string::npos) << line;
  EXPECT_EQ(count(run.m_sErr, "cannot open the log file"), 1u) << run.m_sErr;
  EXPECT_NE(run.m_sOut.find("=====\tServer uninit\t=====\n"), std::string::npos) << run.m_sOut;
}

TEST(ServerRun, TheTimingGraphIsWrittenBesideTheLog)
{
  CTempRoot root;
  root.write(root.data() / "startup.cfg", "");
  root.write(root.data() / "test.sds", GOOD_SDS);
  SRun run = runServer(root, {"../../data/test.sds"}, SIGTERM);
  EXPECT_EQ(run.m_iStatus, 0);
  std::string png = readRunFile(root.game() / "Kalvex_timing.png");
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The controller runs in the data folder: nothing lands there.
  EXPECT_FALSE(std::filesystem::exists(root.data() / "Kalvex_timing.png"));
}

// A running server's threads each carry a name of their own, so that a thread list of the
// process tells them apart.
TEST(ServerRun, EveryThreadOfARunningServerHasANameOfItsOwn)
{
  CTempRoot root;
  ASSERT_TRUE(writeDogfightRoot(root, "names"));
  std::vector<std::string> names;
  SRun run = runServer(root, {"../../data/names.sds"}, SIGTERM, "... Mission loaded successfully", [&](pid_t pid) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks))
    {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      std::getline(comm, name);
      names.push_back(name);
    }
  });
  EXPECT_EQ(run.m_iStatus, 0) << run.m_sErr;
  ASSERT_NE(run.m_sOut.find("... Mission loaded successfully"), std::string::npos) << run.m_sOut;
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << ::testing::PrintToString(names);
  for (const char* name : {"Controller", "Simulation", "Physics 1", "wclib", "KeepAlive", "DownloadAccept",
                           "DownloadWorker"})
    EXPECT_TRUE(std::binary_search(names.begin(), names.end(), name)) << name << ::testing::PrintToString(names);
}

// The offline log parser is a child of the server: no log, chat log or mission log of a running
// server may stay open in it.
TEST(ServerRun, EveryFileARunningServerHoldsOpenIsCloseOnExec)
{
  CTempRoot root;
  ASSERT_TRUE(writeDogfightRoot(root, "files"));
  std::string settings = readRunFile(root.data() / "startup.cfg");
  const std::size_t chatLog = settings.find("chatlog = 0");
  ASSERT_NE(chatLog, std::string::npos);
  settings.replace(chatLog, 11, "chatlog = 1");
  root.write(root.data() / "startup.cfg", settings);
  std::vector<std::string> files;
  std::vector<std::string> inherited;
  SRun run = runServer(root, {"../../data/files.sds"}, SIGTERM, "... Mission loaded successfully", [&](pid_t pid) {
    const std::filesystem::path process = "/proc/" + std::to_string(pid);
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator(process / "fd", error))
    {
      // Only the server's own files: the standard streams and what the test's caller left open
      // lie outside the game root.
      const std::string number = fd.path().filename().string();
      const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
      if (std::stoi(number) <= STDERR_FILENO || !std::filesystem::is_regular_file(fd.path(), error) ||
          target.rfind(std::filesystem::weakly_canonical(root.root()).string(), 0) != 0)
        continue;
      std::ifstream info(process / "fdinfo" / number);
      std::string key;
      std::string flags;
      while (info >> key >> flags && key != "flags:")
        ;
      files.push_back(target);
      if (key != "flags:" || (std::stoul(flags, nullptr, 8) & O_CLOEXEC) == 0)
        inherited.push_back(target);
    }
  });
  EXPECT_EQ(run.m_iStatus, 0) << run.m_sErr;
  ASSERT_NE(run.m_sOut.find("... Mission loaded successfully"), std::string::npos) << run.m_sOut;
  auto holds = [&](const std::string& part) {
    return std::any_of(files.begin(), files.end(),
                       [&](const std::string& file) { return file.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(holds("/Kalvex_")) << ::testing::PrintToString(files);
  EXPECT_TRUE(holds(".chatlog")) << ::testing::PrintToString(files);
  EXPECT_TRUE(inherited.empty()) << ::testing::PrintToString(inherited);
}

// A server copied with its data tree to another folder reads the bundled scripts that the build
// compiled into that tree, relative to the game root it runs in: the one compiled file taken out
// of the copy is reported by that path, the others load.
TEST(ServerRun, ACopiedServerRunsTheBundledScriptsOfItsDataTree)
{
  CTempRoot root;
  ASSERT_TRUE(writeDogfightRoot(root, "copy"));
  ASSERT_TRUE(std::filesystem::exists(root.data() / "LuaScripts/scb/mission.scb"));
  ASSERT_TRUE(std::filesystem::remove(root.data() / "LuaScripts/scb/flag.scb"));
  const std::filesystem::path copy = root.game() / "kalvex";
  std::filesystem::copy_file(KALVEX_EXECUTABLE, copy);
  SRun run = runServer(root, {"../../data/copy.sds"}, SIGTERM, "... Mission loaded successfully", nullptr, copy.string());
  EXPECT_EQ(run.m_iStatus, 0) << run.m_sErr;
  ASSERT_NE(run.m_sOut.find("... Mission loaded successfully"), std::string::npos) << run.m_sOut;
  EXPECT_EQ(count(run.m_sOut, "file not found: "), 1u) << run.m_sOut;
  EXPECT_NE(run.m_sOut.find("file not found: 'LuaScripts\\scb\\flag.scb'"), std::string::npos) << run.m_sOut;
}

TEST(ServerRun, ManageSdsWritesTheFileInFullAndPrintsItsPath)
{
  CTempRoot root;
  root.write(root.data() / "startup.cfg", "[network]\ntcp_port = 29000\n");
  const char* source = std::getenv("KALVEX_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::string example = readRunFile(std::filesystem::path(source) / "data" / "example.sds");
  ASSERT_FALSE(example.empty());
  root.write(root.game() / "copy.sds", example);
  root.write(root.game() / "expert.sds", "preset = 2\n");

  // A missing file: every key with its default, for the owner alone.
  SRun fresh = runServer(root, {"--manage-sds", "new.sds"});
  EXPECT_EQ(fresh.m_iStatus, 0) << fresh.m_sErr;
  EXPECT_EQ(fresh.m_sOut, "new.sds\n");
  std::string text = readRunFile(root.game() / "new.sds");
  EXPECT_EQ(text.rfind("// Generated by Kalvex\n", 0), 0u);
  for (const char* line : {"\nmode = 1\n", "\nTCPPort = 29000\n", "\nRconPort = 8991\n", "\npreset = 0\n",
                           "\n[rotation]\nrandom = false\n[end]\n", "\nalterVisibility = false\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  struct stat info = {};
  ASSERT_EQ(::stat((root.game() / "new.sds").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The bundled example keeps every byte.
  EXPECT_EQ(runServer(root, {"--manage-sds", "copy.sds"}).m_iStatus, 0);
  EXPECT_EQ(readRunFile(root.game() / "copy.sds"), example);

  // A fixed preset writes its column.
  EXPECT_EQ(runServer(root, {"--manage-sds", "expert.sds"}).m_iStatus, 0);
  text = readRunFile(root.game() / "expert.sds");
  for (const char* line : {"\npenaltyTimeout = 30\n", "\ncoalitionChangeTimeout = 30\n", "\nfinishMissionIfLanded = 1\n",
                           "\nobjectIcons = false\n", "\nalterVisibility = true\n", "\ntechChatAdvices = true\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(ServerRun, ManageSdsFailuresWriteNothing)
{
  CTempRoot root;
  root.write(root.data() / "startup.cfg", "");
  std::filesystem::create_directory(root.game() / "folder.sds");
  const struct
  {
    std::vector<std::string> m_Args;
    int m_iStatus;
    std::string m_sErr;
  } cases[] = {
    {{"--manage-sds", "no/such/folder/x.sds"}, 1, "SDS error: Failed to open sds file"},
    {{"--manage-sds", "folder.sds"}, 1, "!!! ERROR: cannot read SDS 'folder.sds': Is a directory; nothing written"},
    {{"--manage-sds", "a.sds", "b.sds"}, 2,
     std::string(KALVEX_EXECUTABLE) + ": option '--manage-sds' opens no server: drop 'b.sds'"},
  };
  for (const auto& c : cases)
  {
    SRun run = runServer(root, c.m_Args);
    EXPECT_EQ(run.m_iStatus, c.m_iStatus) << c.m_Args[1];
    EXPECT_EQ(firstLine(run.m_sErr), c.m_sErr) << c.m_Args[1];
    EXPECT_EQ(run.m_sOut, "") << c.m_Args[1];
  }
  EXPECT_FALSE(std::filesystem::exists(root.game() / "a.sds"));
}
