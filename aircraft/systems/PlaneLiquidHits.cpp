// Hits that punch holes into the liquid systems: the engines, the oil and water radiators and the
// classic fuel system's tanks, with the hole count and leak rate they share.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/SystemHitTables.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/HitRecords.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/Randomizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// Radiator and fuel tank hits whose summed damage is below this are dropped before anything is
// counted. hitEngines has no such gate.
constexpr double MIN_LIQUID_ENERGY = 20.0;
// One quarter times 1e-6. With pi and the squared calibre it gives the area of a circle whose
// diameter is in thousandths of the area's length unit: calibre 20 gives about 3.14e-4.
constexpr double HOLE_AREA_PER_CALIBRE2 = 2.5e-7;
constexpr double LEAK_PER_AREA = 500.0;
constexpr double FIRE_SECONDS = 3.0;
// Serves both as the level a newly lit tank gets and as the threshold below which a tank may still
// be lit, so a burning tank is not rolled again.
constexpr double JUST_IGNITED = 0.01;
constexpr double EXPLODED = 1.0;
constexpr double IGNITION_FACTOR = 0.04;
constexpr const char* NO_PART = "Input pointer to the ConvexName is NULL!";
constexpr TVK::RESULT ENGINE_HIT = TVK::RESULT(8);

// Types whose tanks catch fire half as readily.
bool halvedIgnition(int type)
{
  static constexpr int TYPES[] = {7, 10, 12, 19, 21, 26, 29, 30, 55, 57, 59, 64, 80, 81, 84};
  return std::find(std::begin(TYPES), std::end(TYPES), type) != std::end(TYPES);
}

// Both tables must keep the same order and number of %i in each text, because hitRadiators passes
// the same arguments whichever table it picked. The range texts take the radiator number, the
// upper bound and the bad value, in that order.
struct SRadiatorTexts
{
  const char* m_sNotInitialized;
  const char* m_sItemRange;
  const char* m_sEngineRange;
  const char* m_sItemAbsent;
  const char* m_sNoSystem;
};

constexpr SRadiatorTexts OIL_TEXTS = {
  "Oil radiator %i is not initialized!", "nItem index for oil radiator %i is out of range: [0...%i]!\niItem = %i",
  "nEngineID for oil radiator %i is out of range: [1...%i]!\nnEngineID = %i",
  "Oil radiator %i hit detected but Item %i is absent!", "Can not get the pointer to the Oil System!\n\nOil radiator: %i"};
constexpr SRadiatorTexts WATER_TEXTS = {
  "Water radiator %i is not initialized!", "nItem index for water radiator %i is out of range: [0...%i]!\niItem = %i",
  "nEngineID for water radiator %i is out of range: [1...%i]!\nnEngineID = %i",
  "Water radiator %i hit detected but Item %i is absent!",
  "Can not get the pointer to the Cooling System!\n\nWater radiator: %i"};
} // namespace

// Sums both records into one hit count and one damage total; a null record adds nothing, so two
// nulls give 0 and 0. A direct hit of 30 with 4 fragments of 5 gives 5 hits and 50.
void CPlane::hitStrength(const TVK::SDirectHitToArmored* direct, const TVK::SExplosionHitToArmored* explosion,
                         std::uint32_t& hits, double& energy)
{
  // A negative count must become 0 here, since the cast to unsigned below would turn it into a
  // huge number of hits.
  const int fragments = explosion ? std::max(explosion->m_iFragmentHits, 0) : 0;
  hits = (direct ? 1u : 0u) + std::uint32_t(fragments);
  energy = (direct ? direct->m_dArmoredDamage : 0.0) + (explosion ? fragments * explosion->m_dFragmentDamageProtected : 0.0);
}

// Falls linearly from 1 as the burning time grows: 1.5 of the 3 seconds gives 0.5.
double CPlane::fireDurationFactor(double burningTime)
{
  return 1.0 - TVK::CMathematics::limitValue(burningTime / FIRE_SECONDS, 1.0);
}

// Checks that exactly one of the two records is set. The caller passes its own line and method so
// that the message points there. The hole and leak rules stop on either error, while hitEngines
// and hitFuelSystem report two records and still go on.
TVK::RESULT CPlane::reportHitRecords(int line, const char* method, const TVK::SDirectHitToArmored* direct,
                                     const TVK::SExplosionHitToArmored* explosion) const
{
  if (direct && explosion)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, line, method,
                                         "Input pointers to DirectHitToArmored and ExplosionHitToArmored both are not "
                                         "NULL!\n\nAirplane model name: \"%s\"",
                                         getModelName());
  if (!direct && !explosion)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, line, method,
                                         "Input pointers to DirectHitToArmored and ExplosionHitToArmored are "
                                         "NULL!\n\nAirplane model name: \"%s\"",
                                         getModelName());
  return TVK::RESULT_OK;
}

// Rolls once for the whole group of hits, not once per fragment, and returns how many holes they
// make together. With wrong records it returns 0 without drawing a random number.
std::uint32_t CPlane::calcNumHitHoles(const TVK::SDirectHitToArmored* direct,
                                      const TVK::SExplosionHitToArmored* explosion)
{
  if (reportHitRecords(__LINE__, "SimulationSystem::CPlane::calcNumHitHoles", direct, explosion) != TVK::RESULT_OK)
    return 0;
  const double n = direct ? 1.0 : double(std::max(explosion->m_iFragmentHits, 0));
  const double damage = direct ? direct->m_dArmoredDamage : explosion->m_dFragmentDamageProtected;
  // The chance for a single hit grows with damage but stays below 1: damage 200 gives 1 - 1/2 =
  // 0.5.
  double p = 1.0 - 1.0 / (0.005 * damage + 1.0);
  // The chance that at least one of n hits pierces. Two fragments at 0.5 each give 1 - 0.25 =
  // 0.75.
  if (n > 1.0)
    p = 1.0 - std::pow(1.0 - p, n);
  if (!TVK::CRandomizer::instance()->isEvent(float(p)))
    return 0;
  // Covers a lone hit and also zero fragments, where the roll above can succeed although nothing
  // struck; the result is then 0.
  if (n < 2.0)
    return std::uint32_t(n);
  // Rounds the share of piercing hits, using the group's chance. Four fragments of damage 200 have
  // p = 0.9375, so 3.75 rounds to 4. The minimum of 1 keeps a successful roll from rounding down
  // to no hole.
  return std::max(1u, std::uint32_t(std::trunc(n * p + 0.5)));
}

// Gives the leak of one hole, whatever the number of fragments; callers multiply it by the count
// from calcNumHitHoles.
double CPlane::calcHitHoleLeak(const TVK::SDirectHitToArmored* direct, const TVK::SExplosionHitToArmored* explosion)
{
  if (reportHitRecords(__LINE__, "SimulationSystem::CPlane::calcHitHoleLeak", direct, explosion) != TVK::RESULT_OK)
    return 0.0;
  const double area = direct ? TVK::g_Pi * direct->m_dCalibre * direct->m_dCalibre * HOLE_AREA_PER_CALIBRE2
                             : TVK::CDamageModel::getSteelFragmentProjectionArea(explosion->m_dFragmentMass);
  const double r = TVK::CRandomizer::instance()->getRandom();
  // The draw scales the leak linearly: 0 gives half of the full value and 1 gives all of it. For
  // calibre 20 that is about 0.079 and 0.157.
  return (r + 1.0) * 0.5 * area * LEAK_PER_AREA;
}

// Picks the engine from the part name and hands it the records unchanged; what the hit does is
// decided in the engine. A part that is not an engine gives RESULT_NOTHING_TO_DO, but the records
// are checked first, so bad ones are reported for such a part too.
TVK::RESULT CPlane::hitEngines(const char* part, const TVK::SDirectHitToArmored* direct,
                               const TVK::SExplosionHitToArmored* explosion)
{
  static constexpr const char* METHOD = "SimulationSystem::CPlane::hitEngines";
  if (!part)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD, "%s", NO_PART);
  const TVK::RESULT records = reportHitRecords(__LINE__, METHOD, direct, explosion);
  // Two records are reported but still delivered, so only the case with neither of them ends the
  // call here.
  if (records != TVK::RESULT_OK && !(direct && explosion))
    return records;
  // "~eng01".."~eng04".
  if (std::strncmp(part, "~eng0", 5) != 0 || part[5] < '1' || part[5] > '0' + MAX_ENGINES || part[6] != '\0')
    return TVK::RESULT_NOTHING_TO_DO;
  // The test above has limited the digit to 1..MAX_ENGINES, so the array index is in range: '3'
  // gives engine 3 at index 2.
  const int engine = part[5] - '0';
  // A number above the fitted engine count is treated like a missing engine and ends in the error
  // below.
  TVK::CEngine* fm = engine <= m_nEngines ? m_Engines[engine - 1].m_pEngine : nullptr;
  if (!fm)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                         "Engine #%i hit detected but the pointer to the Engine is "
                                         "NULL!\n\nAirplane model name: \"%s\"",
                                         engine, getModelName());
  if (direct)
    fm->directHit(*direct);
  if (explosion)
    fm->explosionHit(*explosion);
  return ENGINE_HIT;
}

// Returns -1 when no slot lists the part or when the slot's setup gives no engine, otherwise a
// RESULT value. The caller supplies hits and energy already summed, as hitStrength computes them.
// The slot keeps running totals, and the leak goes to the oil or cooling system of the slot's
// engine.
int CPlane::hitRadiators(const char* part, std::uint32_t hits, double energy, const TVK::SDirectHitToArmored* direct,
                         const TVK::SExplosionHitToArmored* explosion, bool oil)
{
  static constexpr const char* METHOD = "SimulationSystem::CPlane::hitSystems";
  const SRadiatorTexts& texts = oil ? OIL_TEXTS : WATER_TEXTS;
  SPlaneRadiator* slots = oil ? m_OilRadiators : m_WaterRadiators;
  int k = 0;
  // The first slot that lists the part wins, so a name repeated in a later slot has no effect.
  for (; k < RADIATOR_SLOTS; ++k)
    if (std::find(slots[k].m_Names.begin(), slots[k].m_Names.end(), part) != slots[k].m_Names.end())
      break;
  if (k == RADIATOR_SLOTS)
    return -1;
  SPlaneRadiator& slot = slots[k];
  const int number = k + 1;
  // Collects the outcome of the setup checks instead of returning at the first, so one hit reports
  // every problem of the slot.
  bool usable = true;
  if (slot.m_iEffectId < 0)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_12, 1, 1, __LINE__, METHOD, texts.m_sNotInitialized, number);
    usable = false;
  }
  // The smaller of the two limits keeps the index inside the item array even if m_nItems is
  // larger. The range must be checked before the item flag is read. An absent item is reported but
  // does not clear usable, so the hit still counts.
  if (slot.nItem < 0 || slot.nItem >= int(std::min(m_nItems, unsigned(MAX_ITEMS))))
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, METHOD, texts.m_sItemRange, number,
                                  int(m_nItems) - 1, slot.nItem);
    usable = false;
  }
  else if (!m_abItemExists[slot.nItem])
    TVK::CDebugInfo::errorMessage(TVK::RESULT_NOTHING_TO_DO, 1, 1, __LINE__, METHOD, texts.m_sItemAbsent, number,
                                  slot.nItem);
  if (slot.nEngineID < 1 || slot.nEngineID > m_nEngines)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, METHOD, texts.m_sEngineRange, number,
                                  m_nEngines, slot.nEngineID);
    usable = false;
  }
  TVK::CEngine* engine = usable && hasEngine(slot.nEngineID) ? m_Engines[slot.nEngineID - 1].m_pEngine : nullptr;
  if (!engine)
    return -1;
  if (hits == 0 || energy < MIN_LIQUID_ENERGY)
    return TVK::RESULT_NOTHING_TO_DO;
  // Counted before the hole roll, so this total includes hits that did not pierce.
  slot.m_iHits += int(hits);
  // Given both records this returns 0, so such a hit raises the hit total but makes no hole and no
  // leak.
  const std::uint32_t holes = calcNumHitHoles(direct, explosion);
  if (holes == 0)
    return TVK::RESULT_NOTHING_TO_DO;
  slot.m_iHoles += int(holes);
  const double leak = calcHitHoleLeak(direct, explosion);
  if (leak <= 0.0)
    return TVK::RESULT_OK;
  if (oil)
  {
    // The leak is per hole, so three holes at 0.08 pass on 0.24. If the system is missing, the
    // hole total stays raised and the call still returns RESULT_OK.
    if (TVK::COilSystem* system = engine->getPointerToOilSystem())
      system->hitHole(holes * leak, false);
    else
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD, texts.m_sNoSystem, number);
  }
  else if (TVK::CCoolingSystem* system = engine->getPointerToCoolingSystem())
    system->hitHole(holes * leak);
  else
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD, texts.m_sNoSystem, number);
  return TVK::RESULT_OK;
}

// Runs three stages in order: holes and leak, ignition, then explosion. Ignition reads the leak
// after this hit's holes have been added to it. The attacker is used just for the explosion.
TVK::RESULT CPlane::hitFuelSystem(std::int32_t attacker, const char* part, const TVK::SDirectHitToArmored* direct,
                                  const TVK::SExplosionHitToArmored* explosion)
{
  static constexpr const char* METHOD = "SimulationSystem::CPlane::hitFuelSystem";
  if (!part)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD, "%s", NO_PART);
  const TVK::RESULT records = reportHitRecords(__LINE__, METHOD, direct, explosion);
  if (records != TVK::RESULT_OK && !(direct && explosion))
    return records;
  if (!m_pAeroplane)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                         "The pointer to the Airplane is NULL!\n\nAirplane class name: \"%s\"",
                                         getClassName());
  TVK::CFuelSystem* fuel = m_pAeroplane->getPointerToFuelSystem();
  if (!fuel)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                         "The pointer to the FuelSystem is NULL!\n\nAirplane model name: \"%s\"",
                                         getModelName());
  std::uint32_t hits = 0;
  double energy = 0.0;
  hitStrength(direct, explosion, hits, energy);
  if (getDamageable() == 0.0 || hits == 0 || energy < MIN_LIQUID_ENERGY)
    return TVK::RESULT_NOTHING_TO_DO;
  const int k = SystemHitTables::tankSlot(m_planeType, part);
  if (k == SystemHitTables::OUTSIDE)
    TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, METHOD, "ASSERTE!");
  // From here on k indexes m_ClassicTanks, so no negative result may get past this point.
  if (k < 0)
    return TVK::RESULT_NOTHING_TO_DO;
  SClassicTankSlot& slot = m_ClassicTanks[k];
  slot.m_iHits += int(hits);
  // Both records together make no hole: the hole rule refuses them.
  if (const std::uint32_t holes = calcNumHitHoles(direct, explosion))
  {
    slot.m_iHoles += int(holes);
    const double leak = calcHitHoleLeak(direct, explosion);
    if (leak > 0.0)
      fuel->hitHole(holes * leak);
  }
  // Tests the total, not this hit's holes: a tank pierced earlier can still be lit or blown up by
  // a later hit that makes no hole.
  if (slot.m_iHoles == 0)
    return TVK::RESULT_OK;
  // Fire and explosion need a tank with its part and both ids set. The holes and the leak above
  // have already been applied and stay.
  if (slot.m_iPart < 0 || slot.m_aiIds[0] < 0 || slot.m_aiIds[1] < 0)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_12, 1, 1, __LINE__, METHOD, "Fuel tank %i is not initialized!", k + 1);
    return TVK::RESULT_OK;
  }
  if (slot.m_dFireLevel < JUST_IGNITED)
  {
    const double u = getVulnerable() * (halvedIgnition(m_planeType) ? 0.5 : 1.0);
    // A larger leak makes fire likelier, and an explosion doubles v. With leak 10 and
    // vulnerability 1, v = 0.4 and the chance is 0.29; an explosion gives v = 0.8 and 0.44. A type
    // with halved ignition gets v = 0.2 and 0.17 from a direct hit, so it is v that halves, not
    // the chance.
    const double v = fuel->getFuelLeak() * u * IGNITION_FACTOR * (explosion ? 2.0 : 1.0);
    if (TVK::CRandomizer::instance()->isEvent(float(1.0 - 1.0 / (v + 1.0))))
      slot.m_dFireLevel = JUST_IGNITED;
  }
  // A direct hit alone can light a tank but goes no further.
  if (!explosion)
    return TVK::RESULT_OK;
  const double capacity = fuel->getFuelSystemCapacity();
  // Written as a negated comparison so that NaN is refused along with zero and negative values,
  // before the division below.
  if (!(capacity > 0.0))
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_12, 1, 1, __LINE__, METHOD,
                                         "The Fuel System is not initialized!");
  // The emptier the system, the likelier it blows up: 0.005 when full, 0.0125 at half and 0.02
  // when empty, each scaled by the vulnerability.
  const double p = getVulnerable() * (0.02 - 0.015 * fuel->getFuel() / capacity);
  if (TVK::CRandomizer::instance()->isEvent(float(p)))
  {
    explosionFuelTanks(attacker);
    // Replaces the level the ignition roll may just have set, and keeps later hits from rolling
    // ignition for this slot while it stands.
    slot.m_dFireLevel = EXPLODED;
  }
  return TVK::RESULT_OK;
}
} // namespace SimulationSystem
