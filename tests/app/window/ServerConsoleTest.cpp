// The real server on the bundled example (README's dogfight server), steered over its remote
// console: with a mission running, the server's own client is the player list's first row, so chat
// and kick commands are taken (the kick of the server itself is refused as such).
#include "TempRoot.h"
#include "tests/app/console/ConsoleClient.h"
#include "tests/support/FreePort.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

// Handed to posix_spawn() so that the server inherits the test's environment; POSIX leaves this
// declaration to the program.
extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

// Reads the file afresh on each call. While the server still writes, the text may stop in the
// middle of a line.
std::string readConsoleFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ServerConsoleTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The data folder links to the bundled one; only the SDS is the test's own.
    const std::filesystem::path source = std::filesystem::path(std::getenv("KALVEX_SOURCE_DIR")) / "data";
    for (const auto& entry : std::filesystem::directory_iterator(source))
      std::filesystem::create_symlink(entry.path(), m_Root.data() / entry.path().filename());
    // Kept in a member because the test connects to this port later; the other ports matter only
    // inside the SDS.
    m_iConsolePort = TestSupport::freeTcpPort();
    std::string sds = readConsoleFile(source / "example.sds");
    const int game = TestSupport::freeTcpPort();
    // The pairs are applied one after another, so with port 40123 "RconPort = 8991" becomes
    // "RconPort = 40123". A pattern that matches nothing leaves the text unchanged without an
    // error, so a changed default in example.sds would show only later, for instance as a failed
    // connection.
    for (const auto& [pattern, value] :
         std::vector<std::pair<std::string, std::string>>{{"RconStart = 0", "RconStart = 1"},
                                                          {"RconPort = 8991", "RconPort = " + std::to_string(m_iConsolePort)},
                                                          {"RconLogin = \"\"", "RconLogin = \"admin\""},
                                                          {"RconPassword = \"\"", "RconPassword = \"secret\""},
                                                          {"28000", std::to_string(game)},
                                                          {"28100", std::to_string(TestSupport::freeTcpPort())}})
      sds = std::regex_replace(sds, std::regex(pattern), value);
    // Written outside the data folder: there, example.sds is a link, and writing to it would
    // change the bundled file.
    m_Root.write(m_Root.root() / "console.sds", sds);
  }
  void TearDown() override
  {
    // With WNOHANG, 0 means the child still runs, while an ended child is reaped by this very
    // call. The test for a positive number matters, as -1 would address any child here and a whole
    // range of processes in kill().
    if (m_Pid > 0 && waitpid(m_Pid, nullptr, WNOHANG) == 0)
    {
      kill(m_Pid, SIGKILL);
      // SIGKILL does not reap the child; this wait does.
      waitpid(m_Pid, nullptr, 0);
    }
  }

  void startServer()
  {
    // The actions run in the child in the order they are added, so the test's own folder and
    // streams stay as they are.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, m_Root.game().c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (m_Root.root() / "stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = KALVEX_EXECUTABLE;
    std::string sds = (m_Root.root() / "console.sds").string();
    char* argv[] = {program.data(), sds.data(), nullptr};
    // posix_spawn() returns the error number itself. EXPECT lets the function go on, so the
    // actions are destroyed after a failure too.
    EXPECT_EQ(posix_spawn(&m_Pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  std::filesystem::path out() const { return m_Root.root() / "stdout.txt"; }
  // Searches the whole output on each pass, so text written before the call counts as well. A
  // server that has died is not noticed: the wait then lasts to its limit.
  bool waitForOutput(const std::string& text, int seconds = 60) const
  {
    for (auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;)
    {
      if (readConsoleFile(out()).find(text) != std::string::npos)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  CTempRoot m_Root;
  int m_iConsolePort = 0;
  pid_t m_Pid = -1;
};
} // namespace

TEST_F(ServerConsoleTest, ChatAndKickAreTakenWhileTheExampleRuns)
{
  startServer();
  ASSERT_TRUE(waitForOutput("... Mission loaded successfully")) << readConsoleFile(out());
  ConsoleTest::CClient console;
  ASSERT_TRUE(console.connectTo(m_iConsolePort));
  // The login and password that SetUp put into the SDS.
  EXPECT_EQ(console.command("auth admin secret"), "STATUS=1");
  // The list reaches the console with the controller's next player list (every 200 updates).
  std::optional<std::string> players;
  for (auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end;)
  {
    players = console.command("getplayerlist");
    if (players && players->find("cId") != std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Asked again because the loop also ends when its 20 seconds run out.
  ASSERT_TRUE(players && players->find("cId") != std::string::npos) << players.value_or("no reply");

  EXPECT_EQ(console.command("chatmsg 0 0 hello all"), "STATUS=1");
  // Id 0 is the server's own client, whose kick is refused; the unknown name below gets a
  // different status.
  EXPECT_EQ(console.command("kick cid 0"), "STATUS=8");
  EXPECT_EQ(console.command("kick name nobody"), "STATUS=9");
  // The two zeros are those of the chatmsg command. The line may reach the file after the reply,
  // hence the wait.
  EXPECT_TRUE(waitForOutput("... chat log string sending 0 0\n")) << readConsoleFile(out());
  EXPECT_EQ(console.command("shutdown"), "STATUS=1");
  // waitpid() leaves this untouched while the child runs, and on Linux WIFEXITED(-1) is false, so
  // a server that never stops fails the check below.
  int status = -1;
  for (auto end = Clock::now() + std::chrono::seconds(30); Clock::now() < end && waitpid(m_Pid, &status, WNOHANG) == 0;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readConsoleFile(out());
  // The number of a reaped child may be used again by the system, so TearDown must not see it.
  m_Pid = -1;
  EXPECT_NE(readConsoleFile(out()).find("=====\tServer uninit\t====="), std::string::npos);
}
