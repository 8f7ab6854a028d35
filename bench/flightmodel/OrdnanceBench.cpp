// What the ordnance and crew code asks of the libraries most often, each beside its floor in the
// same run: the world's 15-bit generator (target: 5 ns) beside a bare step of the same congruence;
// the landscape height by the modes they pass over the waters test landscape (target: 100 ns)
// beside the landed query on the dogfight valley (bench_flightmodel's BM_LandscapeHeightDirect)
// and on the same points; one balloon step (target: 1 µs) beside the bare rigid-body integration.
#include "interfaces/flightmodel/Aerostat.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Debris.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "platform/CrtRandom.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
void BM_WorldCrtRandom(benchmark::State& state)
{
  CCrtRandom random;
  for (auto _ : state)
    benchmark::DoNotOptimize(random.next());
}
BENCHMARK(BM_WorldCrtRandom);

// The congruence alone, on a plain variable: what any 15-bit generator of this law costs at least.
void BM_BareLcgStep(benchmark::State& state)
{
  std::uint32_t s = 1;
  for (auto _ : state)
  {
    s = s * 214013u + 2531011u;
    benchmark::DoNotOptimize(int((s >> 16) & 0x7FFF));
  }
}
BENCHMARK(BM_BareLcgStep);

constexpr std::size_t ORDNANCE_POINTS = 4096;

struct SWaters
{
  SWaters()
  {
    m_bOpen = m_Manager.openMission(KALVEX_DATA_DIR "/Multiplayer/Waters/waters.mission");
    std::mt19937 random(5);
    std::uniform_real_distribution<double> place(0.0, 4000.0);
    m_Points.resize(ORDNANCE_POINTS);
    for (auto& p : m_Points)
      p = {place(random), place(random)};
  }

  MissionManagerSpace::MissionManager m_Manager;
  std::vector<std::pair<double, double>> m_Points;
  bool m_bOpen = false;
};

void heights(benchmark::State& state, bool byMode)
{
  SWaters waters;
  if (!waters.m_bOpen)
  {
    state.SkipWithError("the waters mission did not open");
    return;
  }
  using namespace MissionManagerSpace;
  const unsigned modes[4] = {LQ_MODE_GROUND, LQ_MODE_REST, LQ_MODE_FLOAT, LQ_MODE_SURFACE};
  const DBLandscape* land = waters.m_Manager.getDBLandscape();
  std::size_t i = 0;
  for (auto _ : state)
  {
    const auto& p = waters.m_Points[i & (ORDNANCE_POINTS - 1)];
    benchmark::DoNotOptimize(land->getHeight(p.first, p.second, nullptr, byMode ? modes[i & 3] : 6));
    ++i;
  }
}

void BM_WatersHeightByMode(benchmark::State& state)
{
  heights(state, true);
}
BENCHMARK(BM_WatersHeightByMode);

void BM_WatersHeightLandedMode(benchmark::State& state)
{
  heights(state, false);
}
BENCHMARK(BM_WatersHeightLandedMode);

// A Caquot held by a force equal to its weight and drifting sideways, so the drag works every step
// and the state stays in range however long the benchmark runs.
void BM_AerostatStep(benchmark::State& state)
{
  TVK::CAtmosphere::closeInstance();
  TVK::CAerostat_Caquot balloon;
  TVK::SDebris record;
  record.m_Position = {0.0, 1000.0, 0.0};
  record.m_Velocity = {5.0, 0.0, 0.0};
  balloon.init(record);
  balloon.setExternalForce_ocs({0.0, balloon.getMass() * TVK::g_SeaLevelGravitation, 0.0});
  for (auto _ : state)
  {
    balloon.simulation(0.02);
    benchmark::DoNotOptimize(balloon);
  }
}
BENCHMARK(BM_AerostatStep);

void BM_AerostatBareIntegration(benchmark::State& state)
{
  TVK::CDynamicBody body;
  body.setMass(TVK::CAerostat_Caquot::SHAPE.m_dMass);
  body.setInertia(TVK::CAerostat_Caquot::SHAPE.m_Inertia);
  body.setPositionY(1000.0);
  body.setSpeedX_bcs(5.0);
  const TVK::CVector3D force(0.0, body.getMass() * TVK::g_SeaLevelGravitation, 0.0), moment;
  const TVK::CVector3D gravity(0.0, -TVK::g_SeaLevelGravitation, 0.0);
  for (auto _ : state)
  {
    body.integrate(force, moment, {}, gravity, 0.02);
    benchmark::DoNotOptimize(body);
  }
}
BENCHMARK(BM_AerostatBareIntegration);
} // namespace
