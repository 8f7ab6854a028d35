// The air-show smoke generators carried on ordnance holders: found once, switched by the bomb
// release, their trails laid behind the holders at the level the switch ramps to.
#include "aircraft/object/Plane.h"

#include "effects/batch/FreeEffect.h"
#include "effects/ordnance/AttachedObject.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Mathematics.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
constexpr const char* SMOKE_SCRIPT = "LuaScripts\\WorldObjects\\Trash\\PlaneTrailedShowSmoke.txt";
constexpr std::int32_t CMD_SMOKE_LEVEL = 2061;
constexpr std::int32_t CMD_SMOKE_ON = 2062;
constexpr std::int32_t CMD_SMOKE_HOLDERS = 2065;
constexpr std::uint16_t SMOKE_FLAGS = 2;
constexpr int SMOKE_KIND_FIRST = 1;
constexpr int SMOKE_KIND_LAST = 6;
constexpr int NO_KIND = -1;
// Trails are made only in the first 3 s of the aircraft's life (150 updates).
constexpr double CREATION_TIME = 3.0;
constexpr double LEVEL_RATE = 0.5;
// Brings a kind of 1 to 6 into the signed 16-bit argument id: kind 1 becomes -8435, kind 6 becomes
// -8430.
constexpr std::int32_t KIND_OFFSET = 8436;
constexpr double SPEED_SCALE = 0.02;
// Together with the scale this makes 5.56 m/s (20 km/h) give 0 and 55.6 m/s (200 km/h) give 1.
constexpr double SPEED_OFFSET = 0.11111111111111112;
constexpr double TRAIL_LAG = 0.015;
constexpr double DENSITY_FLOOR = 0.1;
constexpr double DENSITY_SHARE = 0.9;
} // namespace

// The index is tested before the array is read, so callers may pass a slot's holder number
// unchecked. Kinds outside 1 to 6, NO_KIND among them, do not count.
bool CPlane::isSmokeGeneratorHolder(std::int32_t holder) const
{
  if (!SBombHolder::isHolderIndex(holder))
    return false;
  const std::int32_t kind = m_BombHolders[holder].m_iIsSmokeGenerator;
  return kind >= SMOKE_KIND_FIRST && kind <= SMOKE_KIND_LAST;
}

void CPlane::calcSmokeGeneratorBombholderlData()
{
  SPlaneEffectsState& state = m_Effects;
  if (!state.m_bHoldersScanned)
  {
    // Set before the loop, so the search runs on the first call only: holders must be loaded by
    // then to be found.
    state.m_bHoldersScanned = true;
    for (int h = 0; h < MAX_BOMB_HOLDERS; ++h)
    {
      if (m_BombHolders[h].m_iStatus != BHS_LOADED || !isSmokeGeneratorHolder(h))
        continue;
      // The slot arrays have a fixed size. Surplus generators are reported and left out, the ones
      // already found stay in use.
      if (state.m_iGenerators >= SPlaneEffectsState::SMOKE_GENERATORS)
      {
        TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__,
                                      "SimulationSystem::CPlane::calcSmokeGeneratorBombholderlData", "ASSERTE!");
        break;
      }
      state.m_Holders[state.m_iGenerators] = h;
      state.m_Active[state.m_iGenerators] = true;
      ++state.m_iGenerators;
    }
  }
  if (!state.m_bSmokeActive)
    return;
  for (int g = 0; g < SPlaneEffectsState::SMOKE_GENERATORS; ++g)
  {
    const std::int32_t h = state.m_Holders[g];
    if (SBombHolder::isHolderIndex(h))
    {
      // A generator that has used up its load goes out.
      const SBombHolder& holder = m_BombHolders[h];
      // Only a loaded holder whose object reports a count of 0 goes out. One without an object
      // keeps its flag, since nothing can be counted.
      if (holder.m_iStatus == BHS_LOADED && holder.m_pObject && holder.m_pObject->getOrdnanceCount() == 0 &&
          holder.m_iIsSmokeGenerator != NO_KIND)
        state.m_Active[g] = false;
    }
    // Both values use consecutive ids per slot: 2062 to 2064 hold the switches, which leaves
    // exactly three before the holder numbers begin at 2065.
    setCommandI(CMD_SMOKE_HOLDERS + g, std::uint32_t(h), SMOKE_FLAGS);
    setCommand(CMD_SMOKE_ON + g, state.m_Active[g] ? 1.0f : 0.0f, SMOKE_FLAGS);
  }
}

// The level follows the switch at 0.5 a second while the generators' trails exist.
void CPlane::smokeGeneratorLevel(double dt)
{
  SPlaneEffectsState& state = m_Effects;
  if (!state.m_bSmokeActive)
    return;
  const bool on = m_Release.m_bSmokeOn;
  // The sign of the step and the limit turn together with the switch, so a full ramp takes 2 s
  // either way and may reverse midway from the level reached.
  state.m_dSmokeLevel =
    TVK::CMathematics::increaseValue(state.m_dSmokeLevel, (on ? LEVEL_RATE : -LEVEL_RATE) * dt, on ? 1.0 : 0.0);
  setCommand(CMD_SMOKE_LEVEL, float(state.m_dSmokeLevel), SMOKE_FLAGS);
}

// Works in two stages: trails are created while m_bSmokeActive is false, then placed and shaded on
// each call. Level, switches and holders come from the arguments; only the trail handles and the
// active flag are kept in m_Effects.
void CPlane::createSmokeGeneratorTrailsEffects(float level, const bool active[3], const std::int32_t holders[3])
{
  SPlaneEffectsState& state = m_Effects;
  const CBatchFactory* factory = getBatchFactory();
  if (!state.m_bSmokeActive)
  {
    if (getUpdateCount() * WORLD_STEP_LENGTH >= CREATION_TIME)
      return;
    for (int g = 0; g < SPlaneEffectsState::SMOKE_GENERATORS; ++g)
    {
      if (!active[g] || !isSmokeGeneratorHolder(holders[g]) || state.m_SmokeTrails[g].get(factory) || !factory)
        continue;
      state.m_SmokeTrails[g].create(getWorld(), factory, SMOKE_SCRIPT);
      // This flag also opens smokeGeneratorLevel and the command part of
      // calcSmokeGeneratorBombholderlData, which stay idle until a trail has been made.
      state.m_bSmokeActive = true;
    }
    if (!state.m_bSmokeActive)
      return;
  }
  if (!factory)
  {
    // Without a factory the trails cannot be updated. The handles are released first, then the
    // flag drops, which sends later calls back to the creation stage and its time limit.
    stopSmokeGeneratorEffects();
    state.m_bSmokeActive = false;
    return;
  }
  const double speed = std::min(double(getTAS()) * SPEED_SCALE - SPEED_OFFSET, 1.0);
  // At 30.6 m/s the speed term is 0.5, so full level gives 0.55 and a byte of 140. At standstill
  // the term is -0.111, which cancels the floor and gives no smoke.
  const double density = std::clamp((speed * DENSITY_SHARE + DENSITY_FLOOR) * level, 0.0, 1.0);
  Vec3f wind;
  getTrueAirSpeed_wcs(wind);
  for (int g = 0; g < SPlaneEffectsState::SMOKE_GENERATORS; ++g)
  {
    SBatchFreeEffectRecord* trail = state.m_SmokeTrails[g].get(factory);
    if (!trail || !active[g] || !isSmokeGeneratorHolder(holders[g]))
      continue;
    const SBombHolder& holder = m_BombHolders[holders[g]];
    const double point[3] = {double(holder.m_AttachPos[0]) + holder.m_fSmokeShiftX,
                             double(holder.m_AttachPos[1]) + holder.m_fSmokeShiftY, double(holder.m_AttachPos[2])};
    calcPosition_wcsByPosition_ocs(point, trail->m_Position);
    // Moves the point back along the true airspeed by 0.015 s of travel, 1.5 m at 100 m/s.
    trail->m_Position[0] -= TRAIL_LAG * wind.x;
    trail->m_Position[1] -= TRAIL_LAG * wind.y;
    trail->m_Position[2] -= TRAIL_LAG * wind.z;
    trail->m_ArgIds[0] = std::int16_t(holder.m_iIsSmokeGenerator - KIND_OFFSET);
    trail->m_ArgValues[0] = std::uint8_t(int(density * 255.0));
  }
}

// Leaves m_bSmokeActive as it was; createSmokeGeneratorTrailsEffects clears it itself after
// calling this.
void CPlane::stopSmokeGeneratorEffects()
{
  // The world is asked only while a trail is held: the last release may come after it.
  bool held = false;
  for (const CFreeEffectHandle& trail : m_Effects.m_SmokeTrails)
    held = held || trail.isHeld();
  if (!held)
    return;
  const CBatchFactory* factory = getBatchFactory();
  for (CFreeEffectHandle& trail : m_Effects.m_SmokeTrails)
    trail.release(factory);
}
} // namespace SimulationSystem
