// The engines' visual effects each step: smoke (heavy and light), fire and the airflow blowing it
// out, and the oil and water leaking from hit radiators; into the exterior record and the effect
// commands the images rebuild them from.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/CoolingSystem.h"
#include "interfaces/flightmodel/DamageModel.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Filters.h"
#include "interfaces/flightmodel/Instruments.h"
#include "interfaces/flightmodel/Item.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/OilSystem.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// Turns engine smoke, engine fire and radiator damage into effect values in m_fragmentState, and
// sends matching bits and bytes as commands. enginesEffects drives the pass: it walks the engines,
// gets the airflow's effect on fire from calcFireOffRate, places light smoke with
// engineSmokeSimulation, then runs radiatorEffects for oil and for water. Filtered levels are kept
// between steps in the exterior record and the radiator slots, so an effect can fade after its
// source stops. The pass also rebuilds m_bEngineFire, so code that needs this step's flag must run
// after it.
constexpr const char* ENGINE_EFFECTS_METHOD = "SimulationSystem::CPlane::enginesEffects";
constexpr const char* FIRE_OFF_METHOD = "SimulationSystem::CPlane::calcFireOffRate";
constexpr const char* SMOKE_METHOD = "SimulationSystem::CPlane::engineSmokeSimulation";
constexpr std::int32_t CMD_ENGINE_EFFECTS = 2002;
constexpr std::int32_t CMD_SMOKE = 2025;
constexpr std::int32_t CMD_FIRE = 2026;
constexpr std::int32_t CMD_RADIATORS = 2003;
constexpr std::int32_t CMD_OIL_LEAKS = 2027;
constexpr std::int32_t CMD_WATER_LEAKS = 2029;
constexpr std::uint16_t EFFECT_FLAGS = 2;
constexpr std::uint16_t BYTE_FLAGS = 4;
// Each group holds EFFECT_ENGINES bits: heavy smoke uses bits 3 to 5, light smoke 9 to 11 and fire
// 12 to 14. A fourth engine has no bits, since its light smoke bit would be 9 + 3 = 12, the first
// engine's fire bit.
constexpr int HEAVY_BIT = 3;
constexpr int LIGHT_BIT = 9;
constexpr int FIRE_BIT = 12;
constexpr int EFFECT_ENGINES = 3;
constexpr int ENGINE_EFFECTS_WWI_CONTENT = 2;
constexpr double AIRBORNE_TIME = 3.0;
constexpr double FILTER_RATE = 0.3;
constexpr double HEAVY_SMOKE = 0.5;
constexpr double HEAVY_START = 0.51;
// Takes heavy smoke from HEAVY_START to full in three seconds: (1.0 - 0.51) / 0.16333 = 3.
constexpr double HEAVY_RATE = 0.16333333333333333;
constexpr double LIGHT_FLOOR = 0.01;
constexpr double LIGHT_SCALE = 2.0833333333333335;
constexpr double FIRE_OFF_RATE = 0.198;
constexpr double FIRE_SWITCH_TAS = 10.0;
constexpr double HOLE_LEAK = 0.2;
constexpr double LEAK_VISIBLE = 0.01;
constexpr double STEAM_SCALE = 5.0;
} // namespace

// Reads each engine's state, updates its shown smoke and fire, and collects command bits in two
// masks that are sent once after the loop. An engine whose pointer is null counts as having no
// smoke and no fire, so what it showed before fades instead of freezing.
void CPlane::enginesEffects(double dt)
{
  if (m_contentType == 0)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_9, 1, 1, __LINE__, ENGINE_EFFECTS_METHOD, "The content type is not initialized!");
    return;
  }
  // Cleared before the early return, so a wrecked aircraft reports no engine fire. The loop sets
  // it again when a shown fire level is above zero.
  m_Effects.m_bEngineFire = false;
  if (m_bWrecked || !m_pAeroplane)
    return;
  const bool airborne = m_pAeroplane->getInFlightTimer() > AIRBORNE_TIME;
  const bool wwi = m_contentType == ENGINE_EFFECTS_WWI_CONTENT;
  // Per pass: the engines' true airspeeds and the fire-off rate, each once when first needed.
  double tas[MAX_ENGINES] = {}, wind[MAX_ENGINES] = {};
  // Marks which engines already have their airspeed in tas and wind, so smoke and fire share one
  // calculation per engine. The lambda takes an index from 0, while the called method takes an
  // engine number from 1.
  bool known[MAX_ENGINES] = {};
  auto engineAir = [&](int i) {
    if (!known[i])
      calcEngineTrueAirSpeedAndWindComponent(i + 1, tas[i], wind[i]);
    known[i] = true;
  };
  // A negative value means not calculated yet. calcFireOffRate returns zero or more, so it runs at
  // most once per pass, and only if there is an engine.
  double fireOff = -1.0;
  std::uint32_t set = 0, clear = 0;
  for (int i = 0; i < m_nEngines && i < MAX_ENGINES; ++i)
  {
    SAeroplaneFragment::SEngine& shown = m_fragmentState.m_Engines[i];
    TVK::CEngine* engine = m_Engines[i].m_pEngine;
    // The timer advances only with an airscrew fitted; a value of -0.5 or lower is left as it is.
    if (m_Engines[i].m_pAirscrew && shown.m_dBlurTimer > -0.5)
      shown.m_dBlurTimer += dt;
    const double d = engine ? engine->getSmoke() : 0.0;
    bool heavy = false, light = false;
    double smokeByte = d;
    if (wwi)
    {
      // For this content type a present engine's smoke is shown directly, without the light and
      // heavy ranges. Only a missing engine goes through the filter, towards zero.
      if (engine)
        shown.m_dSmokeTarget = shown.m_dSmoke = d;
      else
      {
        TVK::CLinearFilter::linearIncrement(shown.m_dSmokeTarget, d, FILTER_RATE, dt, false);
        shown.m_dSmoke = shown.m_dSmokeTarget;
      }
    }
    else if (d > HEAVY_SMOKE)
    {
      heavy = true;
      // Heavy smoke drops the light level, so light smoke has to build up from zero once the heavy
      // smoke ends. The shown value jumps to at least 0.51, above the light range, and then
      // climbs.
      shown.m_dSmokeTarget = 0.0;
      shown.m_dSmoke = shown.m_dSmoke < HEAVY_START ? HEAVY_START : std::min(shown.m_dSmoke + HEAVY_RATE * dt, 1.0);
    }
    else
    {
      // Scaled, the top of the light range (d above 0.49) would pass 1, which the smoke simulation
      // refuses with an error every step.
      const double h = d > 0.0 ? std::min((d - LIGHT_FLOOR) * LIGHT_SCALE, 1.0) : d;
      TVK::CLinearFilter::linearIncrement(shown.m_dSmokeTarget, h, FILTER_RATE, dt, false);
      light = d > 0.0;
      // After the source stops, the simulation keeps running until the filtered level has reached
      // zero; only then is the shown value cleared.
      if (!light && shown.m_dSmokeTarget <= 0.0)
        shown.m_dSmoke = 0.0;
      else
      {
        engineAir(i);
        engineSmokeSimulation(airborne, tas[i], wind[i], shown.m_dSmokeTarget, shown.m_dSmoke, dt);
      }
      smokeByte = h;
    }
    if (!wwi)
    {
      // The fourth engine logs an error and sends its byte without bits. Engines beyond it send
      // nothing.
      if (i < EFFECT_ENGINES)
      {
        (heavy ? set : clear) |= 1u << (HEAVY_BIT + i);
        (light ? set : clear) |= 1u << (LIGHT_BIT + i);
        setCommandByte(CMD_SMOKE, i, float(smokeByte), BYTE_FLAGS);
      }
      else if (i == EFFECT_ENGINES)
      {
        TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, ENGINE_EFFECTS_METHOD, "Only max 3 engines are supported here!");
        setCommandByte(CMD_SMOKE, i, float(smokeByte), BYTE_FLAGS);
      }
    }
    double e = engine ? engine->getDamageModel().getFire() : 0.0;
    if (engine)
    {
      if (fireOff < 0.0)
        fireOff = calcFireOffRate();
      // The reduced fire is written back to the damage model, so the airflow really puts the fire
      // out over several steps. At a rate of 1 the loss is 0.198 per second, about five seconds
      // for a full fire that nothing feeds.
      if (fireOff > 0.0)
      {
        e = std::max(e - fireOff * FIRE_OFF_RATE * dt, 0.0);
        engine->getDamageModel().setFire(e);
      }
    }
    // The shown level follows the real fire with a delay. The flag and the fire bit below use this
    // level, so they stay on while a fire that is already out fades, whereas the command byte
    // carries the unfiltered e.
    TVK::CLinearFilter::linearIncrement(shown.m_dFireLevel, e, FILTER_RATE, dt, false);
    if (shown.m_dFireLevel > 0.0)
    {
      m_Effects.m_bEngineFire = true;
      engineAir(i);
      FX_animation(airborne, FIRE_SWITCH_TAS, tas[i], shown.m_dFireLevel, shown.m_dFire);
    }
    else
      shown.m_dFire = 0.0;
    if (i < EFFECT_ENGINES)
      (shown.m_dFireLevel > 0.0 ? set : clear) |= 1u << (FIRE_BIT + i);
    else if (i == EFFECT_ENGINES)
      TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, ENGINE_EFFECTS_METHOD, "Only max 3 engines are supported here!");
    if (i <= EFFECT_ENGINES)
      setCommandByte(CMD_FIRE, i, float(e), BYTE_FLAGS);
  }
  if (set || clear)
    setCommandBits(CMD_ENGINE_EFFECTS, set, clear, EFFECT_FLAGS);
  radiatorEffects(airborne, true, dt);
  radiatorEffects(airborne, false, dt);
}

// Handles one kind of radiator per call. Both calls use the same bit command, oil from bit 0 and
// water from bit 8, so each call must touch only its own bits in set and clear. Leak bytes are
// packed four to a command: slot 5 goes to the second command, byte 1.
void CPlane::radiatorEffects(bool airborne, bool oil, double dt)
{
  const char* kind = oil ? "oil" : "water";
  SPlaneRadiator* slots = oil ? m_OilRadiators : m_WaterRadiators;
  SAeroplaneFragment::SRadiatorEffect* shown = oil ? m_fragmentState.m_OilRadiators : m_fragmentState.m_WaterRadiators;
  const std::int32_t bytes = oil ? CMD_OIL_LEAKS : CMD_WATER_LEAKS;
  const int bitBase = oil ? 0 : 8;
  std::uint32_t set = 0, clear = 0;
  double factor = -1.0;
  for (int r = 0; r < RADIATOR_SLOTS; ++r)
  {
    SPlaneRadiator& radiator = slots[r];
    // A slot without an effect id is unused and enters neither mask, so its bit is not sent.
    if (radiator.m_iEffectId < 0)
      continue;
    const int engineId = radiator.nEngineID;
    // Engine numbers start at 1. The checks here and on nItem must come before both are used as
    // array indexes below.
    if (engineId < 1 || engineId > m_nEngines || engineId > MAX_ENGINES)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, ENGINE_EFFECTS_METHOD,
                                    "nEngineID for %s radiator %i is out of range: [1...%i]!\nnEngineID = %i", kind, r + 1,
                                    m_nEngines, engineId);
      continue;
    }
    if (radiator.nItem < 0 || radiator.nItem >= int(m_nItems))
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, ENGINE_EFFECTS_METHOD,
                                    "nItem index for %s radiator %i is out of range: [0...%i]!\niItem = %i", kind, r + 1,
                                    int(m_nItems) - 1, radiator.nItem);
      continue;
    }
    // Stays zero when the engine or the radiator's item is gone, which makes the stored level fade
    // out.
    double leak = 0.0;
    TVK::CEngine* engine = m_Engines[engineId - 1].m_pEngine;
    if (engine && m_abItemExists[radiator.nItem])
    {
      if (oil)
      {
        // Five holes give the full leak, and the oil left scales it: three holes with an oil value
        // of 0.5 give 0.6 * 0.5 = 0.3. Without an oil system nothing leaks.
        leak = std::min(radiator.m_iHoles * HOLE_LEAK, 1.0);
        const TVK::COilSystem* system = engine->getPointerToOilSystem();
        if (leak > 0.0)
          leak *= std::min(system ? system->getOil() : 0.0, 1.0);
      }
      else if (const TVK::CCoolingSystem* system = engine->getPointerToCoolingSystem())
      {
        // Steam adds to the holes and can cause a leak by itself: no holes and steam of 0.1 give
        // 0.5. The sum is capped at 1 before the remaining water scales it, so an empty system
        // shows nothing.
        leak = radiator.m_iHoles * HOLE_LEAK;
        if (leak < 1.0)
          leak += system->getSteam() * STEAM_SCALE;
        leak = std::min(leak, 1.0) * std::min(system->getWater(), 1.0);
      }
      if (leak > 0.0)
      {
        if (factor < 0.0)
          factor = getFireDurationFactor();
        // The factor decides whether the leak is visible and scales the filter's target below, but
        // the command byte carries the leak without it.
        if (leak * factor <= LEAK_VISIBLE)
          leak = 0.0;
      }
    }
    const bool leaking = leak > 0.0;
    TVK::CLinearFilter::linearIncrement(radiator.m_dLeak, leaking ? leak * std::max(factor, 0.0) : 0.0, FILTER_RATE, dt,
                                        false);
    SAeroplaneFragment::SRadiatorEffect& effect = shown[r];
    if (!leaking && radiator.m_dLeak <= 0.0)
      effect.m_dValue = 0.0;
    else
    {
      double tas = 0.0, wind = 0.0;
      calcEngineTrueAirSpeedAndWindComponent(engineId, tas, wind);
      FX_animation(airborne, FIRE_SWITCH_TAS, tas, radiator.m_dLeak, effect.m_dValue);
    }
    (leaking ? set : clear) |= 1u << (bitBase + r);
    setCommandByte(bytes + r / 4, r % 4, float(leak), BYTE_FLAGS);
  }
  if (set || clear)
    setCommandBits(CMD_RADIATORS, set, clear, EFFECT_FLAGS);
}

// Gives zero up to 40 percent of m_iMaxCAS, then grows with speed and sideslip and is not capped.
// With a maximum of 500 the limits are 200 and 350, so a speed of 275 with 6 degrees of slip gives
// 6 / 3 * 75 / 150 = 1, or 0.3 for the WWI content. The caller must have checked m_pAeroplane.
double CPlane::calcFireOffRate() const
{
  const double low = 0.4 * m_iMaxCAS;
  const double high = 0.7 * m_iMaxCAS;
  if (low < 0.0)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, FIRE_OFF_METHOD, "CAS_min_kmh < 0! CAS_min_kmh = %f",
                                  low);
    return 0.0;
  }
  // A maximum of zero makes both limits equal, which would divide by zero at the end.
  if (low >= high)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, FIRE_OFF_METHOD,
                                  "CAS_min_kmh >= CAS_max_kmh!\nCAS_min_kmh = %f\nCAS_max_kmh = %f", low, high);
    return 0.0;
  }
  const TVK::SInstruments* instruments = m_pAeroplane->getPointerToInstruments();
  if (!instruments)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, FIRE_OFF_METHOD,
                                  "Can not get the pointer to the Instruments!");
    return 0.0;
  }
  const double cas = instruments->m_dCAS;
  if (cas <= low)
    return 0.0;
  double alpha = 0.0, beta = 0.0;
  m_pAeroplane->calcAnglesOfAttackAndSlipInCoG(alpha, beta, false);
  const double slip = std::abs(beta / TVK::g_DegToRad);
  return slip / (m_contentType == ENGINE_EFFECTS_WWI_CONTENT ? 10.0 : 3.0) * (cas - low) / (high - low);
}

// The result comes back through value; the return is 0 on every path, and a rejected input leaves
// value unchanged. In flight the value is built from 0.26 upwards, on the ground from 0.01 to
// 0.171, so the number also tells which kind of smoke is shown.
std::int32_t CPlane::engineSmokeSimulation(bool airborne, double tas, double wind, double intensity, double& value,
                                           double dt)
{
  if (tas < 0.0)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, SMOKE_METHOD, "Input fTAS < 0!\n\nfTAS = %f m/sec", tas);
    return 0;
  }
  if (intensity < 0.0 || intensity > 1.0)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, SMOKE_METHOD,
                                  "Input fSmokeIntensity is out of range: [0...1]!\n\nfSmokeIntensity = %f", intensity);
    return 0;
  }
  // Speed above which the flight range applies even on the ground. Wind shifts it, with an
  // influence that grows from none at 5 m/s to full at 10: at 7.5 m/s a wind of 4 gives 10 + 4 *
  // 0.5 = 12. The cap of 50 keeps the divisor below at 50 or more.
  double s = 10.0;
  if (tas > 5.0)
    s = std::clamp(10.0 + wind * std::min(tas * 0.2 - 1.0, 1.0), 0.0, 50.0);
  // Smoke strengthens from 30 percent at speed s to full at 100 m/s. With s at 10, a speed of 55
  // gives 45 * 0.7 / 90 + 0.3 = 0.65.
  const double scaled = tas >= 100.0 ? intensity : intensity * ((tas - s) * 0.7 / (100.0 - s) + 0.3);
  if (airborne || tas > s)
  {
    value = scaled * 0.23 + 0.26;
    return 0;
  }
  // A value left over from flight is first run through simulateValue; the ground formula takes
  // over only once it is outside the flight range.
  if (value > 0.26 && value < 0.5)
    TVK::CSimulatedObject::simulateValue(value, 0.26, 0.23, dt, false);
  if (!(value > 0.26 && value <= 0.5))
    value = intensity * 0.161 + 0.01;
  return 0;
}
} // namespace SimulationSystem
