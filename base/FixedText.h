#pragma once
// Texts copied into fixed character fields (aircraft and turret records): cut to the field and
// always terminated.
#include <cstddef>
#include <cstring>

namespace SimulationSystem
{
template <std::size_t N>
void copyFixedText(char (&out)[N], const char* text)
{
  const std::size_t length = text ? strnlen(text, N - 1) : 0;
  std::memcpy(out, text ? text : "", length);
  out[length] = '\0';
}
} // namespace SimulationSystem
