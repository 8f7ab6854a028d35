// The trails an aircraft leaves: the engines' condensation trails in cold air at speed, and the
// dust or spray its fuselage throws up while it slides on the ground.
#include "aircraft/object/Plane.h"

#include "effects/batch/FreeEffect.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Filters.h"
#include "interfaces/flightmodel/JetEngineParameters.h"
#include "interfaces/flightmodel/PistonEngine.h"
#include "interfaces/flightmodel/PulseJetEngine.h"
#include "interfaces/flightmodel/Terrain.h"
#include "interfaces/flightmodel/TurboJetEngine.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr const char* CONTRAIL_METHOD = "SimulationSystem::CPlane::setEnginesCondensationTrailsData";
constexpr const char* TRAIL_METHOD = "SimulationSystem::CPlane::setGroundTrail";
constexpr const char* GROUND_TRAIL_SCRIPT = "LuaScripts\\WorldObjects\\Trash\\PlaneTrailedFuselage.txt";
constexpr int CONTRAIL = 1;
constexpr std::uint16_t CONTRAIL_KIND = 57100;
constexpr double TRAIL_EFFECTS_KMH = 3.6;
constexpr double CONTRAIL_SPEED_KMH = 20.0;
// One over 330: the speed share grows from 0 at 20 km/h to 1 at 350 km/h.
constexpr double CONTRAIL_SPEED_SCALE = 0.0030303030303030303;
// Contrails form below −30 °C and are full at −40 °C.
constexpr double CONTRAIL_CELSIUS = -30.0;
constexpr double CONTRAIL_CELSIUS_SCALE = 0.1;
constexpr double PISTON_TAIL = 2.0;
constexpr double TRAIL_EFFECTS_LAG = 0.1;
// Air consumption at which a piston engine's share is 0 and 1; the jet pair below works the same
// way.
constexpr double PISTON_AIR[2] = {0.1, 1.2};
constexpr double JET_AIR[2] = {2.0, 20.0};
constexpr double CONTRAIL_RATE = 1.0;
constexpr std::uint16_t GROUND_TRAIL_KIND = 50460;
constexpr float GROUND_TRAIL_LINGER = 30.0f;
constexpr double TRAIL_CHECK = 0.1;
constexpr double TRAIL_START_KMH = 5.0;
constexpr double TRAIL_FULL_KMH = 100.0;
// One over 95, the span from the start speed of 5 km/h to the full speed of 100 km/h.
constexpr double TRAIL_SPEED_SCALE = 0.010526316;
constexpr double TRAIL_REACTION = 3.0;
constexpr double TRAIL_RESPONSE = 10.0;
constexpr double SOUND_SPEED_LIMIT = 60.0;
constexpr int TERRAIN_CODE_SPRAY[2] = {7, 9};

// The clamp comes before the conversion because a value outside 0..1 would wrap in the byte. The
// fraction is cut off, so 0.5 gives 127.
std::uint8_t intensityByte(double value)
{
  return std::uint8_t(int(std::clamp(value, 0.0, 1.0) * 255.0));
}

// The share of its full contrail an engine's air consumption gives, up to 1.
double airConsumptionShare(double air, const double range[2])
{
  // Only the top is limited. A piston engine at 0.05 gives about -0.045, so users must clamp the
  // result before it becomes a byte.
  return std::min((air - range[0]) / (range[1] - range[0]), 1.0);
}
} // namespace

// Works in three passes: it places the trails, moves each engine's own intensity towards its
// target, then multiplies by what the air allows. The intensities live in m_Effects between calls,
// so the smoothing depends on a call per step with the true dt.
void CPlane::setEnginesCondensationTrailsData(double dt)
{
  const CBatchFactory* factory = getBatchFactory();
  Vec3f wind;
  getTrueAirSpeed_wcs(wind);
  for (int j = 0; j < std::min(m_nEngines, int(MAX_ENGINES)); ++j)
    if (SBatchFreeEffectRecord* trail = m_Engines[j].m_Trails[CONTRAIL].get(factory))
    {
      // The trail starts at the engine's air wash position in aircraft coordinates. Piston engines
      // are moved 2 units back along the aircraft's x axis before the change to world coordinates.
      double point[3] = {m_EngineAirWash[j].m_Position[0], m_EngineAirWash[j].m_Position[1],
                         m_EngineAirWash[j].m_Position[2]};
      if (m_Engines[j].m_pPistonEngine)
        point[0] -= PISTON_TAIL;
      calcPosition_wcsByPosition_ocs(point, trail->m_Position);
      const float lag[3] = {wind.x, wind.y, wind.z};
      for (int c = 0; c < 3; ++c)
        trail->m_Position[c] -= TRAIL_EFFECTS_LAG * lag[c];
    }
  // Asked once for all engines, because the call also advances the random term by dt; asking per
  // engine would run it too fast.
  const double factor = contrailFactor(dt);
  for (int j = 0; j < int(MAX_ENGINES); ++j)
  {
    double& intensity = m_Effects.m_Contrails[j];
    const SPlaneEngine& engine = m_Engines[j];
    if (j >= m_nEngines || !engine.m_pEngine)
    {
      // An engine that is absent drops to 0 at once, without the ramp, so nothing is left over for
      // the last pass.
      intensity = 0.0;
      continue;
    }
    // An image holds only SNetImageState::ENGINES engines. The index test comes first and keeps
    // higher numbers from reading past that array; they count as stopped.
    const bool running = isNetworkReplica() ? j < SNetImageState::ENGINES && m_Net.m_Engines[j].m_bRunning
                                            : m_abEngineRunning[j];
    // A replica is tested before the engine types: a running engine there aims at the full value
    // and its air consumption is not asked for.
    double target = 0.0;
    if (!running)
      target = 0.0;
    else if (isNetworkReplica())
      target = 1.0;
    else if (engine.m_pPistonEngine)
      target = airConsumptionShare(engine.m_pPistonEngine->getAirConsumption(), PISTON_AIR);
    else if (engine.m_pTurboJetEngine)
      target = airConsumptionShare(engine.m_pTurboJetEngine->getParameters().getAirConsumption(), JET_AIR);
    else if (engine.m_pPulseJetEngine)
      target = airConsumptionShare(engine.m_pPulseJetEngine->getParameters().getAirConsumption(), JET_AIR);
    else
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, CONTRAIL_METHOD,
                                    "The type of the Engine #%i is undefined!\n\nAirplane model name: \"%s\"", j + 1,
                                    getModelName());
      intensity = 0.0;
      continue;
    }
    // At a rate of 1 a second the intensity needs a full second from 0 to 1, or 0.02 for a 0.02 s
    // step.
    TVK::CLinearFilter::linearIncrement(intensity, target, CONTRAIL_RATE, dt, false);
  }
  for (int j = 0; j < int(MAX_ENGINES); ++j)
  {
    // Kept within 0..1: a negative value would wrap to a dense trail in the byte.
    const double value = std::clamp(factor * m_Effects.m_Contrails[j], 0.0, 1.0);
    // Stored before the trail is looked up, so the fragment state gets the value even when the
    // engine has no trail.
    m_fragmentState.m_Engines[j].m_dContrail = value;
    if (SBatchFreeEffectRecord* trail = m_Engines[j].m_Trails[CONTRAIL].get(factory))
    {
      // 57100 does not fit a signed 16-bit number. It is stored as -8436, which has the same bits.
      trail->m_ArgIds[0] = std::int16_t(CONTRAIL_KIND);
      trail->m_ArgValues[0] = intensityByte(value);
    }
  }
}

// How much of a contrail the air allows: speed, then cold with its random term; never below 0.
double CPlane::contrailFactor(double dt)
{
  if (m_Net.m_bHidden)
    return 0.0;
  // At 185 km/h this gives (185 - 20) / 330 = 0.5. At 20 km/h or less the method leaves before the
  // atmosphere is needed.
  double c = std::min((double(getTAS()) * TRAIL_EFFECTS_KMH - CONTRAIL_SPEED_KMH) * CONTRAIL_SPEED_SCALE, 1.0);
  if (c <= 0.0)
    return 0.0;
  if (!m_pAtmosphere)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, CONTRAIL_METHOD,
                                  "The pointer to the Atmosphere is NULL!\n\nAirplane model name: \"%s\"", getModelName());
    return 0.0;
  }
  const double celsius =
    m_pAtmosphere->getTemperatureAtAltitude(getWorldMatrix().m[3][1]) + TVK::g_AbsoluteNullTemperature;
  // Gives 0.5 at -35 °C and 1 at -40 °C or colder. Above -30 °C it is negative, the random term is
  // skipped and the final limit returns 0.
  double k = std::min(-(celsius - CONTRAIL_CELSIUS) * CONTRAIL_CELSIUS_SCALE, 1.0);
  if (k > 0.0)
  {
    // Made on the first step that is cold and fast enough, then kept, so its random course goes on
    // between calls.
    if (!m_Effects.m_pContrailRandomizer)
    {
      m_Effects.m_pContrailRandomizer = std::make_unique<TVK::CSimulatedRandomizer>();
      m_Effects.m_pContrailRandomizer->init(1.0, 20.0, 1.0);
    }
    m_Effects.m_pContrailRandomizer->simulate(dt);
    // The factor k * k - 1 is 0 at full cold, so the random term fades out there. With k = 0.5 and
    // a random value of 0.4 the result is 0.5 - 0.3 = 0.2. It can fall below 0, which the return
    // line catches.
    k = std::min(k + m_Effects.m_pContrailRandomizer->getRandomValue() * (k * k - 1.0), 1.0);
  }
  return std::max(c * k, 0.0);
}

// The owner works out the trail from speed and ground reaction; a replica takes it from
// m_Net.m_dTrailingSmoke, which must be set before the call. The ground may then cancel it, and
// only after that do the sound, m_fGroundTrail and the drawn effect get the value.
void CPlane::setGroundTrail(double dt)
{
  SPlaneEffectsState& state = m_Effects;
  state.m_dTrailTimer += dt;
  const Vec3f velocity = getVelocity();
  const double speed = std::sqrt(double(velocity.x) * velocity.x + double(velocity.y) * velocity.y +
                                 double(velocity.z) * velocity.z);
  if (!isNetworkReplica() && m_pAeroplane)
  {
    const double k = std::min(speed * TRAIL_EFFECTS_KMH, TRAIL_FULL_KMH);
    // At 52.5 km/h this gives 47.5 / 95 = 0.5.
    const double f = k > TRAIL_START_KMH ? (k - TRAIL_START_KMH) * TRAIL_SPEED_SCALE : 0.0;
    // The reaction counts up to 3, so 1.5 gives one half; together with a speed share of 0.5 the
    // target is 0.25.
    const double n = f * std::clamp(m_pAeroplane->getBodyGroundReactionNormailzed(), 0.0, TRAIL_REACTION) / TRAIL_REACTION;
    // Written as a negation so that a NaN also ends the trail. The trail stops at once but builds
    // up gradually: a 0.02 s step covers a fifth of the gap, and the limit of 1 keeps a long step
    // from overshooting.
    if (!(n > 0.0))
      state.m_fTrail = 0.0f;
    else
      state.m_fTrail += float((n - state.m_fTrail) * std::min(TRAIL_RESPONSE * dt, 1.0));
  }
  else if (isNetworkReplica())
    state.m_fTrail = float(std::clamp(m_Net.m_dTrailingSmoke, 0.0, 1.0));
  // The default must be set before groundTrailSurface, which replaces it for spray, water or a
  // deck.
  m_Sound.m_dTrailSurface = 1.0;
  if (state.m_fTrail > 0.0f)
    groundTrailSurface();
  m_Sound.m_dTrailLevel = state.m_fTrail;
  m_Sound.m_dTrailSpeed = std::clamp(speed, 0.0, SOUND_SPEED_LIMIT);
  m_fGroundTrail = state.m_fTrail;
  // Called for a zero trail too, so the effect keeps following the aircraft and receives the zero.
  placeGroundTrail();
}

// What the ground under the aircraft makes of the trail: spray over some water, none over water
// or a deck.
void CPlane::groundTrailSurface()
{
  SPlaneEffectsState& state = m_Effects;
  if (!m_pTerrain)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, TRAIL_METHOD, "ASSERTE!");
    return;
  }
  // The terrain is looked up at most every 0.1 s and the last answer serves in between. The timer
  // also runs while there is no trail, so a trail that begins after a pause gets a fresh look-up
  // at once.
  if (state.m_dTrailTimer >= TRAIL_CHECK)
  {
    state.m_dTrailTimer = 0.0;
    const Mat4d& world = getWorldMatrix();
    m_pTerrain->getTerrainProperties(world.m[3][0], world.m[3][2], state.m_TrailTerrain);
  }
  const TVK::STerrainProperties& terrain = state.m_TrailTerrain;
  // Tested before the water kind, so ground with either code keeps its trail even if it is also
  // water.
  if (terrain.m_iCode == TERRAIN_CODE_SPRAY[0] || terrain.m_iCode == TERRAIN_CODE_SPRAY[1])
    m_Sound.m_dTrailSurface = 2.0;
  else if (terrain.m_iKind == TVK::TERRAIN_WATER)
  {
    // Clears the stored trail itself, so an owner's smoothing starts again from 0 after the water.
    state.m_fTrail = 0.0f;
    m_Sound.m_dTrailSurface = 3.0;
  }
  else if (terrain.m_iSurface == TVK::SURFACE_DECK)
  {
    state.m_fTrail = 0.0f;
    m_Sound.m_dTrailSurface = 0.0;
  }
}

void CPlane::placeGroundTrail()
{
  SPlaneEffectsState& state = m_Effects;
  const CBatchFactory* factory = getBatchFactory();
  if (!factory)
  {
    // There is no factory to give the trail back to, so the handle only drops it.
    state.m_GroundTrail.forget();
    return;
  }
  SBatchFreeEffectRecord* trail = state.m_GroundTrail.get(factory);
  if (!trail)
  {
    if (!state.m_GroundTrail.create(getWorld(), factory, GROUND_TRAIL_SCRIPT))
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, TRAIL_METHOD, "ASSERTE!");
      return;
    }
    trail = state.m_GroundTrail.get(factory);
    // Set once, when the trail is made; later calls find the existing record and skip this branch.
    trail->m_fReleaseDelay = GROUND_TRAIL_LINGER;
  }
  const Mat4d& world = getWorldMatrix();
  trail->m_Position[0] = world.m[3][0];
  trail->m_Position[1] = world.m[3][1];
  trail->m_Position[2] = world.m[3][2];
  // The aircraft's own height is replaced by that of the surface below it, so the trail lies on
  // the ground. Without terrain the aircraft's height stays.
  if (m_pTerrain)
    trail->m_Position[1] = m_pTerrain->getGeneralSurfaceHeight(world.m[3][0], world.m[3][2]);
  else
    TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, TRAIL_METHOD, "ASSERTE!");
  // Only the 3 by 3 rotation is copied, row by row into a 4 by 4 array: row 1, column 2 goes to
  // index 6. The translation stays 0, as the position is set separately above.
  float rows[16] = {};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      rows[4 * r + c] = float(world.m[r][c]);
  rows[15] = 1.0f;
  setBatchObjectOrientation(trail, rows);
  for (int p = 0; p < 3; ++p)
  {
    // All three arguments get the same id and intensity. 50460 is stored as -15076, the same 16
    // bits read as signed.
    trail->m_ArgIds[p] = std::int16_t(GROUND_TRAIL_KIND);
    trail->m_ArgValues[p] = intensityByte(state.m_fTrail);
  }
}

void CPlane::releaseGroundTrail()
{
  // The world is asked only while the trail is held: the last release may come after it.
  if (m_Effects.m_GroundTrail.isHeld())
    m_Effects.m_GroundTrail.release(getBatchFactory());
}
} // namespace SimulationSystem
