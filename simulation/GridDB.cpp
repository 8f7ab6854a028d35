#include "simulation/GridDB.h"

#include "objects/PhysicsBody.h"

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
  // Wide of int, the neighbours are off the grid as the cell is.
  for (long long z = iz - 1LL; z <= iz + 1LL; ++z)
    for (long long x = ix - 1LL; x <= ix + 1LL; ++x)
    {
      const int cell = x < 0 || z < 0 || x >= m_iNX || z >= m_iNZ ? OUTSIDE : cellIndex(int(x), int(z));
      if (getCount(cell) > 0)
        return true;
    }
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
