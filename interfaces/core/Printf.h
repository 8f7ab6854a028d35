#pragma once
// Formatted output of core.dll (CPrintf) and the formatting helper CVararg.
// CPrintf::print formats a developer trace line. It goes nowhere unless the environment
// variable KALVEX_TRACE is set; then it goes to standard error.
#include <cstdarg>
#include <string>

class CPrintf
{
public:
  static void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static void printV(const char* format, va_list args);
};

// Formats like printf into an owned text: CVararg("%d-%s", 1, "a").str() == "1-a".
class CVararg
{
public:
  CVararg(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const char* str() const { return m_sText.c_str(); }
  const std::string& text() const { return m_sText; }
  operator const char*() const { return m_sText.c_str(); }

private:
  std::string m_sText;
};

// vsnprintf into a std::string of any length.
std::string formatV(const char* format, va_list args);
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
