// The engine, ordnance and main-gun queries the AI asks every step, of an owned fighter at
// 1000 m: each query beside a plain read of the members it answers from, and the main gun's
// firing solution beside the bullet library's spherical aim alone from the same muzzle. The
// counters give the allocations of the timed loop.
#include "BenchWorld.h"
#include "aircraft/object/Plane.h"
#include "bench/support/CountedAllocations.h"
#include "effects/ordnance/BulletReader.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/BulletParameters.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using namespace AircraftBench;

constexpr int GUNS_ONLY = 0;
constexpr int FOUR_ROCKETS = 2;
constexpr const char* BULLET = "LuaScripts/WorldObjects/Ballistics/Bullet_13mm.txt";
// The target 800 m ahead crossing at 50 m/s, as the AI's attack sees it.
constexpr double TARGET[3] = {800.0, 1000.0, 0.0};
constexpr double TARGET_VELOCITY[3] = {0.0, 0.0, 50.0};
constexpr float SHOOTER_VELOCITY[3] = {100.0f, 0.0f, 0.0f};
constexpr float MAX_DISTANCE = 2000.0f;

// The fighter at 100 m/s with its guns loaded and the payload variant hung, pitched by the angle
// (radians); some steps of its payload so that the rockets hang and their impact is predicted.
CPlane* fighter(SWorld& setup, int variant, double pitch)
{
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(FIGHTER, 0, &attr));
  if (!plane || !plane->initTVK())
    return nullptr;
  const double position[3] = {0.0, 1000.0, 0.0}, angles[3] = {0.0, pitch, 0.0}, speed[3] = {100.0, 0.0, 0.0},
               rotation[3] = {};
  plane->getAeroplane()->setInTheFlight(position, angles, speed, rotation, true);
  plane->setPayloadVariant(variant);
  plane->setWeaponMods(1);
  plane->initGunsAndAmmunition();
  for (int k = 0; k < 30; ++k)
    plane->payloadSimulate(0.02);
  return plane;
}

// The rockets' prediction is valid in a 10° dive.
CPlane* rocketFighter(SWorld& setup)
{
  return fighter(setup, FOUR_ROCKETS, -10.0 * M_PI / 180.0);
}

double engineParameter(const CPlane& plane)
{
  return plane.getEngineParameter(1);
}
double engineOnFlag(const CPlane& plane)
{
  return plane.getEngineOnFlag(1);
}
double engineStartMode(const CPlane& plane)
{
  return plane.getEngineStartMode(1);
}
double engineAECSFlag(const CPlane& plane)
{
  return plane.getEngineAECSFlag(1);
}
double engineThrottle(const CPlane& plane)
{
  return plane.getEngineThrottle(1);
}
// The reference: the engine record's speed and the running flag, read as they are kept.
double plainEngineRead(const CPlane& plane)
{
  return plane.getEngineRecord(0).m_dRPM + (plane.isEngineRunning(0) ? 1.0 : 0.0);
}

double attachedOrdnanceTotal(const CPlane& plane)
{
  return plane.getAttachedOrdnanceTotal();
}
double attachedRockets(const CPlane& plane)
{
  return plane.countAttachedOrdnance();
}
double parachuteCargo(const CPlane& plane)
{
  return plane.hasParachuteCargo();
}
double activeOrdnanceRecord(const CPlane& plane)
{
  double point[3] = {}, value = 0.0;
  return plane.findActiveOrdnanceRecord(point, value, true) ? point[0] + value : -1.0;
}
double totalGunRounds(const CPlane& plane)
{
  return plane.getTotalGunRounds();
}
// The reference: the holders' status, store and prediction, walked as the queries walk them.
double plainHolderRead(const CPlane& plane)
{
  double sum = 0.0;
  for (int j = 0; j < CPlane::MAX_BOMB_HOLDERS && plane.getBombHolder(j).exists(); ++j)
  {
    const SBombHolder& holder = plane.getBombHolder(j);
    sum += holder.m_iStatus + (holder.m_pObject ? 1.0 : 0.0) + (holder.m_PredictionValid[0] ? holder.m_ImpactPoint[0] : 0.0);
  }
  return sum;
}

void BM_AiQuery(benchmark::State& state, double (*query)(const CPlane&))
{
  SWorld setup;
  const CPlane* plane = rocketFighter(setup);
  if (!plane)
  {
    state.SkipWithError("the fighter was not made");
    return;
  }
  const std::int64_t before = BenchSupport::allocationCount();
  for (auto _ : state)
    benchmark::DoNotOptimize(query(*plane));
  state.counters["allocations"] = double(BenchSupport::allocationCount() - before);
}
BENCHMARK_CAPTURE(BM_AiQuery, PlainEngineRead, &plainEngineRead);
BENCHMARK_CAPTURE(BM_AiQuery, EngineParameter, &engineParameter);
BENCHMARK_CAPTURE(BM_AiQuery, EngineOnFlag, &engineOnFlag);
BENCHMARK_CAPTURE(BM_AiQuery, EngineStartMode, &engineStartMode);
BENCHMARK_CAPTURE(BM_AiQuery, EngineAECSFlag, &engineAECSFlag);
BENCHMARK_CAPTURE(BM_AiQuery, EngineThrottle, &engineThrottle);
BENCHMARK_CAPTURE(BM_AiQuery, PlainHolderRead, &plainHolderRead);
BENCHMARK_CAPTURE(BM_AiQuery, AttachedOrdnanceTotal, &attachedOrdnanceTotal);
BENCHMARK_CAPTURE(BM_AiQuery, AttachedRockets, &attachedRockets);
BENCHMARK_CAPTURE(BM_AiQuery, ParachuteCargo, &parachuteCargo);
BENCHMARK_CAPTURE(BM_AiQuery, ActiveOrdnanceRecord, &activeOrdnanceRecord);
BENCHMARK_CAPTURE(BM_AiQuery, TotalGunRounds, &totalGunRounds);

void BM_GunFiringSolution(benchmark::State& state)
{
  SWorld setup;
  CPlane* plane = fighter(setup, GUNS_ONLY, 0.0);
  double aim[3], velocity[3], time = 0.0;
  if (!plane || !plane->calcGunFiringSolution(MAX_DISTANCE, aim, velocity, TARGET, TARGET_VELOCITY, nullptr, time,
                                              SHOOTER_VELOCITY))
  {
    state.SkipWithError("the fighter's main gun found no solution");
    return;
  }
  const std::int64_t before = BenchSupport::allocationCount();
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(plane->calcGunFiringSolution(MAX_DISTANCE, aim, velocity, TARGET, TARGET_VELOCITY,
                                                          nullptr, time, SHOOTER_VELOCITY));
    benchmark::DoNotOptimize(aim);
  }
  state.counters["allocations"] = double(BenchSupport::allocationCount() - before);
}
BENCHMARK(BM_GunFiringSolution);

// The reference: the spherical aim alone from the main gun's muzzle, bullet and launch velocity
// as the solution finds them, its inputs copied afresh each round as the solution copies them.
void BM_AimSphericalAlone(benchmark::State& state)
{
  SWorld setup;
  CPlane* plane = fighter(setup, GUNS_ONLY, 0.0);
  TVK::BulletParameters parameters;
  CFGREADER* config = plane ? setup.world.getObjectConfig(BULLET) : nullptr;
  if (!config || !readBulletParameters(&parameters, config))
  {
    state.SkipWithError("the fighter or its bullet was not made");
    return;
  }
  const CPlane::SShotParameters shot = plane->getMainGunShotParameters();
  const Vec3f own = plane->getVelocity();
  const TVK::CVector3D shooter = TVK::CVector3D(shot.m_Position) + TVK::CVector3D(own.x, own.y, own.z) * 0.02;
  const TVK::CVector3D moving(SHOOTER_VELOCITY[0], SHOOTER_VELOCITY[1], SHOOTER_VELOCITY[2]);
  const TVK::CVector3D targetVelocity(TARGET_VELOCITY);
  const std::int64_t before = BenchSupport::allocationCount();
  for (auto _ : state)
  {
    TVK::CVector3D launch(shot.m_Velocity);
    TVK::CVector3D aimed(TARGET);
    TVK::CVector3D shooterOut = shooter;
    double time = 0.0;
    benchmark::DoNotOptimize(TVK::CBullet::AimSpherical(shooter, &parameters, launch, moving, nullptr, aimed,
                                                        shooterOut, time, targetVelocity, MAX_DISTANCE, -1.0));
    benchmark::DoNotOptimize(aimed);
  }
  state.counters["allocations"] = double(BenchSupport::allocationCount() - before);
}
BENCHMARK(BM_AimSphericalAlone);
} // namespace
