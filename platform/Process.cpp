/*
 * Wraps the working folder, executable path, command line and SIGPIPE setting; the folder and path
 * calls use error_code overloads, so a filesystem failure comes back as an empty string or false.
 */
#include "platform/Process.h"

#include <csignal>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace
{
std::mutex g_commandLineLock;
std::vector<std::string> g_commandLine;
} // namespace

std::string ToNativePath(std::string path)
{
  for (char& c : path)
    if (c == '\\')
      c = '/';
  return path;
}

std::string GetCurrentFolder()
{
  std::error_code error;
  auto path = std::filesystem::current_path(error);
  return error ? std::string() : path.string();
}

bool SetCurrentFolder(const std::string& path)
{
  std::error_code error;
  std::filesystem::current_path(ToNativePath(path), error);
  return !error;
}

std::string GetExecutablePath()
{
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

void SetCommandLineArgs(int argc, char** argv)
{
  // Built before locking, so the lock is held only for the move; index 0, the program name, is
  // skipped.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.emplace_back(argv[i]);
  std::lock_guard lock(g_commandLineLock);
  g_commandLine = std::move(args);
}

std::vector<std::string> GetCommandLineArgs()
{
  std::lock_guard lock(g_commandLineLock);
  return g_commandLine;
}

void IgnoreBrokenPipes()
{
  // With the signal ignored, a write to a closed pipe or socket fails with EPIPE instead.
  std::signal(SIGPIPE, SIG_IGN);
}
