// Dispatch and join of one batch of 1000 items on the physics worker pool.
#include "simulation/ParForJob.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
constexpr int ITEM_COUNT = 1000;

struct SItem
{
  alignas(64) long m_lValue = 0;
};

void trivialJob(SItem** item)
{
  ++(*item)->m_lValue;
}

// About 5 microseconds of work per item.
void busyJob(SItem** item)
{
  auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(5);
  long value = 0;
  while (std::chrono::steady_clock::now() < end)
    ++value;
  (*item)->m_lValue += value;
}

int allWorkers()
{
  unsigned cores = std::thread::hardware_concurrency();
  return int(cores == 0 ? 1 : (cores > 16 ? 16 : cores));
}

void runPool(benchmark::State& state, CParForJob<SItem*>::Job job)
{
  int workers = state.range(0) == 0 ? allWorkers() : int(state.range(0));
  CParForJob<SItem*> pool;
  pool.createWorkers(job, nullptr, nullptr, nullptr, workers, workers);
  std::vector<SItem> items(ITEM_COUNT);
  std::vector<SItem*> pointers;
  for (SItem& item : items)
    pointers.push_back(&item);
  for (auto _ : state)
  {
    pool.dispatch(pointers.data(), ITEM_COUNT);
    pool.join();
  }
  state.SetItemsProcessed(state.iterations() * ITEM_COUNT);
  state.counters["workers"] = double(pool.getWorkerCount());
  // Seconds per item of wall time.
  state.counters["per_item"] =
    benchmark::Counter(double(ITEM_COUNT), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PoolTrivialItems(benchmark::State& state)
{
  runPool(state, &trivialJob);
}

void BM_PoolFiveMicrosecondItems(benchmark::State& state)
{
  runPool(state, &busyJob);
}

// The same work on the calling thread, for the pool's overhead per item.
void BM_InlineFiveMicrosecondItems(benchmark::State& state)
{
  std::vector<SItem> items(ITEM_COUNT);
  for (auto _ : state)
  {
    for (SItem& item : items)
    {
      SItem* pointer = &item;
      busyJob(&pointer);
    }
  }
  state.SetItemsProcessed(state.iterations() * ITEM_COUNT);
}

// Range 0 stands for all workers (the processor count, at most 16).
BENCHMARK(BM_PoolTrivialItems)->Arg(1)->Arg(2)->Arg(0)->UseRealTime();
BENCHMARK(BM_PoolFiveMicrosecondItems)->Arg(1)->Arg(2)->Arg(0)->UseRealTime();
BENCHMARK(BM_InlineFiveMicrosecondItems)->UseRealTime();
} // namespace
