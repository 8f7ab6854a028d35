/*
 * Keeps the health of a vehicle as a set of elements, each with its own value, armour and life
 * rates, and derives the overall health as the product of those values. A hit or explosion finds
 * its element by the name of the struck part and lowers that value, while applyDamage and
 * collisions act on the whole set. Methods that change values set m_bHealthDirty, and
 * evaluateHealth recomputes the product only when that flag is set. The vehicle object owns its
 * elements, and each element owns its two armour boxes.
 */
#include "objects/DamageVehicleObj.h"

#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "interfaces/common/CfgReader.h"
#include "objects/ArmorBox.h"
#include "objects/DamageObject.h"
#include "objects/PhysicsBody.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace SimulationSystem
{
CVehicleDmgElement::~CVehicleDmgElement()
{
  delete m_pArmorBox;
  delete m_pSphereHitBox;
}

// The owner is stored but not owned. It is set even when block is null, in which case the other
// fields keep their values.
void CVehicleDmgElement::init(CFGREADER* block, CPhysicsBody*, CDamageVehicleObj* owner)
{
  m_pOwner = owner;
  if (!block)
    return;
  m_sName = block->GetParam();
  if (m_sName.empty())
    m_sName = block->GetName();
  m_fArmor = block->GetVarFloat("Armor", 0.0f);
  // A negative value, which is also the default, means no separate protection: applyExplosion then
  // falls back to the armour used for ordinary hits.
  m_fSphereHitProtection = block->GetVarFloat("SphereHitProtection", -1.0f);
  m_bBeamHitZeroArmor = block->GetVarBoolean("BeamHitZeroArmor", false) ? 1 : 0;
  m_fLifeRateFrag = block->GetVarFloat("LifeRateFrag", 1.0f);
  m_fLifeRate = block->GetVarFloat("LifeRate", 1.0f);
  m_iDamageArg = block->GetVarInt("DamageArg", -1);
  m_fCollisionSens = block->GetVarFloat("CollisioDamageSens", 1.0f);
  delete m_pArmorBox;
  delete m_pSphereHitBox;
  m_pArmorBox = CArmorBox::fromBlock(block, "armorbox");
  m_pSphereHitBox = CArmorBox::fromBlock(block, "SphereHitArmorBox");
  m_Parts = readDamageableParts(block);
}

// An element without a part list matches nothing, whereas CDamageCommObj treats an empty list as
// all parts. An unnamed part belongs to no element.
bool CVehicleDmgElement::hasPart(const std::string& name) const
{
  return !name.empty() && std::find(m_Parts.begin(), m_Parts.end(), name) != m_Parts.end();
}

bool CVehicleDmgElement::applyCollisionDamage(float amount)
{
  // Written as negated comparisons so that NaN is refused too. A value already below 0 is left
  // alone, as the floor in the next step would raise it to 0.
  if (!(m_fCollisionSens > 0.0f) || !(m_fValue > 0.0f))
    return false;
  // A value of 0.8 with sensitivity 0.5 and an amount of 0.4 becomes 0.6.
  m_fValue = std::max(m_fValue - m_fCollisionSens * amount, 0.0f);
  return true;
}

CDamageVehicleObj::~CDamageVehicleObj()
{
  releaseElements();
}

// Also frees the vehicle's own armour box, so initFromConfig has to call this before it stores a
// new one.
void CDamageVehicleObj::releaseElements()
{
  delete m_pArmorBox;
  m_pArmorBox = nullptr;
  for (CVehicleDmgElement* element : m_Elements)
    delete element;
  m_Elements.clear();
}

bool CDamageVehicleObj::initFromConfig(CFGREADER* config, CPhysicsBody* owner)
{
  if (!CDamage::initFromConfig(config, owner) || !owner)
    return false;
  releaseElements();
  CFGREADER* own = owner->getConfig() ? owner->getConfig() : config;
  if (own)
  {
    m_pArmorBox = CArmorBox::fromBlock(own, "armorbox");
    m_fArmor = own->GetVarFloat("Armor", 0.0f);
    m_bBeamHitZeroArmor = own->GetVarBoolean("BeamHitZeroArmor", false) ? 1 : 0;
    m_fLifeRate = own->GetVarFloat("LifeRate", 1.0f);
    m_fLifeRateFrag = own->GetVarFloat("LifeRateFrag", 1.0f);
    m_fFiring = own->GetVarFloat("Firing", 1.0f);
  }
  if (config)
    for (int i = 0; i < config->GetAllBlocks(); ++i)
      if (config->GetBlockID(i, "dmgelement") == 0)
      {
        auto* element = new CVehicleDmgElement;
        element->init(config->GetBlock(i), owner, this);
        m_Elements.push_back(element);
      }
  // Forces the first evaluateHealth to compute the product. With no elements that product is 1,
  // full health.
  m_bHealthDirty = 1;
  return true;
}

bool CDamageVehicleObj::deinit()
{
  releaseElements();
  return CDamage::deinit();
}

float CDamageVehicleObj::evaluateHealth()
{
  if (m_bHealthDirty)
  {
    m_bHealthDirty = 0;
    // Values reach −1 through applyDamage: two wrecked elements must not multiply to a positive.
    float health = 1.0f;
    // Elements at 0.5 and 0.8 give 0.4, and a single element at 0 brings the whole vehicle to 0.
    for (const CVehicleDmgElement* element : m_Elements)
      health *= std::max(element->getValue(), 0.0f);
    m_fHealth = health;
  }
  return m_fHealth;
}

// Names are compared without regard to case, unlike part names in hasPart. With duplicates the
// first element in configuration order is returned.
CVehicleDmgElement* CDamageVehicleObj::findElement(const char* name) const
{
  if (!name)
    return nullptr;
  for (CVehicleDmgElement* element : m_Elements)
    if (::strcasecmp(element->getName().c_str(), name) == 0)
      return element;
  return nullptr;
}

// A part listed by several elements damages only the first of them.
CVehicleDmgElement* CDamageVehicleObj::findElementOfPart(const std::string& part) const
{
  for (CVehicleDmgElement* element : m_Elements)
    if (element->hasPart(part))
      return element;
  return nullptr;
}

CDamage::SHitResult CDamageVehicleObj::processHit(std::int32_t attacker, const char* path,
                                                  const Collision::CConvex* part, const double point[3],
                                                  const float normal[3], const float velocity[3], std::int32_t key)
{
  CDamage::processHit(attacker, path, part, point, normal, velocity, key);
  CVehicleDmgElement* element = part ? findElementOfPart(part->getName()) : nullptr;
  if (!element || !normal || !velocity)
    return SHitResult();
  m_bHealthDirty = 1;
  // The zero-armour flag comes first, then the element's box, then its plain armour value. The
  // vehicle's own armour is not used for a hit on an element.
  float armor = element->getArmor();
  if (element->isBeamHitZeroArmor())
    armor = 0.0f;
  else if (element->getArmorBox())
    armor = armorFromBox(m_pOwner, element->getArmorBox(), normal);
  float unit[3];
  unitVector(normal, unit);
  const float damage = projectileDamage(path, armor, unit, velocity);
  // The life rate is a divisor, so an element with a rate of 0 or less loses nothing here. Damage
  // of 0.6 at a rate of 2 takes 0.3.
  if (damage > 0.0f && element->getLifeRate() > 0.0f)
    element->setValue(element->getValue() - damage / element->getLifeRate());
  element->setValue(std::max(element->getValue(), 0.0f));
  return SHitResult();
}

void CDamageVehicleObj::applyExplosion(const SExplosionInfo* explosion, const double point[3],
                                       std::int32_t attacker, const Collision::CConvexInstance* convex,
                                       const double bodyPoint[3], const float normal[3])
{
  if (!explosion || !point || !convex || !bodyPoint || !normal)
    return;
  CDamage::applyExplosion(explosion, point, attacker, convex, bodyPoint, normal);
  CVehicleDmgElement* element = convex->getNode() ? findElementOfPart(convex->getNode()->getName()) : nullptr;
  if (!element)
    return;
  m_bHealthDirty = 1;
  // Explosions have their own armour: first the sphere box, then the protection value. A negative
  // result from either leads on to the ordinary box or armour below.
  float armor = element->getSphereHitArmorBox() ? armorFromBox(m_pOwner, element->getSphereHitArmorBox(), normal)
                                                : element->getSphereHitProtection();
  if (armor < 0.0f)
    armor = element->getArmorBox() ? armorFromBox(m_pOwner, element->getArmorBox(), normal) : element->getArmor();
  SExplosionExposure exposure;
  testExplosionExposure(point, bodyPoint, normal, exposure);
  const float damage = explosionDamage(explosion, exposure, convex, normal, armor, element->getLifeRate(),
                                       element->getLifeRateFrag());
  // The life rates were passed to explosionDamage, so no division follows.
  element->setValue(std::max(element->getValue() - damage, 0.0f));
}

// Values may go down to -1 here, so an opposite amount can undo the step: 0.2 less 0.5 is -0.3,
// and an amount of -0.5 brings back 0.2. A floor at 0 would end at 0.5 instead.
void CDamageVehicleObj::applyDamage(float amount)
{
  const float step = std::clamp(amount, -1.0f, 1.0f);
  for (CVehicleDmgElement* element : m_Elements)
    element->setValue(std::clamp(element->getValue() - step, -1.0f, 1.0f));
  m_bHealthDirty = 1;
  evaluateHealth();
}

bool CDamageVehicleObj::killWithChildren()
{
  // Evaluating first also clears m_bHealthDirty. If the flag were still set, the next
  // evaluateHealth would replace the 0 stored below with the product of the elements.
  if (evaluateHealth() > 0.0f)
  {
    m_fHealth = 0.0f;
    publishBodyHealth(m_pOwner, 0.0f, 0);
  }
  CDamage::killWithChildren();
  return true;
}

// Every element takes the same amount, scaled by its own sensitivity. The flag is set even if none
// of them changed, which costs only one recomputation.
void CDamageVehicleObj::applyCollisionDamage(float amount)
{
  for (CVehicleDmgElement* element : m_Elements)
    element->applyCollisionDamage(amount);
  m_bHealthDirty = 1;
}
} // namespace SimulationSystem
