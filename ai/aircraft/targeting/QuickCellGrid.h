#pragma once
// The target search's square score matrix, row-major. A cell asked for out of range is reported
// and answered by a spare cell, so a search pass never writes outside the matrix.
#include <cstdint>
#include <vector>

namespace AI
{
class CQuickCellGrid
{
public:
  // n x n cells, all 0.
  void resize(std::uint32_t n);
  float& at(std::uint32_t row, std::uint32_t column);
  std::uint32_t getSize() const { return m_uSize; }

private:
  std::uint32_t m_uSize = 0;
  std::vector<float> m_Cells;
  float m_fSpare = 0.0f;
};
} // namespace AI
