#include "interfaces/core/Printf.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace
{
std::mutex g_PrintfLock;
CPrintf::Sink g_PrintfSink;
std::string g_sPrintfLast;
unsigned g_uPrintfCount = 0;
} // namespace

std::string formatV(const char* format, va_list args)
{
  if (!format)
    return {};
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0)
    return {};
  std::vector<char> buffer(std::size_t(length) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data(), std::size_t(length));
}

std::string format(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string text = formatV(format, args);
  va_end(args);
  return text;
}

void CPrintf::print(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  printV(format, args);
  va_end(args);
}

void CPrintf::printV(const char* format, va_list args)
{
  std::string text = formatV(format, args);
  Sink sink;
  {
    std::lock_guard lock(g_PrintfLock);
    g_sPrintfLast = text;
    ++g_uPrintfCount;
    sink = g_PrintfSink;
  }
  if (sink)
    sink(text);
  else if (std::getenv("KALVEX_TRACE"))
    std::fputs(text.c_str(), stderr);
}

void CPrintf::setSink(Sink sink)
{
  std::lock_guard lock(g_PrintfLock);
  g_PrintfSink = std::move(sink);
}

std::string CPrintf::lastText()
{
  std::lock_guard lock(g_PrintfLock);
  return g_sPrintfLast;
}

unsigned CPrintf::count()
{
  std::lock_guard lock(g_PrintfLock);
  return g_uPrintfCount;
}

CVararg::CVararg(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  m_sText = formatV(format, args);
  va_end(args);
}
