/*
 * Bounded conversions between strings, fixed-size char fields and raw message bytes, shared by the
 * controller's sources.
 */
#pragma once
// Small text and byte helpers of the controller's sources.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace ControllerText
{
inline void copyText(char* field, std::size_t size, const std::string& text)
{
  // Text longer than the field is cut to size - 1 characters and still ends in a zero.
  std::snprintf(field, size, "%s", text.c_str());
}

inline std::string lower(std::string text)
{
  for (char& c : text)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

inline std::string payloadText(const std::uint8_t* data, std::size_t size)
{
  if (!data || size == 0)
    return std::string();
  const char* text = reinterpret_cast<const char*>(data);
  return std::string(text, strnlen(text, size));
}

inline std::int32_t readI32(const std::uint8_t* data)
{
  std::int32_t value;
  // Copied rather than cast, since payload bytes need not be aligned; the caller guarantees four
  // readable bytes.
  std::memcpy(&value, data, 4);
  return value;
}
} // namespace ControllerText
