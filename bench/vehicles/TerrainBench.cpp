// Terrain following: a surface probe's sample between queries beside a plain loop doing the same
// extrapolation arithmetic; a ground unit's steps on a 60 s drive across the ground-unit mission
// (its three terrain operations at their own query cadence) beside the same drive without them
// and beside the landscape's three-coordinate query alone; the move deviator's update beside four
// sinf/cosf pairs.
#include "interfaces/common/CfgPool.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/Creator.h"
#include "objects/Deviator.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"
#include "vehicles/LandObject.h"
#include "vehicles/SurfaceProbe.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using namespace SimulationSystem;
namespace fs = std::filesystem;

// At 50 Hz each step moves the drive by 13.0 * 0.02 = 0.26 m; the landscape query advances x by
// the same amount, so both sample the ground equally densely.
constexpr float TERRAIN_DT = 0.02f;
// 60 s at 50 Hz.
constexpr int DRIVE_STEPS = 3000;
// Along the cutting's 40 degree side, over flat ground and across the shallow river.
constexpr double DRIVE_START_X = 800.0;
// slopeDesc derives its channel's z from this value (2860 - 60 = 2800), so changing it shifts the
// channel along with the probe.
constexpr double DRIVE_Z = 2860.0;
// Over 3000 steps of 0.02 s this covers 780 m, taking x from 800 to 1580, the bound at which the
// landscape query wraps.
constexpr double DRIVE_SPEED = 13.0;

// A probe standing on the cutting's side, its plane tilted.
SSurfaceProbe tiltedProbe(const MissionManagerSpace::DBLandscape& landscape)
{
  SSurfaceProbe probe;
  // The probe keeps only the address, and the returned copy shares it, so the caller's landscape
  // has to outlive the probe.
  probe.m_pLandscape = &landscape;
  probe.reset(800.0, 40.0, DRIVE_Z, 5);
  return probe;
}

// The environment variable wins over the compiled-in root. The path is not made absolute, and
// SGroundWorld changes directory before loading it, so the root needs to be absolute.
std::string groundMission()
{
  const char* source = std::getenv("KALVEX_SOURCE_DIR");
  return (fs::path(source ? source : KALVEX_SOURCE_ROOT) / "data/Multiplayer/Cooperative/ground.mission").string();
}

MissionManagerSpace::SLandscapeDesc slopeDesc()
{
  MissionManagerSpace::SLandscapeDesc desc;
  desc.m_dPixelSize = 10.0;
  desc.m_dBaseHeight = 50.0;
  desc.m_Channels.push_back({400.0, DRIVE_Z - 60.0, 1200.0, DRIVE_Z - 60.0, 30.0, 50.0, 41.955});
  return desc;
}

// dt 0: the probe's age never runs out and the point never moves, so no query is due.
void BM_ProbeSampleWithoutQuery(benchmark::State& state)
{
  const MissionManagerSpace::DBLandscape landscape(slopeDesc());
  SSurfaceProbe probe = tiltedProbe(landscape);
  // Read after reset, so whatever reset counted is excluded and only queries made inside the timed
  // loop can change the number.
  const int queries = probe.m_iQueryCount;
  double x = 800.0;
  float plane[4];
  for (auto _ : state)
  {
    // Makes the compiler treat x as possibly changed, so the sample cannot be computed once and
    // reused for all iterations.
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(probe.sample(0.0f, x, 40.0, DRIVE_Z, plane, false));
    benchmark::DoNotOptimize(plane);
  }
  // A single query would dominate the timing, so a changed count turns the result into an error
  // instead of a misleading number.
  if (probe.m_iQueryCount != queries)
    state.SkipWithError("the probe queried");
}
BENCHMARK(BM_ProbeSampleWithoutQuery);

// The same arithmetic written out: prediction, plane smoothing and normalisation, the four
// thresholds and the height on the plane through two projections.
void BM_PlainExtrapolation(benchmark::State& state)
{
  const MissionManagerSpace::DBLandscape landscape(slopeDesc());
  // Starting from the same probe state gives this loop the same tilted plane as the benchmark it
  // is compared with.
  const SSurfaceProbe start = tiltedProbe(landscape);
  double current[3] = {start.m_CurrentPoint[0], start.m_CurrentPoint[1], start.m_CurrentPoint[2]};
  double velocity[3] = {}, acceleration[3] = {};
  double smoothed[4] = {start.m_SmoothedPlane[0], start.m_SmoothedPlane[1], start.m_SmoothedPlane[2],
                        start.m_SmoothedPlane[3]};
  const double n[3] = {start.m_Plane[0], start.m_Plane[1], start.m_Plane[2]};
  // Squared length of the normal. Both projections divide by it, so n need not have unit length,
  // but it must not be zero.
  const double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  // With velocity and acceleration at zero the prediction stays at the current point whatever t
  // is; 10 also keeps the age below the limit of 30.
  double t = 10.0, x = 800.0;
  const double y = 40.0, z = DRIVE_Z;
  float plane[4];
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(x);
    const double px = current[0] + velocity[0] * t + 0.5 * acceleration[0] * t * t;
    const double pz = current[2] + velocity[2] * t + 0.5 * acceleration[2] * t * t;
    double square = 0.0;
    for (int i = 0; i < 4; ++i)
    {
      // Closes 0.3 of the gap to the raw plane per pass: a gap of 1.0 becomes 0.7, then 0.49,
      // leaving normalisation aside.
      smoothed[i] += 0.3 * (double(start.m_Plane[i]) - smoothed[i]);
      square += smoothed[i] * smoothed[i];
    }
    // The sum was finished before this loop, so all four components are divided by the same length
    // and keep their ratios.
    for (double& c : smoothed)
      c /= std::sqrt(square);
    // Distances are compared squared to avoid roots: 0.25 stands for 0.5 and 6.25 for 2.5. The
    // result is only computed, never branched on, so no query cost enters this loop.
    const bool due = (px - x) * (px - x) + (pz - z) * (pz - z) > 0.25 ||
                     (current[0] - x) * (current[0] - x) + (current[2] - z) * (current[2] - z) > 6.25 || t > 30.0;
    const double d[3] = {x - current[0], y - current[1], z - current[2]};
    // Removing the part of d along the normal leaves p1 in the plane through the current point. On
    // a 45 degree slope with n = (-1, 1, 0) and d = (1, 0, 0), k1 is -0.5 and p1 is (0.5, 0.5, 0).
    const double k1 = (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / nn;
    double p1[3] = {d[0] - n[0] * k1, d[1] - n[1] * k1, d[2] - n[2] * k1};
    const double run = p1[0] * p1[0] + p1[2] * p1[2];
    // Guards the division below: a projection with almost no horizontal extent is left unscaled.
    if (run > 0.01)
    {
      // Stretches p1 within the plane until its horizontal length equals that of d. In the 45
      // degree example run is 0.25, the scale is 2 and p1 becomes (1, 1, 0), a rise of 1 over a
      // run of 1.
      const double scale = std::sqrt((d[0] * d[0] + d[2] * d[2]) / run);
      for (double& c : p1)
        c *= scale;
    }
    // Horizontal difference left between the stretched point and the wanted one. It is zero in the
    // 45 degree example, and then k2 is zero and the second projection adds no height.
    const double q[3] = {p1[0] - d[0], 0.0, p1[2] - d[2]};
    const double k2 = (q[0] * n[0] + q[2] * n[2]) / nn;
    const double h = current[1] + p1[1] + (q[1] - n[1] * k2);
    for (int i = 0; i < 4; ++i)
      plane[i] = float(smoothed[i]);
    benchmark::DoNotOptimize(due);
    benchmark::DoNotOptimize(h);
    benchmark::DoNotOptimize(plane);
  }
}
BENCHMARK(BM_PlainExtrapolation);

// A unit whose own step drives it along the line, with or without the terrain operations.
class CDrivenUnit : public CLandObject
{
public:
  CDrivenUnit(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CLandObject(gid, typeId, world, GOT_VEHICLE)
  {
  }
  // Does not call the base class's simulate, so its work stays out of both drives. Only x is
  // written directly here.
  void simulate(float step) override
  {
    m_Position.x += DRIVE_SPEED * double(step);
    if (!m_bTerrain)
      return;
    // Runs after the move, so the terrain operations work from this step's position rather than
    // the previous one.
    updateGroundContact(step);
    updateSupportPoints(step);
    updateOrientation(step);
  }
  // Puts back only orientation and position. Any other state of the unit carries over from one
  // iteration to the next.
  void restart()
  {
    m_Orientation = Mat4d::identity();
    setPosition(DRIVE_START_X, 0.0, DRIVE_Z);
  }
  bool m_bTerrain = true;
};

// Members initialise in declaration order, so the original directory is captured before the
// constructor body changes it. The process id in the name keeps concurrent runs apart.
struct SGroundWorld
{
  fs::path root = fs::temp_directory_path() / ("kalvex_terrain_bench_" + std::to_string(::getpid()));
  fs::path old = fs::current_path();
  TestSupport::TLoadedWorld<CSimulationThread> world{nullptr, false, true};
  // Stays null when there is no factory or the created object is not a CDrivenUnit; driveOneMinute
  // checks for that.
  CDrivenUnit* unit = nullptr;

  SGroundWorld()
  {
    // An output stream does not create directories, so they must exist before the object script is
    // written.
    fs::create_directories(root / "LuaScripts/WorldObjects");
    const std::string mission = groundMission();
    fs::current_path(root);
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before anything reads it.
    std::ofstream("LuaScripts/WorldObjects/Driven.txt") << "class_name = CDrivenUnit\n";
    // The pool is shared by the whole process; emptying it keeps configurations from an earlier
    // benchmark's world out of this one.
    CCFGPool::inst()->free();
    world.loadMission(mission);
    if (CGameObjectFactory* factory = world.getFactory())
    {
      // The name has to equal the class_name in Driven.txt and be registered before the object is
      // created.
      factory->registerCreator("CDrivenUnit", new CNetCreator<CDrivenUnit>);
      SObjectAttr attr;
      attr.m_Flags0 = 1;
      unit = dynamic_cast<CDrivenUnit*>(world.createObject("LuaScripts/WorldObjects/Driven.txt", 0, &attr));
    }
  }
  // Objects go before the mission that holds them, and the working directory is restored before
  // the temporary one is deleted. The world member itself is destroyed only after this body.
  ~SGroundWorld()
  {
    world.removeAllObjects();
    world.closeMission();
    CCFGPool::inst()->free();
    fs::current_path(old);
    fs::remove_all(root);
  }
};

void driveOneMinute(benchmark::State& state, bool terrain)
{
  SGroundWorld setup;
  if (!setup.unit)
  {
    // Reporting the error does not leave the function, so the return is needed to avoid using the
    // null unit.
    state.SkipWithError("no unit");
    return;
  }
  setup.unit->m_bTerrain = terrain;
  for (auto _ : state)
  {
    setup.unit->restart();
    // The qualified call bypasses virtual dispatch on update, so both variants run exactly the
    // CPhysicsBody version.
    for (int i = 0; i < DRIVE_STEPS; ++i)
      setup.unit->CPhysicsBody::update(TERRAIN_DT);
  }
  // The rate scales with the iteration count and is then inverted, giving seconds per step: an
  // iteration of 30 ms would show as 0.03 / 3000 = 10 microseconds.
  state.counters["step"] =
    benchmark::Counter(DRIVE_STEPS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LandObjectTerrainDrive(benchmark::State& state)
{
  driveOneMinute(state, true);
}
BENCHMARK(BM_LandObjectTerrainDrive)->Unit(benchmark::kMillisecond);

// The body's update and the drive alone: what the drive costs besides the terrain operations.
void BM_LandObjectBareDrive(benchmark::State& state)
{
  driveOneMinute(state, false);
}
BENCHMARK(BM_LandObjectBareDrive)->Unit(benchmark::kMillisecond);

void BM_LandscapeThreeCoordinateQuery(benchmark::State& state)
{
  SGroundWorld setup;
  // Borrowed from the world inside setup, so it is valid only while setup lives.
  const MissionManagerSpace::DBLandscape* landscape = setup.world.getMissionManager()->getDBLandscape();
  double x = DRIVE_START_X;
  float plane[4];
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(landscape->getHeight(x, 60.0, DRIVE_Z, plane, 5u));
    benchmark::DoNotOptimize(plane);
    // Walks the same stretch as the drive, but with one query on each step, then returns to the
    // start.
    x = x < 1580.0 ? x + DRIVE_SPEED * TERRAIN_DT : DRIVE_START_X;
  }
}
BENCHMARK(BM_LandscapeThreeCoordinateQuery);

void BM_MoveDeviatorUpdate(benchmark::State& state)
{
  CFGREADER config;
  config.LoadFromText("MaxDeviation = 0.01\nHiFreqAmp = 0.5\nPeriods = 0.4, 0.07\n");
  SMoveDeviator deviator;
  deviator.init(&config);
  deviator.setAmplitude(1.0f);
  deviator.setFrequency(1.0f);
  for (auto _ : state)
  {
    // The deviator's state carries on from pass to pass, so the loop times a running deviator and
    // not its first update.
    deviator.update(TERRAIN_DT);
    benchmark::DoNotOptimize(deviator.m_Offset);
  }
}
BENCHMARK(BM_MoveDeviatorUpdate);

void BM_FourSinCosPairs(benchmark::State& state)
{
  float phases[4] = {0.1f, 0.7f, 1.3f, 2.9f};
  for (auto _ : state)
  {
    float sum = 0.0f;
    for (float& phase : phases)
    {
      // Hides the phase from the compiler, and the increment below varies it, so the float sines
      // and cosines are really evaluated on each pass.
      benchmark::DoNotOptimize(phase);
      sum += std::sin(phase) + std::cos(phase);
      phase += 0.01f;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_FourSinCosPairs);
} // namespace
