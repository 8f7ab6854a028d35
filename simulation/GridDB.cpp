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
        m_Outside.remove(gid);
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
