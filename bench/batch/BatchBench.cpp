// Batch records against plain containers doing the same work in the same run: a full debris pool
// allocated, stepped once and removed, against a vector of the same records pushed, looped over
// and erased; the snapshots of a full projectile pool against memcpy of its bytes; a spawn by a
// path the factory knows; a full explosion pool stepped by its handler against a plain loop of
// the same step over the same records.
#include "effects/batch/BatchExplosion.h"
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "effects/batch/BatchPool.h"
#include "objects/BatchObject.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/ObjectAttr.h"
#include "platform/MessageBox.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;
namespace fs = std::filesystem;

constexpr const char* TRASH = "LuaScripts/WorldObjects/Trash.txt";
constexpr const char* BULLET = "LuaScripts/WorldObjects/Bullet.txt";
constexpr const char* BLAST = "LuaScripts/WorldObjects/Blast.txt";
constexpr std::int32_t EXPLOSIONS = 2048;
constexpr std::int32_t POOL = 8192;

// A world on a scratch data tree with its batch factory.
class CBatchBench
{
public:
  CBatchBench()
  {
    m_Old = fs::current_path();
    m_Root = fs::temp_directory_path() / ("kalvex_batch_bench_" + std::to_string(::getpid()));
    fs::create_directories(m_Root / "LuaScripts/WorldObjects");
    std::ofstream(m_Root / "LuaScripts/WorldObjects/BatchFactory.txt") << "class_name = CBatchFactory\n";
    // Debris that ends at its first step.
    std::ofstream(m_Root / TRASH) << "class_name = CBatchTrash\nlifetime = 0\n";
    std::ofstream(m_Root / BULLET) << "class_name = CBatchBallistics\n";
    // Lives through the run, drifting, animating over 1 s in three variants. Without attenuation:
    // millions of steps would take the velocities into denormals, which no 6-second explosion reaches.
    std::ofstream(m_Root / BLAST)
      << "class_name = CBatchExplosion\nLiveTime = 1e9\nRanges = 3, 0.01, 0.99, 0.1\nSpeedAttenuation = 0\n";
    fs::current_path(m_Root);
    m_World.loadEmptyMission();
    m_World.getFactory()->registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
    SObjectAttr attr;
    m_pFactory = dynamic_cast<CBatchFactory*>(m_World.createObject("LuaScripts/WorldObjects/BatchFactory.txt", 0, &attr));
  }
  ~CBatchBench()
  {
    m_World.unloadMission();
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }

  TestSupport::TLoadedWorld<CSimulationThread> m_World{nullptr, false, true};
  CBatchFactory* m_pFactory = nullptr;
  fs::path m_Old, m_Root;
};

CBatchBench& bench()
{
  static CBatchBench instance;
  return instance;
}

void BM_PoolAllocateStepFlush(benchmark::State& state)
{
  CBatchFactory* factory = bench().m_pFactory;
  CBatchHandler* trash = factory->findHandlerByScript(TRASH);
  for (auto _ : state)
  {
    for (std::int32_t i = 0; i < POOL; ++i)
      trash->allocateObject()->m_Position[1] = double(i);
    factory->update(0.02);
    factory->flushRemovals();
  }
  state.SetItemsProcessed(state.iterations() * POOL);
}
BENCHMARK(BM_PoolAllocateStepFlush);

// The same records in a vector: zero-filled and placed, one step each (the same count and time
// as the handler's common step), then erased from the back.
void BM_VectorPushLoopErase(benchmark::State& state)
{
  std::vector<SBatchTrashRecord> records;
  records.reserve(POOL);
  for (auto _ : state)
  {
    for (std::int32_t i = 0; i < POOL; ++i)
    {
      records.push_back(SBatchTrashRecord{});
      records.back().m_Position[1] = double(i);
    }
    float sum = 0.0f;
    for (SBatchTrashRecord& record : records)
    {
      ++record.m_iStepCount;
      sum += float(record.m_iStepCount) * 0.02f;
    }
    benchmark::DoNotOptimize(sum);
    while (!records.empty())
      records.erase(records.end() - 1);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * POOL);
}
BENCHMARK(BM_VectorPushLoopErase);

void BM_TakeSnapshotsFullProjectilePool(benchmark::State& state)
{
  CBatchFactory* factory = bench().m_pFactory;
  CBatchHandler* bullets = factory->findHandlerByScript(BULLET);
  while (bullets->allocateObject())
  {
  }
  for (auto _ : state)
    factory->takeSnapshots();
  state.SetBytesProcessed(state.iterations() * std::int64_t(POOL) * SBatchProjectileRecord::SIZE);
}
BENCHMARK(BM_TakeSnapshotsFullProjectilePool);

void BM_MemcpyProjectilePool(benchmark::State& state)
{
  const std::size_t bytes = std::size_t(POOL) * SBatchProjectileRecord::SIZE;
  std::vector<std::uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state)
  {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}
BENCHMARK(BM_MemcpyProjectilePool);

// One spawn by a known path; the object is removed again so that the pool never fills.
void BM_SpawnByKnownPath(benchmark::State& state)
{
  CBatchFactory* factory = bench().m_pFactory;
  CBatchHandler* trash = factory->findHandlerByScript(TRASH);
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(factory->spawnObject(TRASH, 0));
    trash->removeObjectAt(trash->getObjectCount() - 1);
  }
}
BENCHMARK(BM_SpawnByKnownPath);
// A full explosion pool past its delay, each record a step on per iteration.
void BM_ExplosionStep(benchmark::State& state)
{
  CBatchFactory* factory = bench().m_pFactory;
  auto* explosions = dynamic_cast<CBatchExplosion*>(factory->findHandlerByScript(BLAST));
  while (explosions->getObjectCount() < EXPLOSIONS)
  {
    auto* record = static_cast<SBatchExplosionRecord*>(explosions->allocateObject());
    const double at[3] = {double(explosions->getObjectCount()), 0.0, 0.0};
    setupExplosionObject(record, nullptr, at, 0.0f, nullptr);
    record->m_Velocity[0] = 1.0f;
    record->m_uVariant = std::uint32_t(explosions->getObjectCount() % 3);
    record->m_Flags = 0;
  }
  for (auto _ : state)
    explosions->updateObjects(0.02f);
  state.SetItemsProcessed(state.iterations() * EXPLOSIONS);
}
BENCHMARK(BM_ExplosionStep);

// The same step, written as a plain loop over the same records: age, the animation value of the
// variant, the two arguments, drift and its attenuation.
void BM_ExplosionPlainLoop(benchmark::State& state)
{
  std::vector<SBatchExplosionRecord> records(EXPLOSIONS);
  for (std::int32_t i = 0; i < EXPLOSIONS; ++i)
  {
    records[std::size_t(i)] = SBatchExplosionRecord{};
    records[std::size_t(i)].m_Position[0] = double(i);
    records[std::size_t(i)].m_Velocity[0] = 1.0f;
    records[std::size_t(i)].m_iFollowed = -1;
    records[std::size_t(i)].m_uVariant = std::uint32_t(i % 3);
  }
  const float live = 1e9f, animation = 1.0f, start = 0.01f, end = 0.99f, step = 0.1f, factor = 1.0f;
  for (auto _ : state)
  {
    for (SBatchExplosionRecord& record : records)
    {
      ++record.m_iStepCount;
      record.m_fAge = std::max(record.m_fAge, 0.0f) + 0.02f;
      if (record.m_fAge > record.m_fDelay + live)
        continue;
      float value = 0.0f;
      if (record.m_fAge > record.m_fDelay)
        value = std::min((record.m_fAge - record.m_fDelay) / animation, 1.0f) * (end - start) + start +
                float(record.m_uVariant) * step;
      record.m_ArgIds[0] = record.m_ArgIds[1] = 12345;
      record.m_ArgValues[0] = record.m_ArgValues[1] = std::uint8_t(std::clamp(std::trunc(value * 255.0f), 0.0f, 255.0f));
      for (int i = 0; i < 3; ++i)
      {
        record.m_Position[i] += double(record.m_Velocity[i] * 0.02f);
        record.m_Velocity[i] *= factor;
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * EXPLOSIONS);
}
BENCHMARK(BM_ExplosionPlainLoop);
} // namespace
