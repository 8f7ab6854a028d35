// The engines' trail effects and the dust or spray each airscrew's slipstream raises from the
// ground under it.
#include "aircraft/object/Plane.h"

#include "effects/batch/BatchAllocator.h"
#include "effects/batch/FreeEffect.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/Orientation.h"
#include "interfaces/flightmodel/PistonEngine.h"
#include "interfaces/flightmodel/Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace SimulationSystem
{
namespace
{
constexpr const char* TRAIL_SCRIPTS[2] = {"LuaScripts\\WorldObjects\\Trash\\PlaneTrailedEffect.txt",
                                          "LuaScripts\\WorldObjects\\Trash\\PlaneTrailedInversion.txt"};
constexpr const char* RANGE_TEXT = "Engine number is out of range: [1...%i]!\nnumEngine = %i\nAirplane model name: \"%s\"";
// Any radius at or below this is no air-wash data.
constexpr double NO_DATA_RADIUS = -0.5;
// Below this height the ground's surface is looked at; the wash fades out up to it.
constexpr double WASH_HEIGHT = 10.0;
constexpr double WASH_FADE_PER_METRE = 0.1;
constexpr double PISTON_WIND_FACTOR = 0.05;
constexpr double JET_WIND_FACTOR = 1.0 / 300.0;
constexpr double MIN_INTENSITY = 0.05;
constexpr double TURNING_RPM = 120.0;
constexpr std::uint16_t WASH_KIND = 0xC512;

void releaseTrails(SPlaneEngine& engine, const CBatchFactory* factory)
{
  for (CFreeEffectHandle& trail : engine.m_Trails)
    trail.release(factory);
}

// The wash's strength: fading with height, by the slipstream along the axis, with a floor while
// the airscrew turns or a jet runs; nothing over water. A still airscrew raises nothing: the wind
// or the aircraft's own speed alone would otherwise show a wash through its axis wind.
double washIntensity(const CEngineAirWash& wash, const SPlaneEngine& engine, bool running, double height)
{
  const bool jet = engine.m_pTurboJetEngine || engine.m_pPulseJetEngine;
  const double rpm = engine.m_pEngine ? engine.m_pEngine->getRPM(1) : 0.0;
  const bool blowing = std::fabs(rpm) > TURNING_RPM || (jet && running);
  if (wash.m_bWater || !blowing)
    return 0.0;
  const double factor = engine.m_pPistonEngine ? PISTON_WIND_FACTOR : JET_WIND_FACTOR;
  const double intensity = std::max(1.0 - WASH_FADE_PER_METRE * height, 0.0) * wash.m_dAxisWind * factor;
  return std::max(TVK::CMathematics::limitValue(intensity, 1.0), MIN_INTENSITY);
}
// Along the aircraft's heading, laid on the ground plane of the normal.
void orientAlongGround(SBatchObject& effect, const double forward[3], const TVK::CVector3D& normal)
{
  const TVK::CVector3D along(forward[0], -(normal.x * forward[0] + normal.z * forward[2]), forward[2]);
  double yaw = 0.0, pitch = 0.0;
  TVK::CDirectionMethods::calcAzimuthAndElevationByVector3D(along, yaw, pitch);
  double rows[3][3];
  TVK::COrientationMethods::calcRotationMatrixByAngles(yaw, pitch, 0.0, rows);
  float matrix[16] = {};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      matrix[r * 4 + c] = float(rows[r][c]);
  matrix[15] = 1.0f;
  setBatchObjectOrientation(&effect, matrix);
}
} // namespace

// The heading every wash of one step lies along, and the last orientation made from it: engines
// over the same ground plane share it, which spares the trigonometry of all but the first.
struct SAirWashHeading
{
  double m_Forward[3] = {};
  bool m_bOriented = false;
  double m_NormalX = 0.0;
  double m_NormalZ = 0.0;
  float m_Orientation[4] = {};

  void orient(SBatchObject& effect, const TVK::CVector3D& normal)
  {
    if (!m_bOriented || normal.x != m_NormalX || normal.z != m_NormalZ)
    {
      orientAlongGround(effect, m_Forward, normal);
      std::copy(std::begin(effect.m_Orientation), std::end(effect.m_Orientation), m_Orientation);
      m_NormalX = normal.x;
      m_NormalZ = normal.z;
      m_bOriented = true;
      return;
    }
    std::copy(std::begin(m_Orientation), std::end(m_Orientation), effect.m_Orientation);
  }
};

const CBatchFactory* CPlane::getBatchFactory() const
{
  if (!m_bBatchAllocatorLooked)
  {
    m_pBatchAllocator = dynamic_cast<const IBatchAllocator*>(getWorld());
    m_bBatchAllocatorLooked = true;
  }
  return m_pBatchAllocator ? m_pBatchAllocator->getBatchFactory() : nullptr;
}

void CPlane::createEngineTrailsEffects(int engine, const CBatchFactory* factory)
{
  if (engine < 1 || engine > std::min(m_nEngines, int(MAX_ENGINES)))
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__,
                                  "SimulationSystem::CPlane::createEngineTrailsEffects", RANGE_TEXT, m_nEngines, engine,
                                  getModelName());
    return;
  }
  if (m_EngineAirWash[engine - 1].m_dRadius < NO_DATA_RADIUS)
  {
    deleteEngineTrailsEffects(engine);
    TVK::CDebugInfo::errorMessage(9, 1, 1, __LINE__, "SimulationSystem::CPlane::createEngineTrailsEffects",
                                  "Propeller data for the Engine #%i is not initialized!\n\nAirplane model name: \"%s\"",
                                  engine, getModelName());
    return;
  }
  if (!factory)
    return;
  for (int k = 0; k < 2; ++k)
    if (CFreeEffectHandle& trail = m_Engines[engine - 1].m_Trails[k]; !trail.get(factory))
      trail.create(getWorld(), factory, TRAIL_SCRIPTS[k]);
}

void CPlane::deleteEngineTrailsEffects(int engine)
{
  if (engine < 1 || engine > std::min(m_nEngines, int(MAX_ENGINES)))
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__,
                                  "SimulationSystem::CPlane::deleteEngineTrailsEffects", RANGE_TEXT, m_nEngines, engine,
                                  getModelName());
    return;
  }
  SPlaneEngine& record = m_Engines[engine - 1];
  if (record.m_Trails[0].isHeld() || record.m_Trails[1].isHeld())
    releaseTrails(record, getBatchFactory());
}

void CPlane::deleteAllEnginesTrailsEffects()
{
  // The world is asked only while an effect is held: the last release may come after it.
  const bool held = std::any_of(std::begin(m_Engines), std::end(m_Engines), [](const SPlaneEngine& engine) {
    return engine.m_Trails[0].isHeld() || engine.m_Trails[1].isHeld();
  });
  if (!held)
    return;
  const CBatchFactory* factory = getBatchFactory();
  for (SPlaneEngine& engine : m_Engines)
    releaseTrails(engine, factory);
}

std::int32_t CPlane::calcEngineTrueAirSpeedAndWindComponent(int engine, double& tas, double& wind) const
{
  if (engine < 1 || engine > std::min(m_nEngines, int(MAX_ENGINES)))
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__,
                                  "SimulationSystem::CPlane::calcEngineTrueAirSpeedAndWindComponent",
                                  "Input numEngine is out of range: [1...%i]! numEngine = %i\n\nAirplane model name: \"%s\"",
                                  m_nEngines, engine, getModelName());
    return TVK::RESULT_OUT_OF_RANGE;
  }
  const CEngineAirWash& wash = m_EngineAirWash[engine - 1];
  // Behind an airscrew its slipstream; a jet's intake sees the air ahead.
  const double point[3] = {wash.m_Position[0] + (wash.m_dRadius > 0.0 ? -1.0 : 1.0), wash.m_Position[1],
                           wash.m_Position[2]};
  return calcTrueAirSpeedAndWindComponent(point, tas, wind);
}

void CPlane::setEnginesAirWashData(double dt)
{
  for (CEngineAirWash& wash : m_EngineAirWash)
    if (wash.m_dRadius > NO_DATA_RADIUS)
      wash.m_Timer.simulate(dt);
  const CBatchFactory* factory = getBatchFactory();
  if (!factory)
  {
    deleteAllEnginesTrailsEffects();
    return;
  }
  SAirWashHeading heading;
  bool headingTaken = false;
  for (int j = 0; j < MAX_ENGINES; ++j)
    if (SBatchFreeEffectRecord* effect = m_Engines[j].m_Trails[0].get(factory))
    {
      if (!headingTaken)
      {
        static constexpr double AHEAD[3] = {1.0, 0.0, 0.0};
        calcVector3D_wcsByVector3D_ocs(AHEAD, heading.m_Forward);
        headingTaken = true;
      }
      placeAirWash(j, *effect, heading);
    }
}

void CPlane::placeAirWash(int j, SBatchFreeEffectRecord& effect, SAirWashHeading& heading)
{
  CEngineAirWash& wash = m_EngineAirWash[j];
  calcPosition_wcsByPosition_ocs(wash.m_Position, wash.m_WorldPosition);
  for (int c = 0; c < 3; ++c)
    effect.m_Position[c] = wash.m_WorldPosition[c];
  TVK::CVector3D ground(wash.m_WorldPosition);
  TVK::CNormal3D normal;
  if (m_pTerrain)
    m_pTerrain->getGeneralSurfacePoint(wash.m_WorldPosition[0], wash.m_WorldPosition[2], ground, normal);
  else
    TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, "SimulationSystem::CPlane::setEnginesAirWashData",
                                  "ASSERTE!");
  const double height = wash.m_WorldPosition[1] - ground.y;
  // The timer paces the surface queries; it is drained every step so that its periods do not
  // pile up while the engine is high.
  if (wash.m_Timer.isEvent(true) && height < WASH_HEIGHT && m_pTerrain)
    wash.m_bWater = m_pTerrain->getTerrainSurfaceType(wash.m_WorldPosition[0], wash.m_WorldPosition[2]) ==
                    TVK::SURFACE_WATER;
  const double intensity = washIntensity(wash, m_Engines[j], m_abEngineRunning[j], height);
  effect.m_Position[1] = ground.y;
  effect.m_ArgValues[0] = std::uint8_t(intensity * 255.0);
  effect.m_ArgIds[0] = std::int16_t(WASH_KIND);
  heading.orient(effect, normal.vector());
}
} // namespace SimulationSystem
