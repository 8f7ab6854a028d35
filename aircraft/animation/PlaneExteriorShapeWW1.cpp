// The exterior shape of a WWI aircraft: its flight model's draw arguments in the order its visual
// models read them, with the engines' smoke and fire, the effect records, the propellers, bomb
// bays, cached damage parts and overrides. Some steps differ by plane type.
#include "aircraft/animation/ExteriorShape.h"

#include "interfaces/flightmodel/DebugInfo.h"

namespace SimulationSystem
{
namespace
{
// Builds the list of draw arguments for one WWI aircraft by putting values through a
// CExteriorShape wrapped round the animation record. Each helper covers one block of argument
// numbers, and the entry method calls them in a fixed sequence that ends with the overrides. Most
// values are looked up by argument number, while smoke, fire, the type 77 gear and its bomb door
// come straight from the record. The plane type is passed only to the helpers that branch on it.
constexpr const char* EXTERIOR_SHAPE_WW1_METHOD = "SimulationSystem::CPlane::exteriorShapeAnimation_WW1";

using S = CExteriorShape;

constexpr std::int32_t ARG_BODY = 10;
constexpr std::int32_t ARG_SMOKE = 47000;
constexpr std::int32_t ARG_FIRE = 45300;
constexpr std::int32_t ARG_SURFACES = 10210;
constexpr int SURFACE_GROUPS = 7;
constexpr std::int32_t ARG_WINGS = 11100;
constexpr int WING_GROUPS = 40;
constexpr int WWI_BLADE_TEST = 4;
constexpr std::int32_t ARG_GEAR_CACHED = 12600;
constexpr std::int32_t ARG_GEAR_SHOWN = 12650;
constexpr std::int32_t ARG_TAIL = 12400;

bool isType(std::uint32_t type, std::initializer_list<std::uint32_t> types)
{
  for (std::uint32_t t : types)
    if (t == type)
      return true;
  return false;
}

// Both smoke arguments of an engine carry the same value. Engine 1, for example, fills 47002 and
// 47003 with its smoke and 45301 with its fire.
void engineEffects(const S& s)
{
  for (int k = 0; k < s.engines(); ++k)
  {
    const SAeroplaneFragment::SEngine& engine = s.record().m_Engines[k];
    s.put(ARG_SMOKE + 2 * k, engine.m_dSmoke, S::PLAIN);
    s.put(ARG_SMOKE + 1 + 2 * k, engine.m_dSmoke, S::PLAIN);
    s.put(ARG_FIRE + k, engine.m_dFire, S::PLAIN);
  }
}

void surfaces(const S& s)
{
  for (int j = 0; j < SURFACE_GROUPS; ++j)
  {
    // Groups start ten apart, from 10210 to 10270. The first four numbers of a group go out as
    // SHOWN and the next three as STATE, so group 1 is 10220 to 10223, then 10224 to 10226.
    const std::int32_t group = ARG_SURFACES + 10 * j;
    s.putRange(group, group + 3, S::SHOWN);
    s.putRange(group + 4, group + 6, S::STATE);
  }
  s.putList({11304, 11307}, S::SHOWN);
}

void engines(const S& s)
{
  for (int k = 0; k < s.engines(); ++k)
  {
    // Engine 0 already sits one stride above the base numbers, so 14000 and 15000 themselves are
    // never put here.
    const std::int32_t offset = S::ENGINE_STRIDE * (k + 1);
    s.putList({14000 + offset, 15000 + offset, 14011 + offset, 14012 + offset, 14013 + offset}, S::SHOWN);
    s.propeller(k, WWI_BLADE_TEST, false);
    s.putDA(14037 + offset, S::TRAIL);
  }
  // Belongs to no single engine, so it is put once after the loop, even when there are no engines.
  s.putDA(14120, S::SHOWN);
}

void wings(const S& s)
{
  // 11105..11109 of each decade are not drawn from here; 11108 and 11109 come later.
  for (int m = 0; m < WING_GROUPS; ++m)
  {
    // The last group starts at 11490, so the loop ends at 11494 and the two single arguments below
    // lie outside it.
    const std::int32_t group = ARG_WINGS + 10 * m;
    s.putDA(group, S::SHOWN);
    s.putRange(group + 1, group + 3, S::STATE);
    s.putDA(group + 4, S::SHOWN);
  }
  s.putList({11611, 11613}, S::SHOWN);
}

// Exactly one of three forms applies: type 83 inverts 12401 and 12402, five types remap 12400, and
// the rest invert 12400.
void tail(const S& s, std::uint32_t type)
{
  if (type == 83)
  {
    s.putInverse(12401, S::CACHED);
    s.putInverse(12402, S::CACHED);
    s.putList({12453, 12456}, S::SHOWN);
  }
  else if (isType(type, {46, 47, 73, 76, 82}))
  {
    const double twice = 2.0 * double(s.da(ARG_TAIL));
    // Only the middle half of the travel is remapped, and reversed: 0.25 gives 1.0, 0.5 gives 0.5
    // and 0.75 gives 0.0. Outside that band nothing is put for 12400 here.
    if (twice >= 0.5 && twice <= 1.5)
      s.put(ARG_TAIL, 1.5 - twice, S::CACHED);
  }
  else
    s.putInverse(ARG_TAIL, S::CACHED);
}

void gear(const S& s, std::uint32_t type)
{
  s.putList({12005, 12008, 12006, 12009}, S::CACHED);
  s.putList({12050, 12053, 12059, 12062}, S::SHOWN);
  for (std::int32_t id : {12200, 12201, 12202})
    s.putInverse(id, S::CACHED);
  s.putRange(12220, 12222, S::CACHED);
  s.putList({12240, 12241, 12245, 12246, 12242, 12247}, S::SHOWN);
  // Must stay ahead of the type test below, which returns early for every type but 77.
  tail(s, type);
  if (type != 77)
    return;
  // Type 77 takes its cached gear parts as they are, 0 included.
  const SAeroplaneFragment& record = s.record();
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i)
    {
      // The cache index and both argument numbers share the offset 10 * j + i. With j = 1 and i =
      // 2 that is 12, giving arguments 12612 and 12662.
      const int index = SAeroplaneFragment::RANGE_CACHE + 10 * j + i;
      // A negative entry leaves the cached argument out, but its SHOWN partner is still put.
      if (record.m_ArgCaches[index] >= 0.0)
        s.put(ARG_GEAR_CACHED + 10 * j + i, record.m_ArgCaches[index], S::CACHED);
      s.putDA(ARG_GEAR_SHOWN + 10 * j + i, S::SHOWN);
    }
}

void fuselage(const S& s, std::uint32_t type)
{
  for (std::int32_t i = 0; i < 2; ++i)
  {
    s.putDA(10600 + i, S::SHOWN);
    s.putList({10650 + i, 10680 + i, 10710 + i}, S::STATE);
  }
  s.putDA(10610, S::SHOWN);
  if (isType(type, {43, 46, 47, 74, 79}))
    s.putList({12001, 12002}, S::SHOWN);
  s.putList({10800, 12450, 12800, 10828, 10830}, S::SHOWN);
  // Type 79 derives 13321 from the tail argument, reversed and reduced to about a third round the
  // midpoint: 0 gives 0.665, 0.5 stays 0.5 and 1 gives 0.335.
  if (type == 79)
    s.put(13321, 0.5 - (double(s.da(ARG_TAIL)) - 0.5) * 0.33, S::CACHED);
  else
    s.putDA(13321, S::CACHED);
  // A constant zero for every type; the flight model is not asked.
  s.put(13342, 0.0, S::SHOWN);
}

void cockpit(const S& s, std::uint32_t type)
{
  s.putList({13100, 13302, 13312, 13322, 13332}, S::PHOTO);
  s.putRange(13400, 13403, S::PHASE);
  if (type == 83)
    s.putList({13411, 13420, 13431}, S::PHASE);
  s.putList({13304, 13314, 13324, 13334, 13344}, S::STATE);
  s.putList({11108, 11109}, S::STATE);
  // For 13306 this puts 13305, then 13306 to 13308, then 13700 and 13701. For 13316 the last two
  // are 13710 and 13711.
  for (std::int32_t q : {13306, 13316})
  {
    s.putDA(q - 1, S::SHOWN);
    s.putRange(q, q + 2, S::STATE);
    s.putList({q + 394, q + 395}, S::SHOWN);
  }
  if (type == 77)
    s.put(22010, s.record().m_BombDoors[1], S::STATE);
  s.putDA(20001, S::PHASE);
  s.putDA(20002, S::PLAIN);
}
} // namespace

void CPlane::exteriorShapeAnimation_WW1(SAeroplaneFragment& fragment)
{
  // Has to come before the shape is built, because building it dereferences this pointer. On null
  // nothing is put at all.
  if (!fragment.m_pAeroplane)
  {
    TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, EXTERIOR_SHAPE_WW1_METHOD, "The pointer to the Airplane is NULL!");
    return;
  }
  const S s(fragment, *fragment.m_pAeroplane, EXTERIOR_SHAPE_WW1_METHOD);
  const std::uint32_t type = fragment.m_uPlaneType;
  s.put(ARG_BODY, 1.0, S::PLAIN);
  engineEffects(s);
  s.effectRecords();
  surfaces(s);
  s.inheritedArgument();
  s.damageGroups();
  engines(s);
  s.bombBays();
  wings(s);
  gear(s, type);
  fuselage(s, type);
  cockpit(s, type);
  s.overrides();
}
} // namespace SimulationSystem
