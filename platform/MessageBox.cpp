/*
 * Turns a box into one line for a replaceable hook that a mutex guards.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace
{
std::mutex g_MessageBoxLock;
std::function<void(const std::string&)> g_MessageBoxLog;
} // namespace

int MessageBox(const std::string& text, const std::string& caption, UINT)
{
  std::function<void(const std::string&)> log;
  {
    std::lock_guard lock(g_MessageBoxLock);
    // The hook is copied so that it runs outside the lock and may itself call setMessageBoxLog.
    log = g_MessageBoxLog;
  }
  std::string line = caption.empty() ? text : caption + ": " + text;
  if (log)
    log(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
  return IDOK;
}

void setMessageBoxLog(std::function<void(const std::string& line)> log)
{
  std::lock_guard lock(g_MessageBoxLock);
  g_MessageBoxLog = std::move(log);
}
