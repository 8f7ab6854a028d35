// A network image's effects, rebuilt from the owner's effect bits and bytes with the image's own
// smoothing: sirens, fuel fires and leaks, engine fires and smoke, radiator leaks, the DLOD
// aggregates and the engines' phases. Every received value is outside input.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Filters.h"
#include "interfaces/flightmodel/Impeller.h"
#include "interfaces/flightmodel/Mathematics.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// Turns received bits and bytes into the fire, leak, smoke and siren values a network image shows,
// and writes them as arguments. netEffects drives one step: fuel fires, fuel leaks, engine fires,
// engine smoke, radiators, then the aggregates and engine phases. The usual path is that a flag
// bit admits a byte as the target, follow moves a stored level toward it, and FX_animation makes
// the shown value from that level and the airspeed. The order matters because fires set flags and
// timers in m_Net that later dim the leaks. SNetEffectsPass shares airspeeds and the leak factor
// among the methods within a step.
constexpr const char* NET_EFFECTS_METHOD = "SimulationSystem::CPlane::receiveNetArguments";
constexpr std::uint16_t NET_EFFECTS_FLAG_CYCLIC = 0x80;
constexpr std::uint16_t NET_EFFECTS_FLAG_LOCAL = 0x200;
constexpr double NET_EFFECTS_FILTER_RATE = 0.3;
constexpr double NET_EFFECTS_LEAK_FADE_TIME = 3.0;
constexpr double NET_EFFECTS_VISIBLE = 0.01;
constexpr double NET_EFFECTS_FIRE_SWITCH_TAS = 10.0;
constexpr double NET_EFFECTS_LEAK_SWITCH_TAS = 20.0;
constexpr double NET_EFFECTS_HEAVY_START = 0.51;
// The owner's heavy-smoke growth of one fixed step, in single precision.
constexpr double HEAVY_STEP = 0.0032666665936509766;
// Eight slots fill the received layout exactly: one byte each in a pair of 32-bit words, leak
// flags in bits 0 to 7 and fire flags from bit 8. A larger limit would make the two flag groups
// overlap.
constexpr int NET_EFFECTS_MAX_EFFECTS = 8;
constexpr int NET_EFFECTS_EFFECT_ENGINES = 3;
constexpr int NET_EFFECTS_FIRE_BIT = 8;
// The heavy, smoke and fire positions are bases in the NET_CMD_ENGINES word, each group holding
// one bit per engine for three engines: heavy 3 to 5, smoke 9 to 11, fire 12 to 14. Engine index 1
// therefore has its fire flag in bit 13.
constexpr int NET_EFFECTS_HEAVY_BIT = 3;
constexpr int SMOKE_BIT = 9;
constexpr int ENGINE_FIRE_BIT = 12;
// Counted in the NET_CMD_STATE word, so it does not clash with smoke bit 11 of the engine word.
constexpr int SIREN_BIT = 11;
constexpr std::int32_t ARG_SIREN_PHASE = 20001;
constexpr std::int32_t ARG_SIREN_WAIL = 20002;
constexpr double NET_EFFECTS_SIREN_WAIL_PERIOD = 1.0 / 35.0;
constexpr double NET_EFFECTS_SIREN_LEVEL_RATE = 130.0;
constexpr double SIREN_WAIL = 0.5;
constexpr std::int32_t ARG_ENGINE_FIRE[2] = {50300, 45300};
constexpr std::int32_t ARG_WWI_SMOKE = 47000;
constexpr std::int32_t NET_EFFECTS_ARG_ENGINE_PHASE = 14131;
constexpr std::int32_t NET_EFFECTS_ARG_ENGINE_LOAD = 14136;
constexpr std::int32_t NET_EFFECTS_ENGINE_STRIDE = 100;
constexpr int NET_EFFECTS_WWI_CONTENT = 2;

float byteOf(std::uint32_t word, int index)
{
  // Byte 0 is the lowest. For 0x00FF8000, index 1 gives 0x80, that is 128 / 255 or about 0.502.
  // The index must stay within 0 to 3, since a shift by 32 is undefined.
  return float((word >> (8 * index)) & 0xFFu) / 255.0f;
}

// Slot r's byte of a pair of byte packs (slots 0..3 in the first, 4..7 in the second).
float slotByte(const std::uint32_t packs[2], int slot)
{
  // Slot 6, for example, is byte 2 of the second word. Callers keep the slot below 8.
  return byteOf(packs[slot / 4], slot % 4);
}

// The common filter of every effect: 0.3 a second toward its target.
void follow(double& filtered, double target)
{
  // A full swing from 0 to 1 takes about 3.3 s. The level lives with the caller, so a cleared flag
  // makes an effect fade over several steps.
  TVK::CLinearFilter::linearIncrement(filtered, target, NET_EFFECTS_FILTER_RATE, WORLD_STEP_LENGTH, false);
}
} // namespace

// What one intake's effects compute at most once, when first needed.
struct SNetEffectsPass
{
  bool m_bAirborne = false;
  bool m_bTasKnown = false;
  double m_dTas = 0.0;
  // A separate flag is kept because 0 is a valid airspeed and could not mark a missing one.
  bool m_EngineKnown[SNetImageState::ENGINES] = {};
  double m_EngineTas[SNetImageState::ENGINES] = {};
  double m_EngineWind[SNetImageState::ENGINES] = {};
  // Negative means not computed yet; a computed factor is 1 without fire and 0 once the fade is
  // over.
  double m_dLeakFactor = -1.0;
};

// Airspeed at the zero offset, worked out on the first request of the pass and then reused. The
// wind part is dropped here.
double CPlane::netEffectsTas(SNetEffectsPass& pass) const
{
  if (!pass.m_bTasKnown)
  {
    static constexpr double CENTRE[3] = {};
    double wind = 0.0;
    calcTrueAirSpeedAndWindComponent(CENTRE, pass.m_dTas, wind);
    pass.m_bTasKnown = true;
  }
  return pass.m_dTas;
}

// Takes a zero-based engine, while the calculation counts from 1. Both results are cached
// together, so a caller that passes null for wind still leaves the wind ready for a later one.
double CPlane::netEngineTas(SNetEffectsPass& pass, int engine, double* wind) const
{
  if (!pass.m_EngineKnown[engine])
  {
    calcEngineTrueAirSpeedAndWindComponent(engine + 1, pass.m_EngineTas[engine], pass.m_EngineWind[engine]);
    pass.m_EngineKnown[engine] = true;
  }
  if (wind)
    *wind = pass.m_EngineWind[engine];
  return pass.m_EngineTas[engine];
}

// Leaks fade out over the first 3 s of any fire.
double CPlane::netLeakFactor(SNetEffectsPass& pass) const
{
  // A fire timer of 1.5 s gives 0.5. The first caller in a step fixes the value for the rest: a
  // fuel leak asks before netEffects advances the timer, whereas radiators asking first see the
  // advanced one.
  if (pass.m_dLeakFactor < 0.0)
    pass.m_dLeakFactor = 1.0 - TVK::CMathematics::limitValue(m_Net.m_dFireTimer / NET_EFFECTS_LEAK_FADE_TIME, 1.0);
  return pass.m_dLeakFactor;
}

// The owner's smoke generators: holders outside the list or of no smoke kind stay off.
void CPlane::netSmokeGenerators()
{
  bool on[SPlaneEffectsState::SMOKE_GENERATORS] = {};
  // Holder -1 with its switch off is what a rejected generator passes on, so a received holder
  // goes no further before isSmokeGeneratorHolder accepts it.
  std::int32_t holders[SPlaneEffectsState::SMOKE_GENERATORS] = {-1, -1, -1};
  for (int g = 0; g < SPlaneEffectsState::SMOKE_GENERATORS; ++g)
  {
    std::int32_t holder = -1;
    getCommandRaw(NET_CMD_SMOKE_HOLDERS + g, holder);
    if (!isSmokeGeneratorHolder(holder))
      continue;
    holders[g] = holder;
    on[g] = netFloat(NET_CMD_SMOKE_ON + g) >= 0.5f;
  }
  // One level serves all the generators, and clamping holds a received number outside 0 to 1 at
  // the nearer end.
  const float level = std::clamp(netFloat(NET_CMD_SMOKE_LEVEL), 0.0f, 1.0f);
  createSmokeGeneratorTrailsEffects(level, on, holders);
}

// Rebuilds each siren's phase, wail and loudness from one bit and one received speed. The level
// stored here is what setNetSound later turns into sound commands.
void CPlane::netSirens(CCommandMap& arguments)
{
  const std::uint32_t state = netBits(NET_CMD_STATE);
  for (int s = 0; s < SAeroplaneFragment::SIRENS; ++s)
  {
    SAeroplaneFragment::SSiren& siren = m_fragmentState.m_Sirens[s];
    const bool on = netBit(state, SIREN_BIT + s);
    const double speed = netFloat(NET_CMD_SIRENS + s);
    siren.m_bSound = on;
    siren.m_dRotationSpeed = speed;
    const TVK::CImpeller* impeller = siren.m_pImpeller;
    if (on && impeller)
    {
      // The blade count is a divisor below, so an impeller without blades keeps its phase.
      if (const int blades = impeller->getBladesCount(); blades > 0)
      {
        // The phase moves by turns divided by the blade count. If speed over g_RotationSpeedToRPM
        // is 4 pi and there are 2 blades, it gains 1 a second. Subtracting the floor then leaves
        // only the fraction, for negative speeds too.
        siren.m_dPhase += speed / (blades * TVK::g_RotationSpeedToRPM * 2.0 * TVK::g_Pi) * WORLD_STEP_LENGTH;
        siren.m_dPhase -= std::floor(siren.m_dPhase);
      }
      siren.m_dTimer = std::fmod(siren.m_dTimer + WORLD_STEP_LENGTH, NET_EFFECTS_SIREN_WAIL_PERIOD);
      const double lower = impeller->getLowerThreshold();
      const double upper = impeller->getUpperThreshold();
      // Between the thresholds the wail is on for a share of each period. With thresholds 100 and
      // 300, speed 150 keeps it on during the first quarter. The division is reached only when
      // lower < speed < upper, so its divisor is positive.
      const bool wails =
        speed > lower && (speed >= upper || NET_EFFECTS_SIREN_WAIL_PERIOD / (upper - lower) * (speed - lower) > siren.m_dTimer);
      siren.m_dWail = wails ? SIREN_WAIL : 0.0;
      // The level is full once speed over g_RotationSpeedToRPM reaches 130; a quotient of 65 gives
      // 0.5.
      siren.m_dLevel = std::clamp(speed / TVK::g_RotationSpeedToRPM / NET_EFFECTS_SIREN_LEVEL_RATE, 0.0, 1.0);
    }
    else
      siren.m_dWail = siren.m_dLevel = 0.0;
    // Phase and wail arguments alternate: siren 0 uses 20001 and 20002, siren 1 uses 20003 and
    // 20004. They are written for a silent siren as well, whose phase stays where it stopped.
    CPlane::writeNetArgument(arguments, ARG_SIREN_PHASE + 2 * s, float(siren.m_dPhase), 0);
    CPlane::writeNetArgument(arguments, ARG_SIREN_WAIL + 2 * s, float(siren.m_dWail), 0);
  }
}

// Runs one step of the effects. The fire passes come before the leak passes, and the fire state is
// settled before the radiators ask for the leak factor.
void CPlane::netEffects(CCommandMap& arguments)
{
  shareEffectIds();
  SNetEffectsPass pass;
  pass.m_bAirborne = !m_Net.m_bGround;
  // Cleared first because the passes below only ever set these flags.
  m_Net.m_bFuelFire = m_Net.m_bFuelLeak = m_Net.m_bEngineFire = false;
  if (m_Net.m_bNetFuelSystem)
    netPipelineEffects(arguments, pass, true);
  else
    netTankEffects(arguments, pass, true);
  // Counts the time of unbroken fuel fire; a single step without one starts it again from 0.
  m_Net.m_dFuelFireTimer = m_Net.m_bFuelFire ? m_Net.m_dFuelFireTimer + WORLD_STEP_LENGTH : 0.0;
  if (m_Net.m_bNetFuelSystem)
    netPipelineEffects(arguments, pass, false);
  else
    netTankEffects(arguments, pass, false);
  netEngineFires(arguments, pass);
  // Needs the results of both the fuel and the engine fire passes, so it cannot move above
  // netEngineFires.
  m_Net.m_bFire = m_Net.m_bEngineFire || m_Net.m_bFuelFire;
  m_Net.m_dFireTimer = m_Net.m_bFire ? m_Net.m_dFireTimer + WORLD_STEP_LENGTH : 0.0;
  netEngineSmoke(arguments, pass);
  netRadiators(arguments, pass, true);
  netRadiators(arguments, pass, false);
  netDlodAndEnginePhases(arguments);
}

// The tank effects the image filed from the "TANK" blocks, by argument; the type is the entry's
// place among those of its kind.
void CPlane::netPipelineEffects(CCommandMap& arguments, SNetEffectsPass& pass, bool fire)
{
  const std::uint32_t bits = netBits(NET_CMD_FUEL_EFFECTS);
  const std::int32_t kind = fire ? STankEffect::KIND_FIRE : STankEffect::KIND_LEAK;
  for (auto& [id, effect] : m_TankEffects)
  {
    // Each call handles one kind and skips the other, which lets netEffects finish the fires
    // before the leaks.
    if (effect.m_iKind != kind)
      continue;
    const int t = effect.m_iOrdinal;
    // The ordinal picks both the flag bit and the byte; 8 or more would read past the two words.
    if (t < 0 || t >= NET_EFFECTS_MAX_EFFECTS)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, NET_EFFECTS_METHOD,
                                    "Only maximum %i effects are supported here!", NET_EFFECTS_MAX_EFFECTS);
      continue;
    }
    const bool flag = netBit(bits, fire ? NET_EFFECTS_FIRE_BIT + t : t);
    double target = 0.0;
    if (flag)
    {
      const std::int32_t first = fire ? NET_CMD_FUEL_FIRES : NET_CMD_FUEL_LEAKS;
      const std::uint32_t packs[2] = {netBits(first), netBits(first + 1)};
      const double received = slotByte(packs, t);
      // A flagged effect gets at least 0.01 even if its byte is 0. The leak factor comes after
      // that floor: byte 51 is 0.2, and 1.5 s into a fire it becomes 0.1.
      target = fire ? std::max(received, NET_EFFECTS_VISIBLE) : std::max(received, NET_EFFECTS_VISIBLE) * netLeakFactor(pass);
      // A dimmed leak can fall under the threshold, as 0.01 * 0.5 = 0.005 does, and then heads for
      // 0. It still counts as a leak in m_bFuelLeak.
      if (target < NET_EFFECTS_VISIBLE)
        target = 0.0;
      (fire ? m_Net.m_bFuelFire : m_Net.m_bFuelLeak) = true;
    }
    // The first value is the smoothed level carried from step to step; the second is the shown
    // result, made anew each time.
    double& filtered = effect.m_Values[0];
    double& output = effect.m_Values[1];
    follow(filtered, target);
    output = 0.0;
    // The level test keeps the animation going after the flag drops, until the fade reaches 0.
    // Leaks pass false for the airborne argument even in flight.
    if (flag || filtered > 0.0)
      FX_animation(fire && pass.m_bAirborne, fire ? NET_EFFECTS_FIRE_SWITCH_TAS : NET_EFFECTS_LEAK_SWITCH_TAS, netEffectsTas(pass), filtered,
                   output);
    m_fragmentState.m_PipelineEffects[id] = output;
    CPlane::writeNetArgument(arguments, id, float(output), NET_EFFECTS_FLAG_LOCAL);
  }
}

// The classic tanks: a destroyed tank's effect fades instead of being cut.
void CPlane::netTankEffects(CCommandMap& arguments, SNetEffectsPass& pass, bool fire)
{
  const std::uint32_t bits = netBits(NET_CMD_FUEL_EFFECTS);
  // Bounded by both arrays, since slot r indexes the shown effects and the classic tanks alike.
  for (int r = 0; r < SAeroplaneFragment::FUEL_TANKS && r < CLASSIC_TANK_IDS_SLOTS; ++r)
  {
    SAeroplaneFragment::SFuelTankEffect& shown = m_fragmentState.m_FuelTanks[r];
    const std::int32_t id = fire ? shown.m_iSecondArgument : shown.m_iFirstArgument;
    if (id < 0)
      continue;
    const int part = m_ClassicTanks[r].m_iPart;
    // The part number indexes m_abItemExists below, so it must fit both the plane's item count and
    // the array size.
    if (part < 0 || part >= int(m_nItems) || part >= MAX_ITEMS)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, NET_EFFECTS_METHOD,
                                    "nItem index for fuel tank %i is out of range: [0...%i]!\niItem = %i", r + 1,
                                    int(m_nItems) - 1, part);
      continue;
    }
    double& output = fire ? shown.m_dFire : shown.m_dLeak;
    double& filtered = fire ? m_ClassicTanks[r].m_dFireLevel : m_Effects.m_TankLeak[r];
    bool flag = false;
    double target = 0.0;
    // With the part gone the flag stays false and the target 0, so the level sinks. Once the shown
    // value is 0 the tank is skipped and nothing more is written for it.
    if (!m_abItemExists[part])
    {
      if (output == 0.0)
        continue;
    }
    else if ((flag = netBit(bits, fire ? NET_EFFECTS_FIRE_BIT + r : r)))
    {
      const std::int32_t first = fire ? NET_CMD_FUEL_FIRES : NET_CMD_FUEL_LEAKS;
      const std::uint32_t packs[2] = {netBits(first), netBits(first + 1)};
      const double received = slotByte(packs, r);
      // Unlike the pipeline effects, no minimum applies here: a flagged tank with byte 0 has
      // target 0.
      target = fire ? received : received * netLeakFactor(pass);
      (fire ? m_Net.m_bFuelFire : m_Net.m_bFuelLeak) = true;
    }
    follow(filtered, target);
    output = 0.0;
    if (flag || filtered > 0.0)
      FX_animation(fire && pass.m_bAirborne, fire ? NET_EFFECTS_FIRE_SWITCH_TAS : NET_EFFECTS_LEAK_SWITCH_TAS, netEffectsTas(pass), filtered,
                   output);
    CPlane::writeNetArgument(arguments, id, float(output), NET_EFFECTS_FLAG_LOCAL);
  }
}

void CPlane::netEngineFires(CCommandMap& arguments, SNetEffectsPass& pass)
{
  const std::uint32_t bits = netBits(NET_CMD_ENGINES);
  const std::uint32_t bytes = netBits(NET_CMD_FIRE);
  // The comparison serves as the index: content type 2 starts at 45300, any other at 50300. Engine
  // index 1 thus writes 45301 or 50301.
  const std::int32_t first = ARG_ENGINE_FIRE[m_contentType == NET_EFFECTS_WWI_CONTENT];
  for (int e = 0; e < std::min(m_nEngines, NET_EFFECTS_EFFECT_ENGINES); ++e)
  {
    SAeroplaneFragment::SEngine& shown = m_fragmentState.m_Engines[e];
    bool flag = false;
    double target = 0.0;
    if (!m_Engines[e].m_pEngine)
    {
      // A removed engine's fire fades out through the code below and is left alone when its shown
      // value is 0.
      if (shown.m_dFire == 0.0)
        continue;
    }
    else if ((flag = netBit(bits, ENGINE_FIRE_BIT + e)))
    {
      target = byteOf(bytes, e);
      // Set from the received flag and not from the level, so a fire that is only fading no longer
      // keeps the fire timer running.
      m_Net.m_bEngineFire = true;
    }
    follow(shown.m_dFireLevel, target);
    shown.m_dFire = 0.0;
    if (flag || shown.m_dFireLevel > 0.0)
      FX_animation(pass.m_bAirborne, NET_EFFECTS_FIRE_SWITCH_TAS, netEngineTas(pass, e, nullptr), shown.m_dFireLevel, shown.m_dFire);
    CPlane::writeNetArgument(arguments, first + e, float(shown.m_dFire), NET_EFFECTS_FLAG_LOCAL);
  }
}

void CPlane::netEngineSmoke(CCommandMap& arguments, SNetEffectsPass& pass)
{
  const std::uint32_t bits = netBits(NET_CMD_ENGINES);
  const std::uint32_t bytes = netBits(NET_CMD_SMOKE);
  const bool wwi = m_contentType == NET_EFFECTS_WWI_CONTENT;
  for (int e = 0; e < std::min(m_nEngines, NET_EFFECTS_EFFECT_ENGINES); ++e)
  {
    SAeroplaneFragment::SEngine& shown = m_fragmentState.m_Engines[e];
    const bool exists = m_Engines[e].m_pEngine != nullptr;
    if (wwi)
    {
      // This content type takes the running flag left by netEngines in place of the smoke bit. A
      // running engine smokes at 0.01 or more, and the smoothed level is shown directly without
      // airspeed.
      const bool running = exists && m_Net.m_Engines[e].m_bRunning;
      follow(shown.m_dSmokeTarget, running ? std::max<double>(byteOf(bytes, e), NET_EFFECTS_VISIBLE) : 0.0);
      shown.m_dSmoke = shown.m_dSmokeTarget;
      for (std::int32_t id : {ARG_WWI_SMOKE + 2 * e, ARG_WWI_SMOKE + 1 + 2 * e})
        CPlane::writeNetArgument(arguments, id, float(shown.m_dSmoke), NET_EFFECTS_FLAG_LOCAL);
      continue;
    }
    if (exists && netBit(bits, NET_EFFECTS_HEAVY_BIT + e))
    {
      // The filter starts again from 0 once the heavy smoke ends.
      shown.m_dSmokeTarget = 0.0;
      // Heavy smoke bypasses the filter: it jumps to 0.51 and grows by about 0.00327 a step,
      // reaching 1 after about 150 steps. Smoke already above 0.51 grows from where it is.
      shown.m_dSmoke = shown.m_dSmoke < NET_EFFECTS_HEAVY_START ? NET_EFFECTS_HEAVY_START : std::min(shown.m_dSmoke + HEAVY_STEP, 1.0);
    }
    else
    {
      const bool flag = exists && netBit(bits, SMOKE_BIT + e);
      follow(shown.m_dSmokeTarget, flag ? byteOf(bytes, e) : 0.0);
      if (flag || shown.m_dSmokeTarget > 0.0)
      {
        double wind = 0.0;
        const double tas = netEngineTas(pass, e, &wind);
        // The previous shown value goes in as well, so unlike the fires it is not zeroed
        // beforehand.
        engineSmokeSimulation(pass.m_bAirborne, tas, wind, shown.m_dSmokeTarget, shown.m_dSmoke, WORLD_STEP_LENGTH);
      }
      else
        shown.m_dSmoke = 0.0;
    }
    // Engine index 1 writes 57002, 57012, 57003, 57013, 57051 and 57061. The limit of three
    // engines keeps the groups apart; index 5 would already reach 57010, which belongs to engine
    // 0.
    for (std::int32_t id : {57000 + 2 * e, 57010 + 2 * e, 57001 + 2 * e, 57011 + 2 * e, 57050 + e, 57060 + e})
      CPlane::writeNetArgument(arguments, id, float(shown.m_dSmoke), NET_EFFECTS_FLAG_LOCAL);
  }
}

// Handles one radiator kind per call. Both kinds share the flag word but have their own slots,
// shown values and byte words.
void CPlane::netRadiators(CCommandMap& arguments, SNetEffectsPass& pass, bool oil)
{
  const char* kind = oil ? "oil" : "water";
  SPlaneRadiator* slots = oil ? m_OilRadiators : m_WaterRadiators;
  SAeroplaneFragment::SRadiatorEffect* shown = oil ? m_fragmentState.m_OilRadiators : m_fragmentState.m_WaterRadiators;
  const std::uint32_t bits = netBits(NET_CMD_RADIATORS);
  const std::int32_t first = oil ? NET_CMD_OIL_LEAKS : NET_CMD_WATER_LEAKS;
  const std::uint32_t packs[2] = {netBits(first), netBits(first + 1)};
  for (int q = 0; q < RADIATOR_SLOTS && q < SAeroplaneFragment::RADIATORS; ++q)
  {
    SPlaneRadiator& radiator = slots[q];
    if (radiator.m_iEffectId < 0)
      continue;
    if (radiator.nItem < 0 || radiator.nItem >= int(m_nItems) || radiator.nItem >= MAX_ITEMS)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, NET_EFFECTS_METHOD,
                                    "nItem index for %s radiator %i is out of range: [0...%i]!\niItem = %i", kind, q + 1,
                                    int(m_nItems) - 1, radiator.nItem);
      continue;
    }
    // Engine numbers count from 1 here, hence the - 1 wherever one is used as an index below.
    if (radiator.nEngineID < 1 || radiator.nEngineID > std::min(m_nEngines, NET_EFFECTS_EFFECT_ENGINES))
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, NET_EFFECTS_METHOD,
                                    "nEngineID for %s radiator %i is out of range: [1...%i]!\nnEngineID = %i", kind,
                                    q + 1, m_nEngines, radiator.nEngineID);
      continue;
    }
    double& output = shown[q].m_dValue;
    bool flag = false;
    double target = 0.0;
    // A leak needs both its radiator part and its engine; losing either one lets it fade out.
    if (!m_abItemExists[radiator.nItem] || !m_Engines[radiator.nEngineID - 1].m_pEngine)
    {
      if (output == 0.0)
        continue;
    }
    else if ((flag = netBit(bits, (oil ? 0 : 8) + q)))
      target = slotByte(packs, q) * netLeakFactor(pass);
    follow(radiator.m_dLeak, target);
    output = 0.0;
    if (flag || radiator.m_dLeak > 0.0)
      FX_animation(pass.m_bAirborne, NET_EFFECTS_FIRE_SWITCH_TAS, netEngineTas(pass, radiator.nEngineID - 1, nullptr),
                   radiator.m_dLeak, output);
    // The argument comes from the radiator's own record, and a negative one was skipped at the
    // top.
    CPlane::writeNetArgument(arguments, radiator.m_iEffectId, float(output), NET_EFFECTS_FLAG_LOCAL);
  }
}

void CPlane::netDlodAndEnginePhases(CCommandMap& arguments)
{
  // Index 1 is the fire aggregate and index 0 the smoke aggregate; a negative argument means there
  // is none to write.
  if (const std::int32_t id = getDLODArg(1); id >= 0)
    CPlane::writeNetArgument(arguments, id, float(getMaxFireAnimationValue()), 0);
  if (const std::int32_t id = getDLODArg(0); id >= 0)
    CPlane::writeNetArgument(arguments, id, float(getMaxSmokeValue()), 0);
  // Advanced before the loop so that the phases written are those of this step.
  advanceEnginePhases(WORLD_STEP_LENGTH);
  for (int k = 0; k < std::min(m_nEngines, NET_EFFECTS_EFFECT_ENGINES); ++k)
  {
    // Engines are 100 arguments apart: index 1 has its load at 14236 and its phase at 14231. The
    // load is the one netEngine smoothed.
    CPlane::writeNetArgument(arguments, NET_EFFECTS_ARG_ENGINE_LOAD + NET_EFFECTS_ENGINE_STRIDE * k, float(m_Net.m_Engines[k].m_dLoad),
                             NET_EFFECTS_FLAG_LOCAL);
    CPlane::writeNetArgument(arguments, NET_EFFECTS_ARG_ENGINE_PHASE + NET_EFFECTS_ENGINE_STRIDE * k, float(m_Engines[k].m_dPhase),
                             NET_EFFECTS_FLAG_CYCLIC);
  }
}
} // namespace SimulationSystem
