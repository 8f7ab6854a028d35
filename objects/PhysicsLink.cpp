#include "objects/PhysicsLink.h"

namespace SimulationSystem
{
CPhysicsLink::CPhysicsLink(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType)
  : CPhysicsBody(gid, typeId, world, objectType)
{
}

bool CPhysicsLink::deinit()
{
  for (std::int32_t id : m_EndIds)
    if (CGameObject* end = id >= 0 && m_pWorld ? m_pWorld->getObject(id) : nullptr)
      end->removeListener(this, nullptr);
  return CPhysicsBody::deinit();
}

bool CPhysicsLink::connect(CPhysicsBody* first, CPhysicsBody* second)
{
  if (!first || !second || first == second || (first->isNetworkReplica() && second->isNetworkReplica()))
    return false;
  m_EndIds[0] = first->getId();
  m_EndIds[1] = second->getId();
  first->removeListener(nullptr, this);
  second->removeListener(nullptr, this);
  return true;
}

void CPhysicsLink::onObjectReleased(CGameObject* object)
{
  for (std::int32_t& id : m_EndIds)
    if (object && id == object->getId())
      id = -1;
}

int CPhysicsLink::addLinkContacts(CPhysicsBody*, CPhysicsBody*, SBodyContact*, int)
{
  return 0;
}
} // namespace SimulationSystem
