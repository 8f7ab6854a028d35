// What needs repair before an aircraft is whole again: the airframe, the systems of each engine,
// the fuel system, the guns and the cockpit, asked in the order the repair works through them.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Airscrew.h"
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
#include <string>

namespace SimulationSystem
{
namespace
{
// The result is a temporary that lives until the errorMessage call using it has returned, so its
// c_str() must not be kept.
std::string method(const char* name)
{
  return std::string("SimulationSystem::CPlane::") + name;
}

bool radiatorHit(const SPlaneRadiator (&slots)[CPlane::RADIATOR_SLOTS], int engine)
{
  for (const SPlaneRadiator& slot : slots)
    if (slot.nEngineID == engine && slot.m_iHits > 0)
      return true;
  return false;
}
} // namespace

// Engines are numbered from 1, so engine 1 is entry 0 of m_Engines. Null comes back silently
// without an aeroplane and with a report for a bad number, and an empty entry is passed on as it
// is, so callers have to test the result.
TVK::CEngine* CPlane::repairEngine(const char* name, int engine)
{
  if (!m_pAeroplane)
    return nullptr;
  if (engine < 1 || engine > m_nEngines || engine > MAX_ENGINES)
  {
    TVK::CDebugInfo::errorMessage(
      TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, method(name).c_str(),
      "Input numEngine is out of range: [1...%i]\nnumEngine = %i\nAirplane model name: \"%s\"", m_nEngines, engine,
      getModelName());
    return nullptr;
  }
  return m_Engines[engine - 1].m_pEngine;
}

// The parameter first is the lowest item the caller accepts. An item out of range and an empty
// entry are both reported, and both come back as null.
const TVK::CItem* CPlane::repairItem(const char* name, int item, int first)
{
  // Without an item table the count is 0, so the range test refuses the item before the table is
  // read.
  const int count = m_pAeroplane && m_ppItems ? std::min(int(m_nItems), MAX_ITEMS) : 0;
  if (!m_pAeroplane)
    return nullptr;
  if (item < first || item >= count)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, method(name).c_str(),
                                  "Input item Idx is out of range: [0...%i]!\nitem = %i\nAirplane model name: \"%s\"",
                                  count - 1, item, getModelName());
    return nullptr;
  }
  if (!m_ppItems[item])
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, method(name).c_str(),
                                  "The pointer to the Item %i is NULL!\n\nAirplane model name: \"%s\"", item,
                                  getModelName());
  return m_ppItems[item];
}

// The same limit as in repairItem, so loops below it cause no range errors. It is 0 without an
// aeroplane or an item table, and the scans starting from 1 then do nothing.
int CPlane::repairItemCount() const
{
  return m_pAeroplane && m_ppItems ? std::min(int(m_nItems), MAX_ITEMS) : 0;
}

// Item 0 is refused and reported, so callers have to start from 1.
bool CPlane::isNeedToRepairAirframeItem(int item)
{
  const TVK::CItem* part = repairItem("isNeedToRepairAirframeItem", item, 1);
  return part && part->isNeedToRepairStructuralFrame();
}

bool CPlane::isNeedToRepairAirframe()
{
  for (int item = 1; item < repairItemCount(); ++item)
    if (isNeedToRepairAirframeItem(item))
      return true;
  return false;
}

// Item 0 is accepted here, though both isNeedToRepairSkin and the skin phase of the repair start
// from 1.
bool CPlane::isNeedToRepairSkinItem(int item)
{
  const TVK::CItem* part = repairItem("isNeedToRepairSkinItem", item, 0);
  return part && part->getDamageModel().isNeedToRepair();
}

bool CPlane::isNeedToRepairSkin()
{
  for (int item = 1; item < repairItemCount(); ++item)
    if (isNeedToRepairSkinItem(item))
      return true;
  return false;
}

bool CPlane::isNeedToRepairEngine(int engine)
{
  const TVK::CEngine* e = repairEngine("isNeedToRepairEngine", engine);
  return e && e->isNeedToRepair();
}

bool CPlane::isNeedToRepairProp(int engine)
{
  const TVK::CEngine* e = repairEngine("isNeedToRepairProp", engine);
  const TVK::CAirscrew* prop = e ? e->getPointerToAirscrew() : nullptr;
  return prop && prop->getDamageModel().isNeedToRepair();
}

// One source is enough: a hit on an oil radiator of this engine or damage to its oil system. The
// engine can thus be due without having an oil system, which repairItemWork allows for.
bool CPlane::isNeedToRepairOilSystem(int engine)
{
  const TVK::CEngine* e = repairEngine("isNeedToRepairOilSystem", engine);
  if (!e)
    return false;
  const TVK::COilSystem* oil = e->getPointerToOilSystem();
  return radiatorHit(m_OilRadiators, engine) || (oil && oil->getDamageModel().isNeedToRepair());
}

// Joins the same two sources as the oil check, here the water radiators and the cooling system.
bool CPlane::isNeedToRepairCoolingSystem(int engine)
{
  const TVK::CEngine* e = repairEngine("isNeedToRepairCoolingSystem", engine);
  if (!e)
    return false;
  const TVK::CCoolingSystem* cooling = e->getPointerToCoolingSystem();
  return radiatorHit(m_WaterRadiators, engine) || (cooling && cooling->getDamageModel().isNeedToRepair());
}

// Radiator hits play no part. A yes implies that the oil system exists, and the warming work uses
// it without a null test on that ground.
bool CPlane::isNeedToWarmingOilSystem(int engine)
{
  const TVK::CEngine* e = repairEngine("isNeedToWarmingOilSystem", engine);
  const TVK::COilSystem* oil = e ? e->getPointerToOilSystem() : nullptr;
  return oil && oil->isNeedToWarming();
}

bool CPlane::isNeedToWarmingCoolingSystem(int engine)
{
  const TVK::CEngine* e = repairEngine("isNeedToWarmingCoolingSystem", engine);
  const TVK::CCoolingSystem* cooling = e ? e->getPointerToCoolingSystem() : nullptr;
  return cooling && cooling->isNeedToWarming();
}

bool CPlane::isNeedToRepairFuelSystem()
{
  if (!m_pAeroplane)
    return false;
  // LEAST (waits for the pipeline's damage model in the flight-model stand-in): a pipeline never
  // needs repair.
  if (m_pAeroplane->getPointerToPipelineFuelSystem())
    return false;
  // Asked only after the pipeline has been ruled out, so an aircraft with a pipeline is not
  // reported for lacking the classic system.
  const TVK::CFuelSystem* fuel = m_pAeroplane->getPointerToFuelSystem();
  if (!fuel)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__,
                                  method("isNeedToRepairFuelSystem").c_str(),
                                  "The pointer to the Fuel System is NULL!\n\nAirplane model name: \"%s\"",
                                  getModelName());
    return false;
  }
  // Holes are kept per tank slot, apart from the fuel system's own state, so both have to be
  // asked. A negative part marks an unused slot.
  for (int slot = 0; slot < CLASSIC_TANK_IDS_SLOTS; ++slot)
    if (m_ClassicTanks[slot].m_iPart >= 0 && m_ClassicTanks[slot].m_iHoles > 0)
      return true;
  // The classic system's own need covers its leak.
  return fuel->isNeedToRepair();
}

// An absent gun is a plain no, while one marked present without its flight-model gun is reported.
// A yes therefore implies a valid m_pGun, which the repair work uses unchecked.
bool CPlane::isNeedToRepairGun(int gun)
{
  if (!m_pAeroplane)
    return false;
  constexpr const char* NAME = "SimulationSystem::CPlane::isNeedToRepairGun";
  if (gun < 0 || gun >= MAX_GUNS)
  {
    TVK::CDebugInfo::errorMessage(
      TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, NAME,
      "Input gun index is out of range: [0...%i]!\niGunIdx = %i\nAirplane model name: \"%s\"", MAX_GUNS - 1, gun,
      getModelName());
    return false;
  }
  if (!m_Guns[gun].m_bPresent)
    return false;
  const TVK::CGun* fm = m_Guns[gun].m_pGun.get();
  if (!fm)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, NAME,
                                  "The pointer to the Gun #%i is NULL!\n\nAirplane model name: \"%s\"", gun,
                                  getModelName());
    return false;
  }
  return fm->getDamageModel().isNeedToRepair();
}

bool CPlane::isNeedToRepairControlSystem()
{
  return m_pAeroplane && m_pAeroplane->getPointerToControlSystem()->isNeedToRepair();
}

bool CPlane::isNeedToRepairLandingGear()
{
  const TVK::CLandingGear* gear = m_pAeroplane ? m_pAeroplane->getPointerToLandingGear() : nullptr;
  return gear && gear->isNeedToRepair();
}

bool CPlane::isNeedToRepairOxygenSystem()
{
  const TVK::COxygenSystem* oxygen = m_pAeroplane ? m_pAeroplane->getPointerToOxygenSystem() : nullptr;
  return oxygen && oxygen->isNeedToRepair();
}

// Stops at the first need found. Warm-ups count as well, so an aircraft with no damage left is
// still due while an oil or cooling system asks for warming.
bool CPlane::isNeedToRepair()
{
  if (isOnFire() || isNeedToRepairLandingGear() || isNeedToRepairAirframe() || isNeedToRepairSkin())
    return true;
  using EngineNeed = bool (CPlane::*)(int);
  // Runs one check over the engines before taking the next. The loop limits match those in
  // repairEngine, so no range error is reported from here.
  for (const EngineNeed need : {&CPlane::isNeedToRepairEngine, &CPlane::isNeedToRepairProp,
                                &CPlane::isNeedToRepairOilSystem, &CPlane::isNeedToWarmingOilSystem,
                                &CPlane::isNeedToRepairCoolingSystem, &CPlane::isNeedToWarmingCoolingSystem})
    for (int engine = 1; engine <= m_nEngines && engine <= MAX_ENGINES; ++engine)
      if ((this->*need)(engine))
        return true;
  if (isNeedToRepairFuelSystem() || isNeedToRepairControlSystem())
    return true;
  for (int gun = 0; gun < MAX_GUNS; ++gun)
    if (isNeedToRepairGun(gun))
      return true;
  // The oil film is held by the aircraft itself and counts even without an aeroplane; the airframe
  // is reached only after the pointer test.
  return m_dOilFilm > 0.0 || (m_pAeroplane && m_pAeroplane->getAirframe().isNeedToRepairCockpit()) ||
         isNeedToRepairOxygenSystem();
}

// The result splits the repair time among the tanks and divides the fuel system's progress. It can
// be 0, so rePair and repairItemWork raise the divisor to at least 1.
int CPlane::getFuelTankCount()
{
  if (!m_pAeroplane)
    return 0;
  if (const TVK::CPipelineSystem* pipeline = m_pAeroplane->getPointerToPipelineFuelSystem())
    return pipeline->getNumTanks();
  int count = 0;
  // The comparison adds 1 or 0: slots with parts 3, -1 and 0 make two tanks, since part 0 counts
  // as valid.
  for (int slot = 0; slot < CLASSIC_TANK_IDS_SLOTS; ++slot)
    count += m_ClassicTanks[slot].m_iPart >= 0;
  return count;
}
} // namespace SimulationSystem
