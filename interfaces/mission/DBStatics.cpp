/*
 * Files object pointers into the cell under their position and keeps a count beside the cells,
 * both changed under the exclusive lock. The objects themselves are neither created nor deleted
 * here.
 */
#include "interfaces/mission/DBStatics.h"

#include "interfaces/mission/MissionObject.h"

#include <algorithm>

namespace MissionManagerSpace
{
CDBStatics::CDBStatics(int type, double sizeX, double sizeZ, double cellSize) : m_iType(type)
{
  initCells(0, 0, sizeX, sizeZ, cellSize);
}

bool CDBStatics::insert(MissionObject* object)
{
  if (!object)
    return false;
  std::lock_guard lock(getMX());
  int cx = 0, cz = 0;
  getCellXZ(object->getPosition()[0], object->getPosition()[2], cx, cz);
  std::vector<MissionObject*>* cell = getCell(cx, cz);
  if (!cell || cell->size() >= MAX_CELL_OBJECTS)
    return false;
  cell->push_back(object);
  // Pairs with the acquire load in getObjectCount, which is read without the mutex.
  m_iObjects.fetch_add(1, std::memory_order_release);
  return true;
}

bool CDBStatics::remove(MissionObject* object)
{
  std::lock_guard lock(getMX());
  int cx = 0, cz = 0;
  // The cell comes from the current position, so an object that has moved to another cell since
  // insert is not found.
  getCellXZ(object->getPosition()[0], object->getPosition()[2], cx, cz);
  std::vector<MissionObject*>* cell = getCell(cx, cz);
  auto found = cell ? std::find(cell->begin(), cell->end(), object) : std::vector<MissionObject*>::iterator();
  // The null test must come first: without a cell, found is an empty iterator that may not be
  // compared.
  if (!cell || found == cell->end())
    return false;
  cell->erase(found);
  m_iObjects.fetch_sub(1, std::memory_order_release);
  return true;
}
} // namespace MissionManagerSpace
