#pragma once
// The world's spatial grid: square cells over the ground plane, each listing the GIDs of the
// bodies standing in it; bodies off the grid go to one outside list (cell −1). Cells change
// under the database's mutex; the outside list only on the simulation thread.
#include "base/QuickVector.h"
#include "interfaces/common/SpaceCellsDB.h"
#include "objects/GridBlock.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace SimulationSystem
{
class CPhysicsBody;

class CGridDB : public CSpaceCellsDB
{
public:
  static constexpr double UNBUILT_ORIGIN = 99999999.0;
  static constexpr int OUTSIDE = -1;

  void close() override;
  void initCells(int cells, int capacity) override;
  // As the base, keeping the bounds of the filled cells.
  bool add(int cell, std::int32_t element) override;
  bool remove(int cell, int n) override;
  // Cells of size metres covering origin to corner, with one more cell before the origin;
  // false when there is nothing to cover.
  bool build(double size, int capacity, float originX, float originZ, float cornerX, float cornerZ);
  // Inline, as the accessors below: every neighbourhood search of a step asks them per cell.
  // −1: the length of the outside list; −1 for a cell out of range.
  int getCount(int cell) const
  {
    if (cell == OUTSIDE)
      return m_Outside.size();
    return isCell(cell) ? cellSize(cell) : -1;
  }
  // The n-th GID of a cell or of the outside list; false when there is none.
  bool getElement(int cell, int n, std::int32_t& gid) const
  {
    if (n < 0 || n >= getCount(cell))
      return false;
    gid = cell == OUTSIDE ? m_Outside[n] : cellElement(cell, n);
    return true;
  }
  // iz + ix × nz, or −1 off the grid.
  int cellIndex(int ix, int iz) const
  {
    return ix < 0 || iz < 0 || ix >= m_iNX || iz >= m_iNZ ? OUTSIDE : iz + ix * m_iNZ;
  }
  int cellIndexAt(double x, double z) const { return cellIndex(cellX(x), cellZ(z)); }
  // Whether the 3 × 3 cells around (ix, iz) file a body, the outside list counting for those off
  // the grid. Inside, the three cells of a row along z lie side by side in the filled bits.
  bool anyBodyAround(int ix, int iz) const
  {
    if (ix < 1 || iz < 1 || ix >= m_iNX - 1 || iz >= m_iNZ - 1)
      return anyBodyAroundEdge(ix, iz);
    for (int x = ix - 1; x <= ix + 1; ++x)
      if (anyFilled(iz - 1 + x * m_iNZ, 3))
        return true;
    return false;
  }
  // True when the 3 × 3 cells around the cell of (x, z) surely file no body, as anyBodyAround
  // would answer: the point lies more than a cell beside the filled cells' bounds. False when
  // unsure. A few compares: most free stores fly far from every body.
  bool isClearAround(double x, double z) const
  {
    const SClearance& c = m_Clearance;
    return x < c.m_dX0 || x > c.m_dX1 || z < c.m_dZ0 || z > c.m_dZ1;
  }
  // Cell coordinates of a world x or z; far or invalid values give a coordinate off the grid.
  int cellX(double x) const { return toCell((x - m_dOriginX) / m_dCellSize); }
  int cellZ(double z) const { return toCell((z - m_dOriginZ) / m_dCellSize); }

  // Files the body in the cell of its position and records the cell and its bounds. A full cell
  // files it in the outside list, where it still collides and is still found.
  void insertBody(const CPhysicsBody* body, SGridBlock& block);
  void removeBody(std::int32_t gid, SGridBlock& block);

  double getOriginX() const { return m_dOriginX; }
  double getOriginZ() const { return m_dOriginZ; }
  double getCellSize() const { return m_dCellSize; }
  int getCellsX() const { return m_iNX; }
  int getCellsZ() const { return m_iNZ; }

private:
  // Outside this box a point is clear. It takes in every point while unsure of any: before the
  // grid is built, while the outside list holds a body (the edge cells and those off the grid
  // meet it), and while the first column or row is filled (coordinates too far for an int fall
  // in the cell before it).
  struct SClearance
  {
    double m_dX0 = -HUGE_VAL, m_dX1 = HUGE_VAL, m_dZ0 = -HUGE_VAL, m_dZ1 = HUGE_VAL;
  };

  // For a cell at the edge or off the grid only: one of its neighbours is off the grid.
  bool anyBodyAroundEdge(int ix, int iz) const;
  static int toCell(double value)
  {
    // NaN and values whose floor lies beyond an int land off the grid. Within an int the floor is
    // the truncation, one less below a negative fraction: cheaper than std::floor without the
    // rounding instructions, and every store asks it twice a frame.
    if (!(value >= double(INT_MIN) && value < double(INT_MAX) + 1.0))
      return -1;
    const int truncated = int(value);
    return double(truncated) > value ? truncated - 1 : truncated;
  }

  // Filled cells per column and per row and the bounds of the columns and rows with any; no
  // counts while the cells do not match the geometry.
  void resetFilledBounds();
  void countFilled(int cell, int delta);
  void updateClearance();

  double m_dOriginX = UNBUILT_ORIGIN;
  double m_dOriginZ = UNBUILT_ORIGIN;
  double m_dCellSize = 1.0;
  int m_iNX = 0;
  int m_iNZ = 0;
  CQuickVector<std::int32_t> m_Outside;
  std::vector<int> m_ColumnFilled;
  std::vector<int> m_RowFilled;
  int m_iFilledX0 = 0, m_iFilledX1 = -1, m_iFilledZ0 = 0, m_iFilledZ1 = -1;
  SClearance m_Clearance;
};
} // namespace SimulationSystem
