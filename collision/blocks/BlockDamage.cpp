/*
 * Turns a block's configuration into a damage description and answers questions about single parts
 * from it. readBlockDamageDesc reads the plain values, the debris groups and the dependence blocks
 * first, and derives the reverse links and group numbers last, because these need the complete
 * lists. The part id joins part names, group references and dependences. Lookups fall back from a
 * part's group to the block's own values.
 */
#include "collision/blocks/BlockDamage.h"

#include "interfaces/common/CfgReader.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace SimulationSystem
{
namespace
{
constexpr int MAX_ID_DIGITS = 31;
constexpr float FAR_SIZE = 999999.0f;

// An absent key leaves the pair's defaults, and a single value replaces just the first number.
void readPair(const CFGREADER& config, const char* key, float (&pair)[2])
{
  if (const CFGVARIABLE* entry = config.GetVar(key))
  {
    pair[0] = entry->getFloat(0);
    if (entry->valueCount() >= 2)
      pair[1] = entry->getFloat(1);
  }
}

SSolidDebrisSingle readGroup(const CFGREADER& block)
{
  SSolidDebrisSingle group;
  group.m_sSolidDebris = block.GetVarString("soliddebris");
  for (int i = 1; const CFGVARIABLE* ref = block.GetVarN("blockref", i); ++i)
    if (ref->valueCount() >= 2)
      group.m_BlockRef[ref->getInt(0)] = ref->getInt(1);
  // The configuration gives degrees: 90 becomes about 1.571.
  group.m_fAddRot = block.GetVarFloat("addrot", 0.0f) * float(std::numbers::pi / 180.0);
  readEmitters(block, group.m_Emitters);
  return group;
}

SDestroyDependance readDependance(const CFGREADER& block, std::int32_t part)
{
  SDestroyDependance entry;
  // A negative count becomes 0. Propagation counts fallen supports only from 2 up.
  entry.m_iDestroyedBuildings = std::max(0, block.GetVarInt("DestroyedBuildings", 1));
  // A part that names itself is left out, so it does not become its own dependant.
  for (int i = 1; const CFGVARIABLE* on = block.GetVarN("DependOn", i); ++i)
    if (on->valueCount() >= 1 && on->getInt(0) != part)
      entry.m_DependOn.push_back(on->getInt(0));
  return entry;
}
} // namespace

void readEmitters(const CFGREADER& block, CStaticEmitterList& out)
{
  for (int i = 1; const CFGVARIABLE* entry = block.GetVarN("staticemitter", i); ++i)
    if (entry->valueCount() >= 2)
      out.push_back({entry->getFloat(0), entry->text(1)});
}

// "~#wall_12_3" gives id 12, destructible and weak: the scan starts after the first underscore and
// stops at the second. The weak mark is read even when "~" is not first.
SBlockPartName parseBlockPartName(const std::string& name)
{
  SBlockPartName parsed;
  parsed.m_bDestructible = !name.empty() && name[0] == '~';
  parsed.m_bWeak = name.size() >= 2 && name[1] == '#';
  const std::size_t bar = name.find('_');
  if (bar == std::string::npos)
    return parsed;
  // Stays −1 when no digit follows the underscore, as in "roof_a".
  long long id = -1;
  for (std::size_t i = bar + 1, digits = 0; i < name.size() && digits < MAX_ID_DIGITS; ++i, ++digits)
  {
    if (name[i] < '0' || name[i] > '9')
      break;
    // Saturates: any id past the damaged range is as good as another.
    id = std::min<long long>((id < 0 ? 0 : id) * 10 + (name[i] - '0'), INT_MAX);
  }
  parsed.m_iId = std::int32_t(id);
  return parsed;
}

// An entry 999999 or more away from size is not chosen, so a filled list can still give null.
const SStaticEmitterEntry* chooseEmitter(const CStaticEmitterList& list, float size)
{
  const SStaticEmitterEntry* best = nullptr;
  float closest = FAR_SIZE;
  for (const SStaticEmitterEntry& entry : list)
    if (std::fabs(entry.m_fSize - size) < closest)
    {
      closest = std::fabs(entry.m_fSize - size);
      best = &entry;
    }
  return best;
}

const SDestroyDependance* SBlockDamageDesc::findDependance(std::int32_t part) const
{
  auto it = m_Dependances.find(part);
  return it == m_Dependances.end() ? nullptr : &it->second;
}

// The first group naming the part decides here, while findDebrisRule goes by m_iGroup, the last
// one. If that first group has no emitters, the block's list is used without trying later groups.
const CStaticEmitterList& SBlockDamageDesc::emittersFor(std::int32_t part) const
{
  for (const SSolidDebrisSingle& group : m_Groups)
    if (group.m_BlockRef.count(part))
      return group.m_Emitters.empty() ? m_Emitters : group.m_Emitters;
  return m_Emitters;
}

bool SBlockDamageDesc::findDebrisRule(std::int32_t part, SPartDebrisRule& rule) const
{
  rule = {m_sSolidDebris, part, 0.0f};
  // A part named only by a blockref has an entry too, made when the description is read.
  const SDestroyDependance* entry = findDependance(part);
  if (entry && entry->m_iGroup >= 0 && entry->m_iGroup < std::int32_t(m_Groups.size()))
  {
    const SSolidDebrisSingle& group = m_Groups[std::size_t(entry->m_iGroup)];
    if (auto ref = group.m_BlockRef.find(part); ref != group.m_BlockRef.end())
      rule.m_iKey = ref->second;
    rule.m_fAddRot = group.m_fAddRot;
    if (!group.m_sSolidDebris.empty())
      rule.m_sPath = group.m_sSolidDebris;
  }
  return !rule.m_sPath.empty();
}

SBlockDamageDesc readBlockDamageDesc(const CFGREADER* config, const MissionManagerSpace::MissionManager* manager)
{
  SBlockDamageDesc desc;
  desc.m_pManager = manager;
  if (!config)
    return desc;
  desc.m_sSolidDebris = config->GetVarString("soliddebris");
  desc.m_fDestroyPenetration = config->GetVarFloat("DestroyPenetration", 0.5f);
  readPair(*config, "CollisionStrength", desc.m_CollisionStrength);
  readPair(*config, "CollisionWeakStrength", desc.m_CollisionWeakStrength);
  desc.m_fWeakDurability = config->GetVarFloat("WeakDurability", 500.0f);
  readEmitters(*config, desc.m_Emitters);
  for (int i = 1; const CFGREADER* block = config->GetBlock("SolidDebrisSingle", i); ++i)
    desc.m_Groups.push_back(readGroup(*block));
  for (int i = 1; const CFGREADER* block = config->GetBlock("DestroyDependance", i); ++i)
  {
    // A parameter that does not start with a number reads as part 0.
    const std::int32_t part = std::atoi(block->GetParam());
    desc.m_Dependances[part] = readDependance(*block, part);
  }
  // Derived lists: who depends on a part, and the group of each part named by a blockref.
  std::map<std::int32_t, std::vector<std::int32_t>> dependants;
  // Collected in a map of its own, since writing into m_Dependances here would add entries to the
  // map being walked. If part 3 depends on 1 and 2, both get 3 in their lists.
  for (const auto& [part, entry] : desc.m_Dependances)
    for (std::int32_t on : entry.m_DependOn)
      dependants[on].push_back(part);
  for (auto& [part, list] : dependants)
    desc.m_Dependances[part].m_Dependants = std::move(list);
  // Groups run in ascending order, so the last one naming a part wins: a part in groups 0 and 2
  // ends with 2.
  for (std::size_t g = 0; g < desc.m_Groups.size(); ++g)
    for (const auto& ref : desc.m_Groups[g].m_BlockRef)
      desc.m_Dependances[ref.first].m_iGroup = std::int32_t(g);
  return desc;
}
} // namespace SimulationSystem
