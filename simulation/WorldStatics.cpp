/*
 * Adds single objects to the mission at run time and takes them out again, through free functions
 * that work on a given manager and CSimulationThread methods that pass in their own. Creation goes
 * from object to pose to database, and removal clears the database entry before destroying the
 * object. The remaining methods forward to the mission or manager and cope with having none.
 */
#include "simulation/WorldStatics.h"

#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "mission/GameMission.h"
#include "simulation/SimulationThread.h"

namespace SimulationSystem
{
using MissionManagerSpace::MissionManager;
using MissionManagerSpace::MissionObject;

MissionObject* createStaticObject(MissionManager* manager, int type, const char* path, const double position[3],
                                  const float orientation[3])
{
  MissionObject* object = manager ? manager->createObjectFast(type, path) : nullptr;
  if (!object)
    return nullptr;
  // The pose is set before the insert, so the object already has its place when a cell is sought
  // for it.
  object->setPosition(position[0], position[1], position[2]);
  object->setOrientation(orientation[0], orientation[1], orientation[2]);
  MissionManagerSpace::CDBStatics* statics = manager->getDBStatics(type);
  if (!statics || statics->insert(object))
    return object;
  // The caller gets null and could never release the object, so it is destroyed here.
  manager->destroyObjectFast(object->getId());
  return nullptr;
}

bool unregisterStatic(MissionManager* manager, MissionObject* object)
{
  // Null arguments also give true, so the result does not tell whether anything was removed.
  if (!manager || !object)
    return true;
  // The type is read and the entry removed while the object still exists; callers must drop their
  // pointer afterwards.
  if (MissionManagerSpace::CDBStatics* statics = manager->getDBStatics(object->getType()))
    statics->remove(object);
  manager->destroyObjectFast(object->getId());
  return true;
}

MissionObject* CSimulationThread::createStaticObject(std::int32_t type, const char* path, double x, double y,
                                                     double z, float a, float b, float c)
{
  const double position[3] = {x, y, z};
  const float orientation[3] = {a, b, c};
  return SimulationSystem::createStaticObject(getMissionManager(), type, path, position, orientation);
}

bool CSimulationThread::unregisterStatic(MissionObject* object)
{
  return SimulationSystem::unregisterStatic(getMissionManager(), object);
}

int CSimulationThread::resolveGlobalId(int missionObjectId)
{
  // Without a mission the id is -1.
  return m_Mission ? m_Mission->resolveGlobalId(missionObjectId) : -1;
}

void CSimulationThread::lockMissionObjects()
{
  if (MissionManager* manager = getMissionManager())
    manager->lockObjects();
}

void CSimulationThread::unlockMissionObjects()
{
  if (MissionManager* manager = getMissionManager())
    manager->unlockObjects();
}

bool CSimulationThread::setStaticDamageLevel(std::int32_t missionObject, std::int16_t part, float level)
{
  // False means either no mission or a refusal by the mission.
  return m_Mission && m_Mission->setStaticDamageLevel(missionObject, part, level);
}
} // namespace SimulationSystem
