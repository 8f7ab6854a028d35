// One 0.02 s step of live batch projectiles against a plain structure-of-arrays point-mass loop
// over the same bullets with the same drag law (Cx by Mach number, standard-atmosphere density,
// gravity) in the same run; and 13 worlds' full pools (106,496 bullets) stepped on two threads.
#include "effects/batch/BatchBallistics.h"
#include "effects/batch/BatchFactory.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/ObjectAttr.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;
namespace fs = std::filesystem;
using Record = SBatchProjectileRecord;

constexpr const char* BULLET = "LuaScripts/WorldObjects/Ballistics/Bullet.txt";
constexpr std::int32_t POOL = 8192;
constexpr int WORLDS = 13;
constexpr float STEP = 0.02f;
constexpr float LIFE = 60.0f;
// The shipped 7.92 mm bullet's drag, without an end by distance.
constexpr const char* CONFIG = "class_name = CBatchBallistics\nR = 0.00396\nMass = 0.0118\nDefaultStartSpeed = 760\n"
                               "Cx_0 = 0.19\nCx_max = 0.38\nCx_1 = 0.3\nMaxDistance = 1e9\nLenghtArg = 3\n";

// One world with its batch factory on the scratch data tree.
struct SWorld
{
  SWorld()
  {
    m_World.loadEmptyMission();
    m_World.getFactory()->registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
    SObjectAttr attr;
    m_pFactory = dynamic_cast<CBatchFactory*>(m_World.createObject("LuaScripts/WorldObjects/BatchFactory.txt", 0, &attr));
    m_pBullets = dynamic_cast<CBatchBallistics*>(m_pFactory->findHandlerByScript(BULLET));
  }
  ~SWorld()
  {
    m_World.unloadMission();
  }
  TestSupport::TLoadedWorld<CSimulationThread> m_World{nullptr, false, true};
  CBatchFactory* m_pFactory = nullptr;
  CBatchBallistics* m_pBullets = nullptr;
};

// Bullets fired from 1000 m in a fan of directions and speeds.
void firing(std::int32_t i, double position[3], float velocity[3])
{
  const float angle = float(i) * 0.001f;
  const float speed = 300.0f + float(i % 500);
  position[0] = double(i % 97);
  position[1] = 1000.0 + double(i % 13);
  position[2] = double(i % 89);
  velocity[0] = speed * std::cos(angle);
  velocity[1] = 50.0f - float(i % 100);
  velocity[2] = speed * std::sin(angle);
}

// A bullet of the fan as a record, one step in place done.
void fire(Record& record, std::int32_t i)
{
  double position[3];
  float velocity[3];
  firing(i, position, velocity);
  CBatchBallistics::setMotion(&record, position, velocity, nullptr);
  record.m_fLife = LIFE;
  record.m_iStepCount = 1;
  record.m_ProjectileFlags = 0;
}

class CScratch
{
public:
  CScratch()
  {
    m_Old = fs::current_path();
    m_Root = fs::temp_directory_path() / ("kalvex_ballistics_bench_" + std::to_string(::getpid()));
    fs::create_directories(m_Root / "LuaScripts/WorldObjects/Ballistics");
    std::ofstream(m_Root / "LuaScripts/WorldObjects/BatchFactory.txt") << "class_name = CBatchFactory\n";
    std::ofstream(m_Root / BULLET) << CONFIG;
    fs::current_path(m_Root);
    for (int w = 0; w < WORLDS; ++w)
    {
      m_Worlds.push_back(std::make_unique<SWorld>());
      SWorld& world = *m_Worlds.back();
      for (std::int32_t i = 0; i < POOL; ++i)
        if (auto* record = static_cast<Record*>(world.m_pBullets->allocateObject()))
          fire(*record, i + w);
    }
  }
  ~CScratch()
  {
    m_Worlds.clear();
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }
  std::vector<std::unique_ptr<SWorld>> m_Worlds;
  fs::path m_Old, m_Root;
};

CScratch& scratch()
{
  static CScratch instance;
  return instance;
}

// The world's projectiles one step on, as the factory steps them; ended ones are removed and the
// pool filled again with new bullets.
void stepWorld(SWorld& world)
{
  world.m_pBullets->updateObjects(STEP);
  if (world.m_pBullets->getEndedList().empty())
    return;
  world.m_pFactory->flushRemovals();
  std::int32_t i = 0;
  while (auto* record = static_cast<Record*>(world.m_pBullets->allocateObject()))
    fire(*record, i++);
}

void BM_BatchProjectileStep(benchmark::State& state)
{
  SWorld& world = *scratch().m_Worlds[0];
  for (auto _ : state)
    stepWorld(world);
  state.SetItemsProcessed(state.iterations() * std::int64_t(world.m_pBullets->getObjectCount()));
}
BENCHMARK(BM_BatchProjectileStep)->Unit(benchmark::kMicrosecond);

// The plain reference: the same bullets as arrays, the same drag, density and gravity. Like the
// pool's records, a bullet whose life has run out is fired again, so the reference flies the same
// heights however long it runs.
struct SPlainBullets
{
  std::vector<double> x, y, z, x0, y0, z0;
  std::vector<float> vx, vy, vz, vx0, vy0, vz0, mass, time, path, life;
};

float plainCx(float mach)
{
  if (mach > 1.0f)
    return mach > 1.7f ? 0.3f : 0.38f + (0.3f - 0.38f) * (mach - 1.0f) / 0.7f;
  return mach < 0.73f ? 0.19f : 0.38f + (0.19f - 0.38f) * (1.0f - mach) / 0.27f;
}

void BM_PlainStructureOfArraysStep(benchmark::State& state)
{
  SPlainBullets b;
  for (std::int32_t i = 0; i < POOL; ++i)
  {
    double position[3];
    float velocity[3];
    firing(i, position, velocity);
    b.x0.push_back(position[0]);
    b.y0.push_back(position[1]);
    b.z0.push_back(position[2]);
    b.vx0.push_back(velocity[0]);
    b.vy0.push_back(velocity[1]);
    b.vz0.push_back(velocity[2]);
  }
  b.x = b.x0, b.y = b.y0, b.z = b.z0, b.vx = b.vx0, b.vy = b.vy0, b.vz = b.vz0;
  const std::size_t n = b.x.size();
  b.mass.assign(n, 0.0118f);
  b.time.assign(n, 0.0f);
  b.path.assign(n, 0.0f);
  b.life.assign(n, LIFE);
  const float area = float(M_PI) * 0.00396f * 0.00396f;
  const float g = 9.80665f;
  for (auto _ : state)
  {
    for (std::size_t i = 0; i < n; ++i)
    {
      const float s = std::sqrt(b.vx[i] * b.vx[i] + b.vy[i] * b.vy[i] + b.vz[i] * b.vz[i]);
      if (s >= 1e-6f)
      {
        const float rho = float(TVK::CAtmosphere::calcSimpleAirDensity(b.y[i]));
        const float k = rho * s * plainCx(s * 0.0029386354f) * 0.5f * area / b.mass[i] * STEP;
        b.vx[i] -= b.vx[i] * k;
        b.vy[i] -= b.vy[i] * k;
        b.vz[i] -= b.vz[i] * k;
      }
      b.vy[i] -= g * STEP;
      b.x[i] += double(b.vx[i] * STEP);
      b.y[i] += double(b.vy[i] * STEP);
      b.z[i] += double(b.vz[i] * STEP);
      b.time[i] += STEP;
      b.path[i] += s * STEP;
      b.life[i] -= STEP;
      if (b.life[i] <= 0.0f)
      {
        b.x[i] = b.x0[i], b.y[i] = b.y0[i], b.z[i] = b.z0[i];
        b.vx[i] = b.vx0[i], b.vy[i] = b.vy0[i], b.vz[i] = b.vz0[i];
        b.time[i] = b.path[i] = 0.0f;
        b.life[i] = LIFE;
      }
    }
    benchmark::DoNotOptimize(b.x.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(n));
}
BENCHMARK(BM_PlainStructureOfArraysStep)->Unit(benchmark::kMicrosecond);

// 13 worlds, each thread stepping every second world: the time is one step of them all.
void BM_ThirteenWorldsOnTwoThreads(benchmark::State& state)
{
  CScratch& all = scratch();
  for (auto _ : state)
    for (std::size_t w = std::size_t(state.thread_index()); w < all.m_Worlds.size(); w += 2)
      stepWorld(*all.m_Worlds[w]);
  state.SetItemsProcessed(state.iterations() * std::int64_t(WORLDS / 2) * POOL);
}
BENCHMARK(BM_ThirteenWorldsOnTwoThreads)->Threads(2)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace
