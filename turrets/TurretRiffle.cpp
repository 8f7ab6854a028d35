/*
 * Keeps track of the turret a gun body belongs to: the first parent that is a turret is recorded,
 * and losing that same parent clears the record for a later one.
 */
#include "turrets/TurretRiffle.h"

#include "objects/GameObjectTypes.h"
#include "turrets/Turret.h"

namespace SimulationSystem
{
CTurretRiffle::CTurretRiffle(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_VEHICLE_TURRET)
{
}

void CTurretRiffle::setParent(CPhysicsBody* parent)
{
  CPhysicsBody::setParent(parent);
  if (!m_pTurret)
    m_pTurret = dynamic_cast<CTurret*>(parent);
}

void CTurretRiffle::clearParent(CPhysicsBody* parent)
{
  CPhysicsBody::clearParent(parent);
  if (parent && parent == m_pTurret)
    m_pTurret = nullptr;
}
} // namespace SimulationSystem
