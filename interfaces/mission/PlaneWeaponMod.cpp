/*
 * Reads an aircraft's weapon modifications into a map from mask bit to allowed payload ids, then
 * answers questions about masks against it. The map is filled in the constructor and only read
 * afterwards; a bit missing from it is a modification the aircraft does not have.
 */
#include "interfaces/mission/PlaneWeaponMod.h"

#include "interfaces/common/CfgReader.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace MissionManagerSpace
{
MPlaneWeaponMod::MPlaneWeaponMod(const CFGREADER* config)
{
  // Indexing creates the entry: bit 0 exists even without a configuration and, having no list,
  // allows any payload.
  m_Mods[0];
  for (int i = 0; config && i < config->GetBlockCount("weaponmode"); ++i)
  {
    const CFGREADER* block = config->GetBlock("weaponmode", i + 1);
    int bit = std::atoi(block->GetParam());
    // Text that is not a number reads as 0 and is skipped too. Bit 31 would be the sign of the
    // mask.
    if (bit <= 0 || bit > 30)
      continue;
    std::vector<int>& payloads = m_Mods[bit];
    const CFGVARIABLE* list = block->GetVar("payloads");
    for (int v = 0; list && v < list->valueCount(); ++v)
      payloads.push_back(list->getInt(v));
  }
}

bool MPlaneWeaponMod::checkWMMask(int mask) const
{
  if (mask <= 0 || !(mask & 1))
    return false;
  for (int bit = 1; bit < 31; ++bit)
    if ((mask >> bit & 1) && !m_Mods.count(bit))
      return false;
  return true;
}

// Mask 5 gives "0,2"; mask 0 gives an empty text.
std::string MPlaneWeaponMod::getMaskByInt(int mask) const
{
  std::string text;
  for (int bit = 0; bit < 31; ++bit)
    if (mask >> bit & 1)
    {
      if (!text.empty())
        text += ',';
      text += std::to_string(bit);
    }
  return text;
}

bool MPlaneWeaponMod::isValidAmmunition(int payloadId, const char* maskText) const
{
  std::stringstream bits(maskText ? maskText : "");
  std::string bit;
  // An empty or null text has no fields and so accepts any payload.
  while (std::getline(bits, bit, ','))
  {
    auto mod = m_Mods.find(std::atoi(bit.c_str()));
    if (mod == m_Mods.end())
      return false;
    const std::vector<int>& allowed = mod->second;
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), payloadId) == allowed.end())
      return false;
  }
  return true;
}
} // namespace MissionManagerSpace
