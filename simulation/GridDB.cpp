#include "simulation/GridDB.h"

#include "objects/PhysicsBody.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace SimulationSystem
{
void CGridDB::close()
{
  CSpaceCellsDB::close();
  m_dOriginX = m_dOriginZ = UNBUILT_ORIGIN;
  m_iNX = m_iNZ = 0;
  resetFilledBounds();
}

void CGridDB::initCells(int cells, int capacity)
{
  CSpaceCellsDB::initCells(cells, capacity);
  resetFilledBounds();
}

bool CGridDB::add(int cell, std::int32_t element)
{
  const bool wasEmpty = isCell(cell) && cellSize(cell) == 0;
  if (!CSpaceCellsDB::add(cell, element))
    return false;
  if (wasEmpty)
    countFilled(cell, 1);
  return true;
}

bool CGridDB::remove(int cell, int n)
{
  if (!CSpaceCellsDB::remove(cell, n))
    return false;
  if (cellSize(cell) == 0)
    countFilled(cell, -1);
  return true;
}

void CGridDB::resetFilledBounds()
{
  const bool matching = m_iNX > 0 && m_iNZ > 0 && (long long)m_iNX * m_iNZ == getCellCount();
  m_ColumnFilled.assign(matching ? std::size_t(m_iNX) : 0, 0);
  m_RowFilled.assign(matching ? std::size_t(m_iNZ) : 0, 0);
  m_iFilledX0 = m_iFilledZ0 = 0;
  m_iFilledX1 = m_iFilledZ1 = -1;
  updateClearance();
}

void CGridDB::countFilled(int cell, int delta)
{
  if (m_ColumnFilled.empty())
    return;
  const int ix = cell / m_iNZ, iz = cell % m_iNZ;
  m_ColumnFilled[std::size_t(ix)] += delta;
  m_RowFilled[std::size_t(iz)] += delta;
  if (delta > 0)
  {
    const bool first = m_iFilledX0 > m_iFilledX1;
    m_iFilledX0 = first ? ix : std::min(m_iFilledX0, ix);
    m_iFilledX1 = first ? ix : std::max(m_iFilledX1, ix);
    m_iFilledZ0 = first ? iz : std::min(m_iFilledZ0, iz);
    m_iFilledZ1 = first ? iz : std::max(m_iFilledZ1, iz);
  }
  else
  {
    // The bounds close in past the columns and rows left empty.
    while (m_iFilledX0 <= m_iFilledX1 && m_ColumnFilled[std::size_t(m_iFilledX0)] == 0)
      ++m_iFilledX0;
    while (m_iFilledX1 >= m_iFilledX0 && m_ColumnFilled[std::size_t(m_iFilledX1)] == 0)
      --m_iFilledX1;
    while (m_iFilledZ0 <= m_iFilledZ1 && m_RowFilled[std::size_t(m_iFilledZ0)] == 0)
      ++m_iFilledZ0;
    while (m_iFilledZ1 >= m_iFilledZ0 && m_RowFilled[std::size_t(m_iFilledZ1)] == 0)
      --m_iFilledZ1;
    if (m_iFilledX0 > m_iFilledX1 || m_iFilledZ0 > m_iFilledZ1)
    {
      m_iFilledX0 = m_iFilledZ0 = 0;
      m_iFilledX1 = m_iFilledZ1 = -1;
    }
  }
  updateClearance();
}

void CGridDB::updateClearance()
{
  SClearance& c = m_Clearance;
  c = SClearance{};
  if (m_ColumnFilled.empty() || !m_Outside.empty())
    return;
  if (m_iFilledX0 > m_iFilledX1)
  {
    // Nothing filed: every point is clear unless both coordinates are NaN.
    c.m_dX0 = c.m_dZ0 = HUGE_VAL;
    c.m_dX1 = c.m_dZ1 = -HUGE_VAL;
    return;
  }
  if (m_iFilledX0 < 1 || m_iFilledZ0 < 1)
    return;
  const double size = m_dCellSize;
  // Covers the rounding of a coordinate's cell: a point this near the box is unsure. Beside the
  // box, the 3 × 3 cells of a point lie beside the filled columns or rows, not on them.
  const double margin = size / 64.0;
  c.m_dX0 = m_dOriginX + (m_iFilledX0 - 1.0) * size - margin;
  c.m_dX1 = m_dOriginX + (m_iFilledX1 + 2.0) * size + margin;
  c.m_dZ0 = m_dOriginZ + (m_iFilledZ0 - 1.0) * size - margin;
  c.m_dZ1 = m_dOriginZ + (m_iFilledZ1 + 2.0) * size + margin;
}

bool CGridDB::build(double size, int capacity, float originX, float originZ, float cornerX, float cornerZ)
{
  if (!(size > 0) || !(cornerX >= originX) || !(cornerZ >= originZ))
    return false;
  // Making the cells closes the grid first, which forgets its geometry.
  double startX = double(originX) - size, startZ = double(originZ) - size;
  int nz = int((double(cornerZ) - startZ) / size + 1), nx = int((double(cornerX) - startX) / size + 1);
  initCells(nx * nz, capacity);
  m_dCellSize = size;
  m_dOriginX = startX;
  m_dOriginZ = startZ;
  m_iNX = nx;
  m_iNZ = nz;
  resetFilledBounds();
  return true;
}

bool CGridDB::anyBodyAroundEdge(int ix, int iz) const
{
  // At the edge or beyond it, some neighbour lies off the grid, where the outside list counts.
  if (!m_Outside.empty())
    return true;
  // The neighbours on the grid, wide of int: rows along z, side by side in the filled bits.
  const long long x0 = std::max(ix - 1LL, 0LL), x1 = std::min(ix + 1LL, m_iNX - 1LL);
  const long long z0 = std::max(iz - 1LL, 0LL), z1 = std::min(iz + 1LL, m_iNZ - 1LL);
  if (z0 > z1)
    return false;
  for (long long x = x0; x <= x1; ++x)
    if (anyFilled(int(z0 + x * m_iNZ), int(z1 - z0 + 1)))
      return true;
  return false;
}

void CGridDB::insertBody(const CPhysicsBody* body, SGridBlock& block)
{
  Vec3d position = body->getWorldPosition();
  int ix = cellX(position[0]), iz = cellZ(position[2]);
  int cell = cellIndex(ix, iz);
  block.m_iCellCount = 1;
  block.m_Bounds[0] = float(m_dOriginX + ix * m_dCellSize);
  block.m_Bounds[1] = float(m_dOriginZ + iz * m_dCellSize);
  block.m_Bounds[2] = float(m_dOriginX + (ix + 1.0) * m_dCellSize);
  block.m_Bounds[3] = float(m_dOriginZ + (iz + 1.0) * m_dCellSize);
  if (cell >= 0 && add(cell, body->getId()))
  {
    block.m_Cells[0] = cell;
    return;
  }
  block.m_Cells[0] = OUTSIDE;
  m_Outside.push_back(body->getId());
  updateClearance();
}

void CGridDB::removeBody(std::int32_t gid, SGridBlock& block)
{
  bool outsideDone = false;
  for (int i = 0; i < block.m_iCellCount && i < 4; ++i)
  {
    int cell = block.m_Cells[i];
    if (cell == OUTSIDE)
    {
      if (!outsideDone)
      {
        m_Outside.remove(gid);
        updateClearance();
      }
      outsideDone = true;
      continue;
    }
    for (int n = getCount(cell) - 1; n >= 0; --n)
      if (cellElement(cell, n) == gid)
      {
        remove(cell, n);
        break;
      }
  }
  block.m_iCellCount = 0;
}
} // namespace SimulationSystem
