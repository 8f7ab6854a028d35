// Repair at an airfield: a fixed list of phases, one damaged item at a time, each category
// taking its share of the aircraft's repair time, the warm-ups last.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/CoolingSystem.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/Item.h"
#include "interfaces/flightmodel/LandingGear.h"
#include "interfaces/flightmodel/OilSystem.h"
#include "interfaces/flightmodel/OxygenSystem.h"
#include "interfaces/flightmodel/PipelineSystem.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
// The numbers index WEIGHTS and are passed to setRepairStatus, so renumbering them affects both.
// The order of work comes from nextPhase, which puts the two warm-ups after oxygen.
enum ERepairPhase : std::uint8_t
{
  RPS_NONE = 0,
  RPS_FIRE = 1,
  RPS_GEAR = 2,
  RPS_AIRFRAME = 3,
  RPS_SKIN = 4,
  RPS_ENGINES = 5,
  RPS_PROPS = 6,
  RPS_OIL = 7,
  RPS_OIL_WARMING = 8,
  RPS_COOLING = 9,
  RPS_COOLING_WARMING = 10,
  RPS_FUEL = 11,
  RPS_CONTROL = 12,
  RPS_GUNS = 13,
  RPS_COCKPIT = 14,
  RPS_OXYGEN = 15,
};
// Category weights by phase; they sum to the divisor.
constexpr double WEIGHTS[] = {0, 1, 2, 3, 2, 2, 2, 2, 1, 2, 1, 2, 2, 2, 2, 2};
// Each phase gets its weight / 28 of the repair time: with 280 seconds the airframe has 3 * 280 /
// 28 = 30 and the fire 10. Changing a weight means changing this sum too.
constexpr double WEIGHT_SUM = 28.0;
constexpr int RADIATOR_REPAIR_HITS = 3;

// The phase after the given one; 0 once the cooling warm-up is done.
std::uint8_t nextPhase(std::uint8_t phase)
{
  switch (phase)
  {
  case RPS_OIL:
    return RPS_COOLING;
  case RPS_COOLING:
    return RPS_FUEL;
  case RPS_OXYGEN:
    return RPS_OIL_WARMING;
  case RPS_OIL_WARMING:
    return RPS_COOLING_WARMING;
  case RPS_COOLING_WARMING:
    return RPS_NONE;
  default:
    return std::uint8_t(phase + 1);
  }
}

// Lowers the hits allowed to remain as the work goes on: at v 0.5, 3 * 0.5 is cut to 1, so 2 hits
// may stay, and at v 1 none may. Taking the minimum keeps a slot with fewer hits from gaining
// some.
void sealRadiators(SPlaneRadiator (&slots)[CPlane::RADIATOR_SLOTS], int engine, double v)
{
  const int most = RADIATOR_REPAIR_HITS - int(RADIATOR_REPAIR_HITS * v + TVK::g_NQ);
  for (SPlaneRadiator& slot : slots)
    if (slot.nEngineID == engine)
      slot.m_iHits = std::min(slot.m_iHits, most);
}
} // namespace

// Leaves m_RepairState to the caller, which sets 0 after a bad rate and 4 at the end.
void CPlane::resetRepair()
{
  m_Maintenance.m_RepairPhase = RPS_NONE;
  m_Maintenance.m_iRepairIndex = 0;
  m_Maintenance.m_dRepairTime = 0.0;
  if (m_pAeroplane)
    m_pAeroplane->setRepairStatus(0, 0);
}

// What an item number means depends on the phase: tank slot, part, engine, gun or cockpit zone.
// Engines count from 1, but tank slots, guns and zones from 0. The tank slots are indexed
// unchecked, so rePair has to keep the item within the phase's range.
bool CPlane::repairItemNeeds(std::uint8_t phase, int item)
{
  switch (phase)
  {
  case RPS_FIRE:
    // The fire phase lists the tank slots first and the engines behind them, so the first item
    // past the slots is engine 1, stored in m_Engines[0].
    if (item < CLASSIC_TANK_IDS_SLOTS)
      return m_ClassicTanks[item].m_iPart >= 0 && m_ClassicTanks[item].m_dFireLevel > 0.0;
    return hasEngine(item - CLASSIC_TANK_IDS_SLOTS + 1) &&
           m_Engines[item - CLASSIC_TANK_IDS_SLOTS].m_pEngine->getDamageModel().getFire() > 0.0;
  case RPS_AIRFRAME:
    return isNeedToRepairAirframeItem(item);
  case RPS_SKIN:
    return isNeedToRepairSkinItem(item);
  case RPS_ENGINES:
    return isNeedToRepairEngine(item);
  case RPS_PROPS:
    return isNeedToRepairProp(item);
  case RPS_OIL:
    return isNeedToRepairOilSystem(item);
  case RPS_COOLING:
    return isNeedToRepairCoolingSystem(item);
  case RPS_OIL_WARMING:
    return isNeedToWarmingOilSystem(item);
  case RPS_COOLING_WARMING:
    return isNeedToWarmingCoolingSystem(item);
  case RPS_FUEL:
    return m_ClassicTanks[item].m_iPart >= 0 && m_ClassicTanks[item].m_iHoles > 0;
  case RPS_CONTROL:
    return isNeedToRepairControlSystem();
  case RPS_GUNS:
    return isNeedToRepairGun(item);
  case RPS_COCKPIT:
    return item < m_pAeroplane->getAirframe().getNumCockpitDamageZones() - 1
             ? m_pAeroplane->getAirframe().isNeedToRepairCockpit(item)
             : m_dOilFilm > 0.0;
  default:
    return isNeedToRepairOxygenSystem();
  }
}

// v is the share of the item's work done since its start, from 0 to 1, not the gain of this step.
// Fire levels, hits and holes are therefore held under a ceiling derived from v.
void CPlane::repairItemWork(std::uint8_t phase, int item, double v)
{
  // The engine phases use this pointer unchecked, because rePair starts an item only after
  // repairItemNeeds found a need, which takes an existing engine. Fire items are numbered
  // differently, so there it stays null.
  TVK::CEngine* engine = phase != RPS_FIRE && item >= 1 && item <= m_nEngines && item <= MAX_ENGINES
                           ? m_Engines[item - 1].m_pEngine
                           : nullptr;
  switch (phase)
  {
  case RPS_FIRE:
    if (item < CLASSIC_TANK_IDS_SLOTS)
    {
      SClassicTankSlot& tank = m_ClassicTanks[item];
      // At v 0.25 the fire may be 0.75 at most, and a weaker one is left as it is. The tank's part
      // gets the same ceiling below.
      tank.m_dFireLevel = std::min(tank.m_dFireLevel, 1.0 - v);
      if (TVK::CItem* part = m_ppItems && tank.m_iPart < repairItemCount() ? m_ppItems[tank.m_iPart] : nullptr)
        part->getDamageModel().setFire(std::min(part->getDamageModel().getFire(), 1.0 - v));
      else
        TVK::CDebugInfo::errorMessage(
          TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, "SimulationSystem::CPlane::rePair",
          "Can not get the pointer to the Item for the FuelTank #%i!\n\nAirplane model name: \"%s\"", item,
          getModelName());
      return;
    }
    {
      TVK::CDamageModel& damage = m_Engines[item - CLASSIC_TANK_IDS_SLOTS].m_pEngine->getDamageModel();
      damage.setFire(std::min(damage.getFire(), 1.0 - v));
    }
    return;
  case RPS_AIRFRAME:
    if (TVK::CItem* part = m_ppItems[item])
    {
      // A part not marked as existing gets no frame repair, yet it takes its full time before it
      // is joined to its base at v 1.
      if (m_abItemExists[item])
        part->repairStructuralFrame(v);
      if (v >= 1.0)
        part->reConnectToBaseItem();
    }
    return;
  case RPS_SKIN:
    if (TVK::CItem* part = m_ppItems[item])
      part->getDamageModel().repair(v);
    return;
  case RPS_ENGINES:
    engine->repair(v);
    return;
  case RPS_PROPS:
    engine->getPointerToAirscrew()->getDamageModel().repair(v);
    return;
  case RPS_OIL:
    // Hit radiators alone can make this item due, so there may be no oil system to repair.
    sealRadiators(m_OilRadiators, item, v);
    if (TVK::COilSystem* oil = engine->getPointerToOilSystem())
      oil->repair(v);
    return;
  case RPS_COOLING:
    sealRadiators(m_WaterRadiators, item, v);
    if (TVK::CCoolingSystem* cooling = engine->getPointerToCoolingSystem())
      cooling->repair(v);
    return;
  case RPS_OIL_WARMING:
    engine->getPointerToOilSystem()->warming(v);
    return;
  case RPS_COOLING_WARMING:
    engine->getPointerToCoolingSystem()->warming(v);
    return;
  case RPS_FUEL:
  {
    SClassicTankSlot& tank = m_ClassicTanks[item];
    tank.m_iHoles = std::min(tank.m_iHoles, RADIATOR_REPAIR_HITS - int(RADIATOR_REPAIR_HITS * v + TVK::g_NQ));
    // The fuel system has one progress for the whole row of tanks: slot 1 of 4 at v 0.5 gives 1.5
    // / 4 = 0.375. The cap matters when an occupied slot lies beyond the tank count.
    if (TVK::CFuelSystem* fuel = m_pAeroplane->getPointerToFuelSystem())
      fuel->repair(std::min((item + v) / std::max(getFuelTankCount(), 1), 1.0));
    return;
  }
  case RPS_CONTROL:
    m_pAeroplane->getPointerToControlSystem()->repair(v);
    return;
  case RPS_GUNS:
    m_Guns[item].m_pGun->getPointerToDamageModel()->repair(v);
    return;
  case RPS_COCKPIT:
    m_pAeroplane->getAirframe().repairCockpit(item, v);
    return;
  default:
    m_pAeroplane->getPointerToOxygenSystem()->repair(v);
  }
}

// Carries the repair on by one step from the phase, index and time kept in m_Maintenance. It
// returns as soon as some work needs more time and otherwise runs on through items and phases.
// RESULT_OK is also returned on the way, so the end shows only in m_RepairState 4.
TVK::RESULT CPlane::rePair(double rate, double dt)
{
  constexpr const char* METHOD = "SimulationSystem::CPlane::rePair";
  if (!(rate > 0.0))
  {
    resetRepair();
    m_Maintenance.m_RepairState = 0;
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, METHOD,
                                         "Rate of repair <= 0!\nrate = %f\nAirplane model name: \"%s\"", rate,
                                         getModelName());
  }
  if (!m_pAeroplane)
    return TVK::RESULT_NOTHING_TO_DO;
  // A fire breaking out sends the repair back to fire fighting; asked once a step, so a fire the
  // fire phase cannot put out does not keep the step turning.
  if (isOnFire() && m_Maintenance.m_RepairPhase != RPS_FIRE)
  {
    m_Maintenance.m_RepairPhase = RPS_FIRE;
    m_Maintenance.m_iRepairIndex = 0;
    m_Maintenance.m_dRepairTime = 0.0;
  }
  if (m_Maintenance.m_RepairPhase == RPS_NONE)
    m_Maintenance.m_RepairPhase = isOnFire() ? RPS_FIRE : RPS_GEAR;
  const double c = rate * dt;
  const int items = repairItemCount();
  const int engines = std::min(m_nEngines, int(MAX_ENGINES));
  for (;;)
  {
    const std::uint8_t phase = m_Maintenance.m_RepairPhase;
    // Has to come before the weight is read, as a phase above 15 would index past the end of
    // WEIGHTS.
    if (phase > RPS_OXYGEN)
    {
      const TVK::RESULT reported =
        TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, METHOD,
                                      "Unknown RPS_Type!\n\nAirplane model name: \"%s\"", getModelName());
      resetRepair();
      m_Maintenance.m_RepairState = 4;
      return reported;
    }
    // The phase's time in seconds at rate 1. The floor of 1 second keeps T above zero, since it is
    // a divisor further down.
    const double T = WEIGHTS[phase] * std::max(double(m_fRepairTime), 1.0) / WEIGHT_SUM;
    if (phase == RPS_GEAR)
    {
      TVK::CLandingGear* gear = m_pAeroplane->getPointerToLandingGear();
      // The landing gear is handed T and the step's work directly, so no item index is used and
      // the phase lasts until it reports no need.
      if (gear && gear->isNeedToRepair())
      {
        gear->repair(T, c);
        m_pAeroplane->setRepairStatus(phase, 0);
        return TVK::RESULT_OK;
      }
    }
    // The phase's items [first, end) and the category's size k.
    int first = 0, end = 0, k = 1;
    double spread = 1.0;
    switch (phase)
    {
    case RPS_FIRE:
      end = CLASSIC_TANK_IDS_SLOTS + engines;
      // k splits T by what could be damaged, not by what is: with 2 tanks and 2 engines each gets
      // a quarter of T, and those without fire are skipped at no cost in time.
      k = std::max(getFuelTankCount() + engines, 1);
      break;
    case RPS_AIRFRAME:
    case RPS_SKIN:
    {
      const TVK::CLandingGear* gear = m_pAeroplane->getPointerToLandingGear();
      // Item 0 is left out. The gear's items do not count towards the size, as the gear has a
      // phase of its own.
      first = 1;
      end = items;
      k = std::max(items - 1 - (gear ? gear->getNumGearItems() : 0), 1);
      break;
    }
    case RPS_COOLING:
    case RPS_COOLING_WARMING:
      // Doubles the pace of both cooling phases: with T 20 and two engines, each takes 5 seconds
      // instead of 10.
      spread = 2.0;
      [[fallthrough]];
    case RPS_ENGINES:
    case RPS_PROPS:
    case RPS_OIL:
    case RPS_OIL_WARMING:
      first = 1;
      end = engines + 1;
      k = std::max(engines, 1);
      break;
    case RPS_FUEL:
      // LEAST (waits for the pipeline's damage model in the flight-model stand-in): only the
      // classic tank slots are repaired.
      end = m_pAeroplane->getPointerToPipelineFuelSystem() ? 0 : CLASSIC_TANK_IDS_SLOTS;
      k = std::max(getFuelTankCount(), 1);
      break;
    case RPS_GUNS:
      end = MAX_GUNS;
      k = int(std::count_if(std::begin(m_Guns), std::end(m_Guns), [](const SPlaneGun& g) { return g.m_bPresent; }));
      k = std::max(k, 1);
      break;
    case RPS_COCKPIT:
      end = m_pAeroplane->getAirframe().getNumCockpitDamageZones();
      k = std::max(end, 1);
      break;
    case RPS_GEAR:
      break;
    default:
      end = 1;
      break;
    }
    m_Maintenance.m_iRepairIndex = std::max(m_Maintenance.m_iRepairIndex, first);
    // An item in progress is worked to its end: its need may clear before v reaches 1.
    while (m_Maintenance.m_iRepairIndex < end && m_Maintenance.m_dRepairTime <= 0.0 &&
           !repairItemNeeds(phase, m_Maintenance.m_iRepairIndex))
      ++m_Maintenance.m_iRepairIndex;
    // The windscreen, the cockpit's last zone: its oil film drains at the zone's pace whatever the
    // service rate.
    if (phase == RPS_COCKPIT && m_Maintenance.m_iRepairIndex == end - 1)
    {
      // With T 20 and k 4, a film of 1.0 loses 0.2 a second and is gone after 5. The zone is dealt
      // with before the general item branch, so repairCockpit is not called for it.
      m_dOilFilm = std::max(m_dOilFilm - k * dt / T, 0.0);
      if (m_dOilFilm > 0.0)
      {
        m_pAeroplane->setRepairStatus(phase, m_Maintenance.m_iRepairIndex);
        return TVK::RESULT_OK;
      }
      ++m_Maintenance.m_iRepairIndex;
      continue;
    }
    if (m_Maintenance.m_iRepairIndex < end)
    {
      m_Maintenance.m_dRepairTime += c;
      // With T 20, k 4 and spread 1 an item has 5 seconds: after 2 of them at rate 1, v is 4 * 2 /
      // 20 = 0.4. Reaching the cap of 1 ends the item.
      const double v = std::min(spread * k * m_Maintenance.m_dRepairTime / T, 1.0);
      repairItemWork(phase, m_Maintenance.m_iRepairIndex, v);
      if (v < 1.0)
      {
        m_pAeroplane->setRepairStatus(phase, m_Maintenance.m_iRepairIndex);
        return TVK::RESULT_OK;
      }
      ++m_Maintenance.m_iRepairIndex;
      // Zero time marks that no item is in progress, which makes the loop above test the next
      // item's need before work on it starts.
      m_Maintenance.m_dRepairTime = 0.0;
      continue;
    }
    // Completes what the tank items left over: a single holed tank in slot 0 of 4 brings the fuel
    // system only to 0.25, and without holes it has not been touched yet.
    if (phase == RPS_FUEL && end > 0)
      if (TVK::CFuelSystem* fuel = m_pAeroplane->getPointerToFuelSystem(); fuel && fuel->isNeedToRepair())
        fuel->repair(1.0);
    m_Maintenance.m_iRepairIndex = 0;
    m_Maintenance.m_dRepairTime = 0.0;
    m_Maintenance.m_RepairPhase = phase == RPS_FIRE ? std::uint8_t(RPS_GEAR) : nextPhase(phase);
    if (m_Maintenance.m_RepairPhase == RPS_NONE)
    {
      resetRepair();
      m_Maintenance.m_RepairState = 4;
      return TVK::RESULT_OK;
    }
  }
}
} // namespace SimulationSystem
