// The block damage rules on a static block's one mission object: its sources (projectiles,
// explosions, contacts) and where it differs from the blocks array.
#include "collision/blocks/StaticBlock.h"

#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/mission/MissionObject.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"
#include "objects/PartDebris.h"

namespace SimulationSystem
{
// Gathers what the shared damage rules of the base class need into one target. Its pointers lead
// into this block's own members, so a target must not outlive the block. Each call builds a new
// one because the damageable is looked up afresh, and that pointer may be null.
CBlockDamageOwner::SBlockTarget CStaticBlock::target()
{
  SBlockTarget target;
  target.m_iObject = m_iMissionObject;
  target.m_pDamageable = findDamageable();
  target.m_pDesc = &m_Desc;
  target.m_pPending = &m_Pending;
  target.m_pGenericEmitters = &m_Desc.m_Emitters;
  return target;
}

// A weak part takes its strength from the damage description; every other part shares the mission
// library's average, or 0 when the block has no damageable.
float CStaticBlock::partDurability(const SBlockPartName& name) const
{
  if (name.m_bWeak)
    return m_Desc.m_fWeakDurability;
  const MissionManagerSpace::MDamageableStatic* damageable = findDamageable();
  return damageable ? damageable->getAverageDurability() : 0.0f;
}

void CStaticBlock::damagePart(std::int32_t part, float amount, std::int32_t attacker, bool accumulate,
                              const Collision::CConvexInstance* hitPart)
{
  damageBlockPart(target(), part, amount, attacker, accumulate, hitPart);
}

void CStaticBlock::propagateDestruction(std::int32_t part, float amount, std::int32_t attacker,
                                        const Collision::CConvexInstance* hitPart)
{
  propagateBlockDestruction(target(), part, amount, attacker, hitPart);
}

void CStaticBlock::spawnPartEmitter(const Collision::CConvexInstance* hitPart, std::int32_t object,
                                    std::int32_t part)
{
  spawnBlockEmitter(target(), hitPart, object, part);
}

void CStaticBlock::applyDueDamage()
{
  applyDueBlockDamage(target());
}

bool CStaticBlock::eventAttacker(const SBlockTarget&, std::int32_t part, std::int32_t& attacker)
{
  // Only damage that went through a pending record is reported.
  auto pending = m_Pending.find(part);
  // When there is no record, attacker keeps the value the caller gave it.
  if (pending == m_Pending.end())
    return false;
  attacker = pending->second.m_iAttacker;
  return true;
}

void CStaticBlock::storeLevelByte(const SBlockTarget&, std::int32_t part, std::uint8_t level)
{
  m_Levels[part] = level;
}

// The target is ignored because a static block has just one mission object, so the member overload
// answers for it.
bool CStaticBlock::isBrokenBridge(const SBlockTarget&) const
{
  return isBrokenBridge();
}

void CStaticBlock::afterApply(const SBlockTarget&, std::int32_t part, float before, float after)
{
  m_bHealthDirty = 1;
  // Only an upward crossing of 0.5 counts as destruction: 0.4 to 0.7 hides the part and spawns
  // debris, while 0.6 to 0.9 does neither again. A repair from 0.7 to 0.3 skips this too, but
  // still marks health and replicated state as changed.
  if (after > 0.5f && before <= 0.5f)
  {
    hideDestroyedParts();
    spawnPartDebris(part);
  }
  markDamageStateChanged();
}

void CStaticBlock::spawnPartDebris(std::int32_t part)
{
  SPartDebrisRule rule;
  // The world pointer is tested before it is used, and the rule is looked up last, once nothing
  // else forbids debris. Replicas stop here, so they create no debris of their own.
  if (isNetworkReplica() || !m_pWorld || m_pWorld->isClosing() || !IPartDebris::canSpawn() ||
      !m_Desc.findDebrisRule(part, rule))
    return;
  const SObjectAttr attr;
  auto* piece = dynamic_cast<CPhysicsBody*>(m_pWorld->createObject(rule.m_sPath.c_str(), 0, &attr));
  if (!piece)
    return;
  const Vec3d at = debrisOrigin(part);
  piece->setPosition(at.x, at.y, at.z);
  piece->setOrientation(0.0f, getHeading() + rule.m_fAddRot, 0.0f, 0.0f);
  if (auto* debris = dynamic_cast<IPartDebris*>(piece))
    debris->spawnParts(rule.m_iKey);
}

Vec3d CStaticBlock::debrisOrigin(std::int32_t part)
{
  // From the placement: a mission block's shapes may have been synced before it was placed.
  const double* m = getPlacement().m_Matrix;
  Math::Vector3f at{};
  // Instances and m_MainParts share one index, so the loop stops at the shorter of the two.
  // Without a main shape, or without a matching destructible part, the local point stays zero.
  for (int i = 0; m_MainShape && i < m_MainShape->getInstanceCount() && i < int(m_MainParts.size()); ++i)
  {
    const SBlockPartName& name = m_MainParts[std::size_t(i)];
    if (name.m_bDestructible && name.m_iId == part)
    {
      at = m_MainShape->getInstance(i)->getNode()->getCentre();
      break;
    }
  }
  // The local centre is turned by the placement matrix and moved by its elements 12 to 14. With no
  // rotation and a translation of (100, 5, 200), a centre of (2, 1, 0) gives (102, 6, 200); a zero
  // centre gives the block's own position.
  return {at.x * m[0] + at.y * m[4] + at.z * m[8] + m[12], at.x * m[1] + at.y * m[5] + at.z * m[9] + m[13],
          at.x * m[2] + at.y * m[6] + at.z * m[10] + m[14]};
}

// ---- sources ------------------------------------------------------------------------------

CDamage::SHitResult CStaticBlock::processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                                             const double point[3], const float normal[3], const float velocity[3],
                                             std::int32_t key)
{
  const Collision::CConvexInstance* instance = instanceOfNode(part);
  const SBlockPartName* found = partNameOf(instance);
  const SBlockPartName name = found ? *found : SBlockPartName{};
  // A part already at level 1 takes no more block damage, but the base class below still handles
  // the hit.
  if (findDamageable() && getPartLevel(name.m_iId) < 1.0f)
  {
    const float amount = projectileAmount(path, velocity, partDurability(name));
    // A negative amount means that this projectile does no block damage; zero still goes through
    // the rules.
    if (amount >= 0.0f)
      damagePart(name.m_iId, amount, attacker, true, instance);
  }
  return CDamage::processHit(attacker, path, part, point, normal, velocity, key);
}

void CStaticBlock::applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                                  const Collision::CConvexInstance* convex, const double bodyPoint[3],
                                  const float normal[3])
{
  // A block that is not linked to a mission object ignores the explosion completely, including the
  // base class handling.
  if (!explosion || !point || !convex || !bodyPoint || !normal || m_iMissionObject <= 0)
    return;
  const MissionManagerSpace::MDamageableStatic* damageable = findDamageable();
  const SBlockPartName* found = partNameOf(convex);
  const std::int32_t part = found ? found->m_iId : -1;
  if (getPartLevel(part) < 1.0f)
  {
    // The amount is worked out at the centre of the struck part; bodyPoint is only handed on to
    // the base class.
    const Math::Vector3d& centre = convex->getWorldCentre();
    const double at[3] = {centre.x, centre.y, centre.z};
    // Weak parts use the average durability here as well, unlike in processHit. The last argument
    // of explosionAmount tells a missing damageable from a durability that is really 0.
    const float durability = damageable ? damageable->getAverageDurability() : 0.0f;
    damagePart(part, explosionAmount(explosion, point, at, normal, convex, durability, damageable != nullptr),
               attacker, true, convex);
  }
  CDamage::applyExplosion(explosion, point, attacker, convex, bodyPoint, normal);
}

bool CStaticBlock::handleContact(const SBodyContact& contact, int)
{
  const SBlockPartName* name = partNameOf(contact.m_pPart);
  // Contacts need a named part with a valid id, and are measured against the weak or normal
  // strength of that part. A breaking contact deals a full level of 1 with no attacker (-1).
  if (name && name->m_iId >= 0 && contactBreaks(contact, m_Desc, m_Desc.strengthOf(name->m_bWeak)))
    damagePart(name->m_iId, 1.0f, -1, true, contact.m_pPart);
  return false;
}
} // namespace SimulationSystem
