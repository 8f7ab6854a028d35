// The fighter's flight and cockpit command controls of one control step with a seated player
// (commanded direction, trimmer and stabiliser sync, flaps, gear, brakes and lights, the lights
// button held down), and the release of every command when nobody flies it; beside the fighter's
// flight-model step alone (StepBench.cpp) in the same run.
#include "BenchWorld.h"

#include "interfaces/flightmodel/DebugInfo.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace AircraftBench;

void BM_FighterCommandControls(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  CPlane* plane = pilotedPlane(setup, FIGHTER);
  if (!plane)
    return state.SkipWithError("the fighter's pilot has no aircraft controls");
  plane->updatePilotControlMode(0.02);
  press(setup, "Landing_Lights", true);
  setup.world.getInputBuffer()->update(0.02f);
  for (auto _ : state)
  {
    if (!plane->commandedDirectionControl())
    {
      plane->checkReSetTrimmersControl(false);
      plane->adjustableStabilizerControl();
    }
    plane->gearFlapsAndBrakesControl();
    plane->lightsControl();
  }
  benchmark::DoNotOptimize(plane->getAeroplaneFlagB());
}
BENCHMARK(BM_FighterCommandControls)->Unit(benchmark::kMicrosecond);

void BM_FighterReleaseControls(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  CPlane* plane = pilotedPlane(setup, FIGHTER);
  if (!plane)
    return state.SkipWithError("the fighter's pilot has no aircraft controls");
  for (auto _ : state)
    plane->releaseControls();
  benchmark::DoNotOptimize(plane->getControllersBank().m_bResetPending);
}
BENCHMARK(BM_FighterReleaseControls)->Unit(benchmark::kMicrosecond);
} // namespace
