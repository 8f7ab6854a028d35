#pragma once
// Text from outside (a player's name, a requested file name) made fit for one log line.
#include <cstddef>
#include <string>

namespace SimulationSystem
{
// At most maxLength bytes, control bytes replaced by '?', so the text cannot forge log lines.
inline std::string printableText(const std::string& text, std::size_t maxLength)
{
  std::string out = text.substr(0, maxLength);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = '?';
  return out;
}
} // namespace SimulationSystem
