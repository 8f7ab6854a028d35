/*
 * Looks objects and time up in the camera world on each call and keeps no copy.
 */
#include "cameras/CameraSnapshot.h"

#include "cameras/CameraWorld.h"
#include "objects/PhysicsBody.h"

namespace SimulationSystem
{
const double* CWorldCameraSnapshot::findNodeMatrix(std::int32_t objectId) const
{
  CGameObject* object = m_pWorld && objectId >= 0 ? m_pWorld->getObject(objectId) : nullptr;
  const CPhysicsBody* body = dynamic_cast<const CPhysicsBody*>(object);
  // Points into the body's own matrix, so it must not outlive the body.
  return body ? &body->getWorldMatrix().m[0][0] : nullptr;
}

std::uint32_t CWorldCameraSnapshot::getMilliseconds() const
{
  return m_pWorld ? std::uint32_t(m_pWorld->getSimTime() * 1000.0) : 0;
}
} // namespace SimulationSystem
