#pragma once
// A statics database: the static mission objects of one kind (buildings 1, bridges 5, ground
// objects and craters 7, airfield blocks 9) in square cells over the map. Cells change only
// under the database's mutex held exclusively (getMX with std::lock_guard) and are read under it
// held shared (std::shared_lock).
#include "interfaces/common/SpaceDB.h"

#include <atomic>

namespace MissionManagerSpace
{
class MissionObject;

class CDBStatics : public CSpaceDB, public CCells<MissionObject*>
{
public:
  static constexpr int MAX_CELL_OBJECTS = 4096;

  CDBStatics(int type, double sizeX, double sizeZ, double cellSize);

  int getType() const { return m_iType; }
  // Into the cell of the object's position; false outside the map or in a full cell.
  bool insert(MissionObject* object);
  // Takes the first element of the object's cell equal to it out; false when it is not there.
  bool remove(MissionObject* object);
  // Objects inserted and not yet removed; readers may test it without the mutex to skip an
  // empty database.
  int getObjectCount() const { return m_iObjects.load(std::memory_order_acquire); }

private:
  int m_iType;
  std::atomic<int> m_iObjects{0};
};
} // namespace MissionManagerSpace
