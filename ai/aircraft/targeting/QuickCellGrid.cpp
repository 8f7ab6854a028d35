#include "ai/aircraft/targeting/QuickCellGrid.h"

#include "interfaces/core/Error.h"

namespace AI
{
void CQuickCellGrid::resize(std::uint32_t n)
{
  m_uSize = n;
  m_Cells.assign(std::size_t(n) * n, 0.0f);
}

float& CQuickCellGrid::at(std::uint32_t row, std::uint32_t column)
{
  if (row < m_uSize && column < m_uSize)
    return m_Cells[std::size_t(row) * m_uSize + column];
  // A log line where the desktop server showed a modal box: a server never blocks on it.
  CGlobalError::ms_pErr->message("CQuickCellGrid::at", "Quick cell is out of range! Targeting will fail!");
  return m_fSpare;
}
} // namespace AI
