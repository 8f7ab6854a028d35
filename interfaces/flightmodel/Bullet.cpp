/*
 * Reads a projectile's armour records from its configuration and turns them into damage behind
 * armour. Both damage queries scale each record, by speed or by distance, pass it through the same
 * armour rule and add up the results. Records left at zero add nothing, so a kind may have fewer
 * than five lines.
 */
#include "interfaces/flightmodel/Bullet.h"

#include "interfaces/common/CfgReader.h"

#include <algorithm>
#include <iterator>

namespace TVK
{
namespace
{
// What is left of damage after armour that penetration defeats in full.
float throughArmor(float damage, float penetration, float armor)
{
  if (damage <= 0.0f)
    return 0.0f;
  // Tested before the penetration, so a record that pierces nothing still does full damage to bare
  // material.
  if (armor <= 0.0f)
    return damage;
  if (penetration <= 0.0f)
    return 0.0f;
  // Damage 100 with penetration 20 against armour 5 leaves 100 × (1 - 0.25) = 75.
  return damage * std::max(0.0f, 1.0f - armor / penetration);
}
} // namespace

const char* CBullet::armorKey(int specType)
{
  static const char* const keys[] = {"ArmorParameters", "BlastArmorParameters", "FragmentArmorParameters"};
  return specType >= 0 && specType < int(std::size(keys)) ? keys[specType] : nullptr;
}

bool CBullet::readArmorParameters(const CFGREADER* config, bool, int specType, ArmorParameters* out, bool reset)
{
  if (!out)
    return false;
  // Clears before the config and key are checked, so a failed read with reset still leaves zeros.
  if (reset)
    std::fill(out, out + ARMOR_PARAMETERS, ArmorParameters{});
  const char* key = armorKey(specType);
  if (!config || !key)
    return false;
  bool any = false;
  for (int i = 0; i < ARMOR_PARAMETERS; ++i)
  {
    // The first missing line ends the read; without reset, later records keep their values, as do
    // fields a short line lacks.
    const CFGVARIABLE* line = config->GetVarN(key, i + 1);
    if (!line)
      break;
    ArmorParameters& record = out[i];
    float* fields[4] = {&record.m_fDamage, &record.m_fPenetration, &record.m_fSpeed, &record.m_fRadius};
    for (int k = 0; k < 4 && k < line->valueCount(); ++k)
      *fields[k] = std::max(0.0f, line->getFloat(k));
    any = true;
  }
  return any;
}

int CBullet::readArmorParameters(const CFGREADER* config, bool flag, int specType, ArmorSpecification& block,
                                 bool reset)
{
  // Read aside, so a block without lines keeps what it held.
  ArmorSpecification read = block;
  if (!readArmorParameters(config, flag, specType, read.m_Records, reset))
    return 1;
  block = read;
  return 0;
}

float CBullet::getDamageBySpeed(const ArmorParameters* parameters, float speed, float armor)
{
  if (!parameters)
    return 0.0f;
  float total = 0.0f;
  for (int i = 0; i < ARMOR_PARAMETERS; ++i)
  {
    const ArmorParameters& p = parameters[i];
    // Speed scales the penetration, not the damage: at half the reference speed, penetration 20
    // becomes 10. A record without a reference speed isn't scaled.
    const float scale = p.m_fSpeed > 0.0f ? std::max(speed, 0.0f) / p.m_fSpeed : 1.0f;
    total += throughArmor(p.m_fDamage, p.m_fPenetration * scale, armor);
  }
  return total;
}

float CBullet::getDamageByDistance(const ArmorParameters* parameters, float distance, float armor)
{
  if (!parameters)
    return 0.0f;
  float total = 0.0f;
  for (int i = 0; i < ARMOR_PARAMETERS; ++i)
  {
    const ArmorParameters& p = parameters[i];
    // At half the radius, damage 100 and penetration 20 become 50 and 10, so armour 5 lets 25
    // through.
    const float falloff = p.m_fRadius > 0.0f ? std::max(0.0f, 1.0f - std::max(distance, 0.0f) / p.m_fRadius) : 1.0f;
    total += throughArmor(p.m_fDamage * falloff, p.m_fPenetration * falloff, armor);
  }
  return total;
}
} // namespace TVK
