// Service at an airfield: the maintenance word turned into a state per service each step, the
// conditions the engines set, and refuelling.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/PlaneControlValues.h"

#include "interfaces/flightmodel/AECS.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/Instruments.h"
#include "interfaces/flightmodel/PipelineSystem.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
// Slots are positions of 4-bit groups in the maintenance word, not bit numbers: slot 2 is bits 8
// to 11 and slot 4 is bits 16 to 19.
constexpr std::int32_t SLOT_REARM = 2;
constexpr std::int32_t SLOT_REFUEL = 3;
constexpr std::int32_t SLOT_REPAIR = 4;
constexpr double MAINTAIN_MAX_RPM = 30.0;
constexpr double SEEK_GROUND_TIME = -5.0;
constexpr double SEEK_MAX_AIRSPEED = 50.0;
constexpr const char* FUEL_SYSTEM_MISSING = "The pointer to the Fuel System is NULL!\n\nAirplane model name: \"%s\"";
constexpr const char* AEROPLANE_MISSING = "The pointer to the Airplane is NULL!\n\nAirplane class name: \"%s\"";

// Extracts one service's level, 0 to 15. For slot 3 the shift is 12, so 0x5000 gives 5. The shift
// must stay below 32, which limits the slot to 0..7.
std::uint32_t slotLevel(std::uint32_t word, std::int32_t slot)
{
  return (word >> (4 * slot)) & 0xFu;
}

// 0 for a missing service, 1 while the engines forbid it, 4 when not needed.
std::uint8_t serviceState(std::uint32_t word, std::int32_t slot, bool allowed, bool needed, bool requested)
{
  // The order of the tests sets the priority: a missing service hides the engine condition, and
  // that in turn hides whether the service is needed.
  if (slotLevel(word, slot) == 0)
    return 0;
  if (!allowed)
    return 1;
  if (!needed)
    return 4;
  // State 3 is the one on which updateMaintenanceStatus does work; 2 means the service could run
  // but waits for a request.
  return requested ? 3 : 2;
}
} // namespace

// True if no engine forbids service. Empty engine slots are skipped, so an aircraft without
// engines passes. An engine without its AECS is reported and skipped too, so it does not block
// service.
bool CPlane::checkConditionsForMaintain()
{
  for (int j = 0; j < m_nEngines && j < MAX_ENGINES; ++j)
  {
    const TVK::CEngine* engine = m_Engines[j].m_pEngine;
    if (!engine)
      continue;
    const TVK::CAECS* control = engine->getPointerToAECS();
    if (!control)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__,
                                    "SimulationSystem::CPlane::checkConditionsForMaintain",
                                    "The pointer to the AECS is NULL!\n\nAirplane model name: \"%s\"\nEngine #%i",
                                    getModelName(), j + 1);
      continue;
    }
    // The running flag is not enough: an engine in a start sequence or still spinning down also
    // blocks. Exactly 30 is allowed.
    if (m_abEngineRunning[j] || control->getStartMode() != 0 || engine->getRPM(1) > MAINTAIN_MAX_RPM)
      return false;
  }
  return true;
}

// True when the in-flight timer is at -5 or lower and the airspeed is 50 or less, limits included.
// A missing aeroplane or missing instruments are reported and give false.
bool CPlane::needSeekForMaintain()
{
  constexpr const char* METHOD = "SimulationSystem::CPlane::needSeekForMaintain";
  if (!m_pAeroplane)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD, AEROPLANE_MISSING, getClassName());
    return false;
  }
  const TVK::SInstruments* instruments = m_pAeroplane->getPointerToInstruments();
  if (!instruments)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD,
                                  "The pointer to the Airplane Instruments is NULL!\n\nAirplane model name: \"%s\"",
                                  getModelName());
    return false;
  }
  return m_pAeroplane->getInFlightTimer() <= SEEK_GROUND_TIME && instruments->m_dCAS <= SEEK_MAX_AIRSPEED;
}

// Meant to run each step: it works out the three states afresh from the word, the engines and the
// needs, then runs the services in state 3. Refuelling and rearming need a request, while repair
// does not.
std::int32_t CPlane::updateMaintenanceStatus(double dt)
{
  const std::uint32_t word = m_Maintenance.m_uRequestedMaintenance;
  if (word == 0)
  {
    // With no service offered, requests and progress are dropped, so nothing resumes by itself
    // when service is offered again.
    m_Maintenance.m_RefuelState = m_Maintenance.m_RearmState = m_Maintenance.m_RepairState = 0;
    m_Maintenance.m_bRefuelRequested = m_Maintenance.m_bRearmRequested = false;
    clearRearmProgress();
    resetRepair();
    return TVK::RESULT_NOTHING_TO_DO;
  }
  const bool allowed = checkConditionsForMaintain();
  // Stays false if no fuel system is found, so refuelling then counts as not needed. A pipeline
  // system takes precedence over the classic one, as in reFuel.
  bool fuelNeeded = false;
  constexpr const char* METHOD = "SimulationSystem::CPlane::isNeedToReFuel";
  if (!m_pAeroplane)
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD, AEROPLANE_MISSING, getClassName());
  else if (const TVK::CPipelineSystem* pipeline = m_pAeroplane->getPointerToPipelineFuelSystem())
    fuelNeeded = pipeline->getFillingCapacity() > 0.0;
  else if (const TVK::CFuelSystem* fuel = m_pAeroplane->getPointerToFuelSystem())
    fuelNeeded = fuel->getFuel() < fuel->getFuelSystemCapacity();
  else
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD, FUEL_SYSTEM_MISSING,
                                  getModelName());
  m_Maintenance.m_RefuelState = serviceState(word, SLOT_REFUEL, allowed, fuelNeeded, m_Maintenance.m_bRefuelRequested);
  // Any state other than 3 cancels the request. If an engine starts during refuelling, the state
  // becomes 1 and refuelling must be requested again after shutdown. reFuel may change the state
  // once more, to 4 when full or 0 on failure.
  if (m_Maintenance.m_RefuelState == 3)
    reFuel(maintenanceRateFactor(word, SLOT_REFUEL), dt);
  else
    m_Maintenance.m_bRefuelRequested = false;
  m_Maintenance.m_RearmState = serviceState(word, SLOT_REARM, allowed, needRearm(), m_Maintenance.m_bRearmRequested);
  if (m_Maintenance.m_RearmState == 3)
    reArm(maintenanceRateFactor(word, SLOT_REARM), dt);
  else
  {
    m_Maintenance.m_bRearmRequested = false;
    clearRearmProgress();
  }
  // The fixed true stands in for a request, so repair starts as soon as it is allowed and needed,
  // and state 2 cannot occur.
  m_Maintenance.m_RepairState = serviceState(word, SLOT_REPAIR, allowed, isNeedToRepair(), true);
  if (m_Maintenance.m_RepairState == 3)
    rePair(maintenanceRateFactor(word, SLOT_REPAIR), dt);
  else
    resetRepair();
  return TVK::RESULT_OK;
}

// The gun and holder checks return a RESULT in which RESULT_OK means yes, so they must be compared
// and not used as a bool. The turret check returns the answer directly.
bool CPlane::needRearm()
{
  for (int gun = 0; gun < MAX_GUNS; ++gun)
    if (isGunNeedToReArm(gun) == TVK::RESULT_OK)
      return true;
  for (int holder = 0; holder < MAX_BOMB_HOLDERS; ++holder)
    if (isBombHolderNeedToReArm(holder) == TVK::RESULT_OK)
      return true;
  return isTurretNeedToReArm();
}

TVK::RESULT CPlane::reFuel(double rate, double dt)
{
  constexpr const char* METHOD = "SimulationSystem::CPlane::reFuel";
  // Used on failure paths: it drops the request and shows state 0 until updateMaintenanceStatus
  // computes the state again.
  const auto stop = [this] {
    m_Maintenance.m_bRefuelRequested = false;
    m_Maintenance.m_RefuelState = 0;
  };
  // Refuses NaN as well as zero and negative rates.
  if (!(rate > 0.0))
  {
    stop();
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, METHOD,
                                         "Rate of reFuel <= 0!\nrate = %f\nAirplane model name: \"%s\"", rate,
                                         getModelName());
  }
  if (!m_pAeroplane)
  {
    stop();
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD, AEROPLANE_MISSING,
                                         getClassName());
  }
  TVK::CPipelineSystem* pipeline = m_pAeroplane->getPointerToPipelineFuelSystem();
  TVK::CFuelSystem* fuel = pipeline ? nullptr : m_pAeroplane->getPointerToFuelSystem();
  if (!pipeline && !fuel)
  {
    stop();
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, METHOD, FUEL_SYSTEM_MISSING,
                                         getModelName());
  }
  const double amount = pipeline ? pipeline->getQuantity() : fuel->getFuel();
  // The pipeline reports its free room, not its size, so the contents are added: 300 inside and
  // room for 200 make 500. The classic system reports the total directly.
  const double capacity = pipeline ? pipeline->getFillingCapacity() + amount : fuel->getFuelSystemCapacity();
  // A negative time step counts as 0 and so cannot drain fuel. Rate 2, flow 5 and a step of 0.1
  // add 1.
  double next = amount + rate * double(m_fReFuelFlow) * std::max(dt, 0.0);
  // Caps the last portion at capacity and ends the service in the same step, without waiting for
  // the next state update.
  if (next >= capacity)
  {
    next = capacity;
    m_Maintenance.m_bRefuelRequested = false;
    m_Maintenance.m_RefuelState = 4;
  }
  // The pipeline takes the added amount, the classic system the new total: going from 300 to 301
  // passes 1 to the first and 301 to the second.
  if (pipeline)
    pipeline->filling(next - amount);
  else
    fuel->setFuel(next, false);
  return TVK::RESULT_OK;
}
} // namespace SimulationSystem
