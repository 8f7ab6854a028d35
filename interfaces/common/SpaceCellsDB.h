#pragma once
// Packed cells over a CSpaceDB data area: each cell is a count byte (0 to 255) followed by that
// many 32-bit elements, the cells lying one after the other in index order. Adding or removing an
// element moves the data of every later cell, so it suits sets that change seldom.
#include "interfaces/common/SpaceDB.h"

#include <cstdint>
#include <vector>

class CSpaceCellsDB : public CSpaceDB
{
public:
  static constexpr int MAX_CELL_COUNT = 255;

  void close() override;
  // cells empty cells with room for capacity elements before the area must grow.
  virtual void initCells(int cells, int capacity);
  // Appends after the cell's last element; false when the cell already holds 255.
  virtual bool add(int cell, std::int32_t element);
  // Takes the n-th element out; false unless 0 <= n < the cell's count.
  virtual bool remove(int cell, int n);

  int getCellCount() const { return m_iCells; }
  int getUsedBytes() const { return m_iUsed; }

protected:
  bool isCell(int cell) const { return cell >= 0 && cell < m_iCells; }
  // The count and the n-th element of a valid cell (elements are unaligned, so they are copied).
  int cellSize(int cell) const { return getData()[m_Offsets[std::size_t(cell)]]; }
  std::int32_t cellElement(int cell, int n) const;

private:
  std::vector<std::int32_t> m_Offsets;
  int m_iCells = 0;
  int m_iUsed = 0;
};
