/*
 * Formats error reports, remembers the latest text and place with a running count, and passes each
 * report to a replaceable sink or standard error. The state is file-level and guarded by one
 * mutex, so all CError objects share it.
 */
#include "interfaces/core/Error.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace
{
std::mutex g_ErrorLock;
std::string g_sLastText;
std::string g_sLastPlace;
unsigned g_uCount = 0;
CError::Sink g_Sink;
CError g_Error;
} // namespace

CError* CGlobalError::ms_pErr = &g_Error;

void CError::message(const char* place, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  messageV(place, format, args);
  va_end(args);
}

void CError::messageV(const char* place, const char* format, va_list args)
{
  va_list copy;
  // Measuring consumes a va_list, so it works on a copy and args stays fresh for the real
  // formatting.
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::vector<char> buffer(std::size_t(length > 0 ? length : 0) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);

  std::string placeText = place ? place : "";
  std::string text = buffer.data();
  Sink sink;
  {
    std::lock_guard lock(g_ErrorLock);
    g_sLastText = text;
    g_sLastPlace = placeText;
    ++g_uCount;
    // The sink is copied under the lock but called after its release, so it can call lastText or
    // setSink without deadlocking.
    sink = g_Sink;
  }
  if (sink)
    sink(placeText, text);
  else
    std::fprintf(stderr, "%s: %s\n", placeText.c_str(), text.c_str());
}

std::string CError::lastText() const
{
  std::lock_guard lock(g_ErrorLock);
  return g_sLastText;
}

std::string CError::lastPlace() const
{
  std::lock_guard lock(g_ErrorLock);
  return g_sLastPlace;
}

unsigned CError::count() const
{
  std::lock_guard lock(g_ErrorLock);
  return g_uCount;
}

void CError::setSink(Sink sink)
{
  std::lock_guard lock(g_ErrorLock);
  g_Sink = std::move(sink);
}
