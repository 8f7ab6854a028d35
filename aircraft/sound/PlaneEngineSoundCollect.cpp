// The engine half of the step's sound collection: each engine's volumes, rpm and events, and the
// cockpit levers and wheels whose movement the pilot hears, by plane type.
#include "aircraft/object/Plane.h"

#include "base/InList.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/CoolingSystem.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/OilSystem.h"
#include "interfaces/flightmodel/PistonEngine.h"
#include "interfaces/flightmodel/Starter.h"
#include "interfaces/flightmodel/TurboJetEngine.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace SimulationSystem
{
namespace
{
constexpr const char* ENGINE_SOUND_COLLECT_METHOD = "SimulationSystem::CPlane::setSound";
// A control must move by more than this between two calls to be heard.
constexpr double CONTROL_CHANGE = 0.001;
constexpr double FINE_PITCH_CHANGE_RATE = 0.02;
constexpr int ENGINE_SOUND_COLLECT_IGNITION_TYPE = 69;
constexpr int DIRECT_PITCH_TYPE = 11;
constexpr int FINE_PITCH_TYPE = 32;
constexpr int TYPES = 100;
constexpr int UNLISTED_FIRST = 85;

using C = SEngineSoundState;

// A cockpit control the type's pilot hears move, and whether it is a lever (else a wheel).
struct SControlSound
{
  int m_iControl;
  bool m_bLever;
};

// An initializer_list does not own its elements. The sets are built in place in the static table
// below, which keeps those elements alive for the whole run.
struct SControlSet
{
  std::initializer_list<int> m_Types;
  std::initializer_list<SControlSound> m_Controls;
};

constexpr SControlSound RL{C::CONTROL_RADIATOR, true}, RW{C::CONTROL_RADIATOR, false};
constexpr SControlSound OL{C::CONTROL_OIL, true}, OW{C::CONTROL_OIL, false};
constexpr SControlSound BL{C::CONTROL_BOOST, true};
constexpr SControlSound IL{C::CONTROL_IN_COWL, true}, IW{C::CONTROL_IN_COWL, false};
constexpr SControlSound XL{C::CONTROL_OUT_COWL, true}, XW{C::CONTROL_OUT_COWL, false};

// Each type stands in one row only. controlSet returns the first match, so a second row for a type
// would have no effect; extra controls belong in its existing row.
const SControlSet CONTROL_SETS[] = {
  {{1, 10, 15, 25, 26}, {RL, OL}},
  {{4, 11}, {OL}},
  {{3, 14, 20, 27, 31}, {RW, OL}},
  {{5, 17, 22, 32, 60, 61}, {RW, OW}},
  {{8}, {BL, IW, XW, OL}},
  {{33}, {IW, XW, OL}},
  {{12}, {IW, OW}},
  {{13}, {BL, IW, OL}},
  {{24, 37, 68}, {BL, XW}},
  {{28}, {RL, BL}},
  {{29}, {BL}},
  {{30}, {IL, XL}},
  {{16, 19, 64, 80}, {XL}},
  {{39, 40, 41, 42, 43, 45, 46, 47, 48, 49, 50, 58, 63, 71, 72, 74, 76, 77, 83}, {RL}},
  {{52, 62}, {IW}},
  {{56}, {RW}},
  {{59}, {XL, OL}},
};

// Null means the type has no listed controls, which the caller treats as silence and not as an
// error.
const SControlSet* controlSet(int type)
{
  for (const SControlSet& set : CONTROL_SETS)
    if (isIn(type, set.m_Types))
      return &set;
  return nullptr;
}

bool isPitchLeverType(int t)
{
  return isIn(t, {1, 4, 8, 10, 11, 13, 16, 19, 22, 26, 28, 30, 31, 33, 36, 52, 54, 57, 58, 59, 60, 61, 62, 63, 65, 67, 71,
                    75, 80, 84});
}

bool isMixtureLeverType(int t)
{
  return isIn(t, {1, 3, 5, 7, 8, 12, 13, 16, 17, 20, 21, 22, 27, 28, 29, 30, 31, 32, 38, 39, 43, 44, 45, 46, 47, 51, 52,
                    54, 57, 58, 60, 61, 62, 65, 69, 70, 71, 73, 74, 76, 77, 79, 83, 84});
}
} // namespace

// Compares a control with its value at the previous call and stores the new one. A stored value of
// -0.5 or less means none yet, so the first sample is not heard. A move from 0.40 to 0.45 counts,
// but a drift of 0.0005 per call never does, as the stored value follows it.
bool CPlane::controlChanged(int engine, int control, double value)
{
  double& previous = m_Sound.m_Engines[engine].m_Previous[control];
  const bool changed = previous > -0.5 && std::abs(value - previous) > CONTROL_CHANGE;
  previous = value;
  return changed;
}

// Copies one engine's state for the step. Here i counts from 0, unlike the public queries, and the
// running flag and rpm stored here are what getEngineOnFlag and getEngineParameter return. A slot
// without an engine keeps its old values.
void CPlane::collectEngineSounds(int i, double dt)
{
  SPlaneEngine& record = m_Engines[i];
  TVK::CEngine* engine = record.m_pEngine;
  if (!engine)
    return;
  SEngineSoundState& sound = m_Sound.m_Engines[i];
  m_abEngineRunning[i] = engine->getState();
  sound.m_dStartVolume = engine->getEngineStartSoundVolume();
  sound.m_dEngineVolume = engine->getEngineSoundVolume();
  record.m_dRPM = engine->getRPM(1);
  record.m_fLoadSound = float(engine->getEngineLoadSound());
  sound.m_dDamageVolume = engine->getEngineDamageSoundVolume();
  if (m_planeType == ENGINE_SOUND_COLLECT_IGNITION_TYPE && m_Engines[0].m_pPistonEngine)
    m_iIgnitionMode = m_Engines[0].m_pPistonEngine->getIgnitionMode();
  record.m_dStallPeriod = record.m_pTurboJetEngine ? record.m_pTurboJetEngine->getTurboJetEngineStallPeriod() : 0.0;
  // The event is only raised here, never cleared, so it stays pending through later steps in which
  // the stall sound is off.
  if (record.m_pTurboJetEngine && record.m_pTurboJetEngine->isTurboJetEngineStallSound())
    sound.m_Stall.m_bPending = 1;
  if (controlChanged(i, C::CONTROL_THROTTLE, engine->getThrottle()))
    m_Sound.m_bLeverMovement = 1;
  if (TVK::CStarter* starter = engine->getPointerToStarter())
  {
    record.m_dStarterVolume = starter->getStarterSoundVolume();
    record.m_dStarterStartVolume = starter->getStarterStartSoundVolume();
    record.m_dStarterRPM = starter->getStarterRPM();
    if (!sound.m_Clutch.m_bPending && starter->isStarterClutchSound())
      sound.m_Clutch.m_bPending = 1;
  }
  engineControlSounds(i, dt);
}

// Called at the end of collectEngineSounds, which has already checked the engine pointer. It
// compares each control with its previous value and raises the lever or wheel flag.
void CPlane::engineControlSounds(int i, double dt)
{
  SPlaneEngine& record = m_Engines[i];
  TVK::CEngine* engine = record.m_pEngine;
  SEngineSoundState& sound = m_Sound.m_Engines[i];
  const int type = m_planeType;
  // The two flags belong to the whole aircraft, so levers moved on two engines in one step raise
  // the same flag once.
  auto hear = [this](bool lever) { (lever ? m_Sound.m_bLeverMovement : m_Sound.m_bWheelMovement) = 1; };
  // Types outside 1 to 100 and those from 85 to 99 are reported and skip the listed controls, but
  // the stabilizer, pitch and mixture checks below still run.
  if (type < 1 || type > TYPES || (type >= UNLISTED_FIRST && type < TYPES))
    TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, ENGINE_SOUND_COLLECT_METHOD, "ASSERTE!");
  else if (const SControlSet* set = controlSet(type))
    for (const SControlSound& control : set->m_Controls)
    {
      double value = 0.0;
      if (control.m_iControl == C::CONTROL_RADIATOR)
      {
        const TVK::CCoolingSystem* cooling = engine->getPointerToCoolingSystem();
        // Without a cooling system the control reads 0, a steady value that raises no sound.
        value = cooling ? cooling->getShutterControl() : 0.0;
      }
      else if (control.m_iControl == C::CONTROL_OIL)
      {
        const TVK::COilSystem* oil = engine->getPointerToOilSystem();
        value = oil ? oil->getShutterControl() : 0.0;
      }
      else if (control.m_iControl == C::CONTROL_BOOST)
        value = engine->getBoostControl() ? 1.0 : 0.0;
      else if (control.m_iControl == C::CONTROL_IN_COWL)
        value = engine->getInCowlShutterControl();
      else
        value = engine->getOutCowlShutterControl();
      if (controlChanged(i, control.m_iControl, value))
        hear(control.m_bLever);
    }
  // The stabilizer is not tied to an engine. The check repeats for each one, which only sets the
  // same flag again.
  if (m_pAeroplane && m_pAeroplane->getPointerToControlSystem()->isAdjustableStabilizerControlSound())
  {
    if (isIn(type, {2, 6, 14, 18, 23, 34, 35, 43, 53, 66, 74, 79}))
      hear(false);
    else if (isIn(type, {46, 47, 55, 81}))
      hear(true);
  }
  if (const TVK::CAirscrew* airscrew = record.m_pAirscrew)
  {
    const TVK::SPropPitch& pitch = airscrew->getPitch();
    sound.m_dPropellerPitch = pitch.m_dBladeAngle;
    // The direct control is mapped onto the range of a lever: -1, 0 and 1 become 0, 0.5 and 1.
    // This also keeps it above the -0.5 that marks a missing value.
    const double position = type == DIRECT_PITCH_TYPE ? (pitch.m_iDirectControl + 1) * 0.5 : pitch.m_dControl;
    // Must be read before controlChanged overwrites it, as the rate test below needs the old
    // position.
    const double previous = sound.m_Previous[C::CONTROL_PITCH];
    if (controlChanged(i, C::CONTROL_PITCH, position))
    {
      if (isPitchLeverType(type))
        hear(true);
      else if (isIn(type, {3, 5, 7, 17, 20, 27}))
        hear(false);
    }
    // A threshold scaled by the step catches slow movement that the fixed one misses: with dt =
    // 0.02 it is 0.0004 against 0.001.
    if (type == FINE_PITCH_TYPE && previous > -0.5 && std::abs(position - previous) > FINE_PITCH_CHANGE_RATE * dt)
      hear(false);
  }
  if (const TVK::CPistonEngine* piston = record.m_pPistonEngine)
  {
    sound.m_dManifoldPressure = piston->getManifoldPressure();
    sound.m_dDetonationVolume = piston->getEngineDetonationSoundVolume();
    // The change test stands first so that the stored value is refreshed for every type; with the
    // type test first it would be skipped for the others. The altitude throttle below follows the
    // same order.
    if (controlChanged(i, C::CONTROL_MIXTURE, piston->getMixtureControl()) && isMixtureLeverType(type))
      hear(true);
    if (controlChanged(i, C::CONTROL_ALTITUDE_THROTTLE, piston->getAltitudeThrottle()) && (type == 42 || type == 72))
      hear(true);
  }
}
} // namespace SimulationSystem
