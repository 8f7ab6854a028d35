/*
 * Runs the damage rules of landscape blocks, from a hit to a stored level. damageBlockPart either
 * adds damage to the target's pending records or applies it at once. When the level plus the
 * pending amount crosses the threshold, the record gets a later due step and, except on a network
 * replica, the part's dependants are damaged too. applyDueBlockDamage later sends due records back
 * through damageBlockPart with the pending path off. The other functions turn projectiles,
 * explosions and contacts into amounts or verdicts.
 */
#include "collision/blocks/BlockDamageOwner.h"

#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/mission/MissionManager.h"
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
constexpr float STEPS_PER_SECOND = 50.0f;

float lengthOf(const float v[3])
{
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}
} // namespace

// The delay and shield are reset before the config check, so a null config restores these two and
// leaves the threshold and durability values as they are.
void CBlockDamageOwner::readDamageParameters(const CFGREADER* config, bool roundDelay)
{
  m_iCrashDelay = 50;
  m_fShield = 10.0f;
  if (!config)
    return;
  m_fThreshold = config->GetVarFloat("DebrisSpawnDamage", 0.5f);
  m_fMaxDurability = config->GetVarFloat("BallisticsMaxDurability", 1000.0f);
  m_fDurabilityK = std::max(0.0f, config->GetVarFloat("BallisticsDurabilityK", 1.0f));
  // Seconds become steps: 0.75 gives 37.5, which the cast cuts to 37, or 38 with roundDelay.
  if (const CFGVARIABLE* delay = config->GetVar("crashdelay"))
    m_iCrashDelay = std::int32_t(delay->getFloat(0) * STEPS_PER_SECOND + (roundDelay ? 0.5f : 0.0f));
  if (const CFGVARIABLE* shield = config->GetVar("shield"))
    m_fShield = shield->getFloat(0);
}

// Reads the level under the mission's objects cache lock. Without a damageable or a loaded mission
// the part counts as undamaged.
float CBlockDamageOwner::blockPartLevel(const SBlockTarget& target, std::int32_t part) const
{
  MissionManagerSpace::MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  if (!target.m_pDamageable || !manager)
    return 0.0f;
  auto lock = manager->getObjectsCacheLocked();
  return target.m_pDamageable->getDamageLevel(part);
}

void CBlockDamageOwner::damageBlockPart(const SBlockTarget& target, std::int32_t part, float amount,
                                        std::int32_t attacker, bool accumulatePath,
                                        const Collision::CConvexInstance* hitPart)
{
  // Capped from above only, so that a repair keeps its negative amount. Repairs go straight to
  // apply even when accumulatePath is set.
  amount = std::min(amount, 1.0f);
  if (part < 0 || part > MAX_DAMAGED_PART || !target.m_pDamageable || !target.m_pPending || !target.m_pDesc)
    return;
  const float level = blockPartLevel(target, part);
  if (accumulatePath && amount >= 0.0f)
    accumulate(target, part, amount, level, attacker, hitPart);
  else
    apply(target, part, amount, level);
}

// The level is damage the part already has, the record's amount is damage still waiting; the
// threshold tests use their sum.
void CBlockDamageOwner::accumulate(const SBlockTarget& target, std::int32_t part, float amount, float level,
                                   std::int32_t attacker, const Collision::CConvexInstance* hitPart)
{
  SPendingPartDamage& record = (*target.m_pPending)[part];
  record.m_iPart = part;
  const float before = record.m_fAmount;
  record.m_fAmount += amount;
  // The latest attacker stands for the whole sum, earlier hits included.
  record.m_iAttacker = attacker;
  // True just for the hit that takes the sum over the threshold: with 0.5, level 0.2 and 0.1
  // waiting, a hit of 0.3 crosses and the next one does not.
  const bool crossing = level + before < m_fThreshold && level + before + amount >= m_fThreshold;
  const std::int32_t now = m_UpdateCount;
  if (level < m_fThreshold && level + before + amount >= m_fThreshold)
  {
    // A record already scheduled keeps its due step; one due for the next run is rescheduled.
    if (record.m_iDueStep == 0 || record.m_iDueStep == now - 1)
    {
      const std::int32_t delay = target.m_pDesc->hasSolidDebris() ? SOLID_DEBRIS_DELAY : m_iCrashDelay;
      // At step 100 with a delay of 50 the record is due at 150.
      record.m_iDueStep = now + delay;
      if (hitPart)
      {
        // A delay under 3 steps takes the part's own emitter list; a longer one passes −1, which
        // selects the generic list.
        const bool own = delay < 3;
        spawnBlockEmitter(target, hitPart, own ? target.m_iObject : -1, own ? part : -1);
      }
      onScheduled(target);
    }
  }
  else
    record.m_iDueStep = now - 1;
  // Because the record already holds the new amount, a part reached again does not cross twice.
  // This ends the recursion when two parts depend on each other.
  if (crossing && !isNetworkReplica())
    propagateBlockDestruction(target, part, 1.0f, attacker, hitPart);
}

void CBlockDamageOwner::apply(const SBlockTarget& target, std::int32_t part, float amount, float level)
{
  const float next = std::clamp(level + amount, 0.0f, 1.0f);
  // Hitting a fully destroyed part or repairing a whole one stops here, with no event and nothing
  // stored.
  if (next == level)
    return;
  // Must come before storeLevelByte: isBrokenBridge goes by the stored levels, so the hit that
  // destroys a bridge part would otherwise raise no events.
  if (eventsAllowed() && !isBrokenBridge(target))
    raiseEvents(target, part, level, next);
  if (m_pWorld)
    m_pWorld->setStaticDamageLevel(target.m_iObject, std::int16_t(part), next);
  // The cast cuts: 0.5 gives 127, just under DESTROYED_BYTE.
  storeLevelByte(target, part, std::uint8_t(next * 255.0f));
  afterApply(target, part, level, next);
}

void CBlockDamageOwner::raiseEvents(const SBlockTarget& target, std::int32_t part, float before, float after)
{
  std::int32_t attacker = -1;
  if (!eventAttacker(target, part, attacker))
    return;
  const double* position = target.m_pDamageable->getPosition();
  sendHitEvent(attacker, getId(), after - before, position, target.m_iObject, std::int16_t(part));
  onHitEvent();
  // The kill limit is a fixed 0.5, not m_fThreshold. Going from 0.4 to 0.7 reports a hit of 0.3
  // and a kill, from 0.6 to 0.9 a hit alone.
  if (after > 0.5f && before <= 0.5f)
  {
    logEvent(attacker, getId(), position, target.m_iObject, std::int16_t(part));
    onKillEvent();
  }
}

void CBlockDamageOwner::applyDueBlockDamage(const SBlockTarget& target)
{
  const std::int32_t now = m_UpdateCount;
  CPendingParts& pending = *target.m_pPending;
  for (auto it = pending.begin(); it != pending.end();)
  {
    // A record due at 150 still waits in step 150 and goes with the first run after it.
    if (it->second.m_iDueStep >= now)
    {
      ++it;
      continue;
    }
    const SPendingPartDamage record = it->second;
    // With the pending path on, the amount would be added to its own record again instead of
    // reaching apply.
    damageBlockPart(target, record.m_iPart, record.m_fAmount, record.m_iAttacker, false, nullptr);
    it = pending.erase(it);
  }
}

void CBlockDamageOwner::propagateBlockDestruction(const SBlockTarget& target, std::int32_t part, float amount,
                                                  std::int32_t attacker, const Collision::CConvexInstance* hitPart)
{
  const SDestroyDependance* entry = target.m_pDesc ? target.m_pDesc->findDependance(part) : nullptr;
  if (!entry || entry->m_Dependants.empty() || !target.m_pDamageable)
    return;
  for (std::int32_t dependant : entry->m_Dependants)
  {
    if (blockPartLevel(target, dependant) >= m_fThreshold)
      continue;
    const SDestroyDependance* own = target.m_pDesc->findDependance(dependant);
    // With a count of 0 or 1 the part that just fell is enough. With 2 and supports 1, 2 and 3,
    // the fall of part 1 alone changes nothing, and the fall of part 2 brings the dependant down.
    if (own && own->m_iDestroyedBuildings >= 2)
    {
      std::int32_t fallen = 0;
      for (std::int32_t on : own->m_DependOn)
      {
        auto pending = target.m_pPending->find(on);
        // Pending damage counts as well, because a support that just crossed the threshold still
        // has its old level until its record is due.
        const float amountDue = pending == target.m_pPending->end() ? 0.0f : pending->second.m_fAmount;
        if (blockPartLevel(target, on) + amountDue >= m_fThreshold)
          ++fallen;
      }
      if (fallen < own->m_iDestroyedBuildings)
        continue;
    }
    damageBlockPart(target, dependant, amount, attacker, true, hitPart);
  }
}

void CBlockDamageOwner::spawnBlockEmitter(const SBlockTarget& target, const Collision::CConvexInstance* hitPart,
                                          std::int32_t object, std::int32_t part)
{
  if (!hitPart || !m_pWorld || !target.m_pDesc)
    return;
  const float size = hitPart->getNode()->getRadius();
  if (size < 1.0f)
    return;
  static const CStaticEmitterList none;
  const CStaticEmitterList& generic = target.m_pGenericEmitters ? *target.m_pGenericEmitters : none;
  // Object −1 selects the generic list whatever the part is.
  const SStaticEmitterEntry* entry = chooseEmitter(object == -1 ? generic : target.m_pDesc->emittersFor(part), size);
  // The budget is asked last, so a search without a result spends nothing.
  if (!entry || !spendEmitter())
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

// Damage 50 against durability 200 with K 1 gives 0.25. The −1 for a part that is too strong must
// not reach damageBlockPart, where a negative amount repairs.
float CBlockDamageOwner::projectileAmount(const char* path, const float velocity[3], float durability) const
{
  const float strength = durability * m_fDurabilityK;
  if (strength > m_fMaxDurability)
    return -1.0f;
  CFGHandle config = CCFGPool::inst()->getConfig(path ? path : "");
  TVK::ArmorParameters armor[TVK::CBullet::ARMOR_PARAMETERS];
  TVK::CBullet::readArmorParameters(config.get(), true, 0, armor, true);
  const float damage = TVK::CBullet::getDamageBySpeed(armor, velocity ? lengthOf(velocity) : 0.0f, m_fShield);
  return strength > 0.0f ? damage / strength : NO_DURABILITY_DAMAGE;
}

// Adds blast and shrapnel. With db 200 and K 2, blast damage 50 gives 50 / 200 = 0.25, and three
// shrapnel hits of 20 add 60 / 400 = 0.15, together 0.4. Only the shrapnel share is divided by K.
float CBlockDamageOwner::explosionAmount(const SExplosionInfo* explosion, const double point[3],
                                         const double target[3], const float normal[3],
                                         const Collision::CConvexInstance* part, float db, bool damageable)
{
  SExplosionExposure exposure;
  clearHitResult(exposure);
  testExplosionExposure(point, target, normal, exposure);
  float amount = NO_DURABILITY_DAMAGE;
  if (db > 0.0f && damageable)
    amount = explosion->m_pBlastArmor
               ? TVK::CBullet::getDamageByDistance(explosion->m_pBlastArmor, exposure.m_fDistance, m_fShield) / db
               : 0.0f;
  if (db * m_fDurabilityK > 0.0f && explosion->m_pShrapnelArmor)
  {
    float direction[3] = {float(target[0] - point[0]), float(target[1] - point[1]), float(target[2] - point[2])};
    const float length = lengthOf(direction);
    // When point and target coincide the direction stays zero instead of dividing by zero.
    for (float& d : direction)
      d = length > 0.0f ? d / length : 0.0f;
    const std::int32_t hits = countShrapnelHits(explosion, exposure, part, direction);
    if (hits > 0)
      amount += TVK::CBullet::getDamageByDistance(explosion->m_pShrapnelArmor, exposure.m_fDistance, m_fShield) *
                float(hits) / (db * m_fDurabilityK);
  }
  return amount;
}

bool CBlockDamageOwner::contactBreaks(const SBodyContact& contact, const SBlockDamageDesc& desc,
                                      const float strength[2])
{
  const CPhysicsBody* other = contact.m_pOther;
  // Solid trash pieces never break a part.
  if (!other || other->getContactMask() == SOLID_TRASH_CLASS || strength[0] >= 0.999f)
    return false;
  if (contact.m_fDepth > desc.m_fDestroyPenetration)
    return true;
  const Vec3f& n = contact.m_Normal;
  const Vec3f& v = contact.m_OtherVelocity;
  // The momentum along the normal spread over one step; an approaching body has a negative dot
  // product, hence the minus. Mass 1000 at −1 gives 50000, under the default limit of 100000,
  // while −3 gives 150000 and breaks the part.
  const float force = -other->getMass() * (n.x * v.x + n.y * v.y + n.z * v.z) / CONTACT_STEP;
  return force > strength[1];
}

void CBlockDamageOwner::partContactCoefficients(bool destructible, float strength, float out[2])
{
  out[0] = 0.1f;
  out[1] = 0.9f;
  // The default weak strength 0.05 gives −0.95. Strengths from 0.999 up keep 0.1, the same limit
  // at which contactBreaks refuses.
  if (destructible && strength < 0.999f)
    out[0] = strength - 1.0f;
}
} // namespace SimulationSystem
