// The step's effects pass: the fuel fires and leaks of the classic tanks or the pipeline, the
// engines' effects, what a fire on board does to the pilot and the tanks, the engines' phases,
// air wash and contrails, the smoke generators and the ground trail.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Filters.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/Instruments.h"
#include "interfaces/flightmodel/Item.h"
#include "interfaces/flightmodel/PipelineSystem.h"
#include "interfaces/flightmodel/PulseJetEngine.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "interfaces/flightmodel/Tank.h"
#include "interfaces/flightmodel/TurboJetEngine.h"
#include "objects/CrewMember.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// Runs the aircraft's whole effects step from fuelSystemEffects. One of two fuel passes rebuilds
// the fuel fire and leak flags, enginesEffects adds the engine fire flag, and
// updateFireConsequences combines them into damage to the pilot and a chance of explosion. The
// order matters, because the duration counters are advanced after the fuel passes have read them,
// so those passes work with the previous step's times. The state shared between the methods is in
// m_Effects, the classic tank slots and m_fragmentState.
constexpr const char* FUEL_EFFECTS_METHOD = "SimulationSystem::CPlane::fuelSystemEffects";
constexpr const char* OLD_METHOD = "SimulationSystem::CPlane::oldFuelSystemEffects";
constexpr const char* NEW_METHOD = "SimulationSystem::CPlane::newFuelSystemEffects";
constexpr const char* EXPLOSIONS_METHOD = "SimulationSystem::CPlane::checkFuelTanksExplosions";
constexpr std::int32_t CMD_FUEL_EFFECTS = 2004;
constexpr std::int32_t CMD_FIRE_BYTES = 2031;
constexpr std::int32_t CMD_LEAK_BYTES = 2033;
constexpr std::uint16_t FUEL_EFFECTS_EFFECT_FLAGS = 2;
constexpr std::uint16_t FUEL_EFFECTS_BYTE_FLAGS = 4;
// Leak bits start at 0 and fire bits at 8 in the same command, which leaves room for the
// MAX_EFFECTS limit of eight each.
constexpr int FUEL_EFFECTS_FIRE_BIT = 8;
constexpr int MAX_EFFECTS = 8;
constexpr double FUEL_EFFECTS_AIRBORNE_TIME = 3.0;
constexpr double VISIBLE = 0.01;
constexpr double FIRE_GROWTH = 0.099;
constexpr double FIRE_IN_WATER = -0.495;
constexpr double FIRE_DESTROYED = -3.3;
constexpr double KNOCK_DOWN_TIME = 30.0;
constexpr double FUEL_SCALE = 0.02;
constexpr double FUEL_BURN = 5.0;
constexpr double FUEL_EFFECTS_HOLE_LEAK = 0.2;
constexpr double LEAK_RATE = 0.2;
constexpr double FUEL_EFFECTS_FIRE_SWITCH_TAS = 10.0;
constexpr double LEAK_SWITCH_TAS = 20.0;
constexpr double LEAK_FADE_TIME = 3.0;
constexpr double PILOT_HEALTH_TIME = 60.0;
constexpr double TANKS_EXPLOSION_TIME = 60.0;
constexpr double LONG_BURNING_TIME = 120.0;
constexpr int LONG_BURNING_TYPES[2] = {83, 100};
constexpr double KMH = 3.6;
} // namespace

// A wrecked aircraft still passes through the fire bookkeeping, with no fuel pass to set the flags
// again, and skips everything from the engine phases on.
void CPlane::fuelSystemEffects(double dt)
{
  m_Effects.m_bFuelLeak = false;
  m_Effects.m_bFuelFire = false;
  m_Effects.m_dClock += dt;
  shareEffectIds();
  if (!m_bWrecked && m_pAeroplane)
  {
    // The pipeline is asked first, so the classic pass runs only on an aircraft without one.
    if (m_pAeroplane->getPointerToPipelineFuelSystem())
      newFuelSystemEffects();
    else if (m_pAeroplane->getPointerToFuelSystem())
      oldFuelSystemEffects(dt);
    else
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, FUEL_EFFECTS_METHOD,
                                    "The pointer to the Fuel System is NULL!\n\nAirplane model name: \"%s\"", getModelName());
  }
  // Counts unbroken fuel fire: a single step without it starts the count again from zero.
  m_Effects.m_dFuelFireDuration = m_Effects.m_bFuelFire && !m_bWrecked ? m_Effects.m_dFuelFireDuration + dt : 0.0;
  enginesEffects(dt);
  updateFireConsequences(dt);
  checkFuelTanksExplosions();
  if (m_bWrecked)
    return;
  advanceEnginePhases(dt);
  // Takes the flow speed from the first propulsion type present, in this order, and stores zero
  // for an engine with none, so no old speed remains for the air wash call that follows.
  for (int i = 0; i < MAX_ENGINES && i < AIR_WASHES; ++i)
  {
    const SPlaneEngine& engine = m_Engines[i];
    double wind = 0.0;
    if (engine.m_pAirscrew)
      wind = engine.m_pAirscrew->getAxisWind();
    else if (engine.m_pTurboJetEngine)
      wind = engine.m_pTurboJetEngine->getParameters().getAirFlowSpeed();
    else if (engine.m_pPulseJetEngine)
      wind = engine.m_pPulseJetEngine->getParameters().getAirFlowSpeed();
    m_EngineAirWash[i].m_dAxisWind = wind;
  }
  setEnginesAirWashData(dt);
  setEnginesCondensationTrailsData(dt);
  calcSmokeGeneratorBombholderlData();
  smokeGeneratorLevel(dt);
  // The level is passed by value, so smokeGeneratorLevel has to run before this call for the
  // trails to get the current one.
  createSmokeGeneratorTrailsEffects(float(m_Effects.m_dSmokeLevel), m_Effects.m_Active, m_Effects.m_Holders);
  setGroundTrail(dt);
}

// Advances the fire and leak of each classic tank, all drawing on one fuel system. It does not
// start a fire: a level below VISIBLE is set to zero, so ignition has to come from outside with at
// least 0.01. The caller guarantees m_pAeroplane and its fuel system.
void CPlane::oldFuelSystemEffects(double dt)
{
  TVK::CFuelSystem* fuel = m_pAeroplane->getPointerToFuelSystem();
  const bool airborne = m_pAeroplane->getInFlightTimer() > FUEL_EFFECTS_AIRBORNE_TIME;
  // A fuel value of 50 or more counts as full. The fraction is read once, so fuel burned by one
  // tank in this pass affects the others' limits only in the next step.
  const double fraction = std::min(fuel->getFuel() * FUEL_SCALE, 1.0);
  // Once per pass, when first needed.
  double knockDown = -1.0, factor = -1.0, tas = -1.0;
  auto trueAirspeed = [&] {
    if (tas < 0.0)
    {
      const double centre[3] = {};
      double wind = 0.0;
      tas = 0.0;
      calcTrueAirSpeedAndWindComponent(centre, tas, wind);
    }
    return tas;
  };
  std::uint32_t set = 0, clear = 0;
  for (int d = 0; d < CLASSIC_TANK_IDS_SLOTS && d < SAeroplaneFragment::FUEL_TANKS; ++d)
  {
    SClassicTankSlot& slot = m_ClassicTanks[d];
    if (slot.m_aiIds[0] < 0 && slot.m_aiIds[1] < 0)
      continue;
    const int index = slot.m_iPart;
    TVK::CItem* item = index >= 0 && index < int(m_nItems) && m_ppItems ? m_ppItems[index] : nullptr;
    // A bad index also ends up as a null item, so past this check the index can be used on
    // m_abItemExists.
    if (!item)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, OLD_METHOD,
                                    "Can not get the pointer to the Item for fuel tank %i!", d + 1);
      continue;
    }
    const bool destroyed = !m_abItemExists[index] || item->getLife() <= 0.0;
    SAeroplaneFragment::SFuelTankEffect& shown = m_fragmentState.m_FuelTanks[d];
    double& intensity = slot.m_dFireLevel;
    if (intensity < VISIBLE)
      intensity = 0.0;
    else
    {
      // A destroyed part loses its fire at 3.3 per second, so even a full one is gone in about 0.3
      // seconds. Otherwise the fire grows by 0.099 per second, about ten seconds from barely
      // visible to full.
      double g = destroyed ? FIRE_DESTROYED : FIRE_GROWTH;
      if (g > 0.0)
      {
        // Airflow works best on a young fire: the weight is 2 at the start, 1 after 30 seconds and
        // 0 from 60 seconds on, when the fire can no longer be blown out.
        const double m = std::max((KNOCK_DOWN_TIME - m_Effects.m_dFuelFireDuration) / KNOCK_DOWN_TIME + 1.0, 0.0);
        if (m > 0.0)
        {
          if (knockDown < 0.0)
            knockDown = calcSideSlipRate();
          // The fire shrinks once knockDown * m exceeds 1. At the start of a fire a rate of 0.5
          // only holds it steady, and a rate of 1 turns growth of 0.099 into an equal loss.
          g -= g * knockDown * m;
        }
      }
      intensity += dt * g;
      // Remaining fuel limits the fire: up to 1.0 with a full fraction, 0.7 at 0.4 and 0.5 when
      // empty. A destroyed part is only fading, so it needs no limit.
      if (!destroyed)
        intensity = std::min(intensity, (fraction + 1.0) * 0.5);
      if (intensity < VISIBLE)
        intensity = 0.0;
    }
    if (intensity > 0.0)
    {
      m_Effects.m_bFuelFire = true;
      item->getDamageModel().setFire(destroyed ? 0.0 : intensity);
      // A full fire burns 5 units per second from the common supply, and several burning tanks add
      // up. The floor keeps the fuel from going negative.
      if (!destroyed)
        fuel->setFuel(std::max(fuel->getFuel() - dt * intensity * FUEL_BURN, 0.0), true);
      FX_animation(airborne, FUEL_EFFECTS_FIRE_SWITCH_TAS, trueAirspeed(), intensity, shown.m_dFire);
    }
    else
      shown.m_dFire = 0.0;
    m_Effects.m_TankFire[d] = intensity;
    (intensity > 0.0 ? set : clear) |= 1u << (FUEL_EFFECTS_FIRE_BIT + d);
    // Four tanks share one command, so the fifth tank goes to the next command, byte 0.
    setCommandByte(CMD_FIRE_BYTES + d / 4, d % 4, float(intensity), FUEL_EFFECTS_BYTE_FLAGS);
    double u = 0.0;
    if (!destroyed)
    {
      if (factor < 0.0)
        factor = getFireDurationFactor();
      // Three holes at half the fuel fraction and a factor of 1 give 0.6 * 0.5 = 0.3; five holes
      // or more count as 1.
      u = std::min(slot.m_iHoles * FUEL_EFFECTS_HOLE_LEAK, 1.0) * fraction * factor;
      if (u > VISIBLE)
        m_Effects.m_bFuelLeak = true;
      else
        u = 0.0;
    }
    double& level = m_Effects.m_TankLeak[d];
    // Only the shown leak is filtered. The bit and the byte below use the unfiltered u, so they
    // report the end of a leak while the picture still fades.
    TVK::CLinearFilter::linearIncrement(level, u, LEAK_RATE, dt, false);
    if (level > 0.0)
      FX_animation(false, LEAK_SWITCH_TAS, trueAirspeed(), level, shown.m_dLeak);
    else
      shown.m_dLeak = 0.0;
    (u > VISIBLE ? set : clear) |= 1u << d;
    setCommandByte(CMD_LEAK_BYTES + d / 4, d % 4, float(u), FUEL_EFFECTS_BYTE_FLAGS);
  }
  if (set || clear)
    setCommandBits(CMD_FUEL_EFFECTS, set, clear, FUEL_EFFECTS_EFFECT_FLAGS);
}

// The airflow's knock-down rate of a tank fire from the equivalent airspeed and the sideslip.
double CPlane::calcSideSlipRate() const
{
  const TVK::SInstruments* instruments = m_pAeroplane->getPointerToInstruments();
  if (!instruments)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, "SimulationSystem::CPlane::calcSideSlipRate",
                                  "Can not get the pointer to the Instruments!\n\nAirplane model name: \"%s\"",
                                  getModelName());
    // A zero rate lets the fire grow as if there were no airflow.
    return 0.0;
  }
  double alpha = 0.0, beta = 0.0;
  m_pAeroplane->calcAnglesOfAttackAndSlipInCoG(alpha, beta, false);
  return TVK::CTank::calcFlameKnockingDownRate(instruments->m_dEAS, beta);
}

// Rebuilds the effects from the pipeline's own list in every step, so no filter is applied here
// and an entry's value starts from zero each time. The caller guarantees that the pipeline exists.
void CPlane::newFuelSystemEffects()
{
  TVK::CPipelineSystem* pipeline = m_pAeroplane->getPointerToPipelineFuelSystem();
  // Leaks give way to fire: after 1.5 seconds of fire on board they are halved, and from 3 seconds
  // on they are hidden. Engine fires count too, since this is the duration for the whole aircraft.
  const double fade = std::min(m_Effects.m_dFireOnBoardDuration / LEAK_FADE_TIME, 1.0);
  const bool airborne = m_pAeroplane->getInFlightTimer() > FUEL_EFFECTS_AIRBORNE_TIME;
  double tas = -1.0;
  std::uint32_t set = 0, clear = 0;
  const std::vector<TVK::SPipelineVFX>& list = pipeline->getVFX();
  // Leaks go first and fires second, so if both use the same argument, the fire's value is the one
  // left in m_PipelineEffects.
  for (std::int32_t kind : {SPipelineEffect::KIND_LEAK, SPipelineEffect::KIND_FIRE})
    for (std::size_t key = 0; key < list.size(); ++key)
    {
      const TVK::SPipelineVFX& entry = list[key];
      if (entry.m_iKind != kind)
        continue;
      const bool leak = kind == SPipelineEffect::KIND_LEAK;
      double intensity = leak ? entry.m_dIntensity * (1.0 - fade) : entry.m_dIntensity;
      double value = 0.0;
      if (intensity >= VISIBLE)
      {
        (leak ? m_Effects.m_bFuelLeak : m_Effects.m_bFuelFire) = true;
        // An entry without an argument still sets the fire or leak flag, but gets no animation and
        // sends no command.
        if (entry.m_iArgument >= 0)
        {
          if (tas < 0.0)
          {
            const double centre[3] = {};
            double wind = 0.0;
            tas = 0.0;
            calcTrueAirSpeedAndWindComponent(centre, tas, wind);
          }
          FX_animation(leak ? false : airborne, leak ? LEAK_SWITCH_TAS : FUEL_EFFECTS_FIRE_SWITCH_TAS, tas, intensity, value);
        }
      }
      else
        intensity = 0.0;
      // The key is the entry's position in the list, so the stored record is overwritten whenever
      // another entry takes that position.
      SPipelineEffect& kept = m_Effects.m_Pipeline[std::int32_t(key)];
      kept = {kind, entry.m_iArgument, intensity, value};
      if (entry.m_iArgument >= 0)
        m_fragmentState.m_PipelineEffects[entry.m_iArgument] = value;
      if (entry.m_iArgument < 0)
        continue;
      const int t = entry.m_iType;
      // The type selects the bit and the byte, so it must stay within 0 to 7: a leak of type 8
      // would land on the first fire bit. The entry's local value is already stored by now; only
      // its command is skipped.
      if (t < 0 || t >= MAX_EFFECTS)
      {
        TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, NEW_METHOD,
                                      "Only maximum %i effects are supported here!", MAX_EFFECTS);
        continue;
      }
      (intensity >= VISIBLE ? set : clear) |= 1u << (leak ? t : FUEL_EFFECTS_FIRE_BIT + t);
      setCommandByte((leak ? CMD_LEAK_BYTES : CMD_FIRE_BYTES) + t / 4, t % 4, float(value), FUEL_EFFECTS_BYTE_FLAGS);
    }
  if (set || clear)
    setCommandBits(CMD_FUEL_EFFECTS, set, clear, FUEL_EFFECTS_EFFECT_FLAGS);
}

// Needs the fuel and engine flags of the current step, so it runs after both passes. The duration
// is advanced at the end, which means the explosion chance uses the time before this step.
void CPlane::updateFireConsequences(double dt)
{
  m_Effects.m_bFireOnBoard = m_Effects.m_bFuelFire || m_Effects.m_bEngineFire;
  ICrewMember* pilot = getPilotBot();
  if (m_Effects.m_bFireOnBoard && pilot)
  {
    bool reaches = false;
    // Any one engine is enough if its fire can reach the pilot and its shown level is above zero.
    for (int i = 0; i < m_nEngines && i < MAX_ENGINES && !reaches; ++i)
      reaches = m_fragmentState.m_Engines[i].m_bFireReachesPilot && m_fragmentState.m_Engines[i].m_dFireLevel > 0.0;
    if (!reaches && m_Effects.m_bFuelFire)
    {
      if (const TVK::CPipelineSystem* pipeline = m_pAeroplane ? m_pAeroplane->getPointerToPipelineFuelSystem() : nullptr)
        reaches = pipeline->isFireInCockpit();
      else
        reaches = m_ClassicTanks[0].m_iPart == 0 && m_ClassicTanks[0].m_dFireLevel > 0.0;
    }
    // Exposure adds up to a health loss of 1 over 60 seconds, whatever the step length or the
    // number of fires.
    if (reaches)
      pilot->reduceHealth(float(dt / PILOT_HEALTH_TIME));
  }
  // Pipeline aircraft are left out because their explosions come from the queue read in
  // checkFuelTanksExplosions.
  if (m_Effects.m_bFuelFire && m_pAeroplane && !m_pAeroplane->getPointerToPipelineFuelSystem())
  {
    const bool longBurning = m_planeType == LONG_BURNING_TYPES[0] || m_planeType == LONG_BURNING_TYPES[1];
    const double c = longBurning ? LONG_BURNING_TIME : TANKS_EXPLOSION_TIME;
    // The chance grows with the time on fire: 30 seconds in, a step of 0.02 gives 30 / 60 * 0.02 /
    // 60, about 0.00017. The longer constant of 120 makes it a quarter of that at the same moment.
    if (TVK::CRandomizer::instance()->isEvent(float(m_Effects.m_dFireOnBoardDuration / c * (dt / c))))
      explosionFuelTanks(-1);
  }
  m_Effects.m_dFireOnBoardDuration = m_Effects.m_bFireOnBoard ? m_Effects.m_dFireOnBoardDuration + dt : 0.0;
  m_dBurningTime = m_Effects.m_dFireOnBoardDuration;
}

// The pipeline's queued tank explosions, each made once and freed.
void CPlane::checkFuelTanksExplosions()
{
  TVK::CPipelineSystem* pipeline = m_pAeroplane ? m_pAeroplane->getPointerToPipelineFuelSystem() : nullptr;
  if (!pipeline)
    return;
  for (const TVK::STankExplosion& explosion : pipeline->getTankExplosions())
  {
    double point[3] = {explosion.m_Position.x, explosion.m_Position.y, explosion.m_Position.z};
    spawnFuelTankExplosion(point, float(explosion.m_dStrength), -1);
  }
  // Freed only after the loop, which still reads the queue; entries left in it would explode again
  // in the next step.
  pipeline->freeTankExplosions();
}

double CPlane::getFuelFireDuration() const
{
  return m_Effects.m_dFuelFireDuration;
}

double CPlane::engineFireLevelsSum() const
{
  // Adds the filtered levels, so a fading fire still counts and several engines can bring the sum
  // above 1.
  double sum = 0.0;
  for (int i = 0; i < m_nEngines && i < MAX_ENGINES; ++i)
    sum += m_fragmentState.m_Engines[i].m_dFireLevel;
  return sum;
}
} // namespace SimulationSystem
