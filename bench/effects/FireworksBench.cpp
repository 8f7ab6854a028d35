// Batch fireworks: a full pool of rockets stepped by their handler (boost or fall, orientation
// along the flight, flicker and smoke), beside a plain structure-of-arrays ballistic loop with the
// same boost and gravity over the same rockets.
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchFireworks.h"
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
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;
namespace fs = std::filesystem;

constexpr const char* ROCKET = "LuaScripts/WorldObjects/Rocket.txt";
// One class's pool holds 8192 records.
constexpr std::int32_t ROCKETS = 8192;
constexpr float FIREWORKS_STEP = 0.02f;
constexpr float ACCEL = 150.0f;
// Launched again every this many steps: a third of them boosting, the rest falling.
constexpr std::int64_t RELAUNCH = 60;

class CFireworksBench
{
public:
  CFireworksBench()
  {
    m_Old = fs::current_path();
    m_Root = fs::temp_directory_path() / ("kalvex_fireworks_bench_" + std::to_string(::getpid()));
    fs::create_directories(m_Root / "LuaScripts/WorldObjects");
    std::ofstream(m_Root / "LuaScripts/WorldObjects/BatchFactory.txt") << "class_name = CBatchFactory\n";
    // Lives through the run.
    std::ofstream(m_Root / ROCKET) << "class_name = CBatchRocketFireworks\nlifetime = 1e9\n";
    fs::current_path(m_Root);
    m_World.loadEmptyMission();
    m_World.getFactory()->registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
    SObjectAttr attr;
    m_pFactory = dynamic_cast<CBatchFactory*>(m_World.createObject("LuaScripts/WorldObjects/BatchFactory.txt", 0, &attr));
  }
  ~CFireworksBench()
  {
    m_World.unloadMission();
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }

  TestSupport::TLoadedWorld<CSimulationThread> m_World{nullptr, false, true};
  CBatchFactory* m_pFactory = nullptr;
  fs::path m_Old, m_Root;
};

CFireworksBench& fireworksBench()
{
  static CFireworksBench instance;
  return instance;
}

// The launch vector of rocket i: 40..64 m/s up and out.
void launchOf(std::int32_t i, float v[3])
{
  v[0] = 5.0f + float(i % 11);
  v[1] = 40.0f + float(i % 13);
  v[2] = -6.0f + float(i % 7);
}

void BM_BatchFireworksStep(benchmark::State& state)
{
  auto* rockets = dynamic_cast<CBatchRocketFireworks*>(fireworksBench().m_pFactory->findHandlerByScript(ROCKET));
  while (rockets->getObjectCount() < ROCKETS)
    rockets->allocateObject();
  std::int64_t steps = 0;
  for (auto _ : state)
  {
    if (steps++ % RELAUNCH == 0)
    {
      state.PauseTiming();
      for (std::int32_t i = 0; i < ROCKETS; ++i)
      {
        auto* record = static_cast<SBatchFireworksRecord*>(rockets->getRecordAddress(i, CBatchHandler::AREA_LIVE));
        float v[3];
        launchOf(i, v);
        record->m_iStepCount = 0;
        rockets->launch(record, v, nullptr);
      }
      state.ResumeTiming();
    }
    rockets->updateObjects(FIREWORKS_STEP);
  }
  state.SetItemsProcessed(state.iterations() * ROCKETS);
}
BENCHMARK(BM_BatchFireworksStep);

// The same rockets as points in plain arrays: the same boost along the launch vector until it has
// given its speed, then gravity; no orientation, flicker, smoke or life.
void BM_PlainBallisticStep(benchmark::State& state)
{
  std::vector<float> lx(ROCKETS), ly(ROCKETS), lz(ROCKETS), vx(ROCKETS), vy(ROCKETS), vz(ROCKETS);
  std::vector<double> px(ROCKETS), py(ROCKETS), pz(ROCKETS);
  std::vector<std::int32_t> count(ROCKETS);
  std::int64_t steps = 0;
  for (auto _ : state)
  {
    if (steps++ % RELAUNCH == 0)
      for (std::size_t i = 0; i < std::size_t(ROCKETS); ++i)
      {
        float v[3];
        launchOf(std::int32_t(i), v);
        const float size = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        lx[i] = v[0];
        ly[i] = v[1];
        lz[i] = v[2];
        vx[i] = v[0] / size;
        vy[i] = v[1] / size;
        vz[i] = v[2] / size;
        count[i] = 0;
      }
    for (std::size_t i = 0; i < std::size_t(ROCKETS); ++i)
    {
      const float boost = std::sqrt(lx[i] * lx[i] + ly[i] * ly[i] + lz[i] * lz[i]);
      const float age = float(++count[i]) * FIREWORKS_STEP;
      px[i] += double(vx[i] * FIREWORKS_STEP);
      py[i] += double(vy[i] * FIREWORKS_STEP);
      pz[i] += double(vz[i] * FIREWORKS_STEP);
      if (age * ACCEL >= boost)
        vy[i] -= 9.8f * FIREWORKS_STEP;
      else
      {
        const float k = ACCEL * FIREWORKS_STEP / boost;
        vx[i] += lx[i] * k;
        vy[i] += ly[i] * k;
        vz[i] += lz[i] * k;
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * ROCKETS);
}
BENCHMARK(BM_PlainBallisticStep);
} // namespace
