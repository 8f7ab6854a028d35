/*
 * Builds printf-style text of any length by measuring first and then writing into a buffer of that
 * size; the variadic functions forward to the va_list ones.
 */
#include "interfaces/core/Printf.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

std::string formatV(const char* format, va_list args)
{
  if (!format)
    return {};
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // Covers both empty output and a formatting error, which is reported as a negative length.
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
  // Tested before formatting, so a disabled trace costs little. Any value enables it, even "0".
  if (!std::getenv("KALVEX_TRACE"))
    return;
  std::string text = formatV(format, args);
  std::fputs(text.c_str(), stderr);
}

CVararg::CVararg(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  m_sText = formatV(format, args);
  va_end(args);
}
