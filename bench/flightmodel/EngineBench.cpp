// The engines, airscrews, fuel, oil and cooling of a twin for one 0.02 s step (target: 1 µs, p50
// of the repetitions), beside the same twin's whole aeroplane step (dynamics with its engines);
// the bare rigid-body step of DynamicsBench runs in the same program.
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace
{
struct STwin
{
  STwin()
  {
    TVK::CDebugInfo::setLogSink([](const std::string&) {});
    if (TVK::CAeroplane::loadPlaneTypes(KALVEX_DATA_DIR "/FlightModels/PlaneTypes.txt") < 1)
      throw std::runtime_error("no aircraft types");
    m_pPlane.reset(TVK::CAeroplane::createAeroplane(TVK::CAeroplane::getPlaneType("twin_a")));
    place();
    // The systems keep working, the state stays: fuel never runs out.
    m_pPlane->getPointerToFuelSystem()->setUnlimitedFuel(true);
  }
  ~STwin() { TVK::CAeroplane::clearPlaneTypes(); }
  void place()
  {
    const double at[3] = {0.0, 2000.0, 0.0}, angles[3] = {}, speed[3] = {110.0, 0.0, 0.0}, rotation[3] = {};
    m_pPlane->setInTheFlight(at, angles, speed, rotation, true);
  }

  std::unique_ptr<TVK::CAeroplane> m_pPlane;
};

void BM_TwinEnginesAndSystemsStep(benchmark::State& state)
{
  STwin twin;
  TVK::CPowerPlant& plant = twin.m_pPlane->getPowerPlant();
  TVK::SAirState air;
  TVK::CAtmosphere::calcStandardAirState(2000.0, air);
  for (auto _ : state)
  {
    plant.simulate(air, 110.0, 2000.0, 0.02);
    benchmark::ClobberMemory();
  }
  if (!twin.m_pPlane->getPointerToEngine(1)->getState() || !twin.m_pPlane->getPointerToEngine(2)->getState())
    state.SkipWithError("an engine stopped");
}
BENCHMARK(BM_TwinEnginesAndSystemsStep)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_TwinAeroplaneStep(benchmark::State& state)
{
  STwin twin;
  int steps = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(twin.m_pPlane->simulate(0.02));
    if (++steps == 30000)
    {
      state.PauseTiming();
      twin.place();
      steps = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_TwinAeroplaneStep)->Repetitions(9)->ReportAggregatesOnly(true);
} // namespace
