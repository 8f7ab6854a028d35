// The pilot's controls as the aircraft reads them: a pair code of two buttons (target 20 ns) beside
// the pair code of two bytes already at hand; and the engine command pass with its lever bank on
// the bundled twin (target 1 µs a step) beside a plain pass over the same 45 lever records. The
// pass allocates nothing once the bank is built: the count of allocations in the timed loop is
// reported.
#include "BenchWorld.h"
#include "bench/support/CountedAllocations.h"
#include "aircraft/object/Plane.h"
#include "aircraft/systems/PlaneControlValues.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/input/InputBuffer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace
{
using namespace AircraftBench;

constexpr const char* ENGINE_CONTROLS_TWIN = "LuaScripts/WorldObjects/Planes/twin_a.txt";
constexpr std::int32_t FLAPS_UP = 22, FLAPS_DN = 23;

void BM_ControlPairState(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  CPlane* plane = pilotedPlane(setup, FIGHTER);
  if (!plane)
  {
    state.SkipWithError("the fighter's pilot has no aircraft controls");
    return;
  }
  press(setup, "Flaps_Up", true);
  setup.world.getInputBuffer()->update(0.02f);
  for (auto _ : state)
    benchmark::DoNotOptimize(plane->getControlPairState(FLAPS_UP, FLAPS_DN));
}
BENCHMARK(BM_ControlPairState);

// The reference: the pair code of two state bytes already read.
void BM_ControlPairStateOfBytes(benchmark::State& state)
{
  std::uint8_t bytes[2] = {0x88, 0x00};
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(SimulationSystem::controlPairState(bytes[0], bytes[1]));
  }
}
BENCHMARK(BM_ControlPairStateOfBytes);

// A step of the engine commands with the common throttle moving every step, as a pilot flying it.
void BM_MultiEnginesControl(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  CPlane* plane = pilotedPlane(setup, ENGINE_CONTROLS_TWIN);
  inputinterface::IControl* throttle = setup.world.getInputBuffer()->findControl("RPC_ALL_ENGINES_THROTTLES");
  if (!plane || !throttle)
  {
    state.SkipWithError("the twin's pilot has no aircraft controls");
    return;
  }
  plane->checkInputAxesSettings();
  plane->multiEnginesControl(0.02);
  inputinterface::IControlValue* common = throttle->getValue();
  inputinterface::SControlData data;
  const long before = BenchSupport::allocationCount();
  int steps = 0;
  for (auto _ : state)
  {
    data.m_dValue = (++steps & 1) ? 0.4 : 0.6;
    common->set(data);
    plane->multiEnginesControl(0.02);
  }
  state.counters["allocations"] = double(BenchSupport::allocationCount() - before);
  state.counters["engines"] = plane->getEnginesCount();
}
BENCHMARK(BM_MultiEnginesControl);

// The reference: one plain pass over the bank's 45 lever records, each placed at its base and
// offset within its limits.
void BM_PlainLeverPass(benchmark::State& state)
{
  SInputAxisData levers[IEAC_controllersBank::SETS * IEAC_controllersBank::AXES];
  int steps = 0;
  for (auto _ : state)
  {
    const double base = (++steps & 1) ? 0.4 : 0.6;
    for (SInputAxisData& d : levers)
    {
      d.m_dBase = base;
      d.m_dResult = std::min(std::max(d.m_dBase + d.m_dOffset, d.m_dMin), d.m_dMax);
    }
    benchmark::DoNotOptimize(levers);
  }
}
BENCHMARK(BM_PlainLeverPass);
} // namespace
