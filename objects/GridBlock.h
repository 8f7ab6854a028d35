#pragma once
// What the world's spatial grid keeps for a body: the cells it is filed in (the grid uses the
// first; −1 is the grid's outside list) and the bounds of its cell, so the world files it again
// only when it leaves them.
#include <cstdint>

namespace SimulationSystem
{
struct SGridBlock
{
  std::int32_t m_Cells[4] = {};
  std::uint8_t m_iCellCount = 0;
  // Min x, min z, max x, max z.
  float m_Bounds[4] = {};
};
} // namespace SimulationSystem
