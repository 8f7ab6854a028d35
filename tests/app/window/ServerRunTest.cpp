// Starts the real server in a game-root-like folder and stops it as an administrator would.
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

bool hasLogFile(const std::filesystem::path& folder)
{
  for (const auto& entry : std::filesystem::directory_iterator(folder))
  {
    std::string name = entry.path().filename().string();
    if (name.rfind("Kalvex_", 0) == 0 && entry.path().extension() == ".log")
      return true;
  }
  return false;
}

std::string readFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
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

void runAndStop(int signal)
{
  CTempRoot root;
  root.write(root.data() / "startup.cfg", "");
  root.write(root.data() / "test.sds", "mode = 0\nServerName = \"Test server\"\n");
  std::filesystem::path out = root.root() / "stdout.txt";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, root.game().c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char program[] = KALVEX_EXECUTABLE;
  char sds[] = "../../data/test.sds";
  char* argv[] = {program, sds, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  auto end = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < end && !hasLogFile(root.game()))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Lets the window reach its loop; a signal before that is kept and handled there too.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(pid, signal);

  int status = 0;
  bool ended = waitExit(pid, status, std::chrono::seconds(5));
  if (!ended)
  {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(ended) << "the server did not stop";
  EXPECT_TRUE(hasLogFile(root.game()));
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string printed = readFile(out);
  EXPECT_NE(printed.find("NOTICE: "), std::string::npos) << printed; // the log view goes to stdout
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
