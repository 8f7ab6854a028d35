// The owner's world step of the example fighter in level flight (target: 10 µs), beside the
// flight model's own 0.02 s step of the same cruise.
#include "BenchWorld.h"
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
using namespace AircraftBench;

// Steps before the fighter is placed again, so every run measures the same cruise.
constexpr int STEP_CRUISE_STEPS = 5000;

// The fighter in the air at 3000 m and its configured 350 km/h.
CPlane* flyingFighter(SWorld& setup)
{
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(FIGHTER, 0, &attr));
  if (!plane || !plane->initTVK())
    return nullptr;
  plane->setStartMode(0);
  plane->setMissionAngles(0.0f, 0.0f, 0.0f);
  plane->setPosition(0.0, 3000.0, 0.0);
  return plane;
}

void BM_FighterOwnerStep(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  CPlane* plane = flyingFighter(setup);
  if (!plane)
    state.SkipWithError("the fighter was not made");
  int steps = 0;
  for (auto _ : state)
  {
    if (!plane)
      break;
    plane->CPhysicsBody::update(0.02);
    if (++steps == STEP_CRUISE_STEPS)
    {
      state.PauseTiming();
      plane->setPosition(0.0, 3000.0, 0.0);
      steps = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_FighterOwnerStep)->Unit(benchmark::kMicrosecond);

// The reference: the same fighter's flight model alone, one 0.02 s step.
void BM_FighterFlightModelStep(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  flightModelSteps(state, flyingFighter(setup), "the fighter was not made", STEP_CRUISE_STEPS);
}
BENCHMARK(BM_FighterFlightModelStep)->Unit(benchmark::kMicrosecond);
} // namespace
