/*
 * Runs a landscape block tied to one mission object and tracks the damage of its parts. init reads
 * the damage rules and the part names; linkDamageableStatic or readPlacement then sets the mission
 * object, gathers levels and hides destroyed parts. Part levels are read from the mission, while
 * m_Levels keeps them as bytes for replication and for the health figure. simulate applies due
 * damage, and evaluateHealth refreshes the health at intervals.
 */
#include "collision/blocks/StaticBlock.h"

#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "collision/Outliner.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "interfaces/net/NetPacket.h"
#include "objects/CommandMonitor.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace SimulationSystem
{
namespace
{
// Entry i belongs to instance i of the shape, and the loops below rely on this match. A null shape
// gives an empty list.
std::vector<SBlockPartName> nameParts(const Collision::CAnimatedObject* shape)
{
  std::vector<SBlockPartName> names;
  for (int i = 0; shape && i < shape->getInstanceCount(); ++i)
    names.push_back(parseBlockPartName(shape->getInstance(i)->getNode()->getName()));
  return names;
}

// Cuts as apply does, so a level read at linking and one stored by damage give equal bytes.
std::uint8_t levelByte(float level)
{
  return std::uint8_t(level * 255.0f);
}
} // namespace

CStaticBlock::CStaticBlock(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType)
  : CBlockDamageOwner(gid, typeId, world, objectType)
{
  // The shapes this body loads are landscape blocks that stand on the ground.
  delete m_Convex;
  m_Convex = new Collision::CBlockConvex;
}

bool CStaticBlock::init(CFGREADER* config, const SObjectAttr* attr)
{
  // Sets the default delay and shield first, because init can return early below.
  readDamageParameters(nullptr, false);
  if (!CStaticBody::init(config, attr) || !config)
    return false;
  readDamageParameters(config, false);
  m_Desc = readBlockDamageDesc(config, m_pWorld ? m_pWorld->getMissionManager() : nullptr);
  m_MainParts = nameParts(m_MainShape);
  // When both shapes are the same object, m_HitParts stays empty and the main names serve for
  // hits.
  if (m_HitShape && m_HitShape != m_MainShape)
    m_HitParts = nameParts(m_HitShape);
  return true;
}

// Looked up anew on each call, so no pointer to the mission's object is kept. An object of another
// kind gives null through the cast.
MissionManagerSpace::MDamageableStatic* CStaticBlock::findDamageable() const
{
  MissionManagerSpace::MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  if (!manager || m_iMissionObject <= 0)
    return nullptr;
  return dynamic_cast<MissionManagerSpace::MDamageableStatic*>(manager->getObjectByID(m_iMissionObject));
}

void CStaticBlock::takeCountry()
{
  if (const MissionManagerSpace::MDamageableStatic* damageable = findDamageable())
    getAttr().m_CountryID = std::int16_t(damageable->getCountry());
}

float CStaticBlock::getPartLevel(std::int32_t part) const
{
  MissionManagerSpace::MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  const MissionManagerSpace::MDamageableStatic* damageable = findDamageable();
  if (!damageable)
    return 0.0f;
  // The manager needs no check of its own: findDamageable gives null without one.
  auto lock = manager->getObjectsCacheLocked();
  return damageable->getDamageLevel(part);
}

// An index out of range gives a name with id −1, neither destructible nor weak.
SBlockPartName CStaticBlock::getPartName(int index) const
{
  return index >= 0 && index < int(m_MainParts.size()) ? m_MainParts[std::size_t(index)] : SBlockPartName{};
}

// Matches by address in both shapes. The result points into the name lists, so it must not be kept
// past a change of them.
const SBlockPartName* CStaticBlock::partNameOf(const Collision::CConvexInstance* instance) const
{
  if (!instance)
    return nullptr;
  const std::pair<const Collision::CAnimatedObject*, const std::vector<SBlockPartName>*> shapes[] = {
    {m_MainShape, &m_MainParts}, {m_HitShape, &m_HitParts}};
  for (const auto& [shape, names] : shapes)
    for (int i = 0; shape && i < shape->getInstanceCount() && i < int(names->size()); ++i)
      if (shape->getInstance(i) == instance)
        return &(*names)[std::size_t(i)];
  return nullptr;
}

// The main shape is searched first, so its instance is returned when both shapes use the node.
const Collision::CConvexInstance* CStaticBlock::instanceOfNode(const Collision::CConvex* node) const
{
  for (const Collision::CAnimatedObject* shape : {m_MainShape, m_HitShape})
    for (int i = 0; node && shape && i < shape->getInstanceCount(); ++i)
      if (shape->getInstance(i)->getNode() == node)
        return shape->getInstance(i);
  return nullptr;
}

// ---- linking ------------------------------------------------------------------------------

void CStaticBlock::linkDamageableStatic(std::int32_t missionObject)
{
  // Must be set first: the two calls below find the damageable through it.
  m_iMissionObject = missionObject;
  collectParts(missionObject);
  hideDestroyedParts();
}

void CStaticBlock::collectParts(std::int32_t missionObject)
{
  // A replica does not gather levels here; it takes them from the packet in readPlacement.
  if (isNetworkReplica() || missionObject == 0 || !m_MainShape)
    return;
  const MissionManagerSpace::MDamageableStatic* damageable = findDamageable();
  for (const SBlockPartName& name : m_MainParts)
  {
    // Instances sharing an id count as one part, since the insert fails for the second. Ids are
    // gathered even when there is no damageable.
    if (name.m_iId < 0 || !m_PartIds.insert(std::int16_t(name.m_iId)).second || !damageable)
      continue;
    const float level = getPartLevel(name.m_iId);
    // Undamaged parts get no entry, and computeHealth takes an empty map as full health.
    if (level > 0.001f)
      m_Levels[name.m_iId] = levelByte(level);
  }
  if (damageable)
  {
    m_iPartCount = std::int16_t(m_PartIds.size());
    // Four parts with an average of 200 give 800, the total that computeHealth divides by.
    m_fTotalDurability = damageable->getAverageDurability() * float(m_iPartCount);
    m_iDamageableType = damageable->getType();
  }
  markDamageStateChanged();
}

void CStaticBlock::hideDestroyedParts()
{
  if (!m_MainShape || !findDamageable())
    return;
  bool hidden = false;
  for (int i = 0; i < m_MainShape->getInstanceCount() && i < int(m_MainParts.size()); ++i)
  {
    const SBlockPartName& name = m_MainParts[std::size_t(i)];
    // Hides parts over 0.5 and does not show a repaired part again.
    if (name.m_bDestructible && name.m_iId >= 0 && getPartLevel(name.m_iId) > 0.5f)
    {
      m_MainShape->getInstance(i)->setAnimationArgument(VISIBILITY_CHANNEL, 1.0f);
      hidden = true;
    }
  }
  if (hidden)
    m_MainShape->updateLocalTransforms();
}

// ---- step, command, health ----------------------------------------------------------------

void CStaticBlock::simulate(float step)
{
  CStaticBody::simulate(step);
  applyDueDamage();
  Collision::IOutliner* outliner = m_pWorld ? m_pWorld->getOutliner() : nullptr;
  if (outliner && outliner->isOutlineEnabled() && m_UpdateCount > 1 && m_MainShape)
  {
    syncCollisionShapes(nullptr, 0.0f, nullptr);
    m_MainShape->drawDebugShapes(nullptr);
  }
}

void CStaticBlock::onMissionCommand(std::int32_t code, const SMissionCommand* record)
{
  if (record && record->m_iCommand == MISSION_COMMAND_DAMAGE)
  {
    // The sign carries the choice between damage and repair, and the added 1 lets parameter 0 have
    // a sign: it becomes 1 or −1, and 2 becomes 3 or −3.
    damageRandomParts(record->m_bFlag ? record->m_iParam + 1 : -(record->m_iParam + 1));
    return;
  }
  CStaticBody::onMissionCommand(code, record);
}

// Picks distinct parts at random and damages or repairs them fully. Positive a damages, negative
// repairs, and the size of a less one selects how many.
void CStaticBlock::damageRandomParts(std::int32_t a)
{
  if (!findDamageable() || !m_MainShape)
    return;
  const bool repair = a < 0;
  const std::int32_t m = std::abs(a) - 1;
  std::set<std::int32_t> seen;
  std::vector<std::pair<std::int32_t, const Collision::CConvexInstance*>> candidates;
  for (int i = 0; i < m_MainShape->getInstanceCount() && i < int(m_MainParts.size()); ++i)
  {
    const std::int32_t id = m_MainParts[std::size_t(i)].m_iId;
    if (id < 0 || id > MAX_DAMAGED_PART || !seen.insert(id).second)
      continue;
    const float level = getPartLevel(id);
    // Repair takes parts with some damage, while damage takes those not yet over 0.5.
    if (repair ? level > 0.0f : level >= 0.0f && level <= 0.5f)
      candidates.emplace_back(id, m_MainShape->getInstance(i));
  }
  // Counts the distinct ids, not just the candidates, so the shares below refer to the whole
  // block.
  const std::int32_t t = std::int32_t(seen.size());
  const std::int32_t k = std::int32_t(candidates.size());
  if (k == 0)
    return;
  // With 7 parts, m = 0 takes one, m = 1 a third rounded up, 3, and a higher m takes 6 for damage
  // or all candidates for repair. The next line caps this at the candidates there are.
  std::int32_t n = m == 0 ? 1 : m == 1 ? std::max(1, (t + 2) / 3) : repair ? k : 2 * ((t + 2) / 3);
  n = std::min(n, k);
  const bool all = n == k;
  for (std::int32_t i = 0; i < n; ++i)
  {
    const std::int32_t left = std::int32_t(candidates.size());
    // A draw of 32767 would give left itself, one past the end, hence the cap. A number is drawn
    // even when all candidates are taken.
    std::int32_t r = std::min(crtRandom() * left / 32767, left - 1);
    if (all)
      r = left - 1;
    const auto [part, instance] = candidates[std::size_t(r)];
    damagePart(part, repair ? -1.0f : 1.0f, -1, true, instance);
    // Removing the chosen entry keeps a part from being picked twice.
    candidates.erase(candidates.begin() + r);
  }
}

float CStaticBlock::computeHealth() const
{
  if (m_Levels.empty() || m_fTotalDurability <= 0.0f)
    return 1.0f;
  const MissionManagerSpace::MDamageableStatic* damageable = findDamageable();
  const float average = damageable ? damageable->getAverageDurability() : 0.0f;
  int destroyed = 0;
  float sum = 0.0f;
  for (const auto& [part, level] : m_Levels)
  {
    if (level >= DESTROYED_BYTE)
      ++destroyed;
    // With average 200 and a total of 800, a single byte of 102 adds 200 × 0.4 = 80, so the health
    // is 0.9.
    sum += average * float(level) / 255.0f;
  }
  // A one-part block halves to 0: without the first condition any entry, even a repaired one,
  // would read as destroyed.
  if (m_iPartCount != 0 && destroyed >= 1 && destroyed >= m_iPartCount / 2)
    return 0.0f;
  return std::clamp(1.0f - sum / m_fTotalDurability, 0.0f, 1.0f);
}

// One destroyed part is enough for a bridge, where computeHealth asks for half of the parts.
bool CStaticBlock::isBrokenBridge() const
{
  if (m_iDamageableType != OT_BRIDGE)
    return false;
  for (const auto& entry : m_Levels)
    if (entry.second >= DESTROYED_BYTE)
      return true;
  return false;
}

float CStaticBlock::evaluateHealth()
{
  if (m_iHealthCountdown > 0)
    --m_iHealthCountdown;
  else
  {
    // The health is recomputed only when the countdown has run out and a change was marked;
    // between these calls the old value stands.
    if (m_bHealthDirty)
      m_fHealth = computeHealth();
    m_bHealthDirty = 0;
    m_iHealthCountdown = HEALTH_PERIOD;
  }
  // The bridge test runs on each call, so a broken bridge reads 0 without waiting for the
  // countdown.
  const float health = isBrokenBridge() ? 0.0f : m_fHealth;
  if (health > 0.1f)
    setInfoFlags(getInfoFlags() | INFO_HEALTHY);
  else if (m_fLastHealth > 0.1f)
    setInfoFlags(getInfoFlags() & ~INFO_HEALTHY);
  m_fLastHealth = health;
  return health;
}

// ---- replication and names ----------------------------------------------------------------

void CStaticBlock::writePlacement(CNetPacket* packet)
{
  CStaticBody::writePlacement(packet);
  const std::int16_t count = std::int16_t(m_Levels.size());
  // Object id, count, then 5 bytes a part, in the order readPlacement takes them: three parts add
  // 6 + 15 = 21 bytes after the base data.
  packet->add(4, &m_iMissionObject);
  packet->add(2, &count);
  for (const auto& [part, level] : m_Levels)
  {
    packet->add(4, &part);
    packet->add(1, &level);
  }
}

void CStaticBlock::readPlacement(CNetPacket* packet)
{
  // A packet too short for the fixed part is dropped before anything is changed.
  if (!packet || packet->remaining() < PLACEMENT_PACKET_SIZE)
    return;
  CStaticBody::readPlacement(packet);
  std::int32_t id = 0;
  std::int16_t count = 0;
  if (!packet->take(4, &id) || !packet->take(2, &count))
    return;
  // A packet shorter than its count ends the list where it ends.
  for (std::int16_t i = 0; i < count; ++i)
  {
    std::int32_t part = 0;
    std::uint8_t level = 0;
    if (!packet->take(4, &part) || !packet->take(1, &level))
      break;
    // The mission takes 16-bit part ids.
    if (part >= 0 && part <= INT16_MAX)
      m_Levels[part] = level;
  }
  // The levels must reach the mission before hideDestroyedParts, which reads them from there. A
  // byte of 128 becomes about 0.502, still over the 0.5 that hides a part.
  if (count != 0 && m_pWorld)
    for (const auto& [part, level] : m_Levels)
      m_pWorld->setStaticDamageLevel(id, std::int16_t(part), float(level) / 255.0f);
  m_iMissionObject = id;
  if (!isNetworkReplica() && id != 0)
    collectParts(id);
  hideDestroyedParts();
}

std::string CStaticBlock::getSubObjectName(std::int32_t missionObject, std::int16_t part)
{
  CFGREADER* config = getConfig();
  if (!config || !config->GetVar("object_name"))
    return CStaticBody::getSubObjectName(missionObject, part);
  // Object name "Depot", mission object 120 and part 3 give "Depot[120,3]".
  char suffix[32];
  std::snprintf(suffix, sizeof(suffix), "[%d,%d]", int(missionObject), int(part));
  return std::string(config->GetVarString("object_name")) + suffix;
}

// The index counts instances of the hit shape if there is a separate one, else of the main shape.
// Out of range, part keeps the caller's value and the mission object is still returned.
std::int32_t CStaticBlock::resolveHitPart(std::int32_t index, std::int16_t& part) const
{
  const std::vector<SBlockPartName>& names = m_HitShape && m_HitShape != m_MainShape ? m_HitParts : m_MainParts;
  if (index >= 0 && index < std::int32_t(names.size()))
    part = std::int16_t(names[std::size_t(index)].m_iId);
  return m_iMissionObject;
}

void CStaticBlock::getPartContactCoefficients(const Collision::CConvexInstance* part, float out[2]) const
{
  const SBlockPartName* name = partNameOf(part);
  // An instance found in neither shape counts as not destructible with strength 1, which gives 0.1
  // and 0.9.
  partContactCoefficients(name && name->m_bDestructible, name ? m_Desc.strengthOf(name->m_bWeak)[0] : 1.0f, out);
}
} // namespace SimulationSystem
