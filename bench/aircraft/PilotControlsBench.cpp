// The twin's pilot controls step of one world step with a seated player and the stick's force
// feedback taken (its outputs at the device's update rate, as in play), and the same step with an
// output every round; beside the twin's flight-model step alone in the same run.
#include "BenchWorld.h"

#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Pilot.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{
using namespace AircraftBench;

constexpr const char* PILOT_CONTROLS_TWIN = "LuaScripts/WorldObjects/Planes/twin_a.txt";

CPlane* playerTwin(SWorld& setup)
{
  CPlane* plane = pilotedPlane(setup, PILOT_CONTROLS_TWIN);
  auto* pilot = plane ? dynamic_cast<CBot*>(plane->getCrewMember()) : nullptr;
  if (!pilot)
    return nullptr;
  pilot->setHumanControlled(true);
  plane->updatePilotControlMode(0.02);
  return plane->isPlayerAboard() ? plane : nullptr;
}

void BM_TwinPilotControlsStep(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  CPlane* plane = playerTwin(setup);
  if (!plane)
    return state.SkipWithError("the twin has no player at its controls");
  setup.world.getInputBuffer()->update(0.02f);
  for (auto _ : state)
    plane->pilotControlsStep(0.02);
  benchmark::DoNotOptimize(plane->getPilot()->getPitchSignal());
}
BENCHMARK(BM_TwinPilotControlsStep)->Unit(benchmark::kMicrosecond);

// Force feedback alone with an output at every round: the update period made to pass each time.
void BM_TwinForceFeedbackOutput(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  CPlane* plane = playerTwin(setup);
  if (!plane)
    return state.SkipWithError("the twin has no player at its controls");
  CPlane::initFFB_updateRealTimePeriod();
  const auto wait = std::chrono::duration<double>(CPlane::getFFB_updateRealTimePeriod());
  for (auto _ : state)
  {
    state.PauseTiming();
    std::this_thread::sleep_for(wait);
    state.ResumeTiming();
    plane->FFB_update(0.02);
  }
}
BENCHMARK(BM_TwinForceFeedbackOutput)->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_TwinFlightModelStepForControls(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  flightModelSteps(state, pilotedPlane(setup, PILOT_CONTROLS_TWIN), "the twin has no flight model");
}
BENCHMARK(BM_TwinFlightModelStepForControls)->Unit(benchmark::kMicrosecond);
} // namespace
