// Small operations of the simulation thread: the local player's seat change, the cockpit view,
// the segment hits of one body and the local coalition.
#include "simulation/SimulationThread.h"

#include "cameras/CameraSystem.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "simulation/WorldGlobals.h"

namespace SimulationSystem
{
namespace
{
// The local flag of the body that the local pilot is.
constexpr std::int32_t LOCAL_PILOT = 1;
// The side byte that segment queries hand to the part tests (as a signed byte: the faces the
// segment leaves).
constexpr std::int8_t SEGMENT_HIT_FLAGS = std::int8_t(0xC0);
} // namespace

CPhysicsBody* CSimulationThread::findLocalCrewMember()
{
  for (CPhysicsBody* body : getBodies())
    if (body && body->getGameObjectType() == GOT_BOT && body->getParentBody() && (body->getLocalFlags() & LOCAL_PILOT))
      return body;
  return nullptr;
}

CPhysicsBody* CSimulationThread::findLocalCraft()
{
  for (CPhysicsBody* body : getBodies())
    if (body && (body->getLocalFlags() & LOCAL_PILOT))
      return body->getRootBody();
  return nullptr;
}

void CSimulationThread::switchSeat(std::int32_t index)
{
  CPhysicsBody* crew = findLocalCrewMember();
  CPhysicsBody* craft = crew ? crew->getParentBody() : nullptr;
  if (!isControlledBody(craft))
    return;
  if (index == -1)
  {
    leaveGunPosition(craft);
    return;
  }
  // A replica craft's first gun position is its owner's.
  if (craft->getRootBody()->isNetworkReplica() && --index < 0)
    return;
  takeGunPosition(craft, index);
}

void CSimulationThread::setCockpitView(CPhysicsBody* body, CGameObject* seat)
{
  m_LocalBodyParent = body ? body->getParentBody() : nullptr;
  m_LocalSeat = seat;
}

void CSimulationThread::collectSegmentHits(const Vec3d& start, const Vec3d& end, CPhysicsBody* body,
                                           std::vector<SSegmentHit>& hits)
{
  const std::uint16_t count =
    body->intersectRay(start, end, g_CollisionHits, COLLISION_HIT_CAPACITY, SEGMENT_HIT_FLAGS);
  for (int i = 0; i < count && i < COLLISION_HIT_CAPACITY; ++i)
    hits.push_back({g_CollisionHits[i], float(Math::length(g_CollisionHits[i].m_Point - start))});
}

std::uint32_t CSimulationThread::getCameraModeWord() const
{
  return m_Cameras ? m_Cameras->getModeWord() : 0;
}

void CSimulationThread::setLocalCoalition(std::int32_t coalition)
{
  m_LocalCoalition = coalition;
  if (m_Cameras)
    m_Cameras->setViewerCoalition(coalition);
}
} // namespace SimulationSystem
