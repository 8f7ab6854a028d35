/*
 * Turns termination signals into a flag and a pipe byte, so a loop blocked in poll wakes and
 * handles the exit on its own thread. The pipe is opened before the handlers are set.
 */
#include "platform/ExitSignal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

namespace
{
std::atomic<bool> g_bExitRequested{false};
std::atomic<int> g_iPipeRead{-1};
std::atomic<int> g_iPipeWrite{-1};
std::once_flag g_PipeOnce;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

extern "C" void onExitSignal(int)
{
  // The interrupted code may be about to read errno, which write can change.
  int savedErrno = errno;
  // Set before the byte is written, so a loop woken by that byte finds the flag.
  g_bExitRequested.store(true);
  int fd = g_iPipeWrite.load();
  if (fd >= 0)
  {
    char byte = 1;
    [[maybe_unused]] ssize_t written = write(fd, &byte, 1);
  }
  errno = savedErrno;
}

bool openPipe()
{
  std::call_once(g_PipeOnce, [] {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0)
    {
      g_iPipeRead.store(fds[0]);
      g_iPipeWrite.store(fds[1]);
    }
  });
  return g_iPipeRead.load() >= 0;
}

bool setAction(void (*handler)(int))
{
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // A closed terminal (SIGHUP) stops the server as SIGTERM does, through the orderly shutdown.
  return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0 &&
         sigaction(SIGHUP, &action, nullptr) == 0;
}
} // namespace

bool installExitSignals()
{
  return openPipe() && setAction(onExitSignal);
}

void removeExitSignals()
{
  setAction(SIG_DFL);
}

int exitSignalFd()
{
  return g_iPipeRead.load();
}

bool takeExitRequest()
{
  // Draining comes before taking the flag: a signal in between costs one spare wake-up. In the
  // reverse order its byte could be swallowed and the flag left waiting with nothing to wake the
  // poll.
  int fd = g_iPipeRead.load();
  if (fd >= 0)
  {
    char buffer[64];
    while (read(fd, buffer, sizeof(buffer)) > 0)
    {
    }
  }
  return g_bExitRequested.exchange(false);
}
