#include "effects/ordnance/AttachedStores.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Constants.h"
#include "objects/GameObjectTypes.h"

namespace SimulationSystem
{
CPointMassStore::CPointMassStore(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t kind)
  : CAttachedObject(gid, typeId, world, kind)
{
}

void CPointMassStore::simulate(float step)
{
  CAttachedObject::simulate(step);
  if (!m_bFlying || isNetworkReplica())
    return;
  m_FreeVelocity[1] -= float(TVK::g_SeaLevelGravitation) * step;
  for (int k = 0; k < 3; ++k)
    m_FreePosition[k] += double(m_FreeVelocity[k]) * step;
}

void CPointMassStore::getWorldState(SWorldState& state)
{
  if (!m_bFlying)
    return;
  state.m_Position = m_FreePosition;
  state.m_Velocity = m_FreeVelocity;
}

Vec3d CPointMassStore::getWorldPosition() const
{
  return m_bFlying ? m_FreePosition : CPhysicsBody::getWorldPosition();
}

Vec3f CPointMassStore::getVelocity() const
{
  return m_bFlying ? m_FreeVelocity : CPhysicsBody::getVelocity();
}

std::int32_t CPointMassStore::launch(const Vec3d& position, const Vec3d& velocity, const Vec3d&, float)
{
  m_bFlying = true;
  m_FreePosition = position;
  m_FreeVelocity = Vec3f{float(velocity.x), float(velocity.y), float(velocity.z)};
  return 0;
}

std::int32_t CPointMassStore::setFlightState(const Vec3d& position, const Vec3d& velocity, const Vec3d* direction)
{
  return launch(position, velocity, direction ? *direction : velocity, 0.0f);
}

CParachutedContainer::CParachutedContainer(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPointMassStore(gid, typeId, world, GOT_CARGO_CONTAINER)
{
}

} // namespace SimulationSystem
