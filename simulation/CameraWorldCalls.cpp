/*
 * Forwards calls on the simulation thread to its message poster and its target searches, passing
 * each argument on unchanged and in the same order. No state is kept here and no result is
 * examined, so whatever a search returns when it finds nothing reaches the caller as it is. The
 * landscape lookup alone adds a check, because it goes through the mission manager.
 */
#include "interfaces/mission/MissionManager.h"
#include "simulation/SimulationThread.h"

namespace SimulationSystem
{
void CSimulationThread::sendOutMessage(std::int32_t type, const void* data, std::int32_t size, std::int32_t param1,
                                       std::int32_t param2)
{
  PostOutMessage(type, data, size, param1, param2);
}

CPhysicsBody* CSimulationThread::findViewTargetOfKinds(std::int32_t startGid, const std::int32_t* kinds, int count,
                                                       int relation, float maxDistance, bool sight,
                                                       const double* position)
{
  return findNextTarget(startGid, kinds, count, relation, maxDistance, sight, position);
}

CPhysicsBody* CSimulationThread::findNextViewTargetNear(CPhysicsBody* reference, const double* position,
                                                        std::int32_t currentGid, std::int32_t kind, int relation,
                                                        float maxDistance, bool sight)
{
  return findNextTargetFrom(reference, position, currentGid, kind, relation, maxDistance, sight);
}

CPhysicsBody* CSimulationThread::findViewTargetAlongRay(const double a[3], const double b[3], CPhysicsBody* reference,
                                                        const double* position, std::int32_t kind, int relation,
                                                        float maxDistance, bool sight)
{
  return findTargetNearLine(a, b, reference, position, kind, relation, maxDistance, sight);
}

CPhysicsBody* CSimulationThread::findMostThreatening(CPhysicsBody* protectedBody, std::int32_t kind, int relation,
                                                     float maxDistance, bool sight)
{
  return findBestTarget(protectedBody, kind, relation, maxDistance, sight);
}

CPhysicsBody* CSimulationThread::findBombSightAim(std::uint8_t sightFlag)
{
  return findBombAim(sightFlag);
}

// Without a mission manager the result is null, so a caller has to test it before use. The manager
// keeps hold of the landscape; this hands out only a plain pointer to it.
MissionManagerSpace::DBLandscape* CSimulationThread::getLandscape() const
{
  return m_MissionManager ? m_MissionManager->getDBLandscape() : nullptr;
}
} // namespace SimulationSystem
