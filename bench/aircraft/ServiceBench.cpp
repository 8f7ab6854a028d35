// The loaded bomber's per-step payload and service work in level flight: the payload step with
// both bomb predictions of its first holder, and the maintenance status without a service word
// (target: 1 µs for a step between the predictions' refreshes, the median step), beside the same
// bomber's flight model alone, one 0.02 s step, by the same statistics. The payload check runs
// only inside the owner's whole step, which is given too.
#include "BenchWorld.h"
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace
{
using namespace AircraftBench;

constexpr const char* SERVICE_BOMBER = "LuaScripts/WorldObjects/Planes/bomber_a.txt";
constexpr double SERVICE_STEP = 0.02;
constexpr int SERVICE_BOMB_VARIANT = 2;
constexpr int SERVICE_CRUISE_STEPS = 5000;

double median(const std::vector<double>& v)
{
  std::vector<double> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 2];
}

void place(CPlane* plane)
{
  const double position[3] = {0.0, 2000.0, 0.0}, angles[3] = {}, speed[3] = {100.0, 0.0, 0.0}, rotation[3] = {};
  plane->getAeroplane()->setInTheFlight(position, angles, speed, rotation, false);
}

CPlane* serviceBomber(SWorld& setup)
{
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(SERVICE_BOMBER, 0, &attr));
  if (!plane || !plane->initTVK())
    return nullptr;
  place(plane);
  plane->setPayloadVariant(SERVICE_BOMB_VARIANT);
  plane->payloadSimulate(SERVICE_STEP);
  return plane->getBombHolder(0).m_iStatus == BHS_LOADED ? plane : nullptr;
}

template <class F>
void cruise(benchmark::State& state, F step)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  CPlane* plane = serviceBomber(setup);
  if (!plane)
  {
    state.SkipWithError("the bomber's stores did not load");
    return;
  }
  int steps = 0;
  // Each step timed on its own: the median step is one between the predictions' refreshes, which
  // come every 0.2 to 0.26 s and follow the bomb down to the ground.
  std::vector<double> times;
  times.reserve(1 << 20);
  for (auto _ : state)
  {
    const auto start = std::chrono::steady_clock::now();
    step(*plane);
    if (times.size() < times.capacity())
      times.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    if (++steps == SERVICE_CRUISE_STEPS)
    {
      state.PauseTiming();
      place(plane);
      steps = 0;
      state.ResumeTiming();
    }
  }
  state.counters["predicted"] = plane->getBombHolder(0).m_PredictionValid[1] ? 1.0 : 0.0;
  state.counters["median_step_ns"] = times.empty() ? 0.0 : median(times);
}

void BM_BomberPayloadAndServiceStep(benchmark::State& state)
{
  cruise(state, [](CPlane& plane) {
    plane.payloadSimulate(SERVICE_STEP);
    benchmark::DoNotOptimize(plane.updateMaintenanceStatus(SERVICE_STEP));
  });
}
BENCHMARK(BM_BomberPayloadAndServiceStep)->Repetitions(9)->ReportAggregatesOnly(true)->ComputeStatistics("p50", median);

// The reference: the same bomber's flight model alone.
void BM_BomberFlightModelStep(benchmark::State& state)
{
  cruise(state, [](CPlane& plane) { benchmark::DoNotOptimize(plane.getAeroplane()->simulate(SERVICE_STEP)); });
}
BENCHMARK(BM_BomberFlightModelStep)->Repetitions(9)->ReportAggregatesOnly(true)->ComputeStatistics("p50", median);

// The owner's whole step, payload check included.
void BM_BomberOwnerStep(benchmark::State& state)
{
  cruise(state, [](CPlane& plane) { plane.CPhysicsBody::update(SERVICE_STEP); });
}
BENCHMARK(BM_BomberOwnerStep)->Repetitions(9)->ReportAggregatesOnly(true)->ComputeStatistics("p50", median);
} // namespace
