#pragma once
// The path of configuration blocks to a faulty value, as the aircraft's configuration error
// texts end with it.
#include <cstdint>
#include <string>

namespace SimulationSystem
{
struct SBlockInfo
{
  std::string m_sName;
  // −1: the block is not indexed.
  std::int32_t m_iIndex = -1;
  // The inner block on the way; null at the end.
  const SBlockInfo* m_pNext = nullptr;
};

// The text the aircraft's configuration readers compose a report in (simulation thread only).
std::string& planeConfigErrorText();

// Appends "\n\nBlock [A=1]->[B]->[C=2]" for the chain from info (the line breaks with first set).
void addBlockPathToErrorText(const SBlockInfo* info, bool first);
} // namespace SimulationSystem
