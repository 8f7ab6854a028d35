/*
 * Turns a fault into a kept record and, unless the same one was logged within the fold period, a
 * log line. Both public entry points format their arguments and pass through one routine, which
 * updates the shared state under a mutex and then writes the line after releasing it. A map finds
 * the last log time of a text, and a list beside it orders the same keys by age, so the two must
 * change together.
 */
#include "interfaces/flightmodel/DebugInfo.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <unordered_map>

namespace TVK
{
namespace
{
using Clock = std::chrono::steady_clock;

struct SFolded
{
  Clock::time_point m_LastLogged;
  unsigned m_uHeldBack = 0;
  // This text's node in m_Ages. List iterators survive splicing, so it stays valid as the order
  // changes.
  std::list<std::string>::iterator m_Age;
};

struct SReporterState
{
  std::mutex m_Lock;
  std::deque<CDebugInfo::SReport> m_Reports;
  std::unordered_map<std::string, SFolded> m_Folded;
  // Keys of m_Folded, least recently logged first.
  std::list<std::string> m_Ages;
  CDebugInfo::Sink m_Sink;
};

SReporterState& state()
{
  // Built on first use, so a report made during static initialisation already finds it ready.
  static SReporterState s_State;
  return s_State;
}

std::string formatText(const char* format, va_list args)
{
  if (!format)
    return {};
  // The measuring pass uses up its argument list, so it runs on a copy and leaves args for the
  // second pass.
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0)
    return {};
  std::string text(std::size_t(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(std::size_t(length));
  return text;
}

std::string logLine(RESULT level, int line, const std::string& method, const std::string& text)
{
  std::string out = "!!! ERROR: TVK [" + std::to_string(level) + "]";
  if (!method.empty())
    out += " " + method;
  if (line > 0)
    out += " (line " + std::to_string(line) + ")";
  out += ": ";
  if (level == RESULT_ASSERTE && text.compare(0, 8, "ASSERTE!") != 0)
    out += "ASSERTE! ";
  return out + text;
}

// Whether the report goes to the log now; held-back receives the copies held back before it.
bool takeForLog(SReporterState& s, const std::string& key, unsigned& heldBack)
{
  const Clock::time_point now = Clock::now();
  auto found = s.m_Folded.find(key);
  if (found != s.m_Folded.end())
  {
    SFolded& folded = found->second;
    // Time counts from the last logged copy, not the last report. Copies at 0, 0.3, 0.6 and 1.1 s
    // log the first and the fourth, the latter with 2 held back.
    if (std::chrono::duration<double>(now - folded.m_LastLogged).count() < CDebugInfo::FOLD_PERIOD)
    {
      ++folded.m_uHeldBack;
      return false;
    }
    heldBack = folded.m_uHeldBack;
    folded.m_uHeldBack = 0;
    folded.m_LastLogged = now;
    s.m_Ages.splice(s.m_Ages.end(), s.m_Ages, folded.m_Age);
    return true;
  }
  if (s.m_Folded.size() >= CDebugInfo::MAX_FOLDED_TEXTS)
  {
    // The map entry goes first, because its key is read from the front node that the next line
    // destroys. Any held-back count of that text goes with it.
    s.m_Folded.erase(s.m_Ages.front());
    s.m_Ages.pop_front();
  }
  s.m_Ages.push_back(key);
  s.m_Folded.emplace(key, SFolded{now, 0, std::prev(s.m_Ages.end())});
  heldBack = 0;
  return true;
}

RESULT report(RESULT level, int line, const char* method, const char* format, va_list args)
{
  CDebugInfo::SReport entry{level, method ? method : "", formatText(format, args)};
  SReporterState& s = state();
  std::string out;
  CDebugInfo::Sink sink;
  {
    std::lock_guard lock(s.m_Lock);
    // The line number is left out, so the same text from two lines of one method folds together.
    const std::string key = std::to_string(level) + '\x1f' + entry.m_sMethod + '\x1f' + entry.m_sText;
    unsigned heldBack = 0;
    if (takeForLog(s, key, heldBack))
    {
      out = logLine(level, line, entry.m_sMethod, entry.m_sText);
      if (heldBack > 0)
        out += " (" + std::to_string(heldBack) + " identical reports held back)";
      sink = s.m_Sink;
    }
    if (s.m_Reports.size() >= CDebugInfo::MAX_REPORTS)
      s.m_Reports.pop_front();
    // Kept even when the log line is held back. The entry is moved from, so the key and the line
    // must be built before this.
    s.m_Reports.push_back(std::move(entry));
  }
  // The sink runs on a copy with the lock released: the mutex is not recursive, so a sink that
  // reports or reads the reports would otherwise deadlock.
  if (!out.empty())
  {
    if (sink)
      sink(out);
    else
      std::fprintf(stderr, "%s\n", out.c_str());
  }
  return level;
}
} // namespace

RESULT CDebugInfo::errorMessage(RESULT level, int, int, int line, const char* method, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const RESULT answer = report(level, line, method, format, args);
  va_end(args);
  return answer;
}

RESULT CDebugInfo::errorMessage(RESULT level, int, int, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const RESULT answer = report(level, 0, nullptr, format, args);
  va_end(args);
  return answer;
}

std::vector<CDebugInfo::SReport> CDebugInfo::getReports()
{
  SReporterState& s = state();
  std::lock_guard lock(s.m_Lock);
  return {s.m_Reports.begin(), s.m_Reports.end()};
}

void CDebugInfo::clearReports()
{
  SReporterState& s = state();
  std::lock_guard lock(s.m_Lock);
  s.m_Reports.clear();
}

void CDebugInfo::setLogSink(Sink sink)
{
  SReporterState& s = state();
  std::lock_guard lock(s.m_Lock);
  s.m_Sink = std::move(sink);
}
} // namespace TVK
