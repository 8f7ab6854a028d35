#include "effects/ordnance/AttachedStores.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Constants.h"
#include "objects/GameObjectTypes.h"

#include <cstring>

namespace SimulationSystem
{
CAttachedObject::CAttachedObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CAttachedObject(gid, typeId, world, GOT_AMMO)
{
}

CAttachedObject::CAttachedObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t kind)
  : CPhysicsBody(gid, typeId, world, kind)
{
}

void CAttachedObject::simulate(float step)
{
  CPhysicsBody::simulate(step);
  if (!m_bFree || isNetworkReplica())
    return;
  m_FreeVelocity[1] -= float(TVK::g_SeaLevelGravitation) * step;
  for (int k = 0; k < 3; ++k)
    m_FreePosition[k] += double(m_FreeVelocity[k]) * step;
}

void CAttachedObject::getWorldState(SWorldState& state)
{
  if (!m_bFree)
    return;
  state.m_Position = m_FreePosition;
  state.m_Velocity = m_FreeVelocity;
}

Vec3d CAttachedObject::getWorldPosition() const
{
  return m_bFree ? m_FreePosition : CPhysicsBody::getWorldPosition();
}

Vec3f CAttachedObject::getVelocity() const
{
  return m_bFree ? m_FreeVelocity : CPhysicsBody::getVelocity();
}

void CAttachedObject::setAttachOrientation(const float direction[3], float roll)
{
  std::memcpy(m_Direction, direction, sizeof(m_Direction));
  m_fRoll = roll;
}

void CAttachedObject::setAttachOffset(const float offset[3])
{
  std::memcpy(m_Offset, offset, sizeof(m_Offset));
}

bool CAttachedObject::detach()
{
  CPhysicsBody* parent = getParentBody();
  if (!parent)
    return false;
  parent->detachChild(this);
  return true;
}

void CAttachedObject::enterFreeFlight(const Vec3d& position, const Vec3f& velocity, const float orientation[3][3],
                                      float roll)
{
  m_bFree = true;
  m_FreePosition = position;
  m_FreeVelocity = velocity;
  std::memcpy(m_Orientation, orientation, sizeof(m_Orientation));
  m_fFreeRoll = roll;
}

void CAttachedObject::resetLaunch(std::int32_t, std::int32_t, float)
{
  m_fPushFraction = 0.0f;
  m_fPushAcceleration = 0.0f;
}

const SAttachSite* CAttachedObject::findSite() const
{
  CPhysicsBody* parent = getParentBody();
  return parent ? parent->getAttachSiteOfChild(this) : nullptr;
}

Vec3d CAttachedObject::getStoreWorldPosition() const
{
  if (m_bFree)
    return m_FreePosition;
  const SAttachSite* site = findSite();
  if (!site)
    return CPhysicsBody::getWorldPosition();
  const Mat4d frame = Math::multiply(site->m_ChildMatrix, getParentBody()->getWorldMatrix());
  return Math::transformPoint(Vec3d{m_Offset[0], m_Offset[1], m_Offset[2]}, frame);
}

void CAttachedObject::getStoreOrientation(float out[3][3]) const
{
  if (m_bFree)
  {
    std::memcpy(out, m_Orientation, sizeof(m_Orientation));
    return;
  }
  const SAttachSite* site = findSite();
  const Mat4d frame =
    site ? Math::multiply(site->m_ChildMatrix, getParentBody()->getWorldMatrix()) : getWorldMatrix();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      out[r][c] = float(frame.m[r][c]);
}

CBallistics::CBallistics(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CBallistics(gid, typeId, world, GOT_AMMO)
{
}

CBallistics::CBallistics(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t kind)
  : CAttachedObject(gid, typeId, world, kind)
{
}

bool CBallistics::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CAttachedObject::init(config, attr))
    return false;
  m_Parameters.m_bDelayedFuse = true;
  m_Parameters.m_fMass = config->GetVarFloat("Mass", 0.0f);
  m_Parameters.m_fCurrentMass = m_Parameters.m_fMass;
  m_Parameters.m_fEngineThrust = config->GetVarFloat("EngineThrust", 0.0f);
  m_Parameters.m_fHitDefaultDelay = config->GetVarFloat("HitDefaultDelay", 0.0f);
  return true;
}

CRocket::CRocket(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CBallistics(gid, typeId, world, GOT_ROCKET)
{
}

CClusterBallistics::CClusterBallistics(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CBallistics(gid, typeId, world)
{
}

CParachutedContainer::CParachutedContainer(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CAttachedObject(gid, typeId, world, GOT_CARGO_CONTAINER)
{
}

CDropFuelTank::CDropFuelTank(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CAttachedObject(gid, typeId, world)
{
}

bool CDropFuelTank::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CAttachedObject::init(config, attr))
    return false;
  m_fOwnMass = config->GetVarFloat("Mass", 0.0f);
  return true;
}
} // namespace SimulationSystem
