// The ordnance step of the bundled bomber with its ten holders loaded and its two doors
// (payloadSimulate and both release steps; target 1 µs a step at the median) beside a plain loop
// over the same 100 holder records that reads and writes the fields a step touches.
#include "BenchWorld.h"
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Pilot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using namespace AircraftBench;

constexpr const char* ORDNANCE_BOMBER = "LuaScripts/WorldObjects/Planes/bomber_a.txt";
constexpr double ORDNANCE_STEP = 0.02;
constexpr int BOMB_VARIANT = 2;

CPlane* loadedBomber(SWorld& setup)
{
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(ORDNANCE_BOMBER, 0, &attr));
  if (!plane || !plane->initTVK())
    return nullptr;
  const double position[3] = {0.0, 2000.0, 0.0}, angles[3] = {}, speed[3] = {100.0, 0.0, 0.0}, rotation[3] = {};
  plane->getAeroplane()->setInTheFlight(position, angles, speed, rotation, false);
  plane->setPayloadVariant(BOMB_VARIANT);
  plane->payloadSimulate(ORDNANCE_STEP);
  for (int h = 0; h < 10; ++h)
    if (plane->getBombHolder(h).m_iStatus != BHS_LOADED)
      return nullptr;
  return plane;
}

void BM_OrdnanceStep(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  CPlane* plane = loadedBomber(setup);
  if (!plane)
  {
    state.SkipWithError("the bomber's stores did not load");
    return;
  }
  // The bay doors move: the front one follows the pilot's open command.
  plane->getPilot()->setBombDoorsOpenCommand(true);
  for (auto _ : state)
  {
    plane->payloadSimulate(ORDNANCE_STEP);
    plane->bombsThrowSimulation(ORDNANCE_STEP);
    plane->rocketsLaunchSimulation(ORDNANCE_STEP);
  }
  state.counters["loaded"] = plane->getBombHolder(9).m_iStatus == BHS_LOADED ? 1.0 : 0.0;
}
BENCHMARK(BM_OrdnanceStep)->Repetitions(9)->ReportAggregatesOnly(true)->ComputeStatistics("p50", [](const std::vector<double>& v) {
  std::vector<double> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 2];
});

// The reference: one pass over the same 100 records, each holder's status, timers and door read
// and its timer counted down, stopping at the first that does not exist.
void BM_HolderRecordsLoop(benchmark::State& state)
{
  static SBombHolder holders[CPlane::MAX_BOMB_HOLDERS];
  for (int h = 0; h < 10; ++h)
  {
    holders[h].m_iAttachIdx = 30 + h;
    holders[h].m_iStatus = BHS_LOADED;
    holders[h].m_iBombDoor = h < 8 ? h / 6 : -1;
  }
  float doors[4] = {};
  for (auto _ : state)
  {
    for (SBombHolder& holder : holders)
    {
      if (holder.m_iAttachIdx <= 0)
        break;
      if (holder.m_iStatus == BHS_EMPTY && holder.m_fReloadTimer > 0.0f)
        holder.m_fReloadTimer -= float(ORDNANCE_STEP);
      if (holder.m_iBombDoor >= 0)
        doors[holder.m_iBombDoor] += holder.m_fPushedDistance;
      holder.m_PredictionValid[0] = false;
    }
    benchmark::DoNotOptimize(doors);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_HolderRecordsLoop)->Repetitions(9)->ReportAggregatesOnly(true)->ComputeStatistics("p50", [](const std::vector<double>& v) {
  std::vector<double> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 2];
});
} // namespace
