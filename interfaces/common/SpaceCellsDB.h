#pragma once
// Packed cells over a CSpaceDB data area: each cell is a count byte (0 to 255) followed by that
// many 32-bit elements, the cells lying one after the other in index order. The cells come in
// blocks of 1024, each block with spare room at its end, so adding or removing an element moves
// only the later cells of its block; a block out of room borrows from the next block with some.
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
  // Count bytes and elements held, without the spare room.
  int getUsedBytes() const { return m_iUsed; }

protected:
  bool isCell(int cell) const { return cell >= 0 && cell < m_iCells; }
  // The count and the n-th element of a valid cell (elements are unaligned, so they are copied).
  int cellSize(int cell) const { return isFilled(cell) ? getData()[offsetOf(cell)] : 0; }
  std::int32_t cellElement(int cell, int n) const;
  // Whether any of count (1 to 64) valid cells from first on holds an element: one or two words
  // of the filled bits instead of a look per cell.
  bool anyFilled(int first, int count) const
  {
    const std::size_t word = std::size_t(first >> 6);
    const int shift = first & 63;
    std::uint64_t bits = m_Filled[word] >> shift;
    if (shift + count > 64)
      bits |= m_Filled[word + 1] << (64 - shift);
    return (count >= 64 ? bits : bits & ((std::uint64_t(1) << count) - 1)) != 0;
  }

private:
  static constexpr int BLOCK_SHIFT = 10;
  static constexpr int BLOCK_CELLS = 1 << BLOCK_SHIFT;
  // Offsets are kept relative to the base of the cell's block.
  std::int32_t offsetOf(int cell) const
  {
    return m_BlockBases[std::size_t(cell >> BLOCK_SHIFT)] + m_Offsets[std::size_t(cell)];
  }
  std::int32_t blockRoom(std::size_t block) const { return m_BlockBases[block + 1] - m_BlockBases[block]; }
  // Makes at least bytes of spare room at the end of block, moving the blocks after it up.
  void widenBlock(std::size_t block, std::int32_t bytes);
  void shiftInBlock(int cell, std::int32_t delta);
  // Most cells are empty: one bit per cell answers for them without reaching into the area.
  bool isFilled(int cell) const { return (m_Filled[std::size_t(cell >> 6)] >> (cell & 63) & 1) != 0; }
  void markFilled(int cell, bool filled);

  std::vector<std::int32_t> m_Offsets;
  // One base per block and the end of the last block's room after them.
  std::vector<std::int32_t> m_BlockBases;
  std::vector<std::int32_t> m_BlockUsed;
  std::vector<std::uint64_t> m_Filled;
  int m_iCells = 0;
  int m_iUsed = 0;
};
