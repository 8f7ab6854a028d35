/*
 * Runs a child with its stdin and stdout on two pipes and exchanges newline-ended text with it.
 * send writes to one pipe; expect polls the other through readAvailable, which cuts the bytes into
 * lines. Lines stay in m_Lines, each with a flag at the same index in m_Taken, so they can be
 * matched in another order than they came.
 */
#include "PeerProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

CPeerProcess::~CPeerProcess()
{
  kill();
}

bool CPeerProcess::start(const std::string& path)
{
  int toChild[2], fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
    return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The descriptors dup2 makes do not carry O_CLOEXEC, so the child keeps just these two pipe
  // ends.
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  extern char** environ;
  int result = posix_spawn(&m_iPid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // If the parent kept the child's ends open, a quit child would cause neither EPIPE in send nor
  // end of file in readAvailable.
  close(toChild[0]);
  close(fromChild[1]);
  m_iIn = toChild[1];
  m_iOut = fromChild[0];
  if (result != 0)
    m_iPid = -1;
  return result == 0;
}

void CPeerProcess::send(const std::string& line)
{
  if (m_iIn < 0)
    return;
  const std::string text = line + "\n";
  // A peer that has already quit must not take the test down with it: the write's SIGPIPE is held
  // for this thread and dropped.
  sigset_t pipeSignal, saved;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &saved);
  if (write(m_iIn, text.data(), text.size()) < 0 && errno == EPIPE)
  {
    // The zero timeout takes a pending SIGPIPE without waiting; left pending, it would strike when
    // the mask is restored.
    const timespec none{0, 0};
    sigtimedwait(&pipeSignal, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

void CPeerProcess::readAvailable(int timeoutMs)
{
  pollfd p{m_iOut, POLLIN, 0};
  if (m_iOut < 0 || poll(&p, 1, timeoutMs) <= 0)
    return;
  char buffer[4096];
  ssize_t got = read(m_iOut, buffer, sizeof(buffer));
  if (got <= 0)
    return;
  m_sPending.append(buffer, std::size_t(got));
  // "ab\ncd" yields the line "ab" and leaves "cd" pending until its newline comes.
  std::size_t end;
  while ((end = m_sPending.find('\n')) != std::string::npos)
  {
    m_Lines.push_back(m_sPending.substr(0, end));
    m_Taken.push_back(false);
    m_sPending.erase(0, end + 1);
  }
}

std::string CPeerProcess::expect(const std::string& prefix, int timeoutMs)
{
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;)
  {
    for (std::size_t i = 0; i < m_Lines.size(); ++i)
    {
      if (!m_Taken[i] && m_Lines[i].compare(0, prefix.size(), prefix) == 0)
      {
        m_Taken[i] = true;
        return m_Lines[i];
      }
    }
    // Tested after the scan, so a timeout of 0 still finds a line read earlier.
    if (std::chrono::steady_clock::now() >= deadline)
      return "";
    readAvailable(5);
  }
}

// Reads nothing from the pipe: it knows just the lines that expect has pulled in and not yet
// returned.
bool CPeerProcess::seen(const std::string& prefix) const
{
  for (std::size_t i = 0; i < m_Lines.size(); ++i)
  {
    if (!m_Taken[i] && m_Lines[i].compare(0, prefix.size(), prefix) == 0)
      return true;
  }
  return false;
}

void CPeerProcess::kill()
{
  if (m_iPid > 0)
  {
    ::kill(m_iPid, SIGKILL);
    waitpid(m_iPid, nullptr, 0);
    // Makes a second call, such as the destructor's, skip the signal and the wait.
    m_iPid = -1;
  }
  if (m_iIn >= 0)
    close(m_iIn);
  if (m_iOut >= 0)
    close(m_iOut);
  m_iIn = m_iOut = -1;
}
