// The block damage rules on a static block's parts: the sources (projectiles, explosions,
// contacts), the accumulate and apply paths, the due-damage run, propagation and emitters.
#include "collision/blocks/StaticBlock.h"

#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/mission/MissionObject.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// What a projectile or an explosion does to a part that has no durability.
constexpr float NO_DURABILITY_DAMAGE = 0.15f;
constexpr float CONTACT_STEP = 0.02f;

float lengthOf(const float v[3])
{
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}
} // namespace

float CStaticBlock::partDurability(const SBlockPartName& name) const
{
  if (name.m_bWeak)
    return m_Desc.m_fWeakDurability;
  const MissionManagerSpace::MDamageableStatic* damageable = findDamageable();
  return damageable ? damageable->getAverageDurability() : 0.0f;
}

void CStaticBlock::damagePart(std::int32_t part, float amount, std::int32_t attacker, bool accumulatePath,
                              const Collision::CConvexInstance* hitPart)
{
  amount = std::min(amount, 1.0f);
  if (part < 0 || part > MAX_DAMAGED_PART || !findDamageable())
    return;
  const float level = getPartLevel(part);
  if (accumulatePath && amount >= 0.0f)
    accumulate(part, amount, level, attacker, hitPart);
  else
    apply(part, amount, level);
}

void CStaticBlock::accumulate(std::int32_t part, float amount, float level, std::int32_t attacker,
                              const Collision::CConvexInstance* hitPart)
{
  SPendingPartDamage& record = m_Pending[part];
  record.m_iPart = part;
  const float before = record.m_fAmount;
  record.m_fAmount += amount;
  record.m_iAttacker = attacker;
  const bool crossing = level + before < m_fThreshold && level + before + amount >= m_fThreshold;
  const std::int32_t now = m_UpdateCount;
  if (level < m_fThreshold && level + before + amount >= m_fThreshold)
  {
    // A record already scheduled keeps its due step; one due for the next run is rescheduled.
    if (record.m_iDueStep == 0 || record.m_iDueStep == now - 1)
    {
      const std::int32_t delay = m_Desc.hasSolidDebris() ? SOLID_DEBRIS_DELAY : m_iCrashDelay;
      record.m_iDueStep = now + delay;
      if (hitPart)
      {
        const bool own = delay < 3;
        spawnPartEmitter(hitPart, own ? m_iMissionObject : -1, own ? part : -1);
      }
    }
  }
  else
    record.m_iDueStep = now - 1;
  if (crossing && !isNetworkReplica())
    propagateDestruction(part, 1.0f, attacker, hitPart);
}

void CStaticBlock::apply(std::int32_t part, float amount, float level)
{
  const float next = std::clamp(level + amount, 0.0f, 1.0f);
  if (next == level)
    return;
  if (!isBrokenBridge())
    raiseEvents(part, level, next);
  if (m_pWorld)
    m_pWorld->setStaticDamageLevel(m_iMissionObject, std::int16_t(part), next);
  m_Levels[part] = std::uint8_t(next * 255.0f);
  m_bHealthDirty = 1;
  if (next > 0.5f && level <= 0.5f)
    hideDestroyedParts();
  markDamageStateChanged();
}

void CStaticBlock::raiseEvents(std::int32_t part, float before, float after)
{
  auto pending = m_Pending.find(part);
  const MissionManagerSpace::MDamageableStatic* damageable = findDamageable();
  if (pending == m_Pending.end() || !damageable)
    return;
  const double* position = damageable->getPosition();
  const std::int32_t attacker = pending->second.m_iAttacker;
  sendHitEvent(attacker, getId(), after - before, position, m_iMissionObject, std::int16_t(part));
  reportDamaged();
  if (after > 0.5f && before <= 0.5f)
  {
    logEvent(attacker, getId(), position, m_iMissionObject, std::int16_t(part));
    reportKilled();
  }
}

void CStaticBlock::applyDueDamage()
{
  const std::int32_t now = m_UpdateCount;
  for (auto it = m_Pending.begin(); it != m_Pending.end();)
  {
    if (it->second.m_iDueStep >= now)
    {
      ++it;
      continue;
    }
    const SPendingPartDamage record = it->second;
    damagePart(record.m_iPart, record.m_fAmount, record.m_iAttacker, false, nullptr);
    it = m_Pending.erase(it);
  }
}

void CStaticBlock::propagateDestruction(std::int32_t part, float amount, std::int32_t attacker,
                                        const Collision::CConvexInstance* hitPart)
{
  const SDestroyDependance* entry = m_Desc.findDependance(part);
  if (!entry || entry->m_Dependants.empty() || !findDamageable())
    return;
  for (std::int32_t dependant : entry->m_Dependants)
  {
    if (getPartLevel(dependant) >= m_fThreshold)
      continue;
    const SDestroyDependance* own = m_Desc.findDependance(dependant);
    if (own && own->m_iDestroyedBuildings >= 2)
    {
      std::int32_t fallen = 0;
      for (std::int32_t on : own->m_DependOn)
      {
        auto pending = m_Pending.find(on);
        const float amountDue = pending == m_Pending.end() ? 0.0f : pending->second.m_fAmount;
        if (getPartLevel(on) + amountDue >= m_fThreshold)
          ++fallen;
      }
      if (fallen < own->m_iDestroyedBuildings)
        continue;
    }
    damagePart(dependant, amount, attacker, true, hitPart);
  }
}

void CStaticBlock::spawnPartEmitter(const Collision::CConvexInstance* hitPart, std::int32_t object,
                                    std::int32_t part)
{
  if (!hitPart || !m_pWorld)
    return;
  const float size = hitPart->getNode()->getRadius();
  if (size < 1.0f)
    return;
  const SStaticEmitterEntry* entry = chooseEmitter(object == -1 ? m_Desc.m_Emitters : m_Desc.emittersFor(part), size);
  if (!entry)
    return;
  const SObjectAttr attr;
  CGameObject* made = m_pWorld->createObject(entry->m_sPath.c_str(), 0, &attr);
  // The emitter is a static body that stands where the part was.
  if (auto* emitter = dynamic_cast<CStaticBody*>(made))
  {
    const Math::Vector3d& centre = hitPart->getWorldCentre();
    emitter->setPosition(centre.x, centre.y, centre.z);
  }
}

// ---- sources ------------------------------------------------------------------------------

CDamage::SHitResult CStaticBlock::processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                                             const double point[3], const float normal[3], const float velocity[3],
                                             std::int32_t key)
{
  const Collision::CConvexInstance* instance = instanceOfNode(part);
  const SBlockPartName* found = partNameOf(instance);
  const SBlockPartName name = found ? *found : SBlockPartName{};
  const float durability = partDurability(name) * m_fDurabilityK;
  if (findDamageable() && getPartLevel(name.m_iId) < 1.0f && durability <= m_fMaxDurability)
  {
    CFGHandle config = CCFGPool::inst()->getConfig(path ? path : "");
    TVK::ArmorParameters armor[TVK::CBullet::ARMOR_PARAMETERS];
    TVK::CBullet::readArmorParameters(config.get(), true, 0, armor, true);
    const float damage = TVK::CBullet::getDamageBySpeed(armor, velocity ? lengthOf(velocity) : 0.0f, m_fShield);
    damagePart(name.m_iId, durability > 0.0f ? damage / durability : NO_DURABILITY_DAMAGE, attacker, true, instance);
  }
  return CDamage::processHit(attacker, path, part, point, normal, velocity, key);
}

void CStaticBlock::applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                                  const Collision::CConvexInstance* convex, const double bodyPoint[3],
                                  const float normal[3])
{
  if (!explosion || !point || !convex || !bodyPoint || !normal || m_iMissionObject <= 0)
    return;
  const MissionManagerSpace::MDamageableStatic* damageable = findDamageable();
  const SBlockPartName* found = partNameOf(convex);
  const std::int32_t part = found ? found->m_iId : -1;
  if (getPartLevel(part) < 1.0f)
  {
    const Math::Vector3d& centre = convex->getWorldCentre();
    const double target[3] = {centre.x, centre.y, centre.z};
    SExplosionExposure exposure;
    clearHitResult(exposure);
    testExplosionExposure(point, target, normal, exposure);
    const float durability = damageable ? damageable->getAverageDurability() : 0.0f;
    float amount = NO_DURABILITY_DAMAGE;
    if (durability > 0.0f)
      amount = explosion->m_pBlastArmor
                 ? TVK::CBullet::getDamageByDistance(explosion->m_pBlastArmor, exposure.m_fDistance, m_fShield) /
                     durability
                 : 0.0f;
    if (durability * m_fDurabilityK > 0.0f && explosion->m_pShrapnelArmor)
    {
      float direction[3] = {float(target[0] - point[0]), float(target[1] - point[1]), float(target[2] - point[2])};
      const float length = lengthOf(direction);
      for (float& d : direction)
        d = length > 0.0f ? d / length : 0.0f;
      const std::int32_t hits = countShrapnelHits(explosion, exposure, convex, direction);
      if (hits > 0)
        amount += TVK::CBullet::getDamageByDistance(explosion->m_pShrapnelArmor, exposure.m_fDistance, m_fShield) *
                  float(hits) / (durability * m_fDurabilityK);
    }
    damagePart(part, amount, attacker, true, convex);
  }
  CDamage::applyExplosion(explosion, point, attacker, convex, bodyPoint, normal);
}

bool CStaticBlock::handleContact(const SBodyContact& contact, int)
{
  CPhysicsBody* other = contact.m_pOther;
  // Solid trash pieces never break a part.
  if (!other || other->getContactMask() == SOLID_TRASH_CLASS)
    return false;
  const SBlockPartName* name = partNameOf(contact.m_pPart);
  if (!name || name->m_iId < 0)
    return false;
  const float* strength = m_Desc.strengthOf(name->m_bWeak);
  if (strength[0] >= 0.999f)
    return false;
  if (contact.m_fDepth <= m_Desc.m_fDestroyPenetration)
  {
    const Vec3f& n = contact.m_Normal;
    const Vec3f& v = contact.m_OtherVelocity;
    const float force = -other->getMass() * (n.x * v.x + n.y * v.y + n.z * v.z) / CONTACT_STEP;
    if (!(force > strength[1]))
      return false;
  }
  damagePart(name->m_iId, 1.0f, -1, true, contact.m_pPart);
  return false;
}
} // namespace SimulationSystem
