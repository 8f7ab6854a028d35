#pragma once
// The flight model's fault reporter. A report is formatted printf-style, kept in a bounded list
// of the latest reports (oldest dropped) and written to the log; the reporter answers the level,
// which the reporting operation returns. It never aborts. Several callers report the same fault
// every step: the log takes an identical report (same level, method and text) at most once a
// second, the next logged copy saying how many were held back; the list and the answer are
// unaffected. Texts that come from files are data: pass them as "%s" arguments, never as formats.
#include "interfaces/flightmodel/Result.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace TVK
{
class CDebugInfo
{
public:
  static constexpr std::size_t MAX_REPORTS = 256;
  // Texts whose last log time is remembered for the repeat folding.
  static constexpr std::size_t MAX_FOLDED_TEXTS = 512;
  static constexpr double FOLD_PERIOD = 1.0;

  struct SReport
  {
    RESULT m_iLevel = RESULT_OK;
    std::string m_sMethod;
    std::string m_sText;
  };

  // The two flags are accepted for the callers' sake (they pass 1, 1) and change nothing.
  static RESULT errorMessage(RESULT level, int flag1, int flag2, int line, const char* method, const char* format, ...)
    __attribute__((format(printf, 6, 7)));
  static RESULT errorMessage(RESULT level, int flag1, int flag2, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

  // The kept reports, oldest first.
  static std::vector<SReport> getReports();
  static void clearReports();

  // Where log lines go; an empty sink writes them to standard error.
  using Sink = std::function<void(const std::string& line)>;
  static void setLogSink(Sink sink);
};
} // namespace TVK
