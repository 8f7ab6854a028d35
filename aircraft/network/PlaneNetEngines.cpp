// A network image's engines: the received speeds through two lags each, propeller blur, and the
// engine, starter, stall and siren sounds the image makes of them.
#include "aircraft/object/Plane.h"
#include "aircraft/animation/PropBlurCalculator.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/Randomizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>

namespace SimulationSystem
{
namespace
{
// Turns the owner's received engine values into smoothed speeds, loads, propeller blur and sound
// levels for a network image. netEngines reads the running bits and lets netEngine fill each
// engine's record in m_Net, passing values through smoothNetEngineParameter. setNetSound then
// works from those records: it advances starter, stall and loudness, has netEngineSoundState copy
// the results into the plane's engine and sound state, and only then calls setEnginesSound. It
// therefore relies on values that netEngines stored before it, and on siren levels kept in
// m_fragmentState.
constexpr double FILTER_TIME = 0.2;
constexpr double RUNNING_MIN_RPM = 300.0;
constexpr double LOAD_MIN = 0.1;
constexpr double SOUND_RATE = 0.2;
constexpr double STARTER_RUN_TIME = 3.0;
constexpr double TURBOJET_IDLE_RPM = 60.0;
// This is 1 / 240, so the turbojet level climbs from 0 at 60 rpm to 1 at 300 rpm.
constexpr double TURBOJET_LEVEL_SCALE = 0.004166666666666667;
constexpr double STALL_DEFAULT = 2.0;
constexpr double STALL_MIN_PERIOD = 0.2;
constexpr int NET_ENGINES_IGNITION_TYPE = 69;
// Bases in the NET_CMD_ENGINES word with one bit per engine: starter 0 to 2, running 6 to 8, stall
// 15 to 17.
constexpr int NET_ENGINES_STARTER_BIT = 0;
constexpr int NET_ENGINES_RUNNING_BIT = 6;
constexpr int NET_ENGINES_STALL_BIT = 15;
constexpr double SIREN_AUDIBLE = 0.02;
constexpr std::int32_t SIREN_COMMAND = 5345;
constexpr float SIREN_ON = 0.75f;
constexpr float SIREN_OFF = 0.5f;
constexpr std::int32_t BLUR_ARGS[2] = {14130, 14134};
constexpr const char* TOO_MANY_ENGINES = "Only max 3 engines are supported here!";

} // namespace

// Running flags are stored for all image slots before any engine is handled, because netEngine
// bases its speed and load on them. Engines beyond the slots are reported once and end the loop.
void CPlane::netEngines(CCommandMap& arguments)
{
  const std::uint32_t engines = netBits(NET_CMD_ENGINES);
  for (int i = 0; i < SNetImageState::ENGINES; ++i)
    m_Net.m_Engines[i].m_bRunning = netBit(engines, NET_ENGINES_RUNNING_BIT + i);
  for (int i = 0; i < m_nEngines; ++i)
  {
    if (i >= SNetImageState::ENGINES)
    {
      TVK::CDebugInfo::errorMessage(21, 1, 1, __LINE__, "SimulationSystem::CPlane::receiveNetArguments", TOO_MANY_ENGINES);
      return;
    }
    netEngine(arguments, i);
  }
}

void CPlane::netEngine(CCommandMap& arguments, int i)
{
  SNetEngineImage& image = m_Net.m_Engines[i];
  // A missing engine gets zeros at once, without a fade, and its running flag is cleared even if
  // the owner's bit is set.
  if (!m_Engines[i].m_pEngine)
  {
    image.m_bRunning = false;
    image.m_dRPM = image.m_dLoad = image.m_dBlurRate = image.m_dTurbo = 0.0;
    image.m_iSpecial = 0;
    return;
  }
  double rpm = netFloat(NET_CMD_RPM + i);
  // The floor is applied before smoothing, so a running engine received at 0 rpm glides toward 300
  // instead of jumping there.
  if (image.m_bRunning)
    rpm = std::max(rpm, RUNNING_MIN_RPM);
  // The second argument names the filter pair: 0 speed, 1 load, 2 turbo, 3 starter, 4 air wash.
  // Two values sharing an index would disturb each other's history.
  smoothNetEngineParameter(i + 1, 0, rpm);
  image.m_dRPM = rpm;
  if (image.m_bRunning)
  {
    float received = 1.0f;
    getCommand(NET_CMD_LOAD + i, &received);
    // The finite test must come first: std::max would return a NaN given as its first argument,
    // and the filters would carry it on into later steps.
    double load = std::isfinite(received) ? std::max(double(received), LOAD_MIN) : LOAD_MIN;
    smoothNetEngineParameter(i + 1, 1, load);
    image.m_dLoad = load;
  }
  else
    TVK::CLinearFilter::linearIncrement(image.m_dLoad, 0.0, SOUND_RATE, WORLD_STEP_LENGTH, false);
  if (i == 0 && m_planeType == NET_ENGINES_IGNITION_TYPE && image.m_bRunning)
  {
    float mode = 1.0f;
    getCommand(NET_CMD_IGNITION, &mode);
    // Only a value an int can hold is converted.
    if (std::isfinite(mode) && mode > float(std::numeric_limits<std::int32_t>::min()) &&
        mode < float(std::numeric_limits<std::int32_t>::max()))
      image.m_iSpecial = std::int32_t(mode);
  }
  double turbo = netFloat(NET_CMD_TURBO + i);
  smoothNetEngineParameter(i + 1, 2, turbo);
  image.m_dTurbo = turbo;
  double airWash = netFloat(NET_CMD_AIR_WASH + i);
  smoothNetEngineParameter(i + 1, 4, airWash);
  image.m_dAirWash = airWash;
  m_AirWash[i] = float(airWash);
  TVK::CAirscrew* airscrew = m_Engines[i].m_pAirscrew;
  // The image's own airscrew turns at the owner's speed, so that it strikes what touches it here.
  if (airscrew)
    airscrew->simulate(rpm, 0.0, 0.0, 0.0, WORLD_STEP_LENGTH);
  // Without blur data the blur arguments are not written at all; everything above has been updated
  // by then.
  if (!airscrew || !airscrew->getAirscrewBlurData())
  {
    image.m_dBlurRate = 0.0;
    return;
  }
  SAeroplaneFragment::SEngine& shown = m_fragmentState.m_Engines[i];
  image.m_dBlurRate = rpm;
  // A timer at or below -0.5 counts as switched off and is not advanced.
  if (shown.m_dBlurTimer > -0.5)
    shown.m_dBlurTimer += WORLD_STEP_LENGTH;
  // Dividing by g_RotationSpeedToRPM gives an angular speed, so this is the angle turned in one
  // step. It is then wrapped into one full turn.
  const double turned = image.m_dBlurRate / TVK::g_RotationSpeedToRPM * WORLD_STEP_LENGTH;
  image.m_dBlurPhase = TVK::CMathematics::reduceToRange(image.m_dBlurPhase + turned, 0.0, TVK::g_Pi2);
  CPropBlurCalculator_forVR::calcPropBlurPhase(isVRDeviceInUse(), image.m_dBlurRate, image.m_dBlurPhase,
                                               *airscrew->getAirscrewBlurData(), shown.m_dBlurTimer,
                                               shown.m_fPropellerPhase, shown.m_fPropellerBlur);
  // Each engine's pair lies 100 further on: index 1 uses 14230 and 14234.
  writeNetArgument(arguments, BLUR_ARGS[0] + 100 * i, shown.m_fPropellerPhase, 0);
  writeNetArgument(arguments, BLUR_ARGS[1] + 100 * i, shown.m_fPropellerBlur, 0);
}

// Replaces value by its smoothed form, using filters created on first use. The engine counts from
// 1 and the index from 0. On any error value keeps what the caller passed in, so callers that
// ignore the result go on with the unsmoothed number.
std::int32_t CPlane::smoothNetEngineParameter(int engine, int index, double& value)
{
  static constexpr const char* METHOD = "SimulationSystem::CPlane::smoothNetEngineParameter";
  if (engine < 1 || engine > m_nEngines || engine > SNetImageState::ENGINES)
    return TVK::CDebugInfo::errorMessage(21, 1, 1, __LINE__, METHOD, "numEngine is out of range: [1...%i]! numEngine = %i",
                                         m_nEngines, engine);
  if (index < 0 || index >= SNetEngineImage::VALUES)
    return TVK::CDebugInfo::errorMessage(21, 1, 1, __LINE__, METHOD, "idx is out of range: [0...%i]!\nnumEngine = %i, idx = %i",
                                         SNetEngineImage::VALUES - 1, engine, index);
  auto& filters = m_Net.m_Engines[engine - 1].m_pFilters[index];
  // A set first filter means the pair is complete, a rule the creation code below keeps.
  if (filters[0])
  {
    // The filters work in series: the first one's output is the second one's input.
    for (auto& filter : filters)
    {
      filter->setIn(value);
      filter->simulate(WORLD_STEP_LENGTH);
      value = filter->getOut();
    }
    return TVK::RESULT_OK;
  }
  // A lone second filter is dropped, so the next call finds an empty pair and creates both.
  if (filters[1])
  {
    filters[1].reset();
    return TVK::CDebugInfo::errorMessage(15, 1, 1, __LINE__, METHOD, "The filter is not created properly!\nnumEngine = %i, idx = %i",
                                         engine, index);
  }
  for (auto& filter : filters)
  {
    filter.reset(new (std::nothrow) TVK::CAperiodicFilter(FILTER_TIME));
    if (!filter)
    {
      // If the second creation fails, the first filter must go too, or the next call would take
      // the pair for complete and use a null one.
      filters[0].reset();
      return TVK::CDebugInfo::errorMessage(22, 1, 1, __LINE__, METHOD, "The filter is not created!\nnumEngine = %i, idx = %i",
                                           engine, index);
    }
    // The first value passes unchanged.
    filter->reset(value);
  }
  return TVK::RESULT_OK;
}

// Makes one step of sound from the stored image values. Turbojets take loudness from speed and may
// stall; other engines fade with the running flag and produce cycle events.
void CPlane::setNetSound(CCommandMap&)
{
  for (int i = 0; i < m_nEngines; ++i)
  {
    if (i >= SNetImageState::ENGINES)
    {
      TVK::CDebugInfo::errorMessage(21, 1, 1, __LINE__, "SimulationSystem::CPlane::setNetSound", TOO_MANY_ENGINES);
      break;
    }
    const TVK::CEngine* engine = m_Engines[i].m_pEngine;
    if (!engine)
      continue;
    netStarter(i);
    SNetEngineImage& image = m_Net.m_Engines[i];
    if (engine->getKind() == TVK::ENGINE_KIND_TURBOJET)
    {
      // At 180 rpm the level is (180 - 60) / 240 = 0.5.
      image.m_dSoundLevel =
        TVK::CMathematics::limitValue((image.m_dRPM - TURBOJET_IDLE_RPM) * TURBOJET_LEVEL_SCALE, 1.0);
      netTurbojetStall(i);
      continue;
    }
    // At 0.2 a second, starting or stopping takes 5 s between silence and full level.
    TVK::CLinearFilter::linearIncrement(image.m_dSoundLevel, image.m_bRunning ? 1.0 : 0.0, SOUND_RATE,
                                        WORLD_STEP_LENGTH, false);
    netEngineCycleEvents(i, WORLD_STEP_LENGTH);
  }
  // Must follow the loop, which produces the levels copied here.
  netEngineSoundState();
  setEnginesSound();
  for (int s = 0; s < SAeroplaneFragment::SIRENS; ++s)
  {
    const double level = m_fragmentState.m_Sirens[s].m_dLevel;
    // Siren s uses commands 5345 + 2s for the switch and 5346 + 2s for the level. At 0.02 or below
    // only the off value is sent.
    if (level > SIREN_AUDIBLE)
    {
      setCommand(SIREN_COMMAND + 2 * s, SIREN_ON, 0);
      setCommand(SIREN_COMMAND + 2 * s + 1, float(level), 0);
    }
    else
      setCommand(SIREN_COMMAND + 2 * s, SIREN_OFF, 0);
  }
}

// The engine sound state the owner's sound step would keep, from what the image received.
void CPlane::netEngineSoundState()
{
  // Copies only; engines that do not exist keep their former sound state.
  for (int i = 0; i < m_nEngines && i < SNetImageState::ENGINES; ++i)
  {
    SPlaneEngine& record = m_Engines[i];
    if (!record.m_pEngine)
      continue;
    const SNetEngineImage& image = m_Net.m_Engines[i];
    SEngineSoundState& sound = m_Sound.m_Engines[i];
    m_abEngineRunning[i] = image.m_bRunning;
    sound.m_dEngineVolume = image.m_dSoundLevel;
    record.m_dRPM = image.m_dRPM;
    record.m_fLoadSound = float(image.m_dLoad);
    record.m_dTurboRPM = image.m_dTurbo;
    record.m_dStarterVolume = image.m_dStarterRunLevel;
    record.m_dStarterStartVolume = image.m_dStarterStartLevel;
    record.m_dStarterRPM = image.m_dStarterRunLevel;
  }
}

// Stage 0 is idle, 1 the start sound and 2 the run sound. Releasing the starter returns to 0 from
// either stage, so the next attempt begins with a fresh 3 s.
void CPlane::netStarter(int i)
{
  SNetEngineImage& image = m_Net.m_Engines[i];
  const bool starting = netBit(netBits(NET_CMD_ENGINES), NET_ENGINES_STARTER_BIT + i);
  if (starting)
  {
    double speed = netFloat(NET_CMD_STARTER + i);
    smoothNetEngineParameter(i + 1, 3, speed);
    if (image.m_StarterStage == 0)
      image.m_StarterStage = 1;
    if (image.m_StarterStage == 1)
    {
      image.m_dStarterTimer += WORLD_STEP_LENGTH;
      if (image.m_dStarterTimer > STARTER_RUN_TIME)
        image.m_StarterStage = 2;
    }
    if (image.m_StarterStage == 2)
      image.m_dStarterTimer = 0.0;
  }
  else
  {
    image.m_StarterStage = 0;
    image.m_dStarterTimer = 0.0;
  }
  // The two levels cross over. At 0.2 a second the start sound has reached about 0.6 when stage 2
  // begins, then fades within 3 s while the run sound rises to 1 in 5 s.
  TVK::CLinearFilter::linearIncrement(image.m_dStarterRunLevel, image.m_StarterStage == 2 ? 1.0 : 0.0, SOUND_RATE,
                                      WORLD_STEP_LENGTH, false);
  TVK::CLinearFilter::linearIncrement(image.m_dStarterStartLevel, starting && image.m_StarterStage == 1 ? 1.0 : 0.0,
                                      SOUND_RATE, WORLD_STEP_LENGTH, false);
}

void CPlane::netTurbojetStall(int i)
{
  SNetEngineImage& image = m_Net.m_Engines[i];
  double parameter = 0.0;
  if (netBit(netBits(NET_CMD_ENGINES), NET_ENGINES_STALL_BIT + i))
  {
    const double received = netFloat(NET_CMD_STALL + i);
    // A stall flag without a positive value still counts as a stall, with 2 as its parameter.
    parameter = received > 0.0 ? received : STALL_DEFAULT;
  }
  image.m_dStallParameter = parameter;
  if (!image.m_pStallTimer)
  {
    image.m_pStallTimer.reset(new (std::nothrow) TVK::CTimer);
    if (!image.m_pStallTimer)
    {
      TVK::CDebugInfo::errorMessage(22, 1, 1, __LINE__, "SimulationSystem::CPlane::setNetSound",
                                    "Can not create a TurboJetEnginesStallTimer for Engine #%i!", i + 1);
      return;
    }
    image.m_pStallTimer->setPeriod(0.0);
  }
  TVK::CTimer& timer = *image.m_pStallTimer;
  if (parameter <= 0.0)
  {
    // Period 0 means an event is due at once, so the next stall is heard in its first step.
    timer.setPeriod(0.0);
    return;
  }
  timer.simulate(WORLD_STEP_LENGTH);
  if (timer.getPeriod() == 0.0 || (timer.getPeriod() > 0.0 && timer.isEvent(true)))
  {
    // A random value of 0.5 with parameter 2 gives a 1 s wait; 0.05 would give 0.1 and is raised
    // to 0.2. The minimum also keeps the period from being 0, which would trigger an event every
    // step.
    timer.setPeriod(std::max(double(TVK::CRandomizer::instance()->random()) * parameter, STALL_MIN_PERIOD));
    ++image.m_uStallEvents;
  }
}
} // namespace SimulationSystem
