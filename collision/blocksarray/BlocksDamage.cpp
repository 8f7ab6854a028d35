// The block damage rules on the blocks of an array, keyed by mission object: the sources find
// the block and part they struck among the gathered slots; the rules themselves are the ones the
// static block runs.
#include "collision/blocksarray/BlocksArray.h"

#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "objects/ObjectWorld.h"

#include <cmath>

namespace SimulationSystem
{
using Collision::CConvexInstance;
using MissionManagerSpace::MDamageableStatic;
using MissionManagerSpace::MissionObject;

namespace
{
// The mission object whose slot holds a part, −1 for none.
std::int32_t objectOfPart(const CConvexInstance* part)
{
  // Works through the owner data that createModel sets to −1 and positionSlot to the object's id,
  // so a part of an unused slot gives −1 as well.
  const Collision::CAnimatedObject* owner = part ? part->getOwner() : nullptr;
  return owner ? std::int32_t(std::int64_t(owner->getOwnerData())) : -1;
}
} // namespace

// Cached per resource id, so objects of one model share the description read for the first of
// them. The pointer survives later insertions, since an unordered_map does not move its elements.
const SBlockDamageDesc* CBlocksArray::damageDescOf(std::int32_t object) const
{
  MissionManagerSpace::MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  const MissionObject* found = manager ? manager->getObjectByID(object) : nullptr;
  if (!found)
    return nullptr;
  auto known = m_Descs.find(found->getResourceID());
  if (known != m_Descs.end())
    return &known->second;
  CFGHandle config = CCFGPool::inst()->getConfig(found->getScript().c_str());
  return &m_Descs.emplace(found->getResourceID(), readBlockDamageDesc(config.get(), manager)).first->second;
}

MDamageableStatic* CBlocksArray::damageableOf(std::int32_t object) const
{
  MissionManagerSpace::MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  return manager ? dynamic_cast<MDamageableStatic*>(manager->getObjectByID(object)) : nullptr;
}

std::int32_t CBlocksArray::takeHitBlock(const SBodyContact& hit, std::int16_t& part)
{
  // Set before the first return, so the caller gets −1 for the part whenever no block is found. A
  // block can also be found with part −1, when the part's name holds no id.
  part = -1;
  const std::int32_t object = objectOfPart(hit.m_pOtherPart);
  if (object < 0)
    return -1;
  const std::uint32_t word = partIdWord(hit.m_pOtherPart->getNode()->getName()) & PART_NONE;
  part = word == PART_NONE ? std::int16_t(-1) : std::int16_t(word);
  if (const MDamageableStatic* damageable = damageableOf(object))
    getAttr().m_CountryID = std::int16_t(damageable->getCountry());
  return object;
}

// Gathers what the shared block rules need about one object. Without a damageable object both
// m_pDamageable and m_pDesc are null, and callers must check.
CBlockDamageOwner::SBlockTarget CBlocksArray::target(std::int32_t object)
{
  SBlockTarget target;
  target.m_iObject = object;
  target.m_pDamageable = damageableOf(object);
  target.m_pDesc = target.m_pDamageable ? damageDescOf(object) : nullptr;
  // Creates an empty entry if the object has none; applyDueDamage clears such entries away. The
  // pointer stays good while other objects are added, as map nodes do not move.
  target.m_pPending = &m_Pending[object];
  target.m_pGenericEmitters = &m_Emitters;
  return target;
}

float CBlocksArray::pendingDamage(std::int32_t object, std::int32_t part) const
{
  // Looks up with find, so that asking leaves no empty entries behind. positionSlot adds the
  // result to the stored level.
  auto parts = m_Pending.find(object);
  if (parts == m_Pending.end())
    return 0.0f;
  auto record = parts->second.find(part);
  return record == parts->second.end() ? 0.0f : record->second.m_fAmount;
}

void CBlocksArray::damagePart(std::int32_t object, std::int32_t part, float amount, std::int32_t attacker,
                              bool accumulate, const CConvexInstance* hitPart)
{
  const SBlockTarget block = target(object);
  if (block.m_pDamageable)
    getAttr().m_CountryID = std::int16_t(block.m_pDamageable->getCountry());
  // The array neither repairs nor damages a destroyed part further.
  if (!(amount > 0.0f) || blockPartLevel(block, part) >= 1.0f)
    return;
  damageBlockPart(block, part, amount, attacker, accumulate, hitPart);
}

void CBlocksArray::propagateDestruction(std::int32_t object, std::int32_t part, float amount, std::int32_t attacker,
                                        const CConvexInstance* hitPart)
{
  propagateBlockDestruction(target(object), part, amount, attacker, hitPart);
}

void CBlocksArray::spawnPartEmitter(const CConvexInstance* hitPart, std::int32_t object, std::int32_t part)
{
  spawnBlockEmitter(target(object), hitPart, object, part);
}

void CBlocksArray::applyDueDamage()
{
  // target finds the entry that exists already, and entries added for other objects leave the
  // iterator valid. An object goes once its last record is gone.
  for (auto it = m_Pending.begin(); it != m_Pending.end();)
  {
    applyDueBlockDamage(target(it->first));
    it = it->second.empty() ? m_Pending.erase(it) : std::next(it);
  }
}

void CBlocksArray::simulate(float step)
{
  CStaticBody::simulate(step);
  applyDueDamage();
  // True at update counts 1, 501, 1001 and so on. A fully spent budget of 16 thus takes 16
  // paybacks, about 8000 steps, to clear.
  if ((m_UpdateCount - 1) % EMITTER_PAYBACK == 0 && m_iEmitterBudget > 0)
    --m_iEmitterBudget;
}

bool CBlocksArray::spendEmitter()
{
  // The counter runs upward: at 16 further emitters are refused until simulate pays one back.
  if (m_iEmitterBudget >= EMITTER_BUDGET)
    return false;
  ++m_iEmitterBudget;
  return true;
}

bool CBlocksArray::eventAttacker(const SBlockTarget& target, std::int32_t part, std::int32_t& attacker)
{
  // A level applied without a record (a due run after the record went) names no attacker.
  attacker = (*target.m_pPending)[part].m_iAttacker;
  return true;
}

// Keeps the replicated copy in step with the applied level; isBrokenBridge reads this copy and not
// the mission library.
void CBlocksArray::storeLevelByte(const SBlockTarget& target, std::int32_t part, std::uint8_t level)
{
  m_Levels[target.m_iObject][std::int16_t(part)] = level;
}

bool CBlocksArray::isBrokenBridge(const SBlockTarget& target) const
{
  auto parts = m_Levels.find(target.m_iObject);
  if (m_iKind != KIND_BRIDGE || parts == m_Levels.end())
    return false;
  // One destroyed part is enough to make the whole bridge count as broken.
  for (const auto& entry : parts->second)
    if (entry.second >= DESTROYED_BYTE)
      return true;
  return false;
}

void CBlocksArray::afterApply(const SBlockTarget& target, std::int32_t, float before, float after)
{
  // Skipped only when the part was past the threshold and stays there, since its shape then looks
  // the same. A repair from above to below the threshold also has the slot positioned anew.
  if (before < m_fThreshold || after < m_fThreshold)
    forgetSlot(target.m_iObject);
  // A replica receives levels from elsewhere and has none to announce.
  if (!isNetworkReplica())
    markPlacementDirty();
}

float CBlocksArray::partDurability(const SBlockTarget& target, bool weak) const
{
  // A weak part without a description falls through to the object's average durability.
  if (weak && target.m_pDesc)
    return target.m_pDesc->m_fWeakDurability;
  return target.m_pDamageable ? target.m_pDamageable->getAverageDurability() : 0.0f;
}

bool CBlocksArray::storeStaticLevel(std::int32_t object, std::int16_t part, float level)
{
  return m_pWorld && m_pWorld->setStaticDamageLevel(object, part, level);
}

// ---- sources ------------------------------------------------------------------------------

CDamage::SHitResult CBlocksArray::processHit(std::int32_t attacker, const char* path, const Collision::CConvex*,
                                             const double point[3], const float*, const float velocity[3],
                                             std::int32_t)
{
  // Summed in double; a missing velocity counts as speed 0 and ends the hit below.
  const double speed = velocity ? std::sqrt(double(velocity[0]) * velocity[0] + double(velocity[1]) * velocity[1] +
                                            double(velocity[2]) * velocity[2])
                                : 0.0;
  // A hit without a direction has no segment to find its part by.
  if (!point || !(speed > 0.0))
    return {};
  SSlot* slot = nullptr;
  const Vec3d d{velocity[0] / speed, velocity[1] / speed, velocity[2] / speed};
  // The hit's own part argument is ignored: the part is searched again among the gathered slots,
  // along the direction of flight. slot is read only after a part was found.
  const CConvexInstance* part = firstPartOnSegment(Vec3d{point[0], point[1], point[2]}, d, &slot);
  if (!part)
    return {};
  const SBlockPartName name = parseBlockPartName(part->getNode()->getName());
  // Copied now, because applying damage can lead to forgetSlot, which resets the slot's id to −1.
  const std::int32_t object = slot->m_iObject;
  const SBlockTarget block = target(object);
  if (!block.m_pDamageable || name.m_iId < 0 || name.m_iId > MAX_DAMAGED_PART ||
      blockPartLevel(block, name.m_iId) >= 1.0f)
    return {};
  const float amount = projectileAmount(path, velocity, partDurability(block, name.m_bWeak));
  // A negative amount means no damage here; zero passes but is stopped in damagePart. The returned
  // result is empty on every path, as the effect lies in the stored damage alone.
  if (amount >= 0.0f)
    damagePart(object, name.m_iId, amount, attacker, true, part);
  return {};
}

void CBlocksArray::applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                                  const CConvexInstance*, const double bodyPoint[3], const float normal[3])
{
  if (!explosion || !point || !bodyPoint || !normal)
    return;
  const Vec3d exposed{bodyPoint[0], bodyPoint[1], bodyPoint[2]};
  // Gathers around the explosion itself, so the loop does not depend on what an earlier query left
  // in m_Gathered.
  gatherSlots(Vec3d{point[0], point[1], point[2]}, explosion->m_fRadius);
  for (SSlot* slot : m_Gathered)
    for (int i = 0; i < slot->m_pObject->getInstanceCount(); ++i)
    {
      const CConvexInstance* part = slot->m_pObject->getInstance(i);
      // Compared as squares: an offset of (0.3, 0.3, 0.2) gives 0.22 and is under 0.25, while
      // (0.3, 0.3, 0.3) gives 0.27 and is not.
      if (!(Math::lengthSquared(part->getWorldCentre() - exposed) < EXPLOSION_PART_REACH * EXPLOSION_PART_REACH))
        continue;
      const SBlockPartName name = parseBlockPartName(part->getNode()->getName());
      const SBlockTarget block = target(slot->m_iObject);
      // The first part in reach settles the matter: if it is already destroyed, the explosion ends
      // here and no further part is tried.
      if (!block.m_pDamageable || blockPartLevel(block, name.m_iId) >= 1.0f)
        return;
      const float db = partDurability(block, name.m_bWeak);
      damagePart(slot->m_iObject, name.m_iId, explosionAmount(explosion, point, bodyPoint, normal, part, db, true),
                 attacker, true, part);
      return;
    }
}

bool CBlocksArray::handleContact(const SBodyContact& contact, int)
{
  // Here the array's part is m_pPart, whereas takeHitBlock finds it in m_pOtherPart.
  const std::int32_t object = objectOfPart(contact.m_pPart);
  const std::uint32_t word = contact.m_pPart ? partIdWord(contact.m_pPart->getNode()->getName()) : PART_NONE;
  // A contact without a part leaves here too, so the name can be read below without another check.
  if (object < 0 || (word & PART_NONE) == PART_NONE)
    return false;
  const SBlockDamageDesc* desc = damageDescOf(object);
  const bool weak = parseBlockPartName(contact.m_pPart->getNode()->getName()).m_bWeak;
  // A contact that breaks the part adds a full level of 1 with no attacker. The return value is
  // false whether or not it broke.
  if (desc && contactBreaks(contact, *desc, desc->strengthOf(weak)))
    damagePart(object, std::int32_t(word & PART_NONE), 1.0f, -1, true, contact.m_pPart);
  return false;
}

void CBlocksArray::getContactCoefficients(const CConvexInstance* part, const SBodyContact&, float* out) const
{
  const std::int32_t object = objectOfPart(part);
  // The object test must come first: a null part gives −1, which keeps getNode from being called
  // on it.
  const bool destructible = object >= 0 && m_iLastClass != SOLID_TRASH_CLASS &&
                            (partIdWord(part->getNode()->getName()) & PART_DESTRUCTIBLE);
  float strength = 1.0f;
  if (destructible)
  {
    // Without a description a destructible part keeps the strength of 1.
    if (const SBlockDamageDesc* desc = damageDescOf(object))
      strength = desc->strengthOf(parseBlockPartName(part->getNode()->getName()).m_bWeak)[0];
  }
  partContactCoefficients(destructible, strength, out);
}
} // namespace SimulationSystem
