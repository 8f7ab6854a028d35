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
  int cellSize(int cell) const { return getData()[offsetOf(cell)]; }
  std::int32_t cellElement(int cell, int n) const;

private:
  // Offsets are kept per block of cells relative to the block's base, so a change moves the
  // offsets of one block and the bases after it instead of every later cell's.
  static constexpr int BLOCK_SHIFT = 10;
  std::int32_t offsetOf(int cell) const
  {
    return m_BlockBases[std::size_t(cell >> BLOCK_SHIFT)] + m_Offsets[std::size_t(cell)];
  }
  // Every cell after cell moves by delta bytes.
  void shiftAfter(int cell, std::int32_t delta);

  std::vector<std::int32_t> m_Offsets;
  std::vector<std::int32_t> m_BlockBases;
  int m_iCells = 0;
  int m_iUsed = 0;
};
