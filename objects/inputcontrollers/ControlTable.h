#pragma once
// A row of a player controller's table of named controls.
#include <cstdint>

namespace SimulationSystem
{
struct SControlEntry
{
  std::int32_t m_iId;
  int m_iKind;
  const char* m_pName;
  const char* m_pCurve;
};
} // namespace SimulationSystem
