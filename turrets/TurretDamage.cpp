// The turret's damage answers, its death rule and the crew services it gives on behalf of the
// vehicle it rides on: gun gas and the visor cameras.
#include "objects/DamageObject.h"
#include "turrets/Turret.h"
#include "turrets/TurretCarrier.h"

namespace SimulationSystem
{
namespace
{
// Above it a visor camera is of no use: the gunner looks out of the open canopy instead.
constexpr float VISOR_CANOPY_LIMIT = 0.3f;
constexpr float VISOR_BAR_OPENING = 0.05f;

// The vehicle the turret rides on, when it is a controllable body other than the turret.
CControlled* rootVehicle(CTurret& turret)
{
  auto* root = dynamic_cast<CControlled*>(turret.getRootBody());
  return root == &turret ? nullptr : root;
}
} // namespace

std::int32_t CTurret::getHitMaterial(const Collision::CConvex* part, const double*)
{
  const auto* aircraft = dynamic_cast<const ITurretCarrier*>(getParentBody());
  std::int32_t material = aircraft ? MT_METAL : MT_ARMOR;
  if (const SDamageGroup* group = findGroupForHit(part))
    if (const SDamageGroup::TConvexProp* prop = group->getConvexProp(part))
      material = prop->m_iMaterial;
  return aircraft ? aircraft->getFlightStateDamageType(material) : material;
}

float CTurret::evaluateHealth()
{
  return CDamageGroups::evaluateHealth();
}

CDamage::SHitResult CTurret::processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                                        const double point[3], const float normal[3], const float velocity[3],
                                        std::int32_t key)
{
  if (getDamageMode())
    return CDamageGroups::processHit(attacker, path, part, point, normal, velocity, key);
  CDamage::processHit(attacker, path, part, point, normal, velocity, key);
  return SHitResult();
}

void CTurret::applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                             const Collision::CConvexInstance* convex, const double bodyPoint[3], const float normal[3])
{
  if (getDamageMode())
    CDamageGroups::applyExplosion(explosion, point, attacker, convex, bodyPoint, normal);
  else
    CDamage::applyExplosion(explosion, point, attacker, convex, bodyPoint, normal);
}

void CTurret::killChildrenOnDeath()
{
  if (!m_bNoChangeInProgress || !m_bKillChildObjectsOnParentDeath)
    return;
  // Killing a child may detach it: the children are gathered first.
  std::vector<CDamageCommObj*> doomed;
  for (const auto& [child, link] : getChildren())
    if (!child->isNetworkReplica())
      if (auto* damage = dynamic_cast<CDamageCommObj*>(child->getDamage()))
        doomed.push_back(damage);
  for (CDamageCommObj* damage : doomed)
    damage->killWithChildren();
}

float CTurret::getPoisoningLevel()
{
  CControlled* root = rootVehicle(*this);
  return root ? root->getPoisoningLevel() : 0.0f;
}

float CTurret::getPoisoningRate()
{
  return m_GunGasPoisoning[0];
}

float CTurret::getRecoveryRate()
{
  return getVentilation() * m_GunGasPoisoning[1];
}

float CTurret::getVentilation()
{
  CControlled* root = rootVehicle(*this);
  return root ? root->getVentilation() : 1.0f;
}

int CTurret::addGunGas(void* source, float amount)
{
  CControlled* root = rootVehicle(*this);
  return root ? root->addGunGas(source, amount) : 0;
}

void CTurret::updateVisorCameras()
{
  const std::vector<CPhysicsBody*>& cameras = getVisorCameras();
  if (cameras.empty())
    return;
  ICrewMember* gunner = getCrewMember();
  const bool enabled = gunner && (gunner->getCrewBody()->getLocalFlags() & ICrewMember::LOCAL_CONTROL_FOCUS) != 0 &&
                       getCanopyOpening() < VISOR_CANOPY_LIMIT;
  for (CPhysicsBody* camera : cameras)
    if (camera->isEnabled() != enabled)
      camera->setEnabled(enabled);
}

bool CTurret::isVisorCameraBarred() const
{
  return m_bNoVisorCameraWhenOpened && getCanopyOpening() > VISOR_BAR_OPENING &&
         m_Hatch.m_fValue > VISOR_BAR_OPENING;
}

bool CTurret::isVisorCameraLocked() const
{
  const std::size_t current = std::size_t(m_iCurrentPos);
  return current < m_Positions.size() && m_Positions[current].m_bLockVisorCamera;
}
} // namespace SimulationSystem
