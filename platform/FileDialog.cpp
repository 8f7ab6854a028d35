/*
 * Stands in for a file chooser by taking answers from a process-wide queue, oldest first. Each
 * doModal records its request before it looks for an answer, so cancelled choosers are recorded
 * too. One lock guards both the answers and the records.
 */
#include "platform/FileDialog.h"

#include "platform/MessageBox.h"

#include <deque>
#include <mutex>

namespace
{
std::mutex g_Lock;
std::deque<std::string> g_Answers;
std::vector<SFileDialogRecord> g_Records;
constexpr std::size_t MAX_RECORDS = 256;
} // namespace

CFileDialog::CFileDialog(bool open, const std::string& defaultExt, const std::string& fileName, DWORD flags,
                         const std::string& filter)
  : m_bOpen(open), m_sDefaultExt(defaultExt), m_uFlags(flags), m_sFilter(filter), m_sPath(fileName)
{
}

int CFileDialog::doModal()
{
  std::lock_guard lock(g_Lock);
  // Dropping the oldest entry first keeps the list at no more than 256.
  if (g_Records.size() == MAX_RECORDS)
    g_Records.erase(g_Records.begin());
  g_Records.push_back({m_bOpen, m_sDefaultExt, m_uFlags, m_sFilter});
  if (g_Answers.empty())
    return IDCANCEL;
  std::string answer = std::move(g_Answers.front());
  g_Answers.pop_front();
  // An empty answer is used up as well, and m_sPath keeps the name given at construction.
  if (answer.empty())
    return IDCANCEL;
  m_sPath = std::move(answer);
  return IDOK;
}

void queueFileDialogAnswer(const std::string& path)
{
  std::lock_guard lock(g_Lock);
  g_Answers.push_back(path);
}

void clearFileDialogAnswers()
{
  std::lock_guard lock(g_Lock);
  g_Answers.clear();
}

std::vector<SFileDialogRecord> fileDialogRecords()
{
  std::lock_guard lock(g_Lock);
  return g_Records;
}

void clearFileDialogRecords()
{
  std::lock_guard lock(g_Lock);
  g_Records.clear();
}
