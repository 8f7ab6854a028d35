// Firing tables: a lookup beside a plain linear scan of the same rows, on the shipped 13 mm
// bullet's table; and the generation of one table.
#include "tools/firingtable/FiringTableGenerator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
// Times finding a gun's elevation and flight time for a target, and filling the table they come
// from. The bullet is read from its script, one table is generated from it, and random targets are
// kept only if that table can answer them. Both search benchmarks fetch table and targets before
// their timed loops and walk the targets in the same order, so they differ in the search alone.
const std::string PROJECTILE = std::string(KALVEX_DATA_DIR) + "/LuaScripts/WorldObjects/Ballistics/Bullet_13mm.txt";

SProjectileBallistics projectile()
{
  SProjectileBallistics result;
  std::string error;
  if (!CFiringTableGenerator::readProjectile(PROJECTILE, result, error))
    std::abort();
  return result;
}

const SFiringTable& table()
{
  // Generated on the first call, then shared by reference for the rest of the run.
  static const std::unique_ptr<SFiringTable> generated = [] {
    auto made = std::make_unique<SFiringTable>();
    CFiringTableGenerator::generate(projectile(), *made);
    return made;
  }();
  return *generated;
}

struct SQuery
{
  double m_dDistance;
  double m_dHeight;
};

// Targets a gun meets: 50 m to 2 km away, from 300 m below to 600 m above, each inside the table.
const std::vector<SQuery>& queries()
{
  static const std::vector<SQuery> made = [] {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> distance(50.0, 2000.0), height(-300.0, 600.0);
    std::vector<SQuery> list;
    double elevation, time;
    // Rejected targets are drawn again until exactly 4096 are kept, the count the benchmarks'
    // index mask relies on.
    while (list.size() < 4096)
    {
      const SQuery query{distance(random), height(random)};
      if (table().lookup(query.m_dDistance, query.m_dHeight, elevation, time))
        list.push_back(query);
    }
    return list;
  }();
  return made;
}

// The reference: every row's height at the distance, then the first row at or above the height
// and the one before it.
bool linearScan(const SFiringTable& t, double distance, double height, double& elevation, double& time)
{
  // Column d lies at or below the distance and f is the fraction of a step beyond it: with a step
  // of 10, a distance of 1234 gives d = 123 and f = 0.4.
  const std::int32_t d = std::int32_t(distance) / t.m_iStep;
  const double f = (distance - double(t.m_iStep) * d) / t.m_iStep;
  double previous = 0.0;
  for (std::int32_t i = 0; i < t.m_iRows; ++i)
  {
    const SFiringTable::SRow& row = t.m_Rows[i];
    // Interpolation reads columns d and d + 1, so a row needs at least d + 2 filled entries to
    // take part.
    if (row.m_iFilled <= d + 1)
      continue;
    const double h = (1.0 - f) * row.m_Heights[d] + f * row.m_Heights[d + 1];
    if (i > 0 && h >= height && previous <= height)
    {
      const SFiringTable::SRow& below = t.m_Rows[i - 1];
      // A height of 95 between row heights 90 and 110 gives u = 0.25, so elevation and time are
      // taken a quarter of the way from the lower row to this one.
      const double u = (height - previous) / (h - previous);
      elevation = below.m_fElevation + u * (row.m_fElevation - below.m_fElevation);
      const double tA = (1.0 - f) * below.m_Times[d] + f * below.m_Times[d + 1];
      const double tB = (1.0 - f) * row.m_Times[d] + f * row.m_Times[d + 1];
      time = tA + u * (tB - tA);
      return true;
    }
    previous = h;
  }
  return false;
}

void BM_FiringTableLookup(benchmark::State& state)
{
  const SFiringTable& t = table();
  const std::vector<SQuery>& list = queries();
  std::size_t next = 0;
  for (auto _ : state)
  {
    // The mask wraps the index: after entry 4095 comes entry 0 again.
    const SQuery& q = list[next++ & 4095];
    double elevation = 0.0, time = 0.0;
    benchmark::DoNotOptimize(t.lookup(q.m_dDistance, q.m_dHeight, elevation, time));
    benchmark::DoNotOptimize(elevation);
    benchmark::DoNotOptimize(time);
  }
}
BENCHMARK(BM_FiringTableLookup);

void BM_FiringTableLinearScan(benchmark::State& state)
{
  const SFiringTable& t = table();
  const std::vector<SQuery>& list = queries();
  std::size_t next = 0;
  for (auto _ : state)
  {
    const SQuery& q = list[next++ & 4095];
    double elevation = 0.0, time = 0.0;
    benchmark::DoNotOptimize(linearScan(t, q.m_dDistance, q.m_dHeight, elevation, time));
    benchmark::DoNotOptimize(elevation);
    benchmark::DoNotOptimize(time);
  }
}
BENCHMARK(BM_FiringTableLinearScan);

void BM_FiringTableGenerate(benchmark::State& state)
{
  const SProjectileBallistics bullet = projectile();
  // One table is overwritten by every pass, so neither its allocation nor the reading of the
  // bullet is timed.
  auto made = std::make_unique<SFiringTable>();
  for (auto _ : state)
  {
    CFiringTableGenerator::generate(bullet, *made);
    benchmark::DoNotOptimize(made->m_Rows[45].m_Heights[100]);
  }
}
BENCHMARK(BM_FiringTableGenerate)->Unit(benchmark::kMillisecond);
} // namespace
