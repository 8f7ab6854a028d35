// The technical chat's maintenance, fuel, injection and oxygen reports, the guns and the gunsight.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/CockpitInstruments.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/InjectionSystem.h"
#include "interfaces/flightmodel/OxygenSystem.h"
#include "interfaces/flightmodel/PipelineSystem.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr const char* TECHNO_CHAT_SYSTEMS_METHOD = "SimulationSystem::CPlane::technochat";
constexpr double OVERHEAT = 0.4;
// Added once per pass and not scaled by elapsed time, so the blink rate depends on how often the
// reports run.
constexpr double BLINK_STEP = 0.125;
constexpr double BLINK_PERIOD = 0.5;

// Maintenance states as reported: 1 not possible, 2 possible, 3 in progress, 4 finished, 5 not needed.
enum EReportedService : std::uint8_t
{
  SERVICE_UNKNOWN = 0,
  SERVICE_NOT_POSSIBLE = 1,
  SERVICE_POSSIBLE = 2,
  SERVICE_RUNNING = 3,
  SERVICE_FINISHED = 4,
  SERVICE_NOT_NEEDED = 5,
};
// These numbers index the raw and stored states and are also added to the codes 527 and 530, so
// changing their order would change which items are sent.
constexpr int REFUEL = 0;
constexpr int REARM = 1;
constexpr int REPAIR = 2;
} // namespace

// A pipeline fuel system takes precedence over the classic one. With neither, an error is logged,
// both results stay 0 and the return value is false.
bool CPlane::technochatFuel(int& percent, int& litres)
{
  percent = litres = 0;
  if (const TVK::CPipelineSystem* pipeline = m_pAeroplane->getPointerToPipelineFuelSystem())
  {
    const double capacity = pipeline->getCapacity();
    // Truncated to whole percent, so 150 of 400 gives 37. A capacity of zero gives 0 and avoids
    // the division.
    percent = capacity > 0.0 ? int(pipeline->getQuantity() * 100.0 / capacity) : 0;
    litres = int(pipeline->getQuantity());
    return true;
  }
  if (const TVK::CFuelSystem* fuel = m_pAeroplane->getPointerToFuelSystem())
  {
    const double capacity = fuel->getFuelSystemCapacity();
    percent = capacity > 0.0 ? int(fuel->getFuel() * 100.0 / capacity) : 0;
    litres = int(fuel->getFuel());
    return true;
  }
  TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, TECHNO_CHAT_SYSTEMS_METHOD,
                                "The pointer to the Fuel System is NULL!\n\nAirplane model name: \"%s\"", getModelName());
  return false;
}

// Turns the raw state of each service into a reported state and acts when that differs from the
// stored one. The fuel figures are read first because the refuelling reports carry them; if no
// fuel system is found they go out as 0.
void CPlane::technochatMaintenance()
{
  const CTechnoChat& chat = m_TechnoChat;
  STechnoChatReports& state = m_TechnoChat.m_Reports;
  int percent = 0, litres = 0;
  technochatFuel(percent, litres);
  const std::uint8_t raw[3] = {m_Maintenance.m_RefuelState, m_Maintenance.m_RearmState, m_Maintenance.m_RepairState};
  // The offer stands only if no service is past state 1 and at least one is exactly 1. Raw states
  // 0, 1, 0 give true; 1, 2, 0 and 0, 0, 0 both give false.
  bool offered = true, waiting = false;
  for (std::uint8_t r : raw)
    offered = offered && r <= 1, waiting = waiting || r == 1;
  chat.postFlag(526, state.m_bMaintenanceOffered, offered && waiting);
  const auto fuel = [&] { chat.post(533, float(percent), float(litres)); };
  const auto repairCleared = [&]
  {
    chat.post(535, 0.0f);
    chat.post(536, 0.0f);
  };
  for (int k = REFUEL; k <= REPAIR; ++k)
  {
    const std::uint8_t r = raw[k];
    // A reference into the stored state, so each assignment to it carries over to the next pass.
    std::uint8_t& previous = state.m_Maintenance[k];
    std::uint8_t now = SERVICE_UNKNOWN;
    // This test must come before the plain mappings, or the end of a running service would show as
    // possible or not possible and the finish would be lost. The next pass then maps the same raw
    // state normally.
    if (previous == SERVICE_RUNNING && r < 3)
      now = SERVICE_FINISHED;
    else if (r <= 1)
      now = SERVICE_NOT_POSSIBLE;
    else if (r == 2)
      now = SERVICE_POSSIBLE;
    else if (r == 3)
    {
      // Reported at every pass while it runs.
      now = SERVICE_RUNNING;
      // Forgetting the stored state makes the comparison below see a change. The end of the loop
      // sets it to running again, so the finish can still be detected.
      if (previous == SERVICE_RUNNING)
        previous = SERVICE_UNKNOWN;
    }
    else if (r == 4)
      now = SERVICE_NOT_NEEDED;
    // A raw state above 4 leaves now unknown. It reaches the assert in the default case once, is
    // then stored, and is skipped here while it lasts.
    if (now == previous)
      continue;
    switch (now)
    {
    case SERVICE_NOT_POSSIBLE:
      break;
    case SERVICE_POSSIBLE:
      if (k != REPAIR)
        chat.post(527 + k, 1.0f);
      break;
    case SERVICE_RUNNING:
    {
      // Takes back the 1 that the possible state posted under this code.
      chat.post(527 + k, 0.0f);
      const std::uint8_t stage = m_Maintenance.m_RearmPhase;
      // Rearming phases 2 to 5 go out as 10 to 13, so phase 3 gives 11. Other phases, and the
      // other two services, send 1.
      chat.post(530 + k, k == REARM && stage >= 2 && stage <= 5 ? float(8 + stage) : 1.0f);
      if (k == REFUEL)
        fuel();
      if (k == REPAIR)
      {
        const std::uint8_t item = m_Maintenance.m_RepairPhase;
        // Judged by the stored item, not the current one. When the two are equal this describes
        // the repair in progress; when they differ it describes the one just left.
        const bool multi = m_nEngines >= 2 && state.m_uRepairItem >= 5 && state.m_uRepairItem <= 10;
        if (item == state.m_uRepairItem)
        {
          // With several engines, items 5 to 10 are shifted by 11 and carry a number counted from
          // 1: item 6 with index 1 is sent as 17 and 2.
          if (multi)
            chat.post(535, float(item + 11), float(m_Maintenance.m_iRepairIndex + 1));
          else
            chat.post(535, float(item));
        }
        else
        {
          // Closes the previous item, with the same shift by 11, before the new one is stored. The
          // new item is first posted on the next pass, when it equals the stored one. A stored 0
          // means there is nothing to close.
          if (state.m_uRepairItem)
          {
            chat.post(535, 0.0f);
            chat.post(536, float(state.m_uRepairItem + (multi ? 11 : 0)));
          }
          state.m_uRepairItem = item;
        }
      }
      break;
    }
    case SERVICE_FINISHED:
      chat.post(530 + k, 2.0f);
      if (k == REFUEL)
        fuel();
      if (k == REPAIR)
        repairCleared();
      break;
    case SERVICE_NOT_NEEDED:
      if (k != REPAIR)
        chat.post(527 + k, 0.0f);
      else
        state.m_uRepairItem = 0;
      // Under 530 + k, 3 stands for not needed and 2 for finished, while 1 and 10 to 13 belong to
      // a running service.
      chat.post(530 + k, 3.0f);
      if (k == REFUEL)
        fuel();
      if (k == REPAIR)
        repairCleared();
      break;
    default:
      TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, TECHNO_CHAT_SYSTEMS_METHOD, "ASSERTE!");
      break;
    }
    previous = now;
  }
}

// Sends the injection, control damage, fuel leak and oxygen damage reports, then those of the guns
// and gunsight, and last the oxygen valve and pressure.
void CPlane::technochatSystems()
{
  const CTechnoChat& chat = m_TechnoChat;
  STechnoChatReports& state = m_TechnoChat.m_Reports;
  bool spill = false;
  // All engines share one report, so a single spill above 0.01 is enough to raise it.
  for (int i = 0; i < CTechnoChat::ENGINES; ++i)
    if (TVK::CEngine* engine = m_Engines[i].m_pEngine)
      if (const TVK::CInjectionSystem* injection = engine->getPointerToInjectionSystem())
        spill = spill || injection->getFluidSpill() > 0.01;
  chat.postOnce(557, state.m_bInjection, spill);
  // Only a link at the end of its life cuts a channel or a surface.
  if (const TVK::CControlSystem* controls = m_pAeroplane->getPointerToControlSystem(); controls && controls->getLife() < 1.0)
    technochatControlDamage(*controls);
  // Fuel leaks: a leaking pipeline tank at every pass, a classic tank once.
  state.m_bLeakNotice = 0;
  // m_bLeakNotice is set only in this branch, so after each pass it tells whether a pipeline leak
  // was posted in that pass.
  if (const TVK::CPipelineSystem* pipeline = m_pAeroplane->getPointerToPipelineFuelSystem())
  {
    if (pipeline->isIntactTankDamaged())
    {
      chat.post(571, 1.0f);
      state.m_bLeakNotice = 1;
    }
  }
  else if (m_pAeroplane->getPointerToFuelSystem())
  {
    // A tank slot holding -1 is unused. The tanks share code 571 but have a flag each, so one
    // leaking tank does not silence another.
    for (int t = 0; t < SAeroplaneFragment::FUEL_TANKS; ++t)
      if (m_FuelTanks[t].m_iTank != -1)
        chat.postOnce(571, state.m_TankLeaks[t], m_FuelTanks[t].m_dLeak > 0.0);
  }
  else
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, TECHNO_CHAT_SYSTEMS_METHOD,
                                  "The pointer to the Fuel System is NULL!\n\nAirplane model name: \"%s\"", getModelName());
  const TVK::COxygenSystem* oxygen = m_pAeroplane->getPointerToOxygenSystem();
  if (oxygen)
    chat.postOnce(572, state.m_bOxygenDamaged, oxygen->getDamageModel().getLife() < 0.1);
  technochatGuns();
  technochatGunsight();
  if (oxygen)
  {
    chat.postFlag(576, state.m_bOxygenValve, oxygen->getOxygenValve() > 0.0);
    chat.postOnce(577, state.m_bOxygenLow, oxygen->isOxygenPressureLow());
  }
}

// Handles each gun's overheating, damage and empty state. The posts carry no gun number, so the
// separate stored state per gun is what keeps them apart here.
void CPlane::technochatGuns()
{
  const CTechnoChat& chat = m_TechnoChat;
  STechnoChatReports& state = m_TechnoChat.m_Reports;
  const TVK::CCockpitInstruments* instruments = m_pAeroplane->getPointerToCockpitInstruments();
  // Limited to the number of stored gun states; guns beyond that are not reported.
  const int count = std::min(instruments->getGunsCount(), STechnoChatReports::GUNS);
  for (int g = 0; g < count; ++g)
  {
    const TVK::CCockpitInstruments::SGunIndicator* gun = instruments->getGunIndicator(g);
    if (!gun)
      continue;
    STechnoChatGun& reported = state.m_Guns[g];
    if (gun->m_dOverheat > OVERHEAT)
    {
      // Blinks: again each time the timer passes half a second.
      reported.m_dBlink += BLINK_STEP;
      // The first hot pass posts at once and leaves the timer at 0.125. It then has to exceed 0.5,
      // so the next post comes at 0.625, four passes later, and after the reset on every fifth
      // pass.
      if (!reported.m_bOverheat)
        reported.m_bOverheat = 1, chat.post(573, 1.0f);
      else if (reported.m_dBlink > BLINK_PERIOD)
        reported.m_dBlink = 0.0, chat.post(573, 1.0f);
    }
    else if (reported.m_bOverheat)
    {
      reported.m_bOverheat = 0;
      reported.m_dBlink = 0.0;
      chat.post(573, 0.0f);
    }
    chat.postOnce(574, reported.m_bDamaged, gun->m_bDamaged);
    if (gun->m_iRounds == 0)
    {
      // A gun at zero rounds is not reported as empty while rearming is running, which is raw
      // state 3.
      if (m_Maintenance.m_RearmState != 3)
        chat.postOnce(575, reported.m_bEmpty, true);
    }
    else if (reported.m_bEmpty)
      reported.m_bEmpty = 0, chat.post(575, 0.0f);
  }
}

// The plane type and the bits of its weapon mode choose one of three scalings for distance and
// base. A combination that matches none sends neither.
void CPlane::technochatGunsight()
{
  const CTechnoChat& chat = m_TechnoChat;
  STechnoChatReports& state = m_TechnoChat.m_Reports;
  const TVK::CCockpitInstruments* instruments = m_pAeroplane->getPointerToCockpitInstruments();
  const int type = m_planeType;
  const std::int32_t mode = m_iWeaponMode;
  const double distance = instruments->getGunsightDistance();
  const double base = instruments->getGunsightBase();
  const auto send = [&chat](std::int32_t code, double& stored, double now)
  {
    // The fraction is dropped before the comparison, so only a change in the whole number is
    // posted.
    now = double(int(now));
    if (now != stored)
      stored = now, chat.post(code, float(now));
  };
  const auto sendMode = [&chat, &state](std::int32_t now)
  {
    if (now != state.m_iGunsightMode)
      state.m_iGunsightMode = now, chat.post(510, float(now));
  };
  if (type == 28 || type == 58 || type == 63 || type == 71 || (type == 36 && !(mode & 0x10)) ||
      (type == 65 && (mode & 0x04)) || (type == 67 && !(mode & 0x80)))
  {
    // A distance of 0 gives 425 and 1 gives 700; a base of 1 gives 100. This group sends no sight
    // mode.
    send(504, state.m_dGunsightDistance, distance * 0.5 * 550.0 + 425.0);
    send(506, state.m_dGunsightBase, base * 0.5 * 70.0 + 65.0);
  }
  else if ((type == 55 && (mode & 0x02)) || (type == 56 && (mode & 0x40)))
  {
    // A distance of 1 gives 1000 and a base of 1 gives 40, sent under codes of their own.
    send(505, state.m_dGunsightDistance, distance * 0.5 * 920.0 + 540.0);
    send(507, state.m_dGunsightBase, base * 0.5 * 30.0 + 25.0);
    const int sight = instruments->getGunsightMode();
    // Mode 1 is sent as 2 here, and other modes pass unchanged.
    sendMode(sight == 1 ? 2 : sight);
  }
  else if ((type == 36 && (mode & 0x10)) || (type == 52 && (mode & 0x20)) || (type == 54 && (mode & 0x40)) ||
           (type == 65 && (mode & 0x08)) || (type == 67 && (mode & 0x80)))
  {
    // A distance of 1 gives 800 and a base of 1 gives 120, under the same codes as the first
    // group.
    send(504, state.m_dGunsightDistance, distance * 0.5 * 600.0 + 500.0);
    send(506, state.m_dGunsightBase, base * 0.5 * 90.0 + 75.0);
    sendMode(instruments->getGunsightMode());
  }
  // Separate from the chain above, because type 71 also matches its first branch and sends the
  // angle in addition.
  if (type == 71 && !(mode & 0x10))
  {
    const double angle = -2.505 - instruments->getGunsightAngle() * 0.5 * 5.01;
    if (angle != state.m_dGunsightAngle)
    {
      state.m_dGunsightAngle = angle;
      // The whole part and the first decimal go out as two numbers. An input of 0 gives -2.505,
      // sent as -2 and 5.
      chat.post(508, float(int(angle)), float(int(std::abs(angle) * 10.0) % 10));
    }
  }
}
} // namespace SimulationSystem
