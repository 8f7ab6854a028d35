#include "platform/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace
{
constexpr std::size_t MESSAGE_BOX_RECORDS = 256;
std::mutex g_MessageBoxLock;
std::vector<SMessageBoxRecord> g_MessageBoxRecords;
std::function<void(const std::string&)> g_MessageBoxLog;
int g_iMessageBoxAnswer = IDOK;
bool g_bMessageBoxQuiet = false;
} // namespace

int MessageBox(const std::string& text, const std::string& caption, UINT type)
{
  std::function<void(const std::string&)> log;
  int answer;
  bool quiet;
  {
    std::lock_guard lock(g_MessageBoxLock);
    // Only the latest boxes are kept: a long run must not collect them without end.
    if (g_MessageBoxRecords.size() >= MESSAGE_BOX_RECORDS)
      g_MessageBoxRecords.erase(g_MessageBoxRecords.begin());
    g_MessageBoxRecords.push_back(SMessageBoxRecord{text, caption, type});
    log = g_MessageBoxLog;
    answer = g_iMessageBoxAnswer;
    quiet = g_bMessageBoxQuiet;
  }
  std::string line = caption.empty() ? text : caption + ": " + text;
  if (!quiet)
    std::fprintf(stderr, "%s\n", line.c_str());
  if (log)
    log(line);
  return answer;
}

std::vector<SMessageBoxRecord> messageBoxRecords()
{
  std::lock_guard lock(g_MessageBoxLock);
  return g_MessageBoxRecords;
}

void clearMessageBoxRecords()
{
  std::lock_guard lock(g_MessageBoxLock);
  g_MessageBoxRecords.clear();
}

void setMessageBoxAnswer(int answer)
{
  std::lock_guard lock(g_MessageBoxLock);
  g_iMessageBoxAnswer = answer;
}

void setMessageBoxLog(std::function<void(const std::string& line)> log)
{
  std::lock_guard lock(g_MessageBoxLock);
  g_MessageBoxLog = std::move(log);
}

void setMessageBoxQuiet(bool quiet)
{
  std::lock_guard lock(g_MessageBoxLock);
  g_bMessageBoxQuiet = quiet;
}
