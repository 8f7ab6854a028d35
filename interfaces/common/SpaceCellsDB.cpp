/*
 * Keeps many small lists of 32-bit values packed in one byte area, so that a change moves little
 * memory. An element's place is the base of its block, plus the cell's offset in the block, plus
 * one count byte and four bytes for each element before it. Adding and removing slide the rest of
 * the block by four bytes, and the later offsets, the count byte, the filled bit and the used
 * totals must all follow under the same exclusive lock. cellElement and the private helpers take
 * no lock and rely on their caller's.
 */
#include "interfaces/common/SpaceCellsDB.h"

#include <algorithm>
#include <cstring>
#include <mutex>

void CSpaceCellsDB::close()
{
  std::lock_guard lock(getMX());
  CSpaceDB::close();
  m_Offsets.clear();
  m_BlockBases.clear();
  m_BlockUsed.clear();
  m_Filled.clear();
  m_iCells = m_iUsed = 0;
}

void CSpaceCellsDB::initCells(int cells, int capacity)
{
  std::lock_guard lock(getMX());
  // init runs close, which takes the recursive mutex a second time. Emptying the area first
  // matters: allocData zeroes only new bytes, and the zeros are the cells' counts.
  init();
  m_iCells = cells > 0 ? cells : 0;
  const std::size_t spare = 4 * std::size_t(capacity > 0 ? capacity : 0);
  allocData(std::size_t(m_iCells) + spare);
  const std::size_t blocks = std::size_t(m_iCells + BLOCK_CELLS - 1) >> BLOCK_SHIFT;
  // The spare room is shared out among the blocks; the last one also takes what is left over.
  const std::int32_t share = blocks ? std::int32_t(spare / blocks) & ~3 : 0;
  m_BlockBases.assign(blocks + 1, 0);
  m_BlockUsed.assign(blocks, 0);
  // For 2500 cells and capacity 1000 there are 3 blocks and 4000 spare bytes, a share of 1332
  // each. The bases become 0, 2356 and 4712, and the end, first 6496, is then set to the area's
  // 6500.
  for (std::size_t b = 0; b < blocks; ++b)
  {
    m_BlockUsed[b] = std::min(BLOCK_CELLS, m_iCells - int(b << BLOCK_SHIFT));
    m_BlockBases[b + 1] = m_BlockBases[b] + m_BlockUsed[b] + share;
  }
  m_BlockBases[blocks] = std::int32_t(getDataSize());
  m_Offsets.resize(std::size_t(m_iCells));
  m_Filled.assign((std::size_t(m_iCells) + 63) / 64, 0);
  // An empty cell is just its count byte, so its offset equals its index within the block.
  for (int i = 0; i < m_iCells; ++i)
    m_Offsets[std::size_t(i)] = i & (BLOCK_CELLS - 1);
  m_iUsed = m_iCells;
}

bool CSpaceCellsDB::add(int cell, std::int32_t element)
{
  std::lock_guard lock(getMX());
  if (!isCell(cell) || cellSize(cell) >= MAX_CELL_COUNT)
    return false;
  const std::size_t block = std::size_t(cell >> BLOCK_SHIFT);
  if (m_BlockUsed[block] + 4 > blockRoom(block))
  {
    // About a quarter more elements than the block holds.
    const int elements = (m_BlockUsed[block] - std::min(BLOCK_CELLS, m_iCells - int(block << BLOCK_SHIFT))) / 4;
    // At least 16 bytes are asked for; a block with 100 elements asks for 4 * 25 = 100.
    widenBlock(block, 4 * std::max(4, elements / 4));
  }
  // Fetched only after widenBlock, which may reallocate the area.
  std::uint8_t* data = getData();
  const std::int32_t at = offsetOf(cell) + 1 + 4 * cellSize(cell);
  const std::int32_t end = m_BlockBases[block] + m_BlockUsed[block];
  std::memmove(data + at + 4, data + at, std::size_t(end - at));
  std::memcpy(data + at, &element, 4);
  shiftInBlock(cell, 4);
  ++data[offsetOf(cell)];
  markFilled(cell, true);
  m_BlockUsed[block] += 4;
  m_iUsed += 4;
  return true;
}

bool CSpaceCellsDB::remove(int cell, int n)
{
  std::lock_guard lock(getMX());
  if (!isCell(cell) || n < 0 || n >= cellSize(cell))
    return false;
  const std::size_t block = std::size_t(cell >> BLOCK_SHIFT);
  std::uint8_t* data = getData();
  const std::int32_t at = offsetOf(cell) + 1 + 4 * n;
  const std::int32_t end = m_BlockBases[block] + m_BlockUsed[block];
  // The cell's own later elements move down too, so their order is kept.
  std::memmove(data + at, data + at + 4, std::size_t(end - at - 4));
  shiftInBlock(cell, -4);
  // When the count reaches 0 the filled bit is cleared, and cellSize then answers without reading
  // the area.
  markFilled(cell, --data[offsetOf(cell)] != 0);
  m_BlockUsed[block] -= 4;
  m_iUsed -= 4;
  return true;
}

std::int32_t CSpaceCellsDB::cellElement(int cell, int n) const
{
  std::int32_t element = 0;
  std::memcpy(&element, getData() + offsetOf(cell) + 1 + 4 * n, 4);
  return element;
}

void CSpaceCellsDB::widenBlock(std::size_t block, std::int32_t bytes)
{
  const std::size_t blocks = m_BlockUsed.size();
  std::size_t lender = block + 1;
  // Only later blocks can lend. If block 1 has 10 spare bytes and block 2 has 40, a request for 16
  // passes over block 1 and moves both up by 16, leaving block 2 with 24 spare.
  while (lender < blocks && blockRoom(lender) - m_BlockUsed[lender] < bytes)
    ++lender;
  if (lender == blocks)
  {
    // No block can spare it: the area grows at its end, which the last block takes.
    allocData(getDataSize() + std::size_t(bytes));
    m_BlockBases[blocks] += bytes;
    lender = blocks - 1;
  }
  // The blocks between move up into the lender's spare room.
  const std::int32_t from = m_BlockBases[block + 1], to = m_BlockBases[lender] + m_BlockUsed[lender];
  if (lender > block)
    std::memmove(getData() + from + bytes, getData() + from, std::size_t(to - from));
  // Only the bases change, because cell offsets are relative to them.
  for (std::size_t b = block + 1; b <= lender; ++b)
    m_BlockBases[b] += bytes;
}

void CSpaceCellsDB::shiftInBlock(int cell, std::int32_t delta)
{
  // The last block may hold fewer than 1024 cells.
  const int blockEnd = std::min(m_iCells, ((cell >> BLOCK_SHIFT) + 1) << BLOCK_SHIFT);
  for (int i = cell + 1; i < blockEnd; ++i)
    m_Offsets[std::size_t(i)] += delta;
}

void CSpaceCellsDB::markFilled(int cell, bool filled)
{
  const std::uint64_t bit = std::uint64_t(1) << (cell & 63);
  std::uint64_t& word = m_Filled[std::size_t(cell >> 6)];
  word = filled ? word | bit : word & ~bit;
}
