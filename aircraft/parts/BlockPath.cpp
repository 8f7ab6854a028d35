#include "aircraft/parts/BlockPath.h"

#include <cstdio>

namespace SimulationSystem
{
std::string& planeConfigErrorText()
{
  static std::string text;
  return text;
}

void addBlockPathToErrorText(const SBlockInfo* info, bool first)
{
  // Each piece is formatted on its own, a long name cut at the buffer.
  constexpr std::size_t PIECE = 4096;
  char piece[PIECE];
  std::string& text = planeConfigErrorText();
  for (; info; info = info->m_pNext, first = false)
  {
    text += first ? "\n\nBlock [" : "->[";
    std::snprintf(piece, sizeof(piece), "%s", info->m_sName.c_str());
    text += piece;
    if (info->m_iIndex >= 0)
    {
      std::snprintf(piece, sizeof(piece), "=%i", info->m_iIndex);
      text += piece;
    }
    text += "]";
  }
}
} // namespace SimulationSystem
