#pragma once
// Spatial databases: CSpaceDB owns a byte data area and the recursive mutex under which a
// database's cells change and are read; CCells<T> is a square-cell grid over a rectangle of the
// map with a list of elements per cell.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <vector>

// A recursive mutex that many readers can hold at once: a reader takes only the slot of its
// thread (std::shared_lock), a writer takes every slot (std::lock_guard). Both nest; a reader
// must not go on to take it exclusively.
class CSpaceMutex
{
public:
  void lock();
  void unlock();
  void lock_shared() { m_Slots[slotOfThread()].m_Mutex.lock(); }
  void unlock_shared() { m_Slots[slotOfThread()].m_Mutex.unlock(); }

private:
  static constexpr int SLOTS = 16;
  struct alignas(64) SSlot
  {
    std::recursive_mutex m_Mutex;
  };
  static int slotOfThread();

  std::recursive_mutex m_Writer;
  SSlot m_Slots[SLOTS];
};

class CSpaceDB
{
public:
  virtual ~CSpaceDB() = default;

  virtual void init() { close(); }
  virtual void close() { m_Data.clear(); }
  // Grows or shrinks the data area; new bytes are zero.
  void allocData(std::size_t size) { m_Data.resize(size, 0); }
  std::uint8_t* getData() { return m_Data.data(); }
  const std::uint8_t* getData() const { return m_Data.data(); }
  std::size_t getDataSize() const { return m_Data.size(); }
  // Writers of the cells hold it exclusively, readers shared.
  CSpaceMutex& getMX() const { return m_Mutex; }

private:
  std::vector<std::uint8_t> m_Data;
  mutable CSpaceMutex m_Mutex;
};

template <class T>
class CCells
{
public:
  // Cells of size metres from (originX, originZ) covering at least sizeX by sizeZ.
  void initCells(double originX, double originZ, double sizeX, double sizeZ, double cellSize)
  {
    m_dOriginX = originX;
    m_dOriginZ = originZ;
    m_dCellSize = cellSize;
    m_iNX = int(std::floor(sizeX / cellSize)) + 1;
    m_iNZ = int(std::floor(sizeZ / cellSize)) + 1;
    m_Cells.assign(std::size_t(m_iNX) * std::size_t(m_iNZ), {});
  }
  double getCellSize() const { return m_dCellSize; }
  int getCellsX() const { return m_iNX; }
  int getCellsZ() const { return m_iNZ; }
  // The cell of a point; a point on a border belongs to the cell above it. The indices may lie
  // outside the grid (negative or past the last cell); the result tells whether they are inside.
  bool getCellXZ(double x, double z, int& cx, int& cz) const
  {
    double fx = std::floor((x - m_dOriginX) / m_dCellSize), fz = std::floor((z - m_dOriginZ) / m_dCellSize);
    // NaN and far points land outside.
    cx = !(fx >= -1e9) ? -1 : fx > 1e9 ? m_iNX : int(fx);
    cz = !(fz >= -1e9) ? -1 : fz > 1e9 ? m_iNZ : int(fz);
    return cellIndex(cx, cz) >= 0;
  }
  // -1 outside the grid.
  int cellIndex(int cx, int cz) const { return cx < 0 || cz < 0 || cx >= m_iNX || cz >= m_iNZ ? -1 : cz + cx * m_iNZ; }
  // The elements of a cell, or null outside the grid.
  std::vector<T>* getCell(int cx, int cz)
  {
    int index = cellIndex(cx, cz);
    return index < 0 ? nullptr : &m_Cells[std::size_t(index)];
  }
  const std::vector<T>* getCell(int cx, int cz) const { return const_cast<CCells*>(this)->getCell(cx, cz); }
  void clearCells() { m_Cells.clear(), m_iNX = m_iNZ = 0; }

private:
  double m_dOriginX = 0;
  double m_dOriginZ = 0;
  double m_dCellSize = 1;
  int m_iNX = 0;
  int m_iNZ = 0;
  std::vector<std::vector<T>> m_Cells;
};
