// One pass of the technical chat on the bundled twin with a player aboard, every report family of
// its type present and no item changing (target 1 µs), beside the twin's flight-model step alone;
// the pass once the tips send their continuous items is in TechnoChatTipsBench.cpp.
// A pass that sends nothing allocates nothing: the count in the timed loop is reported.
#include "BenchWorld.h"
#include "bench/support/CountedAllocations.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
using namespace AircraftBench;

constexpr const char* TWIN = "LuaScripts/WorldObjects/Planes/twin_a.txt";
constexpr double PASS_TIME = 0.125;

void BM_TechnoChatPass(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  CPlane* plane = pilotedPlane(setup, TWIN);
  if (!plane)
  {
    state.SkipWithError("the twin's pilot has no aircraft controls");
    return;
  }
  plane->simulate(0.02f);
  // The first passes store every state; the queue's items of them are dropped.
  plane->technochatPass(PASS_TIME);
  plane->technochatPass(PASS_TIME);
  SStructMessageList posted;
  setup.world.PeekOutMessages(posted);
  CAsyncMessageQueue::freeMessages(posted);
  const long before = BenchSupport::allocationCount();
  for (auto _ : state)
    plane->technochatPass(PASS_TIME);
  state.counters["allocations"] = double(BenchSupport::allocationCount() - before);
  setup.world.PeekOutMessages(posted);
  state.counters["items"] = double(posted.size());
  CAsyncMessageQueue::freeMessages(posted);
}
BENCHMARK(BM_TechnoChatPass);

// The reference: the twin's flight model alone, one 0.02 s step a round.
void BM_TwinStepBesideTechnoChat(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  flightModelSteps(state, pilotedPlane(setup, TWIN), "the twin has no flight model");
}
BENCHMARK(BM_TwinStepBesideTechnoChat);
} // namespace
