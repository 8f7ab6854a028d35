// The standard atmosphere's air state per query (target: 50 ns), beside one libm pow call, the
// floor of any closed-form pressure law; and the terrain height through the landscape facade
// beside the mission library's own height query on the same points of the bundled dogfight
// valley (target: within 1.5 times).
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/LandscapeFacade.h"
#include "interfaces/flightmodel/Terrain.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// Times two pairs of calls on inputs drawn before the clock starts: an air state against a bare
// pow, and a terrain height through the facade against the direct query. The generators use fixed
// seeds, so both halves of a pair walk the same heights or points. The landscape pair needs the
// mission open and skips with an error otherwise. POINTS has to stay a power of two, because the
// loops wrap their index with the mask POINTS - 1: 4096 & 4095 is 0 again.
constexpr std::size_t POINTS = 4096;

std::vector<double> altitudes()
{
  std::mt19937 random(11);
  std::uniform_real_distribution<double> altitude(0.0, 20000.0);
  std::vector<double> out(POINTS);
  for (double& h : out)
    h = altitude(random);
  return out;
}

std::vector<std::pair<double, double>> mapPoints()
{
  std::mt19937 random(7);
  std::uniform_real_distribution<double> place(0.0, 10000.0);
  std::vector<std::pair<double, double>> out(POINTS);
  for (auto& p : out)
    p = {place(random), place(random)};
  return out;
}

void BM_AirState(benchmark::State& state)
{
  TVK::CAtmosphere atmosphere;
  atmosphere.setTemperature(22.0f);
  atmosphere.setPressure(748.0f);
  const TVK::IAtmosphere& air = atmosphere;
  const std::vector<double> heights = altitudes();
  std::size_t i = 0;
  TVK::SAirState out;
  for (auto _ : state)
  {
    air.calcAirState(heights[i++ & (POINTS - 1)], out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_AirState);

void BM_LibmPowReference(benchmark::State& state)
{
  const std::vector<double> heights = altitudes();
  std::size_t i = 0;
  for (auto _ : state)
  {
    // The base stays positive over the drawn heights: at 20000 it is 1 - 0.45114 = 0.54886. A
    // negative base with this fractional exponent would give NaN.
    double p = std::pow(1.0 - 2.2557e-5 * heights[i++ & (POINTS - 1)], 5.25588);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_LibmPowReference);

// The bundled dogfight mission's landscape behind the facade.
struct SValley
{
  // The facade gets the manager before the terrain initialises, and gets it even when the mission
  // failed to open, so callers have to check m_bOpen before asking for heights.
  SValley()
  {
    m_bOpen = m_Manager.openMission(KALVEX_DATA_DIR "/Multiplayer/Dogfight/example.mission");
    TVK::CEarth_DBLandscapeFacade::createInstance()->setMissionManager(&m_Manager);
    m_Terrain.init();
  }
  // Closes the facade while m_Manager still exists, since members are destroyed only after the
  // destructor body and the facade was given that manager's address.
  ~SValley() { TVK::CEarth_DBLandscapeFacade::closeInstance(); }

  MissionManagerSpace::MissionManager m_Manager;
  TVK::CEarth_Terrain m_Terrain;
  bool m_bOpen = false;
};

void BM_TerrainHeightThroughFacade(benchmark::State& state)
{
  SValley valley;
  if (!valley.m_bOpen)
  {
    state.SkipWithError("the example mission did not open");
    return;
  }
  const auto points = mapPoints();
  std::size_t i = 0;
  for (auto _ : state)
  {
    const auto& p = points[i++ & (POINTS - 1)];
    benchmark::DoNotOptimize(valley.m_Terrain.getGeneralSurfaceHeight(p.first, p.second));
  }
}
BENCHMARK(BM_TerrainHeightThroughFacade);

void BM_LandscapeHeightDirect(benchmark::State& state)
{
  SValley valley;
  if (!valley.m_bOpen)
  {
    state.SkipWithError("the example mission did not open");
    return;
  }
  const MissionManagerSpace::DBLandscape* land = valley.m_Manager.getDBLandscape();
  const auto points = mapPoints();
  std::size_t i = 0;
  for (auto _ : state)
  {
    const auto& p = points[i++ & (POINTS - 1)];
    benchmark::DoNotOptimize(land->getHeight(p.first, p.second, nullptr, 6));
  }
}
BENCHMARK(BM_LandscapeHeightDirect);
} // namespace
