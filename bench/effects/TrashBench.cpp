// Batch debris: a full pool of tumbling pieces stepped by its handler, beside a plain
// structure-of-arrays point-mass loop with the same drag and gravity over the same pieces.
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "effects/batch/BatchTrash.h"
#include "objects/BatchObject.h"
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

constexpr const char* DEBRIS = "LuaScripts/WorldObjects/Debris.txt";
// One class's pool holds 8192 records: the most a world can fly at once.
constexpr std::int32_t TRASH_PIECES = 8192;
constexpr float TRASH_STEP = 0.02f;

class CTrashBench
{
public:
  CTrashBench()
  {
    m_Old = fs::current_path();
    m_Root = fs::temp_directory_path() / ("kalvex_trash_bench_" + std::to_string(::getpid()));
    fs::create_directories(m_Root / "LuaScripts/WorldObjects");
    std::ofstream(m_Root / "LuaScripts/WorldObjects/BatchFactory.txt") << "class_name = CBatchFactory\n";
    // Lives through the run.
    std::ofstream(m_Root / DEBRIS) << "class_name = CBatchTrash\nlifetime = 1e9\n";
    fs::current_path(m_Root);
    m_World.loadEmptyMission();
    m_World.getFactory()->registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
    SObjectAttr attr;
    m_pFactory = dynamic_cast<CBatchFactory*>(m_World.createObject("LuaScripts/WorldObjects/BatchFactory.txt", 0, &attr));
  }
  ~CTrashBench()
  {
    m_World.unloadMission();
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }

  TestSupport::TLoadedWorld<CSimulationThread> m_World{nullptr, false, true};
  CBatchFactory* m_pFactory = nullptr;
  fs::path m_Old, m_Root;
};

CTrashBench& trashBench()
{
  static CTrashBench instance;
  return instance;
}

// The starting velocity of piece i: thrown up and out at 5..25 m/s.
void throwOf(std::int32_t i, float v[3])
{
  v[0] = 5.0f + float(i % 17);
  v[1] = 10.0f + float(i % 5);
  v[2] = -3.0f + float(i % 7);
}

// Every piece of a full pool one step on per iteration. The pieces are thrown again every
// thousand steps, so that drag never takes them into denormals or to rest.
void BM_BatchTrashStep(benchmark::State& state)
{
  auto* trash = dynamic_cast<CBatchTrash*>(trashBench().m_pFactory->findHandlerByScript(DEBRIS));
  while (trash->getObjectCount() < TRASH_PIECES)
    trash->allocateObject();
  std::int64_t steps = 0;
  for (auto _ : state)
  {
    if (steps++ % 1000 == 0)
    {
      state.PauseTiming();
      for (std::int32_t i = 0; i < TRASH_PIECES; ++i)
        throwOf(i, static_cast<SBatchTrashRecord*>(trash->getRecordAddress(i, CBatchHandler::AREA_LIVE))->m_Velocity);
      state.ResumeTiming();
    }
    trash->updateObjects(TRASH_STEP);
  }
  state.SetItemsProcessed(state.iterations() * TRASH_PIECES);
}
BENCHMARK(BM_BatchTrashStep);

// The same pieces as point masses in plain arrays: the same drag, gravity and position update,
// no orientation, spin or life.
void BM_PlainPointMassStep(benchmark::State& state)
{
  std::vector<float> vx(TRASH_PIECES), vy(TRASH_PIECES), vz(TRASH_PIECES);
  std::vector<double> px(TRASH_PIECES), py(TRASH_PIECES), pz(TRASH_PIECES);
  const float mass = 0.1f, radius = 0.2f, friction = 1.0f;
  std::int64_t steps = 0;
  for (auto _ : state)
  {
    if (steps++ % 1000 == 0)
      for (std::int32_t i = 0; i < TRASH_PIECES; ++i)
      {
        float v[3];
        throwOf(i, v);
        vx[std::size_t(i)] = v[0];
        vy[std::size_t(i)] = v[1];
        vz[std::size_t(i)] = v[2];
      }
    for (std::size_t i = 0; i < std::size_t(TRASH_PIECES); ++i)
    {
      const float speed = std::sqrt(vx[i] * vx[i] + vy[i] * vy[i] + vz[i] * vz[i]);
      const float k = speed * radius * radius * CBatchTrash::DRAG_FACTOR;
      px[i] += double(vx[i] * TRASH_STEP);
      py[i] += double(vy[i] * TRASH_STEP);
      pz[i] += double(vz[i] * TRASH_STEP);
      vx[i] += k * vx[i] * friction / mass * TRASH_STEP;
      vy[i] += (-9.8f * mass + k * vy[i]) / mass * TRASH_STEP;
      vz[i] += k * vz[i] * friction / mass * TRASH_STEP;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * TRASH_PIECES);
}
BENCHMARK(BM_PlainPointMassStep);
} // namespace
