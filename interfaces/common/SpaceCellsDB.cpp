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
  m_iCells = m_iUsed = 0;
}

void CSpaceCellsDB::initCells(int cells, int capacity)
{
  std::lock_guard lock(getMX());
  init();
  m_iCells = cells > 0 ? cells : 0;
  allocData(std::size_t(m_iCells) + 4 * std::size_t(capacity > 0 ? capacity : 0));
  m_Offsets.resize(std::size_t(m_iCells));
  m_BlockBases.assign(std::size_t((m_iCells >> BLOCK_SHIFT) + 1), 0);
  for (int i = 0; i < m_iCells; ++i)
  {
    const int block = i >> BLOCK_SHIFT;
    if ((i & ((1 << BLOCK_SHIFT) - 1)) == 0)
      m_BlockBases[std::size_t(block)] = i;
    m_Offsets[std::size_t(i)] = i - m_BlockBases[std::size_t(block)];
  }
  m_iUsed = m_iCells;
}

bool CSpaceCellsDB::add(int cell, std::int32_t element)
{
  std::lock_guard lock(getMX());
  if (!isCell(cell) || cellSize(cell) >= MAX_CELL_COUNT)
    return false;
  // About a quarter more elements each time the area is full.
  if (getDataSize() - std::size_t(m_iUsed) < 4)
    allocData(getDataSize() + 4 + std::size_t(m_iUsed - m_iCells) / 4);
  std::uint8_t* data = getData();
  std::int32_t at = offsetOf(cell) + 1 + 4 * cellSize(cell);
  std::memmove(data + at + 4, data + at, std::size_t(m_iUsed - at));
  std::memcpy(data + at, &element, 4);
  shiftAfter(cell, 4);
  ++data[offsetOf(cell)];
  m_iUsed += 4;
  return true;
}

bool CSpaceCellsDB::remove(int cell, int n)
{
  std::lock_guard lock(getMX());
  if (!isCell(cell) || n < 0 || n >= cellSize(cell))
    return false;
  std::uint8_t* data = getData();
  std::int32_t at = offsetOf(cell) + 1 + 4 * n;
  std::memmove(data + at, data + at + 4, std::size_t(m_iUsed - at - 4));
  shiftAfter(cell, -4);
  --data[offsetOf(cell)];
  m_iUsed -= 4;
  return true;
}

std::int32_t CSpaceCellsDB::cellElement(int cell, int n) const
{
  std::int32_t element = 0;
  std::memcpy(&element, getData() + offsetOf(cell) + 1 + 4 * n, 4);
  return element;
}

void CSpaceCellsDB::shiftAfter(int cell, std::int32_t delta)
{
  const int block = cell >> BLOCK_SHIFT;
  const int blockEnd = std::min(m_iCells, (block + 1) << BLOCK_SHIFT);
  for (int i = cell + 1; i < blockEnd; ++i)
    m_Offsets[std::size_t(i)] += delta;
  for (std::size_t b = std::size_t(block) + 1; b < m_BlockBases.size(); ++b)
    m_BlockBases[b] += delta;
}
