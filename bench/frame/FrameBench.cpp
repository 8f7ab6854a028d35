// Body step of world frames: N test bodies of update classes 0 to 4 (a fifth each; mix 0 moves
// the class-2 fifth onto the pool), each doing a fixed amount of work of about 2 microseconds,
// with 1, 2, 4, 8 and all (0) workers. Reports the frame
// time percentiles and the share of the frame the simulation thread spends handing batches to
// the pool and waiting for it.
#include "simulation/BodyDispatch.h"
#include "simulation/ParForJob.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using namespace SimulationSystem;

// No body here takes its step in a pass of its own.
constexpr auto NONE_ALONE = [](int, const auto*) { return false; };

long g_WorkIterations = 0;

double spin(long iterations)
{
  double value = 1.0;
  for (long i = 0; i < iterations; ++i)
    value = value * 1.0000001 + 1e-9;
  return value;
}

// Iterations of spin() that take about 2 microseconds on this machine: the quickest of several
// probes, so a busy machine does not shrink the work.
long calibrate()
{
  const long probe = 50000;
  double best = 1.0;
  for (int round = 0; round < 40; ++round)
  {
    auto start = Clock::now();
    benchmark::DoNotOptimize(spin(probe));
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return std::max(1L, long(double(probe) * 2e-6 / best));
}

struct alignas(64) SBenchBody
{
  int m_iClass = 0;
  double m_Value = 0.0;

  bool isEnabled() const { return true; }
  int getUpdateClass() const { return m_iClass; }
  void update(float) { m_Value += spin(g_WorkIterations); }
};

void updateJob(SBenchBody** body)
{
  (*body)->update(0.02f);
}

// The pool as the frame sees it, timing what the simulation thread spends in it.
struct STimedPool
{
  CParForJob<SBenchBody*>& m_Pool;
  double m_Seconds = 0.0;

  void dispatch(SBenchBody* const* items, int count)
  {
    auto start = Clock::now();
    m_Pool.dispatch(items, count);
    m_Seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  void join()
  {
    auto start = Clock::now();
    m_Pool.join();
    m_Seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
};

int allWorkers()
{
  unsigned cores = std::thread::hardware_concurrency();
  return int(cores == 0 ? 1 : (cores > 16 ? 16 : cores));
}

void BM_BodyFrame(benchmark::State& state)
{
  if (g_WorkIterations == 0)
    g_WorkIterations = calibrate();
  const int bodyCount = int(state.range(0));
  const int workers = state.range(1) == 0 ? allWorkers() : int(state.range(1));
  CParForJob<SBenchBody*> pool;
  pool.createWorkers(&updateJob, nullptr, nullptr, nullptr, workers, workers);
  std::vector<SBenchBody> bodies(static_cast<std::size_t>(bodyCount));
  CQuickVector<SBenchBody*> list;
  for (int i = 0; i < bodyCount; ++i)
  {
    // With mix 0 the class-2 fifth goes to list 4 instead: every body on the pool.
    int updateClass = i % UPDATE_CLASS_COUNT;
    if (state.range(2) == 0 && updateClass == UPDATE_CLASS_LOCAL)
      updateClass = 4;
    bodies[std::size_t(i)].m_iClass = updateClass;
    list.push_back(&bodies[std::size_t(i)]);
  }
  CQuickVector<SBenchBody*> lists[UPDATE_CLASS_COUNT];
  STimedPool timed{pool};
  std::vector<double> frames;
  double total = 0.0;
  for (auto _ : state)
  {
    auto start = Clock::now();
    updateBodiesByClass(list, lists, timed, 0.02f, NONE_ALONE);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    frames.push_back(seconds);
    total += seconds;
    state.SetIterationTime(seconds);
  }
  std::sort(frames.begin(), frames.end());
  auto at = [&frames](double q) { return frames[std::size_t(q * double(frames.size() - 1))] * 1e3; };
  state.counters["workers"] = double(pool.getWorkerCount());
  state.counters["p50_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = frames.back() * 1e3;
  state.counters["pool_share"] = total > 0.0 ? timed.m_Seconds / total : 0.0;
  // Quickest of a few runs of 1000 bodies' work.
  double best = 1.0;
  for (int round = 0; round < 5; ++round)
  {
    auto start = Clock::now();
    for (int i = 0; i < 1000; ++i)
      benchmark::DoNotOptimize(spin(g_WorkIterations));
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["work_ns"] = best * 1e6;
}
BENCHMARK(BM_BodyFrame)
  ->ArgNames({"bodies", "workers", "mix"})
  ->ArgsProduct({{1000, 5000, 20000}, {1, 2, 4, 8, 0}, {1, 0}})
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);
} // namespace
