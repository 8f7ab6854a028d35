/*
 * Turns projectile hits, explosions and direct damage into loss of health, from 1 for intact down
 * to 0, for two kinds of body. CDamageCommObj keeps a single value that its hit, explosion and
 * damage methods lower at once. CDamageObject keeps a value per section: the name of the struck
 * part selects the section, and the total does not change until the next updateSections. Both pass
 * a hit to CDamage before their own work, then choose the armour and leave the damage formula to
 * helper functions. initFromConfig frees the sections or armour box of an earlier run before it
 * stores new ones.
 */
#include "objects/DamageObject.h"

#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/common/CfgReader.h"
#include "objects/ArmorBox.h"
#include "objects/PhysicsBody.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
const std::string& partName(const Collision::CConvex* part)
{
  // The function returns a reference, so the empty name for a null part needs storage that
  // outlives the call.
  static const std::string none;
  return part ? part->getName() : none;
}

const std::string& partName(const Collision::CConvexInstance* convex)
{
  return partName(convex ? convex->getNode() : nullptr);
}

// The owner's configuration, else the one given.
CFGREADER* ownerConfig(CPhysicsBody* owner, CFGREADER* config)
{
  CFGREADER* own = owner ? owner->getConfig() : nullptr;
  return own ? own : config;
}
} // namespace

std::vector<std::string> readDamageableParts(CFGREADER* config)
{
  std::vector<std::string> parts;
  if (!config)
    return parts;
  // The variable may occur more than once and hold several names: one with two values and another
  // with one give three entries, in configuration order and with duplicates kept.
  for (int i = 0; i < config->GetAllVars(); ++i)
    if (config->GetVarID(i, "damageablePart") == 0)
    {
      const CFGVARIABLE* names = config->GetVar(i);
      for (int k = 0; k < names->valueCount(); ++k)
        parts.emplace_back(names->text(k));
    }
  return parts;
}

CDamageCommObj::~CDamageCommObj()
{
  delete m_pArmorBox;
}

bool CDamageCommObj::initFromConfig(CFGREADER* config, CPhysicsBody* owner)
{
  if (!CDamage::initFromConfig(config, owner) || !owner)
    return false;
  // Armour and rates prefer the owner's configuration, while the part names below are read from
  // config itself. With neither configuration the present armour and rates stay as they are.
  if (CFGREADER* own = ownerConfig(owner, config))
  {
    m_fArmor = own->GetVarFloat("Armor", 0.0f);
    m_fLifeRate = own->GetVarFloat("LifeRate", 1.0f);
    m_fLifeRateFrag = own->GetVarFloat("LifeRateFrag", 1.0f);
    m_fFiring = own->GetVarFloat("Firing", 1.0f);
    // A box from an earlier initialisation would leak if the pointer were simply overwritten.
    delete m_pArmorBox;
    m_pArmorBox = CArmorBox::fromBlock(own, "armorbox");
    m_bBeamHitZeroArmor = own->GetVarBoolean("BeamHitZeroArmor", false) ? 1 : 0;
  }
  m_Parts = readDamageableParts(config);
  return true;
}

bool CDamageCommObj::deinit()
{
  delete m_pArmorBox;
  // The destructor deletes this pointer as well, so it must not keep the freed address.
  m_pArmorBox = nullptr;
  return CDamage::deinit();
}

// An empty list admits every part, including the empty name that partName gives for a null part. A
// filled list needs an exact, case-sensitive match.
bool CDamageCommObj::isDamageablePart(const std::string& name) const
{
  return m_Parts.empty() || std::find(m_Parts.begin(), m_Parts.end(), name) != m_Parts.end();
}

// Health stops at 0. Damage that is zero, negative or NaN fails the test and leaves it unchanged.
void CDamageCommObj::loseHealth(float damage)
{
  // A rate of 0 or less would divide by zero: such an object takes no damage of that kind.
  if (damage > 0.0f)
    m_fHealth = std::max(m_fHealth - damage, 0.0f);
}

CDamage::SHitResult CDamageCommObj::processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                                               const double point[3], const float normal[3], const float velocity[3],
                                               std::int32_t key)
{
  CDamage::processHit(attacker, path, part, point, normal, velocity, key);
  // CDamage has already received the hit, so returning here skips only the loss of health. The
  // life rate has to be above 0 because it is the divisor below.
  if (!isDamageablePart(partName(part)) || !normal || !velocity || m_fLifeRate <= 0.0f)
    return SHitResult();
  float armor = m_fArmor;
  // The flag outranks the armour box, and the box outranks m_fArmor. applyExplosion does not
  // consult the flag.
  if (m_bBeamHitZeroArmor)
    armor = 0.0f;
  else if (m_pArmorBox)
    armor = armorFromBox(m_pOwner, m_pArmorBox, normal);
  float unit[3];
  unitVector(normal, unit);
  // The life rate scales toughness: damage of 0.5 at a rate of 2 costs 0.25 of health.
  loseHealth(projectileDamage(path, armor, unit, velocity) / m_fLifeRate);
  return SHitResult();
}

void CDamageCommObj::applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                                    const Collision::CConvexInstance* convex, const double bodyPoint[3],
                                    const float normal[3])
{
  if (!explosion || !point || !convex || !bodyPoint || !normal)
    return;
  CDamage::applyExplosion(explosion, point, attacker, convex, bodyPoint, normal);
  if (!isDamageablePart(partName(convex)))
    return;
  const float armor = m_pArmorBox ? armorFromBox(m_pOwner, m_pArmorBox, normal) : m_fArmor;
  SExplosionExposure exposure;
  testExplosionExposure(point, bodyPoint, normal, exposure);
  // Both life rates go into explosionDamage, so its result is subtracted as it is, without the
  // division that processHit makes.
  loseHealth(explosionDamage(explosion, exposure, convex, normal, armor, m_fLifeRate, m_fLifeRateFrag));
}

void CDamageCommObj::applyDamage(float amount)
{
  // A negative amount restores health, up to full: 0.5 with an amount of -0.7 gives 1.2, which is
  // clamped to 1.
  m_fHealth = std::clamp(m_fHealth - amount, 0.0f, 1.0f);
}

bool CDamageCommObj::killWithChildren()
{
  // Zero health is published only when the object still had some, so a repeated kill does not
  // publish it again. The base method runs either way.
  if (m_fHealth > 0.0f)
  {
    m_fHealth = 0.0f;
    publishBodyHealth(m_pOwner, 0.0f, 0);
  }
  CDamage::killWithChildren();
  return true;
}

CDamageObject::~CDamageObject()
{
  releaseSections();
}

// Only m_Sections owns the armour boxes. m_PreviousSections holds copies with the same pointers,
// so deleting through it too would free each box twice. The index goes as well, since its
// positions refer to the cleared vector.
void CDamageObject::releaseSections()
{
  for (section& s : m_Sections)
    delete s.m_pArmorBox;
  m_Sections.clear();
  m_PreviousSections.clear();
  m_SectionIndex.clear();
}

// A section has no destructor that frees its box. The temporary can therefore be copied into
// m_Sections, which then owns the pointer until releaseSections.
CDamageObject::section CDamageObject::readSection(CFGREADER* block)
{
  section s;
  s.m_pArmorBox = CArmorBox::fromBlock(block, "armorbox");
  s.m_fArmor = block->GetVarFloat("Armor", 0.0f);
  s.m_fLifeRate = block->GetVarFloat("LifeRate", 1.0f);
  s.m_fLifeRateFrag = block->GetVarFloat("LifeRateFrag", 1.0f);
  s.m_fCollisionMinImpulse = block->GetVarFloat("CollisionMinImpulse", 10000.0f);
  s.m_fCollisionLifeRate = block->GetVarFloat("CollisionLifeRate", 100000.0f);
  s.m_bAlwaysColDamage = block->GetVarBoolean("AlwaysColDamage", false) ? 1 : 0;
  s.m_bInfluenceOnTotalHealth = block->GetVarBoolean("InfluenceOnTotalHealth", true) ? 1 : 0;
  return s;
}

bool CDamageObject::initFromConfig(CFGREADER* config, CPhysicsBody* owner)
{
  if (!CDamage::initFromConfig(config, owner))
    return false;
  releaseSections();
  // Ten is space set aside to avoid reallocation, not a limit on the number of sections.
  m_Sections.reserve(10);
  m_fLifeRateSum = m_fLifeRateFragSum = m_fMaxArmor = 0.0f;
  if (!config)
    return true;
  for (int i = 0; i < config->GetAllBlocks(); ++i)
  {
    CFGREADER* block = config->GetBlock(i);
    if (config->GetBlockID(i, "Section") != 0)
      continue;
    m_Sections.push_back(readSection(block));
    const std::string name = std::string(block->GetVarString("ConvexName", "")).substr(0, CONVEX_NAME_LENGTH);
    // emplace keeps the first entry for a name. A later section with the same name still counts in
    // the sums and the total health, but findSection returns the earlier one.
    m_SectionIndex.emplace(name, std::int32_t(m_Sections.size() - 1));
  }
  // Without Section blocks the configuration itself describes one section. It gets no entry in
  // m_SectionIndex, so findSection does not return it.
  if (m_Sections.empty())
    m_Sections.push_back(readSection(config));
  // The sums are taken after the fallback above so that they cover its section too. updateSections
  // divides by m_fLifeRateSum to weigh the sections.
  for (const section& s : m_Sections)
  {
    m_fLifeRateSum += s.m_fLifeRate;
    m_fLifeRateFragSum += s.m_fLifeRateFrag;
    m_fMaxArmor = std::max(m_fMaxArmor, s.m_fArmor);
  }
  m_bOneSectionMode = config->GetVarBoolean("OneSectionMode", false) ? 1 : 0;
  m_fSectionsHealthFactor = config->GetVarBoolean("SectionsHealthPercent", true) ? 1.0f : 0.0f;
  return true;
}

bool CDamageObject::deinit()
{
  releaseSections();
  return CDamage::deinit();
}

std::int32_t CDamageObject::findSection(const std::string& convexName) const
{
  auto found = m_SectionIndex.find(convexName);
  return found == m_SectionIndex.end() ? -1 : found->second;
}

CDamage::SHitResult CDamageObject::processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                                              const double point[3], const float normal[3], const float velocity[3],
                                              std::int32_t key)
{
  CDamage::processHit(attacker, path, part, point, normal, velocity, key);
  const std::int32_t index = findSection(partName(part));
  if (!getDamageMode() || index < 0 || !normal || !velocity)
    return SHitResult();
  section& s = m_Sections[std::size_t(index)];
  if (s.m_fLifeRate <= 0.0f)
    return SHitResult();
  const float armor = s.m_pArmorBox ? armorFromBox(m_pOwner, s.m_pArmorBox, normal) : s.m_fArmor;
  const float damage = projectileDamage(path, armor, normal, velocity);
  if (damage > 0.0f)
    s.m_fHealth = std::max(s.m_fHealth - damage / s.m_fLifeRate, 0.0f);
  return SHitResult();
}

void CDamageObject::applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                                   const Collision::CConvexInstance* convex, const double bodyPoint[3],
                                   const float normal[3])
{
  if (!explosion || !point || !convex || !bodyPoint || !normal)
    return;
  CDamage::applyExplosion(explosion, point, attacker, convex, bodyPoint, normal);
  const std::int32_t index = findSection(partName(convex));
  if (!getDamageMode() || index < 0)
    return;
  section& s = m_Sections[std::size_t(index)];
  const float armor = s.m_pArmorBox ? armorFromBox(m_pOwner, s.m_pArmorBox, normal) : s.m_fArmor;
  SExplosionExposure exposure;
  testExplosionExposure(point, bodyPoint, normal, exposure);
  // The life rates are already applied inside explosionDamage, unlike in processHit, which divides
  // by the rate itself.
  s.m_fHealth -= explosionDamage(explosion, exposure, convex, normal, armor, s.m_fLifeRate, s.m_fLifeRateFrag);
  if (s.m_fHealth <= 0.0f)
    s.m_fHealth = 0.0f;
}

void CDamageObject::updateSections()
{
  CDamage::update();
  if (m_Sections.empty())
    m_fTotalHealth = 1.0f;
  else if (m_bOneSectionMode)
  {
    // The weakest section decides. The first one counts whatever its flag says: healths of 0.8,
    // 0.3 without influence and 0.6 give 0.6.
    float total = m_Sections[0].m_fHealth;
    for (std::size_t i = 1; i < m_Sections.size(); ++i)
      if (m_Sections[i].m_bInfluenceOnTotalHealth)
        total = std::min(total, m_Sections[i].m_fHealth);
    m_fTotalHealth = total;
  }
  else
  {
    // Rates summing to 0 would make the total NaN: the sections then weigh the same.
    const bool equal = !(m_fLifeRateSum > 0.0f);
    // The total is an average weighted by life rate. Rates 1 and 3 with healths 1 and 0.5 give
    // 0.25 * 1 + 0.75 * 0.5 = 0.625. The factor below is 1 or 0, so it either keeps this total or
    // makes it 0.
    float total = 0.0f;
    for (const section& s : m_Sections)
      total += (equal ? 1.0f / float(m_Sections.size()) : s.m_fLifeRate / m_fLifeRateSum) * s.m_fHealth;
    m_fTotalHealth = m_fSectionsHealthFactor * total;
  }
  // On the first step after initialisation there is nothing to compare with, so the present state
  // becomes the previous one and no destruction is reported.
  if (m_PreviousSections.size() != m_Sections.size())
    m_PreviousSections = m_Sections;
  for (std::size_t i = 0; i < m_Sections.size(); ++i)
  {
    // A fall from 0.4 to 0 is reported in this step. The copy below then stores 0 as the previous
    // health, so the next step stays silent.
    if (m_PreviousSections[i].m_fHealth > SECTION_DESTROYED && m_Sections[i].m_fHealth < SECTION_DESTROYED)
      onSectionDestroyed(std::int32_t(i));
    m_PreviousSections[i] = m_Sections[i];
  }
}
} // namespace SimulationSystem
