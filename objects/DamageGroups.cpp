/*
 * Turns hits, explosions, collisions and repair on a physics body into changes of life and shield
 * in separate groups, each built from one dgroup block. A struck model part selects the group that
 * lists its node; the damage is worked out from that node's armour, divided by a life rate and
 * handed to the group, which runs its own effects, notices and chained kills. Groups reach one
 * another by name through the host that owns them. Health is cached behind a dirty flag, and
 * evaluateHealth sums the groups again only when that flag is set.
 */
#include "objects/DamageGroups.h"

#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/common/CfgReader.h"
#include "objects/ArmorBox.h"
#include "objects/BatchObject.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "platform/CrtRandom.h"

#include <cctype>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr float STEP = 0.02f;
// Counted in owner updates: after this many without a repair step, a group no longer counts as
// being repaired.
constexpr std::int32_t REPAIR_LAPSE_STEPS = 10;
constexpr std::int32_t MAX_REPAIR_MINUTES = 10000;
constexpr std::int32_t DAMAGE_GROUPS_LOCAL_CONTROL = 2;
// The bits follow the order of GuiParam's values 1 to 4, because the constructor shifts 1 by the
// value's position.
constexpr std::uint32_t SHOW_DESTROYED = 1, SHOW_REPAIR_TIME = 2, SHOW_REPAIRED = 4, SHOW_HEAVY = 8;

std::string lowerCase(std::string text)
{
  // tolower is undefined for negative values, so each char passes through unsigned char first.
  for (char& c : text)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The model whose nodes the groups name: the animated model, else the static one.
const Collision::CAnimatedObjectTemplate* ownerModel(const CPhysicsBody* owner)
{
  const Collision::CAnimatedObject* shape = owner ? owner->getMainShape() : nullptr;
  return shape ? shape->getTemplate() : nullptr;
}
} // namespace

// The block pointer is kept, because KillChildren is read from it when the group is destroyed; the
// configuration must therefore outlive the group.
SDamageGroup::SDamageGroup(CPhysicsBody* owner, CFGREADER* block, CDamageGroups* host)
  : m_pBlock(block), m_pOwner(owner), m_pHost(host)
{
  m_pSphereHitBox = CArmorBox::fromBlock(block, "spherehitarmorbox");
  m_iDamageArg = block->GetVarInt("damagearg", 0);
  m_iSmokeArg = block->GetVarInt("smokearg", 0);
  m_iRepairSource = std::clamp(block->GetVarInt("RepairSource", 0), 0, 4);
  if (const CFGVARIABLE* gui = block->GetVar("GuiParam", 4))
  {
    m_iDisplayId = gui->getInt(0);
    // Value 0 is the display id and the next four are switches. For example 12, 1, 0, 1 gives id
    // 12 and flags 1 | 4 = 5, so destruction and completed repair are announced.
    for (int bit = 0; bit < 4 && bit + 1 < gui->valueCount(); ++bit)
      if (gui->getBool(bit + 1))
        m_uDisplayFlags |= 1u << bit;
  }
  m_fMinValidLife = block->GetVarFloat("MinValidLife", 0.0f);
  m_fShieldCapacity = block->GetVarFloat("shield", 0.0f);
  m_fSmokeThreshold = block->GetVarFloat("MinHealthToSmoke", 1.0f);
  m_fSmokeDecay = block->GetVarFloat("SmokeDec", 0.1f);
  m_fLifeRateFrag = block->GetVarFloat("LifeRateFrag", 1.0f);
  m_fDamageCap = block->GetVarFloat("DamageMaxVal", 1.0f);
  m_fSphereHitProtection = block->GetVarFloat("SphereHitProtection", 0.0f);
  m_fCollisionMinImpulse = block->GetVarFloat("CollisionMinImpulse", 0.0f);
  m_fCollisionLifeRate = block->GetVarFloat("CollisionLifeRate", 0.0f);
  m_fBurnLoss = block->GetVarFloat("BurnLifeReduce", 0.0f);
  m_fRepairSpeed = std::max(block->GetVarFloat("RepairSpeed", 0.1f), 0.0f);
  m_bAlwaysColDamage = block->GetVarBoolean("AlwaysColDamage", false) ? 1 : 0;
  m_bInstantRepair = block->GetVarBoolean("InstantRepair", false) ? 1 : 0;
  m_sExplosion = block->GetVarString("Explosion", "");
  m_sExplosionAnimation = block->GetVarString("ExplosionAnimation", "");
  // The optional second value is the life the named group must have before this one can be
  // repaired; without it that group must be at full life.
  if (const CFGVARIABLE* depends = block->GetVar("RepairDependsOn"))
  {
    m_sRepairDependsOn = depends->text(0);
    m_fDependencyLife = depends->valueCount() > 1 ? depends->getFloat(1) : 1.0f;
  }
  m_bIsCritical = block->GetVarBoolean("IsCritical", false) ? 1 : 0;
  m_bAutokillWithBody = block->GetVarBoolean("AutokillWithBody", true) ? 1 : 0;
  m_fLifeK = block->GetVarFloat("LifeK", 1.0f);
  // The lower limit keeps the repair rate above zero after repairStep multiplies by this factor;
  // the rate is later a divisor in the time estimate.
  m_fOutzoneRepairFactor = std::clamp(block->GetVarFloat("OutzoneRepairSpeedMul", 0.5f), 0.001f, 1.0f);
  const Collision::CAnimatedObjectTemplate* model = ownerModel(owner);
  // A convex entry holds node name, armour, life rate and optionally a material. Entries with
  // fewer than three values, with a node the model lacks, or beyond MAX_NODES are passed over.
  // Without a model the group has no nodes, so hits never select it.
  for (int i = 0; i < block->GetAllVars() && model; ++i)
  {
    const CFGVARIABLE* entry = block->GetVar(i);
    if (block->GetVarID(i, "convex") != 0 || entry->valueCount() < 3 || m_Nodes.size() >= MAX_NODES)
      continue;
    const Collision::CConvex* node = model->findNode(entry->text(0));
    if (!node)
      continue;
    TConvexProp prop;
    prop.m_fArmor = entry->getFloat(1);
    prop.m_fLifeRate = entry->getFloat(2);
    prop.m_iMaterial = entry->valueCount() >= 4 ? materialTypeFromName(entry->text(3)) : MT_ARMOR;
    m_Nodes.insert(short(node->getIndex()), prop);
  }
  // Names are kept whole: lookups compare them without case.
  m_sName = lowerCase(block->GetParam()[0] ? block->GetParam() : block->GetName());
  // Life starts at 0 and the shield at 0, so these two lines bring a new group to full life and a
  // full shield.
  m_fLife = std::min(m_fLife + 1.0f, 1.0f);
  m_fShield = std::min(m_fShieldCapacity + m_fShield, m_fShieldCapacity);
}

SDamageGroup::~SDamageGroup()
{
  delete m_pSphereHitBox;
}

// Measures the loss against life and shield together. With capacity 1, an emptied shield and full
// life give 1 - 1 / 2 = 0.5. The result is held between 0 and DamageMaxVal.
float SDamageGroup::getDamageLevel() const
{
  const float d = 1.0f - (m_fLife + m_fShield) / (m_fShieldCapacity + 1.0f);
  return d < 0.0f ? 0.0f : std::min(d, m_fDamageCap);
}

const SDamageGroup::TConvexProp* SDamageGroup::getConvexProp(const Collision::CConvex* part) const
{
  // Node indices mean something only within one model, so a part from another template is rejected
  // even if its index is in the map.
  if (!part || part->getTemplate() != ownerModel(m_pOwner))
    return nullptr;
  const int index = m_Nodes.find(short(part->getIndex()));
  return index < 0 ? nullptr : &m_Nodes.valueAt(index);
}

float SDamageGroup::getMeanArmor() const
{
  float sum = 0.0f;
  for (int i = 0; i < m_Nodes.size(); ++i)
    sum += m_Nodes.valueAt(i).m_fArmor;
  return m_Nodes.empty() ? 0.0f : sum / float(m_Nodes.size());
}

float SDamageGroup::getMeanLifeRate() const
{
  float sum = 0.0f;
  for (int i = 0; i < m_Nodes.size(); ++i)
    sum += m_Nodes.valueAt(i).m_fLifeRate;
  return m_Nodes.empty() ? 0.0f : sum / float(m_Nodes.size());
}

// Sends only when the configuration asked for this notice and the root body carries the local
// control flag, so bodies without that flag stay silent.
void SDamageGroup::notify(std::uint32_t bit, std::int32_t id, float second) const
{
  if (!(m_uDisplayFlags & bit) || !m_pOwner)
    return;
  CPhysicsBody* root = m_pOwner->getRootBody();
  IObjectWorld* world = m_pOwner->getWorld();
  if (world && root && (root->getLocalFlags() & DAMAGE_GROUPS_LOCAL_CONTROL))
    world->postControlValue(id, float(m_iDisplayId), second);
}

void SDamageGroup::spawnDestruction(std::int32_t attacker) const
{
  IObjectWorld* world = m_pOwner ? m_pOwner->getWorld() : nullptr;
  if (!world)
    return;
  double position[3] = {};
  const Collision::CAnimatedObject* shape = m_pOwner->getMainShape();
  if (m_Nodes.empty() || !shape)
  {
    const Vec3d at = m_pOwner->getWorldPosition();
    position[0] = at.x, position[1] = at.y, position[2] = at.z;
  }
  else
  {
    // The effect is placed at the mean of the nodes' world centres, each adding its share to the
    // sum. A group without nodes, or a body without a shape, uses the body's position instead.
    for (int i = 0; i < m_Nodes.size(); ++i)
    {
      const int node = m_Nodes.keyAt(i);
      if (node < 0 || node >= shape->getInstanceCount())
        continue;
      const auto& centre = shape->getInstance(node)->getWorldCentre();
      for (int c = 0; c < 3; ++c)
        position[c] += centre[c] / double(m_Nodes.size());
    }
  }
  if (!m_sExplosionAnimation.empty())
  {
    std::int32_t size = 0;
    if (SBatchObject* object = spawnAnyBatchObject(world, m_sExplosionAnimation.c_str(), &size))
    {
      const Vec3f v = m_pOwner->getWorldVelocity();
      const float velocity[3] = {v.x, v.y, v.z};
      for (int i = 0; i < 3; ++i)
        object->m_Position[i] = position[i];
      setBatchVelocity(object, size, velocity);
      object->m_Flags |= SBatchObject::BOF_BROADCAST;
    }
  }
  if (!m_sExplosion.empty())
    if (auto* object = static_cast<SBatchExplosionRecord*>(
          world->spawnBatchObject(m_sExplosion.c_str(), SBatchExplosionRecord::SIZE)))
    {
      const float up[3] = {0.0f, 1.0f, 0.0f};
      setupExplosionObject(object, nullptr, position, 0.0f, up);
      // Damage without an attacker arrives as -1, in which case the explosion is credited to the
      // root body itself.
      object->m_iOwner = attacker != -1 ? attacker : m_pOwner->getRootBody()->getId();
    }
}

// Takes damage already scaled by armour and life rate, from the shield first and then from life.
// The host's health is not marked dirty here, so a caller that needs fresh health has to do that.
// Zero damage returns before the hit step or the last hitter is touched.
void SDamageGroup::applyDamage(std::int32_t attacker, float x)
{
  if (x == 0.0f)
    return;
  if (m_pOwner)
    m_iLastHitStep = m_pOwner->getUpdateCount();
  const float before = m_fLife;
  // With a shield of 0.3, damage of 0.2 leaves a shield of 0.1 and life untouched, while damage of
  // 0.5 empties the shield and takes 0.2 from life.
  if (x < m_fShield)
    m_fShield -= x;
  else
  {
    x -= m_fShield;
    m_fShield = 0.0f;
    m_fLife -= x;
    // Life below MinValidLife counts as destroyed: with a limit of 0.25, falling to 0.2 sets it to
    // 0.
    if (m_fLife < m_fMinValidLife)
      m_fLife = 0.0f;
  }
  // Fires when one hit carries life across one half, as from 0.6 to 0.4. A hit that goes straight
  // to 0 sends only the destruction notice.
  if (before > 0.5f && m_fLife > 0.0f && m_fLife < before && m_fLife < 0.5f)
    notify(SHOW_HEAVY, NOTICE_HEAVY, 0.0f);
  // Testing the earlier life makes destruction run once per loss; more damage to a dead group does
  // not spawn the effects again. Life is already 0 before the children are killed, so two groups
  // naming each other do not recurse without end.
  if (before > 0.0f && m_fLife <= 0.0f)
  {
    spawnDestruction(attacker);
    notify(SHOW_DESTROYED, NOTICE_DESTROYED, 0.0f);
    if (m_pHost)
      for (int i = 1; const CFGVARIABLE* kill = m_pBlock->GetVarN("KillChildren", i); ++i)
        for (int k = 0; k < kill->valueCount(); ++k)
          if (SDamageGroup* child = m_pHost->findGroupByName(kill->text(k)); child && child != this)
            child->applyDamage(-1, 100.0f);
  }
  // Smoke is set only when life plus shield is under the threshold. Without a shield, life 0.4
  // gives a level of 0.6, which update then lets fade.
  if (m_fLife + m_fShield < m_fSmokeThreshold)
    m_fEffectLevel = 1.0f - (m_fLife + m_fShield) / (m_fShieldCapacity + 1.0f);
  // Must stay after the child kills: each of them records -1 as the last hitter, and this puts the
  // real attacker back.
  if (m_pHost)
    m_pHost->setLastHitter(attacker);
}

// Restores life at r per second and leaves the shield alone. Returning early also leaves
// m_iLastRepairStep old, which is how a blocked or finished repair stops counting as running.
void SDamageGroup::repairStep(std::uint32_t mask, float t)
{
  float r = maintenanceRateFactor(mask, m_iRepairSource) * m_fRepairSpeed;
  if (r <= 0.0f)
    return;
  if ((mask & 0xF000F) == 1)
    r *= m_fOutzoneRepairFactor;
  // Looked up here and not in the constructor, because the named group may be built later than
  // this one. A name that is not found does not block the repair. The stored pointer stays valid
  // because the host deletes its groups together.
  if (!m_sRepairDependsOn.empty() && !m_pDependency && m_pHost)
    m_pDependency = m_pHost->findGroupByName(m_sRepairDependsOn.c_str());
  if (m_fLife >= 1.0f || (m_pDependency && m_pDependency->getLife() < m_fDependencyLife))
    return;
  std::int32_t minutes;
  if (m_bInstantRepair)
  {
    // An instant repair gathers progress apart from life, so the group stays damaged until the
    // whole gap is filled and then jumps to 1. Life 0.4 at a rate of 0.1 needs progress of 0.6,
    // which is about 6 seconds.
    m_fRepairProgress += r * t;
    if (m_fRepairProgress + m_fLife >= 1.0f)
    {
      m_fLife = 1.0f;
      m_fRepairProgress = 0.0f;
      if (m_pHost)
        m_pHost->markHealthDirty();
    }
    minutes = std::int32_t((1.0f - m_fLife - m_fRepairProgress) / r / 60.0f + 0.5f);
    minutes = std::clamp(minutes, 1, MAX_REPAIR_MINUTES);
  }
  else
  {
    m_fLife += r * t;
    // Remaining time rounded to whole minutes: life 0.4 at a rate of 0.001 leaves 600 seconds, so
    // 10. The estimate is at least 1 while repair runs.
    minutes = std::int32_t((1.0f - m_fLife) / r / 60.0f + 0.5f);
    minutes = minutes <= 0 ? 1 : std::min(minutes, MAX_REPAIR_MINUTES);
    if (m_pHost)
      m_pHost->markHealthDirty();
  }
  m_fLife = std::clamp(m_fLife, 0.0f, 1.0f);
  // The estimate goes out only when the minute count changes, not on each repair step.
  if ((m_uDisplayFlags & SHOW_REPAIR_TIME) && minutes != m_iRepairMinutesSent)
  {
    notify(SHOW_REPAIR_TIME, NOTICE_REPAIR_TIME, float(minutes));
    m_iRepairMinutesSent = minutes;
  }
  m_iLastRepairStep = m_pOwner ? m_pOwner->getUpdateCount() : 0;
  if (m_fLife >= 1.0f)
  {
    // Forgets the last estimate so that a later repair announces its time again, even if the
    // number is the same.
    m_iRepairMinutesSent = -1;
    notify(SHOW_REPAIRED, NOTICE_REPAIRED, 0.0f);
  }
}

void SDamageGroup::update()
{
  // The decay comes before burning, so smoke raised by this step's burn damage is not reduced
  // until the next update.
  m_fEffectLevel = std::clamp(m_fEffectLevel - m_fSmokeDecay * STEP, 0.0f, 1.0f);
  if (m_fBurnLoss > 0.0f && m_pOwner && m_pOwner->testCommand25001())
    applyDamage(-1, m_fBurnLoss * STEP);
  const std::int32_t now = m_pOwner ? m_pOwner->getUpdateCount() : 0;
  // Progress of an instant repair is lost if more than ten updates pass without a repair step; it
  // then starts again from 0.
  if (m_fRepairProgress > 0.0f && now - m_iLastRepairStep > REPAIR_LAPSE_STEPS)
    m_fRepairProgress = 0.0f;
}

CDamageGroups::~CDamageGroups()
{
  releaseGroups();
}

void CDamageGroups::releaseGroups()
{
  for (SDamageGroup* group : m_Groups)
    delete group;
  m_Groups.clear();
}

// Can be called again: the old groups are deleted first. The owner's own configuration, when it
// has one, takes precedence over the one passed in for the groups and ArmorForAI, while the base
// class still gets the passed one.
bool CDamageGroups::initFromConfig(CFGREADER* config, CPhysicsBody* owner)
{
  releaseGroups();
  CFGREADER* own = owner && owner->getConfig() ? owner->getConfig() : config;
  if (own)
  {
    for (int i = 0; i < own->GetAllBlocks(); ++i)
      if (own->GetBlockID(i, "dgroup") == 0)
        m_Groups.push_back(new SDamageGroup(owner, own->GetBlock(i), this));
    m_fArmorForAI = own->GetVarFloat("ArmorForAI", 0.0f);
  }
  m_bHealthDirty = 1;
  // Zero means not yet computed in these caches, so they have to be cleared whenever the groups
  // are rebuilt.
  m_fLifeRateFragCache = m_fLifeRateCache = m_fArmorCache = 0.0f;
  return CDamage::initFromConfig(config, owner);
}

bool CDamageGroups::deinit()
{
  releaseGroups();
  return CDamage::deinit();
}

SDamageGroup* CDamageGroups::getGroup(std::int16_t index) const
{
  return index >= 0 && index < std::int16_t(m_Groups.size()) ? m_Groups[std::size_t(index)] : nullptr;
}

SDamageGroup* CDamageGroups::findGroupByName(const char* name) const
{
  if (!name || !*name)
    return nullptr;
  const std::string wanted = lowerCase(name);
  for (SDamageGroup* group : m_Groups)
    if (group->m_sName == wanted)
      return group;
  return nullptr;
}

// Compares the index alone, so the caller must pass an index of the owner's model; findGroupForHit
// also checks the model. If several groups list the node, the first in configuration order wins.
SDamageGroup* CDamageGroups::findGroupByNode(int node) const
{
  for (SDamageGroup* group : m_Groups)
    if (group->hasNode(short(node)))
      return group;
  return nullptr;
}

SDamageGroup* CDamageGroups::findGroupForHit(const Collision::CConvex* part) const
{
  for (SDamageGroup* group : m_Groups)
    if (group->getConvexProp(part))
      return group;
  return nullptr;
}

// The base class calls this while making a hit mark, so the material set for the node chooses
// which decal the projectile leaves.
std::int32_t CDamageGroups::getHitMaterial(const Collision::CConvex* part, const double*)
{
  const SDamageGroup* group = findGroupForHit(part);
  const SDamageGroup::TConvexProp* prop = group ? group->getConvexProp(part) : nullptr;
  return prop ? prop->m_iMaterial : MT_ARMOR;
}

float CDamageGroups::evaluateHealth()
{
  // Writers of life only set the flag, so several hits between two reads cost a single pass over
  // the groups.
  if (!m_bHealthDirty)
    return m_fHealth;
  m_bHealthDirty = 0;
  float weighted = 0.0f, weights = 0.0f;
  if (sumHealthWeights(&weighted, &weights))
    m_fHealth = 0.0f;
  else
    m_fHealth = weighted / (weights == 0.0f ? 1.0f : weights);
  return m_fHealth;
}

// Returns true when the loss makes the whole body dead. That return can leave the outputs
// unwritten, so callers must test the result before reading them. Otherwise two groups with LifeK
// 1 and 3 and lives 0.5 and 1 give 3.5 and 4, a health of 0.875.
bool CDamageGroups::sumHealthWeights(float* weighted, float* weights)
{
  float s = 0.0f, w = 0.0f;
  bool lost = false;
  for (const SDamageGroup* group : m_Groups)
  {
    if (group->m_bIsCritical && group->getLifeAndShield() <= 0.0f)
    {
      if (m_bIsCritical)
        return true;
      // A critical group is lost but this component is not itself critical: its sum becomes 0
      // while its weight still counts, so it pulls down the combined mean without ending it.
      w += group->m_fLifeK;
      s = 0.0f;
      lost = true;
      break;
    }
    s += group->m_fLifeK * group->getLifeAndShield();
    w += group->m_fLifeK;
  }
  // A component without groups counts as one intact group of weight 1, which avoids a health of 0.
  if (m_Groups.empty())
    s = w = 1.0f;
  float childSum = 0.0f, childWeights = 0.0f;
  const bool childLost = CDamage::sumHealthWeights(&childSum, &childWeights);
  if (childLost && m_bIsCritical)
  {
    if (weighted)
      *weighted = 0.0f;
    if (weights)
      *weights = w + childWeights;
    return true;
  }
  if (weighted)
    *weighted = lost ? s : s + childSum;
  if (weights)
    *weights = w + childWeights;
  return false;
}

CDamage::SHitResult CDamageGroups::processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                                              const double point[3], const float normal[3], const float velocity[3],
                                              std::int32_t key)
{
  // The base call comes before the damage mode test, so attribution, feedback and marks still
  // happen when damage itself is off.
  CDamage::processHit(attacker, path, part, point, normal, velocity, key);
  if (!getDamageMode())
    return SHitResult();
  m_bHealthDirty = 1;
  SDamageGroup* group = findGroupForHit(part);
  if (!group || !normal || !velocity)
    return SHitResult();
  const SDamageGroup::TConvexProp* prop = group->getConvexProp(part);
  const float damage = projectileDamage(path, prop ? prop->m_fArmor : 1.0f, normal, velocity);
  const float rate = prop ? prop->m_fLifeRate : 1.0f;
  // The life rate divides: a node of rate 0 or less takes no damage.
  if (damage > 0.0f && rate > 0.0f)
    group->applyDamage(attacker, damage / rate);
  return SHitResult();
}

void CDamageGroups::applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                                   const Collision::CConvexInstance* convex, const double bodyPoint[3],
                                   const float normal[3])
{
  if (!getDamageMode())
    return;
  m_bHealthDirty = 1;
  const Collision::CConvex* part = convex ? convex->getNode() : nullptr;
  SDamageGroup* group = findGroupForHit(part);
  if (!group || !explosion || !point || !bodyPoint || !normal)
    return;
  const SDamageGroup::TConvexProp* prop = group->getConvexProp(part);
  const float nodeArmor = prop ? prop->m_fArmor : 1.0f;
  const float sphere =
    group->m_pSphereHitBox ? armorFromBox(m_pOwner, group->m_pSphereHitBox, normal) : group->m_fSphereHitProtection;
  // The extra sphere protection does not apply to the body's own explosions. With sphere 3 and
  // node armour 1, another attacker meets 3 and the body itself meets 1.
  const bool own = m_pOwner && attacker == m_pOwner->getRootBody()->getId();
  const float armor = sphere > nodeArmor && !own ? sphere : nodeArmor;
  SExplosionExposure exposure;
  testExplosionExposure(point, bodyPoint, normal, exposure);
  const float rate = prop ? prop->m_fLifeRate : 1.0f;
  if (explosion->m_pBlastArmor && rate > 0.0f)
    group->applyDamage(attacker, explosionDamage(explosion, exposure, convex, normal, armor, rate, 0.0f));
  if (explosion->m_pShrapnelArmor && group->m_fLifeRateFrag > 0.0f)
  {
    // Blast and fragments are applied as two separate damages with different rates. Clearing the
    // blast table in a copy makes explosionDamage return the fragment part alone and leaves the
    // caller's record unchanged.
    SExplosionInfo fragments = *explosion;
    fragments.m_pBlastArmor = nullptr;
    const float damage = explosionDamage(&fragments, exposure, convex, normal, armor, 0.0f, group->m_fLifeRateFrag);
    if (damage > 0.0f)
      group->applyDamage(attacker, damage);
  }
}

void CDamageGroups::repairStep(float, float step)
{
  const std::uint32_t mask = getMaintenanceRequest();
  for (SDamageGroup* group : m_Groups)
    group->repairStep(mask, step);
}

void CDamageGroups::update()
{
  CDamage::update();
  for (SDamageGroup* group : m_Groups)
    group->update();
}

float CDamageGroups::getLifeRateFrag()
{
  if (m_fLifeRateFragCache == 0.0f)
    for (const SDamageGroup* group : m_Groups)
      m_fLifeRateFragCache = std::max(m_fLifeRateFragCache, group->m_fLifeRateFrag);
  return m_fLifeRateFragCache;
}

// Averages the group means, so each group weighs the same whatever its node count: one node at 2
// and three nodes at 4 give 3, not 3.5.
float CDamageGroups::getLifeRate()
{
  if (m_fLifeRateCache == 0.0f && !m_Groups.empty())
  {
    float sum = 0.0f;
    for (const SDamageGroup* group : m_Groups)
      sum += group->getMeanLifeRate();
    m_fLifeRateCache = sum / float(m_Groups.size());
  }
  return m_fLifeRateCache;
}

float CDamageGroups::getArmor()
{
  if (m_fArmorForAI > 0.0f)
    return m_fArmorForAI;
  if (m_fArmorCache == 0.0f && !m_Groups.empty())
  {
    float sum = 0.0f;
    for (const SDamageGroup* group : m_Groups)
      sum += group->getMeanArmor();
    m_fArmorCache = sum / float(m_Groups.size());
  }
  return m_fArmorCache;
}

void CDamageGroups::applyDamage(float amount)
{
  // The limit of 1 means a full shield can save a group: with shield 0.5 and life 1, the largest
  // amount leaves life at 0.5. Groups with AutokillWithBody off take no part in this damage.
  const float x = std::clamp(amount, -1.0f, 1.0f);
  for (SDamageGroup* group : m_Groups)
    if (x >= 0.0f)
    {
      if (group->m_bAutokillWithBody)
        group->applyDamage(-1, x);
    }
    else
      group->m_fLife = std::min(2.0f * group->m_fLife + group->m_fShield - x, 1.0f);
  m_bHealthDirty = 1;
  evaluateHealth();
}

void CDamageGroups::processCollision(const SBodyContact& contact)
{
  if (getDamageMode() && m_pOwner)
    for (SDamageGroup* group : m_Groups)
    {
      // Both settings must be above zero for collisions to hurt the group, which also keeps the
      // division below away from zero.
      if (!(group->m_fCollisionLifeRate > 0.0f) || !(group->m_fCollisionMinImpulse > 0.0f))
        continue;
      const float impulse = std::sqrt(Math::dot(contact.m_Impulse, contact.m_Impulse));
      if (impulse < group->m_fCollisionMinImpulse)
        continue;
      // With CollisionLifeRate 1000, an impulse of 250 gives a damage of 0.25 before the position
      // factor.
      float f = std::clamp(impulse / group->m_fCollisionLifeRate, 0.0f, 1.0f);
      const Collision::CAnimatedObject* shape = m_pOwner->getMainShape();
      if (!group->m_bAlwaysColDamage)
      {
        if (group->m_Nodes.empty() || !shape)
          f = 0.0f;
        else
        {
          // The 15-bit generator: glibc's rand() would index past the map.
          const int pick = group->m_Nodes.size() * m_pOwner->crtRandom() / (CRT_RAND_MAX + 1);
          // The scaled random number falls between 0 and size - 1: with 4 nodes a draw of 20000
          // gives 80000 / 32768 = 2.
          const int node = group->m_Nodes.keyAt(pick);
          const Vec3d origin = m_pOwner->getWorldPosition();
          if (node >= 0 && node < shape->getInstanceCount())
          {
            const auto& centre = shape->getInstance(node)->getWorldCentre();
            const Vec3d d = contact.m_Point - origin;
            // The small addition avoids dividing by zero when the contact lies exactly at the
            // body's position.
            const double length = std::sqrt(Math::dot(d, d)) + 0.00001;
            const Vec3d n{centre[0] - origin.x, centre[1] - origin.y, centre[2] - origin.z};
            // Projects the chosen node onto the direction of the contact, relative to the
            // contact's distance. A contact 10 away along x and a node at (4, 3, 0) give 40 / 100
            // = 0.4; a node on the far side gives a negative value, clamped to 0.
            const double v = Math::dot(n, d) / length / length;
            f *= float(std::clamp(v, 0.0, 1.0));
          }
          else
            f = 0.0f;
        }
      }
      if (f > 0.0f)
      {
        group->applyDamage(-1, f);
        m_bHealthDirty = 1;
      }
    }
  CDamage::processCollision(contact);
}

bool CDamageGroups::killWithChildren()
{
  // evaluateHealth has just cleared the dirty flag, so the 0 written here stays the cached health
  // until something marks it dirty again. A body already at 0 is not published twice.
  if (evaluateHealth() > 0.0f)
  {
    m_fHealth = 0.0f;
    publishBodyHealth(m_pOwner, 0.0f, 0);
  }
  for (SDamageGroup* group : m_Groups)
    if (group->m_bAutokillWithBody)
      group->applyDamage(-1, 100.0f);
  CDamage::killWithChildren();
  return true;
}

std::uint8_t CDamageGroups::isBeingRepaired()
{
  const std::int32_t now = m_pOwner ? m_pOwner->getUpdateCount() : 0;
  // A new group starts with -10 as its last repair step, so at update 0 the difference is 10, not
  // below the limit, and it does not count as being repaired.
  for (const SDamageGroup* group : m_Groups)
    if (now - group->m_iLastRepairStep < REPAIR_LAPSE_STEPS)
      return 1;
  return 0;
}
} // namespace SimulationSystem
