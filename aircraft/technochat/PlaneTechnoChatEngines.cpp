// The engine reports of the technical chat: selection, start and failure, throttle, the type's
// engine families, the damage-time and critical modes and the engine condition.
#include "aircraft/object/Plane.h"
#include "aircraft/technochat/TechnoChatFeatures.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/AECS.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/CockpitInstruments.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/PistonEngine.h"
#include "interfaces/flightmodel/Pilot.h"
#include "interfaces/flightmodel/TurboSupercharger.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
// Compares each engine's present state with what the chat last reported and posts a numbered
// message when it differs. That memory lives in m_TechnoChat, and a per-engine message uses a base
// code plus the engine index. technochatEngines handles selection, starting and throttle, then
// calls technochatEngineFamilies, whose feature bits choose the reports for the aircraft type and
// lead on to technochatRadiators. technochatDamageModes and technochatEngineCondition are called
// separately, later in the pass. In many places a memory still UNSET is only filled in, so that
// the starting state is not announced as a change.
constexpr const char* TECHNO_CHAT_ENGINES_METHOD = "SimulationSystem::CPlane::technochat";
constexpr int SWITCH_AUTO_PITCH = 4;
constexpr int SWITCH_AUTO_MIXTURE = 5;
constexpr int SWITCH_AUTO_SUPERCHARGER = 6;
constexpr int SWITCH_RADIATORS_FIRST = 8;
constexpr int SWITCH_RADIATORS_LAST = 11;
// A bit position, not a mask: bit 8 has the value 256 in m_iWeaponMode.
constexpr int WEAPON_MODE_TWO_SPEED = 8;
constexpr int ENGINES = CTechnoChat::ENGINES;

// The line comes from the caller, because __LINE__ written in here would name this helper instead
// of the place that failed.
void reportAssert(int line)
{
  TVK::CDebugInfo::errorMessage(2, 1, 1, line, TECHNO_CHAT_ENGINES_METHOD, "ASSERTE!");
}

int percent(double share)
{
  // The cast cuts towards zero and does not round: 0.999 gives 99, and 0.29 gives 28 because the
  // product falls just short of 29. Nothing is clamped, so a share above 1 gives more than 100.
  return int(share * 100.0);
}

// The blade angle (degrees) as the share of the type's pitch range; the raw angle for a type
// without a range.
double bladeFraction(int type, double a)
{
  // Each row subtracts the low end of the range and divides by its width: for type 16 an angle of
  // 39.5 gives (39.5 - 24.5) / 30 = 0.5. Angles outside the range give values below 0 or above 1.
  // A type that reports pitch position needs a row here, or it raises the assert.
  switch (type)
  {
  case 2: case 6: case 18: case 23: case 34: case 35: case 66: return (a - 28.23) / 24.0;
  case 9: case 24: case 37: case 68: return (a - 25.0) / 26.5;
  case 11: return (a - 21.2) / 28.0;
  case 14: return (a - 26.0) / 57.0;
  case 15: case 25: return (a - 26.0) / 26.0;
  case 16: return (a - 24.5) / 30.0;
  case 29: return (a - 21.0) / 19.0;
  case 31: return (a - 21.5) / 28.5;
  case 52: return (a - 15.0) / 40.0;
  case 53: return (a - 28.23) / 28.0;
  case 57: return (a - 20.0) / 35.0;
  case 59: return (a - 22.0) / 28.0;
  case 62: return (a - 17.0) / 39.0;
  case 78: case 100: return a;
  default:
    reportAssert(__LINE__);
    return a;
  }
}

// The mixture lever's step by type, from its percent m.
int mixtureStepOf(int type, int m)
{
  // The steps are message values, not one common scale, and the limits differ as well: m = 75
  // gives 3 by default, 2 for type 52, 9 for type 54 and 8 for type 58.
  switch (type)
  {
  case 28: return m < 50 ? 5 : 4;
  case 52: case 62: return m <= 49 ? 0 : m <= 69 ? 1 : m <= 89 ? 2 : 3;
  case 54: return m < 20 ? 0 : m < 80 ? 9 : 11;
  case 58: case 71: return m <= 32 ? 6 : m <= 65 ? 7 : 8;
  case 65: return m < 20 ? 0 : m < 80 ? 1 : 2;
  default: return m <= 24 ? 0 : m <= 49 ? 1 : m <= 74 ? 2 : 3;
  }
}

// For these types technochatRadiators reports the oil radiator only in manual mode, and from the
// shutter itself instead of its control.
bool hasManualRadiators(int type)
{
  return type == 54 || type == 57 || type == 65;
}

// 1 not engaged, 2 engaged, 3 engaged and active.
std::uint8_t interlockState(const SInterconnectLockerData& l)
{
  // With the switch off the answer is 1 whatever m_bEngaged says; 2 means switched on without
  // m_bEngaged, and 3 means both. The answer is never 0, which leaves 0 free to mean "not seen
  // yet" in the stored copy.
  if (!l.m_bSwitch)
    return 1;
  return l.m_bEngaged ? 3 : 2;
}
} // namespace

void CPlane::technochatEngines()
{
  CTechnoChat& chat = m_TechnoChat;
  const IEAC_controllersBank& bank = m_ControllersBank;
  // Engine selection: only a multi-engine aircraft selects engines.
  if (m_Engines[1].m_pEngine)
  {
    // Engine i reads m_Sets[i + 1], so set 0 does not belong to a single engine.
    bool anySelected = false;
    for (int i = 0; i < std::min(m_nEngines, ENGINES); ++i)
      anySelected = anySelected || (m_Engines[i].m_pEngine && bank.m_Sets[i + 1].m_bSelected);
    // m_iAllEngines holds 1 for all, -1 for some and 0 for none, and the all and none branches
    // post only on entering that state. Choosing all sets each m_iSelection to -1, which equals
    // neither 1 nor 0, so a later partial choice reports each engine afresh. Going from all to the
    // first of two engines posts 11 with 1.0, 10 with 0.5 and 12 with 0.0.
    if (bank.m_bAllEngines)
    {
      if (chat.m_iAllEngines != 1)
      {
        chat.m_iAllEngines = 1;
        for (int i = 0; i < ENGINES; ++i)
          if (m_Engines[i].m_pEngine)
            chat.m_Engines[i].m_iSelection = -1, chat.post(11 + i, 0.5f);
        chat.post(10, 1.0f);
      }
    }
    else if (anySelected)
    {
      for (int i = 0; i < ENGINES; ++i)
      {
        if (!m_Engines[i].m_pEngine)
          continue;
        std::int32_t& selection = chat.m_Engines[i].m_iSelection;
        if (bank.m_Sets[i + 1].m_bSelected)
        {
          // Leaves both 1 and 0, so that a later return to all or to none is seen as a change.
          chat.m_iAllEngines = -1;
          if (selection != 1)
          {
            selection = 1;
            chat.post(11 + i, 1.0f);
            chat.post(10, 0.5f);
          }
        }
        else if (selection != 0)
        {
          selection = 0;
          chat.post(11 + i, 0.0f);
        }
      }
    }
    else if (chat.m_iAllEngines != 0)
    {
      chat.m_iAllEngines = 0;
      for (int i = 0; i < ENGINES; ++i)
        if (m_Engines[i].m_pEngine)
          chat.m_Engines[i].m_iSelection = 0, chat.post(11 + i, 0.5f);
      chat.post(10, 0.0f);
    }
  }
  // Start-command failures: all engines changing together as one item, else engine by engine.
  std::int32_t failed[ENGINES] = {};
  // Stays true only if each engine with a known last value has changed and those values were
  // equal. As the values are just 0 or 1, the engines then agree now as well. With 0 and 0 stored,
  // a change to 1 and 1 is posted once as code 15, while a change to 1 and 0 is posted as code 16
  // for the first engine alone.
  bool together = true;
  for (int i = 0; i < ENGINES; ++i)
  {
    if (!m_Engines[i].m_pEngine)
      continue;
    failed[i] = m_Engines[i].m_pEngine->getPointerToAECS()->isStartEngineCommandFailed() ? 1 : 0;
    const std::int32_t last = chat.m_Engines[i].m_iStartFailure;
    if (last == CTechnoChat::UNSET)
      continue;
    together = together && failed[i] != last;
    if (i > 0)
      together = together && last == chat.m_Engines[i - 1].m_iStartFailure;
  }
  const std::int32_t common = together ? failed[0] : 0;
  if (chat.m_iCommonStartFailure != CTechnoChat::UNSET && together && common != chat.m_iCommonStartFailure)
    chat.post(15, float(common));
  chat.m_iCommonStartFailure = common;
  // The stored values are replaced in a second loop because the first compares each engine with
  // its neighbour's old value; updating them there would spoil that test.
  for (int i = 0; i < ENGINES; ++i)
  {
    if (!m_Engines[i].m_pEngine)
      continue;
    std::int32_t& last = chat.m_Engines[i].m_iStartFailure;
    if (last != CTechnoChat::UNSET && !together && failed[i] != last)
      chat.post(16 + i, float(failed[i]));
    last = failed[i];
  }
  // Failure, the last command and the start hint.
  for (int i = 0; i < ENGINES; ++i)
  {
    if (!m_Engines[i].m_pEngine)
      continue;
    const TVK::CAECS* aecs = m_Engines[i].m_pEngine->getPointerToAECS();
    STechnoChatEngine& state = chat.m_Engines[i];
    const std::int32_t failure = aecs->isEngineFailure() ? 1 : 0;
    if (state.m_iEngineFailure != CTechnoChat::UNSET && failure != state.m_iEngineFailure)
      chat.post(20 + i, float(failure));
    state.m_iEngineFailure = failure;
    const bool command = aecs->getLastEngineCommand();
    // The first sight of an engine only stores its command. After that a command whose start has
    // failed counts as no command, so a failed start takes the report back to 0.0.
    if (state.m_iEngineCommand == CTechnoChat::UNSET)
      state.m_iEngineCommand = command ? 1 : 0;
    else if (command && !failed[i])
    {
      if (state.m_iEngineCommand != 1)
        state.m_iEngineCommand = 1, chat.post(24 + i, 1.0f);
    }
    else if (state.m_iEngineCommand != 0)
      state.m_iEngineCommand = 0, chat.post(24 + i, 0.0f);
    if (m_pAeroplane && m_pAeroplane->getPointerToCockpitInstruments())
      technochatStartHint(i, aecs->getStartMode(), aecs->getStartAnimationMode());
  }
  for (int i = 0; i < ENGINES; ++i)
    if (m_Engines[i].m_pEngine)
      chat.postChange(352 + i, chat.m_Engines[i].m_iThrottle, percent(m_Engines[i].m_pEngine->getThrottle()));
  technochatEngineFamilies();
}

void CPlane::technochatEngineFamilies()
{
  CTechnoChat& chat = m_TechnoChat;
  const int type = m_planeType;
  // Weapon mode n installed: bit n of the aircraft's weapon-mode mask.
  const bool twoSpeed = (m_iWeaponMode >> WEAPON_MODE_TWO_SPEED) & 1;
  const std::uint32_t features = technoChatFeatures(type, m_iWeaponMode, twoSpeed);
  // A type without a feature row gets none of the family reports; the reports made earlier by
  // technochatEngines are not affected.
  if (features & TCF_NO_ROW)
  {
    reportAssert(__LINE__);
    return;
  }
  // With several flags joined by | this is true if at least one of them is set, which the pitch,
  // mixture and supercharger tests below rely on.
  const auto has = [features](std::uint32_t f) { return (features & f) != 0; };
  // Without a pilot each switch reads 0, so the automatic modes count as off and the manual
  // controls are reported.
  const auto pilotSwitch = [this](int index) { return m_pPilot ? m_pPilot->getSwitch(index) : std::uint8_t(0); };

  if (has(TCF_INTERLOCKS))
    for (int i = 0; i < ENGINES; ++i)
    {
      if (!m_Engines[i].m_pEngine)
        continue;
      // The order fixes both the slot in m_Interlocks and the message code: the turbo-supercharger
      // axis starts at 365, the pitch axis at 369. Swapping the two would mix up their messages.
      static constexpr int AXES[2] = {TVK::ENGINE_AXIS_TURBO_SUPERCHARGER, TVK::ENGINE_AXIS_PROP_PITCH};
      for (int k = 0; k < 2; ++k)
      {
        const std::uint8_t now = interlockState(m_ControllersBank.getAxis(i + 1, AXES[k]).m_LockerData);
        std::uint8_t& last = chat.m_Engines[i].m_Interlocks[k];
        // A stored 0 means that there is no earlier reading to compare with, so the first one is
        // kept without a message.
        if (last && now != last)
          chat.post(365 + 4 * k + i, now == 1 ? 0.0f : now == 2 ? 0.5f : 1.0f);
        last = now;
      }
    }
  if (has(TCF_ALTITUDE_THROTTLE))
    for (int i = 0; i < ENGINES; ++i)
      if (const TVK::CPistonEngine* piston = m_Engines[i].m_pPistonEngine)
        chat.postChange(356 + i, chat.m_Engines[i].m_iAltitudeThrottle, percent(piston->getAltitudeThrottle()));
  // This has to stay ahead of the pitch reports, which read the stored m_bFeathered to keep silent
  // about a feathered propeller.
  if (has(TCF_FEATHERING))
    for (int i = 0; i < ENGINES; ++i)
      if (const TVK::SPropPitch* pitch = m_Engines[i].m_pAirscrew ? m_Engines[i].m_pAirscrew->getPitchMechanism() : nullptr)
        chat.postFlag(373 + i, chat.m_Engines[i].m_bFeathered, pitch->m_bFeathered);
  if (has(TCF_PITCH_POSITION | TCF_PITCH_CONTROL))
  {
    // With automatic pitch on, the loop below does not start at all, so the stored manual
    // positions stay as they were until the pilot takes over again.
    const bool automatic = pilotSwitch(SWITCH_AUTO_PITCH) != 0;
    chat.postFlag(377, chat.m_bAutoPitch, automatic);
    for (int i = 0; i < ENGINES && !automatic; ++i)
    {
      const TVK::SPropPitch* pitch = m_Engines[i].m_pAirscrew ? m_Engines[i].m_pAirscrew->getPitchMechanism() : nullptr;
      if (!pitch)
        continue;
      STechnoChatEngine& state = chat.m_Engines[i];
      if (has(TCF_PITCH_POSITION))
      {
        // The manual range is the low end of the mode value: 0 manual, 1 governed.
        const double mode = pitch->m_iMode == TVK::PROP_PITCH_MODE_MANUAL ? 0.0 : 1.0;
        // The mode is exactly 0.0 or 1.0 here, so the limits 0.25 and 0.5 lead to the same answer.
        const bool manual = mode <= (type == 11 ? 0.25 : 0.5);
        chat.postFlag(378 + i, state.m_bManualPitch, manual);
        if (manual && !state.m_bFeathered)
        {
          // The blade angle is divided by g_DegToRad because bladeFraction works in degrees. Only
          // the top is capped: for type 16 an angle of 60 gives about 1.18 and is reported as 100,
          // while an angle below the range gives a negative percentage.
          const double fraction = bladeFraction(type, pitch->m_dBladeAngle / TVK::g_DegToRad);
          chat.postChange(382 + i, state.m_iPitchPosition, percent(std::min(fraction, 1.0)));
        }
      }
      if (has(TCF_PITCH_CONTROL) && !state.m_bFeathered)
        chat.postChange(386 + i, state.m_iPitchControl, int((100.0 + TVK::g_NQ) * pitch->m_dControl));
    }
  }
  if (has(TCF_MIXTURE | TCF_MIXTURE_STEPS))
  {
    chat.postFlag(390, chat.m_bAutoMixture, pilotSwitch(SWITCH_AUTO_MIXTURE) != 0);
    for (int i = 0; i < ENGINES; ++i)
    {
      const TVK::CPistonEngine* piston = m_Engines[i].m_pPistonEngine;
      if (!piston)
        continue;
      // Steps and percentages share this one memory, which works because the features send all
      // engines of a type down the same branch.
      std::int32_t& last = chat.m_Engines[i].m_iMixture;
      const int m = percent(piston->getMixtureControl());
      if (has(TCF_MIXTURE_STEPS))
      {
        // Sent on any change, also from unset.
        const int step = mixtureStepOf(type, m);
        if (step != last)
          chat.post(395 + i, float(step));
        last = step;
      }
      else
        chat.postChange(391 + i, last, m);
    }
  }
  if (has(TCF_TURBO))
    for (int i = 0; i < ENGINES; ++i)
      if (TVK::CPistonEngine* piston = m_Engines[i].m_pPistonEngine; piston && piston->getPointerToTurboSupercharger())
        chat.postChange(397 + i, chat.m_Engines[i].m_iTurbo, percent(piston->getPointerToTurboSupercharger()->getControl()));
  if (has(TCF_SUPERCHARGER_ONE | TCF_SUPERCHARGER_TWO) && !pilotSwitch(SWITCH_AUTO_SUPERCHARGER))
  {
    // The two-gear base wins if both flags are set. For the engine with index 1 the code is then
    // 406, otherwise 402.
    const std::int32_t base = has(TCF_SUPERCHARGER_TWO) ? 405 : 401;
    for (int i = 0; i < ENGINES; ++i)
      if (const TVK::CPistonEngine* piston = m_Engines[i].m_pPistonEngine)
        if (const TVK::CSupercharger* supercharger = piston->getPointerToSupercharger())
          chat.postChange(base + i, chat.m_Engines[i].m_iSuperchargerGear, supercharger->getGearSpeedManualCommand());
  }
  if (has(TCF_RADIATORS))
    technochatRadiators(features);
  if (has(TCF_AECS_BOOLEAN))
    for (int i = 0; i < ENGINES; ++i)
      if (const TVK::CAECS* aecs = m_Engines[i].m_pEngine ? m_Engines[i].m_pEngine->getPointerToAECS() : nullptr)
        chat.postChange(180 + i, chat.m_Engines[i].m_iAECSBoolean, aecs->isProcedureRunning() ? 1 : 0);
  if (has(TCF_IGNITION_SWITCHES) && m_pAeroplane)
    for (int i = 0; i < ENGINES; ++i)
      if (m_Engines[i].m_pEngine)
      {
        const bool on = m_pAeroplane->getPointerToCockpitInstruments()->getEngineIgnitionSwitchPosition(i + 1) > 0.5;
        std::int32_t& last = chat.m_Engines[i].m_iIgnitionSwitch;
        if (last != CTechnoChat::UNSET && (on ? 1 : 0) != last)
          chat.post(361 + i, on ? 1.0f : 0.0f);
        last = on ? 1 : 0;
      }
  if (has(TCF_IGNITION_MODE))
    for (int i = 0; i < ENGINES; ++i)
      if (const TVK::CPistonEngine* piston = m_Engines[i].m_pPistonEngine; piston && piston->isIgnitionModeSwitch())
      {
        // With the ignition off the value is 4, whatever mode is set, so switching it off is
        // reported through the same message as a change of mode.
        const std::int32_t mode = piston->getIgnition() ? piston->getIgnitionMode() : 4;
        std::int32_t& last = chat.m_Engines[i].m_iIgnitionMode;
        if (last != CTechnoChat::UNSET && mode != last)
          chat.post(360 + i, float(mode));
        last = mode;
      }
  if (has(TCF_AECS_FLAG))
    for (int i = 0; i < ENGINES; ++i)
      if (const TVK::CAECS* aecs = m_Engines[i].m_pEngine ? m_Engines[i].m_pEngine->getPointerToAECS() : nullptr)
        chat.postChange(438 + i, chat.m_Engines[i].m_iAECSFlag, aecs->getStateValue() > 0.5 ? 1 : 0);
}

void CPlane::technochatRadiators(std::uint32_t features)
{
  CTechnoChat& chat = m_TechnoChat;
  bool automatic = false;
  // One switch from 8 to 11 is enough to count as automatic. Without a pilot the loop does not run
  // and the radiators count as manual.
  for (int b = SWITCH_RADIATORS_FIRST; b <= SWITCH_RADIATORS_LAST && m_pPilot; ++b)
    automatic = automatic || m_pPilot->getSwitch(b) != 0;
  chat.postFlag(409, chat.m_bAutoRadiators, automatic);
  // In automatic mode no shutter position is posted, and the stored ones wait unchanged for the
  // return to manual.
  if (chat.m_bAutoRadiators)
    return;
  const int type = m_planeType;
  for (int i = 0; i < ENGINES; ++i)
  {
    const TVK::CEngine* engine = m_Engines[i].m_pEngine;
    if (!engine)
      continue;
    STechnoChatEngine& state = chat.m_Engines[i];
    if (features & TCF_INNER_COWL)
      chat.postChange(410 + i, state.m_iInnerCowl, percent(engine->getInCowlShutterControl()));
    if (features & TCF_OUTER_COWL)
      chat.postChange(414 + i, state.m_iOuterCowl, percent(engine->getOutCowlShutterControl()));
    if (const TVK::COilSystem* oil = engine->getPointerToOilSystem(); oil && (features & TCF_OIL_RADIATOR))
    {
      const bool manual = oil->getInbuiltAutomaticRadiatorManualMode();
      // The oil radiator goes by the type list, while the water radiator below goes by
      // TCF_WATER_MANUAL. A new type with its own manual mode has to be entered in both places.
      if (!hasManualRadiators(type))
        chat.postChange(418 + i, state.m_iOilRadiator, percent(oil->getShutterControl()));
      else if (manual)
        chat.postChange(418 + i, state.m_iOilRadiator, percent(oil->getShutter()));
      if (features & TCF_OIL_MANUAL)
        chat.postFlag(422 + i, state.m_bOilManual, manual);
    }
    const TVK::CCoolingSystem* water = engine->getPointerToCoolingSystem();
    if (!water)
      continue;
    const bool manual = water->getInbuiltAutomaticRadiatorManualMode();
    if (features & TCF_WATER_MANUAL)
      chat.postFlag(426 + i, state.m_bWaterManual, manual);
    if (features & TCF_WATER_RADIATOR)
    {
      // Type 56 has its own block of codes: the engine with index 1 uses 431 there and 435 on
      // other types.
      const std::int32_t code = (type == 56 ? 430 : 434) + i;
      // Types without the manual flag report the control at any time; the others report the
      // shutter itself, and only while in manual mode.
      if (!(features & TCF_WATER_MANUAL))
        chat.postChange(code, state.m_iWaterRadiator, percent(water->getShutterControl()));
      else if (manual)
        chat.postChange(code, state.m_iWaterRadiator, percent(water->getShutter()));
    }
  }
}

void CPlane::technochatDamageModes()
{
  CTechnoChat& chat = m_TechnoChat;
  const int type = m_planeType;
  const std::int32_t firstBlock = technoChatFirstDamageBlock(type);
  const std::int32_t secondBlock = technoChatSecondDamageBlock(type);
  const std::int32_t criticalBlock = technoChatCriticalBlock(type);
  for (int i = 0; i < ENGINES; ++i)
  {
    const TVK::CEngine* engine = m_Engines[i].m_pEngine;
    if (!engine)
      continue;
    STechnoChatEngine& state = chat.m_Engines[i];
    // Indexed by critical mode: the first damage time adds 10 to modes 1 and 3, the second adds 10
    // to mode 2, and mode 0 has no offset.
    int offsets[4] = {};
    // The flag is set above 1.0 and cleared only at exactly 0.0. Between the two the offset is
    // already gone but the flag holds, so the closing message goes out once, when the factor has
    // run all the way down. Type 6 clears the flag without a message.
    const double first = engine->getDamageTimeFactor(1);
    if (first > 1.0)
      offsets[1] = offsets[3] = 10, state.m_bFirstDamage = 1;
    else if (first == 0.0 && state.m_bFirstDamage)
    {
      state.m_bFirstDamage = 0;
      if (type != 6)
        chat.post(firstBlock + i, 0.0f);
    }
    const double second = engine->getDamageTimeFactor(2);
    if (second > 1.0)
      offsets[2] = 10, state.m_bSecondDamage = 1;
    else if (second == 0.0 && state.m_bSecondDamage)
    {
      state.m_bSecondDamage = 0;
      chat.post(secondBlock + i, 0.0f);
    }
    int m = engine->getCriticalMode();
    // For these three types a scaled manifold pressure above 1.36 overrides the engine's own
    // answer with mode 3. It has to come before k is worked out, so that the offset for mode 3
    // applies.
    if ((type == 14 || type == 15 || type == 18) && m_Engines[i].m_pPistonEngine &&
        m_Engines[i].m_pPistonEngine->getManifoldPressure() / TVK::g_HgToPascals * 0.0013614703880190605 > 1.36)
      m = 3;
    // The range test also protects the index into offsets. With simple devices on, mode 3 and a
    // first factor of 1.2 give 13; with the option off the result stays 3.
    const int k = m_Options.m_bSimpleDevices && m >= 0 && m <= 3 ? m + offsets[m] : m;
    if (state.m_iCriticalMode != CTechnoChat::UNSET && k != state.m_iCriticalMode)
    {
      const bool low = k == 1 || k == 11;
      // Type 63 spreads its modes over two codes. Modes 1 and 11 post 100 on 462 and 4 or 14 on
      // 466; modes 2 and 12 post 100 on 466 and their own value on 462; the others post 0 on 462.
      if (type == 63)
      {
        if (low)
          chat.post(462 + i, 100.0f), chat.post(466 + i, float(k + 3));
        else if (k == 2 || k == 12)
          chat.post(466 + i, 100.0f), chat.post(462 + i, float(k));
        else
          chat.post(462 + i, 0.0f);
      }
      else if (low && (type == 3 || type == 8 || type == 13 || type == 17 || type == 20 || type == 27 || type == 28 ||
                       type == 29 || type == 33 || type == 52 || type == 62))
        chat.post(criticalBlock + i, float(k + 2));
      else if (!(low && type == 6))
        chat.post(criticalBlock + i, float(k));
    }
    // Stored even when nothing was posted, as for type 6 in mode 1, so the next pass compares with
    // the true mode.
    state.m_iCriticalMode = k;
  }
}

void CPlane::technochatEngineCondition()
{
  CTechnoChat& chat = m_TechnoChat;
  for (int i = 0; i < std::min(m_nEngines, ENGINES); ++i)
  {
    TVK::CEngine* engine = m_Engines[i].m_pEngine;
    if (!engine)
      continue;
    STechnoChatEngine& state = chat.m_Engines[i];
    if (engine->getState())
    {
      const int v = percent(engine->getPointerToAECS()->getCondition());
      // The first reading settles on the middle level in silence. If the condition is really 90,
      // the next pass posts 1.0; if it is 50, nothing is posted. The levels 80, 50 and 20 name
      // bands: 80 and above, between 20 and 80, and 20 or below.
      if (state.m_iConditionLevel == CTechnoChat::UNSET)
        state.m_iConditionLevel = 50;
      else if (v >= 80 && state.m_iConditionLevel != 80)
        state.m_iConditionLevel = 80, chat.post(537 + i, 1.0f);
      else if (v > 20 && v < 80 && state.m_iConditionLevel != 50)
        state.m_iConditionLevel = 50, chat.post(537 + i, 0.5f);
      else if (v <= 20 && state.m_iConditionLevel != 20)
        state.m_iConditionLevel = 20, chat.post(537 + i, 0.0f);
    }
    const double efficiency = engine->getEfficiency();
    const std::int32_t selector = chat.m_Reports.m_iSelectorA;
    // Selector values 5 and 15 hold this report back. The stored state is not cleared when
    // efficiency returns to 1.0, so a second drop to the same state posts nothing, while going
    // from reduced to zero still does.
    if (efficiency < 1.0 && selector != 5 && selector != 15)
    {
      if (efficiency == 0.0 && state.m_uEfficiency != STechnoChatEngine::DEAD)
        state.m_uEfficiency = STechnoChatEngine::DEAD, chat.post(541 + i, 1.0f);
      else if (efficiency > 0.0 && state.m_uEfficiency != STechnoChatEngine::REDUCED)
        state.m_uEfficiency = STechnoChatEngine::REDUCED, chat.post(541 + i, 0.5f);
    }
    // Only a piston engine is asked for a turbo-supercharger; the cooling and oil systems below
    // are taken from the engine itself. For both of those a leak of any size above zero counts.
    if (TVK::CPistonEngine* piston = m_Engines[i].m_pPistonEngine)
      if (const TVK::CTurboSupercharger* turbo = piston->getPointerToTurboSupercharger())
        chat.postOnce(545 + i, state.m_bTurboDamage, turbo->isDamaged());
    if (const TVK::CCoolingSystem* water = engine->getPointerToCoolingSystem())
      chat.postOnce(549 + i, state.m_bWaterLeak, water->getWaterLeak() > 0.0);
    if (const TVK::COilSystem* oil = engine->getPointerToOilSystem())
      chat.postOnce(553 + i, state.m_bOilLeak, oil->getOilLeak() > 0.0);
  }
}
} // namespace SimulationSystem
