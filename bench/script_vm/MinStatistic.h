#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// Both sides report the fastest of the repetitions (--benchmark_repetitions=N gives the "_min" row),
// the statistic programs.lua gives when it runs alone.
inline double fastestRun(const std::vector<double>& runs)
{
  return runs.empty() ? 0.0 : *std::min_element(runs.begin(), runs.end());
}

#define KALVEX_VM_BENCHMARK(FUNCTION, UNIT) \
  BENCHMARK(FUNCTION)->Unit(benchmark::UNIT)->ComputeStatistics("min", fastestRun)
