// The same scripted 10-minute flight of the fighter in JSBSim (its executable, timed as a whole
// process) and in ours (target: ours at least 10 times faster per simulated second). Both are
// timed by the wall clock, as JSBSim works in a process of its own; both write their trace.
#include "bench/jsbsim/Scenario.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unistd.h>

namespace
{
std::unique_ptr<TVK::CAeroplane> fighter()
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  if (TVK::CAeroplane::getPlaneType("fighter_a") == 0)
    TVK::CAeroplane::loadPlaneTypes(KALVEX_DATA_DIR "/FlightModels/PlaneTypes.txt");
  return std::unique_ptr<TVK::CAeroplane>(TVK::CAeroplane::createAeroplane(TVK::CAeroplane::getPlaneType("fighter_a")));
}

void BM_TenMinutesOurs(benchmark::State& state)
{
  const jsbsim::SScenario flight = jsbsim::longFlight();
  auto plane = fighter();
  for (auto _ : state)
  {
    jsbsim::placeForScenario(*plane, flight);
    benchmark::DoNotOptimize(jsbsim::flyOurs(*plane, flight));
  }
  state.counters["sim_s_per_s"] =
    benchmark::Counter(flight.m_dDuration * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TenMinutesOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TenMinutesJsbsim(benchmark::State& state)
{
  if (access(KALVEX_JSBSIM, X_OK) != 0)
  {
    state.SkipWithError("JSBSim executable not found: " KALVEX_JSBSIM);
    return;
  }
  const jsbsim::SScenario flight = jsbsim::longFlight();
  auto plane = fighter();
  jsbsim::placeForScenario(*plane, flight);
  std::string error;
  if (!jsbsim::writeJsbsimFiles(*plane, KALVEX_JSBSIM_ROOT, "fighter_a", flight, error))
  {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<jsbsim::STraceRow> rows;
  for (auto _ : state)
    if (!jsbsim::runJsbsim(KALVEX_JSBSIM, KALVEX_JSBSIM_ROOT, flight, rows, error))
    {
      state.SkipWithError(error.c_str());
      break;
    }
  state.counters["sim_s_per_s"] =
    benchmark::Counter(flight.m_dDuration * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TenMinutesJsbsim)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
