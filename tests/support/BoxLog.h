#pragma once
// A test's log of message boxes: while it lives, the lines the boxes write (as the server's log
// gets them) are kept here instead of going to standard error.
#include "platform/MessageBox.h"

#include <mutex>
#include <string>
#include <vector>

namespace TestSupport
{
class CBoxLog
{
public:
  CBoxLog()
  {
    setMessageBoxLog([this](const std::string& line) {
      std::lock_guard lock(m_Lock);
      m_vLines.push_back(line);
    });
  }
  ~CBoxLog() { setMessageBoxLog(nullptr); }
  CBoxLog(const CBoxLog&) = delete;
  CBoxLog& operator=(const CBoxLog&) = delete;

  std::vector<std::string> lines() const
  {
    std::lock_guard lock(m_Lock);
    return m_vLines;
  }
  void clear()
  {
    std::lock_guard lock(m_Lock);
    m_vLines.clear();
  }

private:
  mutable std::mutex m_Lock;
  std::vector<std::string> m_vLines;
};
} // namespace TestSupport
