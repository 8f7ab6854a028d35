// The exterior shape of a WWII aircraft: its flight model's draw arguments in the order its
// visual models read them, with the engines' smoke and fire, the effect records, propellers and
// rotating engine parts, bomb bays, the replicated caches, sirens and overrides. Types 51, 57, 67,
// 71 and 78 have variants.
#include "aircraft/animation/ExteriorShape.h"

#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/PistonEngine.h"

namespace SimulationSystem
{
// Named, so its helpers hide the WWI shape's helpers of the same names wherever both are compiled
// together.
namespace ShapeWW2
{
// Fills the output list of one WWII aircraft through a CExteriorShape, block by block, in the call
// order set by animate. Most blocks look values up by argument number; smoke, fire and sirens are
// read from the record, and the crew and gear blocks also draw on its cache by index. Rotating
// engine parts take another path and are pushed straight into the record's output list. Since all
// of them append to the same list, moving a call changes the order of the result.
constexpr const char* METHOD = "SimulationSystem::CPlane::exteriorShapeAnimation_WW2";

using S = CExteriorShape;

constexpr std::int32_t ARG_BODY = 10;
constexpr std::int32_t ARG_SMOKE = 57000;
constexpr std::int32_t ARG_FIRE = 50300;
constexpr std::int32_t ARG_SURFACES = 10200;
constexpr std::int32_t ARG_SIRENS = 20001;
constexpr std::int32_t ARG_ENGINE_ROTOR = 16070;
constexpr int ROTOR_INDEX = 1;

// The count sets both how many blade arguments are put per engine and what the propeller step is
// told, so the two agree.
int bladeCount(std::uint32_t type)
{
  return type == 67 ? 5 : type == 71 ? 7 : 4;
}

void engineEffects(const S& s)
{
  for (int k = 0; k < s.engines(); ++k)
  {
    const SAeroplaneFragment::SEngine& engine = s.record().m_Engines[k];
    // Six arguments share one smoke value. Engine 1 fills 57002, 57012, 57003, 57013, 57051 and
    // 57061. The paired blocks are ten numbers wide, which gives room for five engines before
    // engine 5 would reach 57010, a number of engine 0.
    for (std::int32_t id : {ARG_SMOKE + 2 * k, ARG_SMOKE + 10 + 2 * k, ARG_SMOKE + 1 + 2 * k, ARG_SMOKE + 11 + 2 * k,
                            ARG_SMOKE + 50 + k, ARG_SMOKE + 60 + k})
      s.put(id, engine.m_dSmoke, S::PLAIN);
    s.put(ARG_FIRE + k, engine.m_dFire, S::PLAIN);
  }
}

void surfaces(const S& s, std::uint32_t type)
{
  // Types 51 and 57 use one group of nine rows, 10200 to 10280. The others use three groups of
  // seven rows, a hundred apart, such as 10300 to 10360 for the second.
  const bool single = type == 51 || type == 57;
  const int groups = single ? 1 : 3;
  const int rows = single ? 9 : 7;
  for (int g = 0; g < groups; ++g)
    for (int j = 0; j < rows; ++j)
    {
      const std::int32_t row = ARG_SURFACES + 100 * g + 10 * j;
      s.putRange(row, row + 3, S::SHOWN);
      // Only these rows have STATE parts: 10224 to 10226 in the first group, and also 10234 to
      // 10236 for the single-group types.
      if (j == 2 || (single && j == 3))
        s.putRange(row + 4, row + 6, S::STATE);
    }
}

void engine(const S& s, int k, int blades)
{
  const SAeroplaneFragment::SEngine& record = s.record().m_Engines[k];
  const std::int32_t e = S::ENGINE_STRIDE * (k + 1);
  s.putRange(14000 + e, 14007 + e, S::SHOWN);
  s.putList({14010 + e, 14008 + e}, S::SHOWN);
  // The upper bound follows the blade count: four blades give 15001 to 15004, seven give 15001 to
  // 15007, each plus the engine's offset.
  s.putRange(15001 + e, 15000 + e + blades, S::SHOWN);
  s.propeller(k, blades, true);
  // Without an engine object the rotor entries and the rotor argument are left out, but the
  // remaining draw arguments of the engine are still put.
  if (record.m_pEngine)
  {
    CQuickVector<SAnimationVal>* list = s.record().m_pOutput;
    CPlane::rotationAnimationArgs_push_back(list, record.m_pEngine->getConstPointerToRotor(ROTOR_INDEX));
    // Two things can be absent here, the piston engine and its turbo-supercharger; either way the
    // turbo rotor is skipped.
    TVK::CTurboSupercharger* turbo =
      record.m_pPistonEngine ? record.m_pPistonEngine->getPointerToTurboSupercharger() : nullptr;
    if (turbo)
      CPlane::rotationAnimationArgs_push_back(list, turbo->getConstPointerToRotor());
    s.putDA(ARG_ENGINE_ROTOR + e, S::TRAIL);
  }
  // Runs across the six decades before moving to the next unit: 14040, 14050 up to 14090, then
  // 14041, 14051 and so on. Units stop at 8, so 14049 and its likes are not put.
  for (std::int32_t i = 0; i < 9; ++i)
    s.putList({14040 + e + i, 14050 + e + i, 14060 + e + i, 14070 + e + i, 14080 + e + i, 14090 + e + i}, S::SHOWN);
  s.putList({14019 + e, 14020 + e}, S::TRAIL);
  s.putRange(14011 + e, 14014 + e, S::TRAIL);
  s.putList({14037 + e, 14038 + e}, S::TRAIL);
  s.putRange(14015 + e, 14018 + e, S::TRAIL);
  // The loop above has already put this number as SHOWN at i = 0; here it goes out under TRAIL.
  s.putDA(14040 + e, S::TRAIL);
}

void bodyParts(const S& s)
{
  for (std::int32_t g = 0; g < 10; ++g)
  {
    // Groups are a hundred apart. Group 0 puts 22006, then 22008 to 22098 in tens as SHOWN, then
    // 22007 to 22097 in tens as CACHED. Two inner loops keep all SHOWN parts of a group ahead of
    // its CACHED ones.
    const std::int32_t group = 22006 + 100 * g;
    s.putDA(group, S::SHOWN);
    for (std::int32_t i = 0; i < 10; ++i)
      s.putDA(group + 2 + 10 * i, S::SHOWN);
    for (std::int32_t i = 0; i < 10; ++i)
      s.putDA(group + 1 + 10 * i, S::CACHED);
  }
  for (std::int32_t i = 0; i < 10; ++i)
    s.putDA(22009 + 10 * i, S::SHOWN);
}

void wings(const S& s)
{
  // Covers the first two numbers of every decade from 11100 to 11991.
  for (std::int32_t j = 0; j < 90; ++j)
    s.putList({11100 + 10 * j, 11101 + 10 * j}, S::SHOWN);
  for (std::int32_t g = 0; g < 3; ++g)
    for (std::int32_t j = 0; j < 8; ++j)
    {
      // The STATE triples exist only in the first eight decades of three hundreds, so they run
      // from 11104 to 11106 up to 11374 to 11376.
      const std::int32_t first = 11104 + 100 * g + 10 * j;
      s.putRange(first, first + 2, S::STATE);
    }
}

// Drawn gear parts, each range followed by its replicated damage states.
void gearRanges(const S& s)
{
  // The two tables are parallel: entry r of both belongs to the same range, and r also picks the
  // stretch of the cache. A new range needs an entry in each, the loop bound raised and cache
  // slots to match.
  static constexpr std::int32_t SHOWN_FIRST[3] = {12650, 12670, 12840};
  static constexpr std::int32_t CACHED_FIRST[3] = {12600, 12620, 12860};
  for (int r = 0; r < 3; ++r)
  {
    // Twenty numbers per range, so the first ends at 12669, right before the second starts at
    // 12670.
    s.putRange(SHOWN_FIRST[r], SHOWN_FIRST[r] + 19, S::SHOWN);
    for (int i = 0; i < SAeroplaneFragment::CACHE_RANGE; ++i)
      s.putCache(SAeroplaneFragment::RANGE_CACHE + SAeroplaneFragment::CACHE_RANGE * r + i, CACHED_FIRST[r] + i,
                 S::CACHED);
  }
}

void gear(const S& s, std::uint32_t type)
{
  const bool type57 = type == 57;
  s.putList({12240, 12241, 12245, 12246, 12250, 12253}, S::SHOWN);
  s.putInverse(12200, S::CACHED);
  s.putInverse(12201, S::CACHED);
  s.putList({12220, 12221}, S::CACHED);
  s.putInverse(12205, S::CACHED);
  s.putDA(12225, S::CACHED);
  s.putDA(10620, S::SHOWN);
  // Type 57 continues this run with 10608 and 10609, and below it also fills the gaps 10804 and
  // 10807.
  s.putRange(10600, 10607, S::SHOWN);
  if (type57)
    s.putList({10608, 10609}, S::SHOWN);
  s.putList({10650, 10680, 10710, 10651, 10681, 10711}, S::STATE);
  s.putList({12000, 12001, 12002}, S::CACHED);
  s.putList({12050, 12053, 12056}, S::SHOWN);
  s.putList({12005, 12008, 12011}, S::CACHED);
  s.putList({12065, 12068, 12071}, S::SHOWN);
  s.putList({12020, 12023, 12026}, S::CACHED);
  s.putList({10800, 10801, 10802, 10803, 10805, 10806}, S::SHOWN);
  if (type57)
    s.putList({10804, 10807}, S::SHOWN);
  s.putList({10810, 10811, 12450, 12453, 12456}, S::SHOWN);
  for (std::int32_t id : {12400, 12401, 12402})
    s.putInverse(id, S::CACHED);
  s.putList({12459, 12462, 12465}, S::SHOWN);
  s.putList({12412, 12415, 12418}, S::CACHED);
}

void crew(const S& s)
{
  for (std::int32_t g = 0; g < 10; ++g)
  {
    const std::int32_t o = 10 * g;
    s.putRange(13200 + o, 13204 + o, S::SHOWN);
    s.putDA(13304 + o, S::SHOWN);
    s.putRange(13500 + o, 13504 + o, S::SHOWN);
    s.putRange(13700 + o, 13709 + o, S::SHOWN);
  }
  s.putList({13306, 13307, 13308, 13316, 13317, 13318}, S::STATE);
  s.putList({13800, 13810}, S::SHOWN);
  // Cache slots 0 to 9 hold the values for 13300, 13310 and so on, one per group; the five values
  // of each group at 13100 are found through groupCache. Group 2 with i = 3 is argument 13123.
  for (int g = 0; g < 10; ++g)
  {
    s.putCache(g, 13300 + 10 * g, S::CACHED);
    for (int i = 0; i < 5; ++i)
      s.putCache(SAeroplaneFragment::groupCache(g, i), 13100 + 10 * g + i, S::CACHED);
  }
  // Kept as two loops so that all ten 13301-type arguments precede the first 13302-type one.
  for (std::int32_t g = 0; g < 10; ++g)
    s.putDA(13301 + 10 * g, S::PHASE_TRAIL);
  for (std::int32_t g = 0; g < 10; ++g)
    s.putDA(13302 + 10 * g, S::PHOTO);
  s.putRange(13400, 13499, S::PHASE);
  s.putList({18000, 9204}, S::SHOWN);
}

// Each siren takes two neighbouring numbers, phase then wail: siren 0 has 20001 and 20002, siren 1
// has 20003 and 20004.
void sirens(const S& s)
{
  for (int i = 0; i < SAeroplaneFragment::SIRENS; ++i)
  {
    const SAeroplaneFragment::SSiren& siren = s.record().m_Sirens[i];
    s.put(ARG_SIRENS + 2 * i, siren.m_dPhase, S::PHASE);
    s.put(ARG_SIRENS + 1 + 2 * i, siren.m_dWail, S::PHASE);
  }
}

void animate(SAeroplaneFragment& fragment)
{
  // The check guards the dereference when the shape is built; a missing airplane is reported and
  // the output gets nothing.
  if (!fragment.m_pAeroplane)
  {
    TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, METHOD, "The pointer to the Airplane is NULL!");
    return;
  }
  const S s(fragment, *fragment.m_pAeroplane, METHOD);
  const std::uint32_t type = fragment.m_uPlaneType;
  s.put(ARG_BODY, 1.0, S::PLAIN);
  engineEffects(s);
  s.effectRecords();
  surfaces(s, type);
  s.inheritedArgument();
  s.damageGroups();
  for (int k = 0; k < s.engines(); ++k)
    engine(s, k, bladeCount(type));
  // Follows the engine loop and is put once, whatever the number of engines.
  if (type == 78)
    s.putDA(14230, S::PHASE);
  s.bombBays();
  bodyParts(s);
  wings(s);
  gearRanges(s);
  gear(s, type);
  crew(s);
  sirens(s);
  s.overrides();
}
} // namespace ShapeWW2

// Only the member function is visible to callers; the work stays in the namespace so that its
// helpers can share names with the WWI ones.
void CPlane::exteriorShapeAnimation_WW2(SAeroplaneFragment& fragment)
{
  ShapeWW2::animate(fragment);
}
} // namespace SimulationSystem
