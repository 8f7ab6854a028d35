// The aircraft's end: the fuel tanks' explosion and the whole aircraft's, which hides it a moment
// later.
#include "aircraft/object/Plane.h"
#include "effects/ordnance/AttachedStores.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/Orientation.h"
#include "interfaces/flightmodel/PipelineSystem.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "interfaces/flightmodel/Terrain.h"
#include "objects/BatchObject.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// Runs the aircraft's destruction in two stages on one clock, m_dExplosionTime, which stays below
// -0.5 until an explosion is noticed. Each step either watches for the trigger, from the flight
// model or, on a replica, from a network bit, or advances the clock; the blast is then spawned
// once and the aircraft is hidden 0.1 later. The blast samples the terrain, picks one of five
// kinds from height, surface and impact angle, and uses that kind to choose its debris and
// detonation. Fuel tanks can explode earlier on their own, but not after the whole aircraft has.
// The terrain point object is shared scratch state, so sampling must come before classification.
constexpr const char* EXPLOSION_METHOD = "SimulationSystem::CPlane::explosionAirplane";
constexpr double HIDE_DELAY = 0.1;
constexpr float LEAD_TIME = 0.04f;
constexpr double AIR_HEIGHT = 5.0;
constexpr double GRAZING_ANGLE = 45.0;
constexpr float FIREBALL_SPREAD = 0.5f;
constexpr double MIN_TANK_CHARGE_SHARE = 0.2;
constexpr double FAST_TANK_ALTITUDE = 2.0;
// A squared speed, so the threshold is a speed of 20: 15 gives 225 and is slow, 25 gives 625 and
// is fast.
constexpr double FAST_TANK_SPEED2 = 400.0;
constexpr std::uint32_t EXPLOSION_BIT = 0x4000;
constexpr std::int32_t EXPLOSION_INFO_FLAG = 0x10;

// Indexed by the result of explosionKind: 0 air, 1 along ground, 2 into ground, 3 along water, 4
// into water. DETONATIONS must keep the same order.
constexpr const char* EXPLOSION_DEBRIS[5] = {"LuaScripts\\WorldObjects\\Trash\\ExplosionPlaneAir.txt",
                                   "LuaScripts\\WorldObjects\\Trash\\ExplosionPlaneAlongGnd.txt",
                                   "LuaScripts\\WorldObjects\\Trash\\ExplosionPlaneGnd.txt",
                                   "LuaScripts\\WorldObjects\\Trash\\ExplosionPlaneAlongWtr.txt",
                                   "LuaScripts\\WorldObjects\\Trash\\ExplosionPlaneWtr.txt"};
constexpr const char* FIREBALL = "LuaScripts/WorldObjects/Trash/ExplosionPlaneFireball.txt";
constexpr const char* DETONATIONS[5] = {"LuaScripts/WorldObjects/Explosions/Detonation/PlaneAir.txt",
                                        "LuaScripts/WorldObjects/Explosions/Detonation/PlaneAlongGnd.txt",
                                        "LuaScripts/WorldObjects/Explosions/Detonation/PlaneGnd.txt",
                                        "LuaScripts/WorldObjects/Explosions/Detonation/PlaneAlongWtr.txt",
                                        "LuaScripts/WorldObjects/Explosions/Detonation/PlaneWtr.txt"};

// The object is dereferenced without a check, so callers test the spawn result first. The size
// must be the one reported for this same object by the spawn call.
void placeBatchObject(SBatchObject* object, std::int32_t size, const double at[3], const float velocity[3])
{
  for (int i = 0; i < 3; ++i)
    object->m_Position[i] = at[i];
  setBatchVelocity(object, size, velocity);
}
} // namespace

void CPlane::explosionStep(double subStep)
{
  advanceBulletTrashTimer(subStep);
  updateExplosion(subStep);
}

// With a step of 0.05, the call that sees the trigger sets the clock to 0, the next one spawns the
// blast at 0.05, and the third hides the aircraft at 0.1.
void CPlane::updateExplosion(double step)
{
  if (m_dExplosionTime >= -0.5)
    m_dExplosionTime += step;
  else
  {
    // Refreshed on each step until the trigger, then frozen, because this branch is no longer
    // entered. The blast and its debris therefore use the velocity from the moment of the trigger.
    const Vec3f v = getWorldVelocity();
    m_ExplosionVelocity = {double(v.x), double(v.y), double(v.z)};
    if (isNetworkReplica())
    {
      // A replica does not ask its flight model; it waits for the bit that the owner sets in the
      // engine-state command in the branch below.
      if (isNetworkActive() && (netBits(CMD_ENGINE_STATE) & EXPLOSION_BIT) != 0)
        m_dExplosionTime = 0.0;
    }
    else if (m_pAeroplane && m_pAeroplane->isExplosion())
    {
      setCommandBits(CMD_ENGINE_STATE, EXPLOSION_BIT, EXPLOSION_BIT, 2);
      setInfoFlags(getInfoFlags() | EXPLOSION_INFO_FLAG);
      m_dExplosionTime = 0.0;
    }
  }
  // Called on every step once the clock is positive; m_bExploded makes the repeats return at once.
  // The -1 is passed on as the detonation's owner.
  if (m_dExplosionTime > 0.0)
    explosionAirplane(-1);
  if (m_dExplosionTime >= HIDE_DELAY && !m_bWrecked)
  {
    m_bWrecked = true;
    stopAllEffects();
    removeWreck();
  }
}

void CPlane::removeWreck()
{
  for (SBombHolder& holder : m_BombHolders)
  {
    if (holder.m_pObject)
      holder.m_pObject->setStateFlag(1);
    // The pointer is dropped once the store has been flagged, so the holder no longer refers to
    // it.
    holder.m_pObject = nullptr;
  }
  const bool replica = isNetworkReplica();
  // The aircraft itself goes by its own rule, only when it is deleted after death.
  if (!replica && m_pAeroplane)
    m_pAeroplane->hide();
  // A replica child goes here only; a local one takes its own children with it. A replica
  // aircraft leaves its owner's children to their owner.
  for (const auto& [child, link] : getChildren())
    if (child->isNetworkReplica())
      child->CGameObject::setStateFlag(1);
    else if (!replica)
      child->setStateFlag(1);
}

void CPlane::stopAllEffects()
{
  allSoundsMute();
  setEnginesAirWashData(0.0);
  stopSmokeGeneratorEffects();
  setGroundTrail(0.0);
}

// Leaves the surface position and normal under the aircraft in m_pTerrainPoint, where
// explosionKind later reads the normal. Without terrain it reports the error, clears found and
// returns the aircraft's own height.
double CPlane::explosionGround(const double position[3], bool& found)
{
  found = m_pTerrain && m_pTerrainPoint;
  if (!found)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, EXPLOSION_METHOD,
                                  "The pointer to the Terrain (m_pTerrain or m_pTerrainPoint) is NULL!\n\n"
                                  "Airplane model name: \"%s\"",
                                  getModelName());
    return position[1];
  }
  m_pTerrain->getGeneralSurfacePoint(position[0], position[2], m_pTerrainPoint->m_Position, m_pTerrainPoint->m_Normal);
  return m_pTerrainPoint->m_Position.y;
}

// Returns the index into the debris and detonation tables. Below 5 above the ground, it also moves
// the explosion point onto the surface, and for a grazing impact it replaces elevation with the
// slope's angle along the flight path.
int CPlane::explosionKind(double explosion[3], double ground, double& elevation) const
{
  if (!m_pTerrainPoint)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, EXPLOSION_METHOD,
                                  "The pointer to the Terrain (m_pTerrainPoint) is NULL!\n\nAirplane model name: \"%s\"",
                                  getModelName());
    return 0;
  }
  if (explosion[1] - ground >= AIR_HEIGHT)
    return 0;
  explosion[1] = ground;
  const int surface = m_pTerrain ? m_pTerrain->getTerrainSurfaceType(explosion[0], explosion[2]) : 5;
  const bool water = surface == TVK::SURFACE_WATER;
  int kind = water ? 4 : 2;
  const TVK::CNormal3D& n = m_pTerrainPoint->m_Normal;
  if (n.y() > 0.0)
  {
    const std::array<double, 3>& v = m_ExplosionVelocity;
    // Keeps the horizontal velocity and solves for the vertical part that makes the vector
    // perpendicular to the normal, so it lies in the surface. The division is why n.y must be
    // positive.
    const TVK::CVector3D along(v[0], -(n.x() * v[0] + n.z() * v[2]) / n.y(), v[2]);
    double azimuth = 0.0, grazing = 0.0;
    TVK::CDirectionMethods::calcAzimuthAndElevationByVector3D(along, azimuth, grazing);
    // Angles are in radians. On flat ground a velocity of (100, -20, 0) descends at about 11
    // degrees and counts as along the surface; (50, -100, 0) descends at about 63 degrees and
    // stays a direct impact.
    if (std::fabs(grazing - elevation) < TVK::g_DegToRad * GRAZING_ANGLE)
    {
      kind = water ? 3 : 1;
      elevation = grazing;
    }
  }
  return kind;
}

void CPlane::explosionAirplane(std::int32_t attacker)
{
  if (m_bExploded)
    return;
  // Marking the tanks as exploded too keeps explosionFuelTanks from adding a second blast
  // afterwards.
  m_bExploded = m_bTanksExploded = true;
  const Vec3d p = getWorldPosition();
  const double position[3] = {p.x, p.y, p.z};
  bool found = false;
  const double ground = explosionGround(position, found);
  // An aircraft already below the surface is lifted to it before the lead is added.
  const double height = found ? std::max(ground, p.y) : p.y;
  const std::array<double, 3>& v = m_ExplosionVelocity;
  // The blast is placed 0.04 of flight ahead: a speed of 100 along x moves it 4 forward.
  double explosion[3] = {p.x + LEAD_TIME * v[0], height + LEAD_TIME * v[1], p.z + LEAD_TIME * v[2]};
  double azimuth = 0.0, elevation = 0.0;
  TVK::CDirectionMethods::calcAzimuthAndElevationByVector3D(TVK::CVector3D(v[0], v[1], v[2]), azimuth, elevation);
  const int kind = explosionKind(explosion, ground, elevation);
  const float velocity[3] = {float(v[0]), float(v[1]), float(v[2])};
  IObjectWorld* world = getWorld();
  std::int32_t size = 0;
  if (SBatchObject* debris = spawnAnyBatchObject(world, EXPLOSION_DEBRIS[kind], &size))
  {
    placeBatchObject(debris, size, explosion, velocity);
    // Only the air and along-surface kinds are turned to the flight direction; for the latter,
    // elevation already follows the slope. Direct impacts keep the orientation they were spawned
    // with.
    if (kind == 0 || kind == 1 || kind == 3)
    {
      double rotation[3][3];
      TVK::COrientationMethods::calcRotationMatrixByAngles(azimuth, elevation, 0.0, rotation);
      float matrix[16] = {};
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
          matrix[4 * r + c] = float(rotation[r][c]);
      matrix[15] = 1.0f;
      setBatchObjectOrientation(debris, matrix);
    }
  }
  if (kind == 0 && world)
    spawnFireballs(*world, explosion, velocity);
  // Debris and fireballs appear on replicas as well, but the detonation is spawned only by the
  // aircraft's owner.
  if (isNetworkReplica() || !world)
    return;
  auto* detonation =
    static_cast<SBatchExplosionRecord*>(world->spawnBatchObject(DETONATIONS[kind], SBatchExplosionRecord::SIZE));
  if (!detonation)
    return;
  setupExplosionObject(detonation, velocity, explosion, 0.0f, nullptr);
  detonation->m_iOwner = attacker;
}

void CPlane::spawnFireballs(IObjectWorld& world, const double at[3], const float velocity[3])
{
  const float r = TVK::CRandomizer::instance()->getRandom();
  // Truncation towards zero makes this 2 plus the whole part of 4r: r = 0.1 gives 2 and r = 0.6
  // gives 4, so r from 0 up to but not including 1 yields 2 to 5.
  const int count = 2 - int(std::trunc(-4.0f * r));
  const float speed = std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
  for (int i = 0; i < count; ++i)
  {
    std::int32_t size = 0;
    SBatchObject* fireball = spawnAnyBatchObject(&world, FIREBALL, &size);
    if (!fireball)
      continue;
    float scattered[3];
    scatterDirection(scattered, velocity, FIREBALL_SPREAD * speed, world.getCrtRandom());
    placeBatchObject(fireball, size, at, scattered);
  }
}

void CPlane::explosionFuelTanks(std::int32_t attacker)
{
  if (m_bTanksExploded)
    return;
  if (!m_pAeroplane)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, "SimulationSystem::CPlane::explosionFuelTanks",
                                  "The pointer to the Airplane is NULL!\n\nAirplane class name: \"%s\"", getClassName());
    return;
  }
  // Set only after the aeroplane check, so a call without a flight model does not use up the one
  // explosion; a missing fuel system does.
  m_bTanksExploded = true;
  // A pipeline fuel system takes over completely: no explosion object is spawned here and the
  // attacker is not passed on.
  if (TVK::CPipelineSystem* pipeline = m_pAeroplane->getPointerToPipelineFuelSystem())
  {
    pipeline->explodeTanks(0);
    return;
  }
  TVK::CFuelSystem* fuel = m_pAeroplane->getPointerToFuelSystem();
  if (!fuel)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, "SimulationSystem::CPlane::explosionFuelTanks",
                                  "The pointer to the Fuel System is NULL!\n\nAirplane model name: \"%s\"", getModelName());
    return;
  }
  const Mat4d& w = getWorldMatrix();
  // Transforms the body-frame point m_FTCoord to world space; rows 0 to 2 of the matrix are the
  // body axes and row 3 is the translation.
  double point[3];
  for (int c = 0; c < 3; ++c)
    point[c] = w.m[3][c] + m_FTCoord[0] * w.m[0][c] + m_FTCoord[1] * w.m[1][c] + m_FTCoord[2] * w.m[2][c];
  // At least a fifth of the capacity counts, so nearly empty tanks still explode: with a capacity
  // of 400, 50 left counts as 80, while 300 counts as 300.
  const double charge = std::max(MIN_TANK_CHARGE_SHARE * fuel->getFuelSystemCapacity(), fuel->getFuel()) *
                        fuel->getFuelDensity() * TVK::g_PetrolTNT;
  spawnFuelTankExplosion(point, float(charge), attacker);
  fuel->explosion();
}

void CPlane::spawnFuelTankExplosion(double point[3], float charge, std::int32_t attacker)
{
  explosionPositionCorrection(point);
  Vec3f tas;
  getTrueAirSpeed_wcs(tas);
  float direction[3] = {-tas.x, -tas.y, -tas.z};
  // Both height and speed are needed for the fast variant, which points against the air velocity;
  // otherwise the direction is straight down. The same flag selects the explosion's script.
  const bool fast = getTrueAltitude() > FAST_TANK_ALTITUDE &&
                    direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2] > FAST_TANK_SPEED2;
  if (!fast)
  {
    direction[0] = direction[2] = 0.0f;
    direction[1] = -1.0f;
  }
  IObjectWorld* world = getWorld();
  auto* explosion = world ? static_cast<SBatchExplosionRecord*>(world->spawnBatchObject(
                              getFuelTankExplosionPath(fast).c_str(), SBatchExplosionRecord::SIZE))
                          : nullptr;
  if (!explosion)
    return;
  setupExplosionObject(explosion, direction, point, 0.0f, nullptr);
  explosion->m_fTNTEquivalent = charge;
  explosion->m_iOwner = attacker;
  inheritBodyVelocity(this, point, explosion);
}

// Raises the point to the surface but never lowers it: with ground at 5, a height of 3 becomes 5
// and 8 stays. It overwrites the shared terrain point's position, not its normal, and leaves the
// point unchanged when terrain is missing.
void CPlane::explosionPositionCorrection(double point[3])
{
  if (!m_pTerrain || !m_pTerrainPoint)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__,
                                  "SimulationSystem::CPlane::explosionPositionCorrection",
                                  "The pointer to the Terrain is NULL!\n\nAirplane model name: \"%s\"", getModelName());
    return;
  }
  m_pTerrainPoint->m_Position = TVK::CVector3D(point);
  const double ground = m_pTerrain->getGeneralSurfaceHeight(point[0], point[2]);
  m_pTerrainPoint->m_Position.y = ground;
  point[1] = std::max(point[1], ground);
}
} // namespace SimulationSystem
