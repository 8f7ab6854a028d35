// The technical chat of the bundled twin with a player aboard: one pass with every report family of
// its type present and no item changing (target 1 µs); the same once its tips run (past 3.5 s of
// flight-model time), which still posts the thirteen items the tips send at every pass; the tips'
// own pass with the items dropped; beside the twin's flight-model step alone.
// A pass that sends nothing allocates nothing: the count in the timed loop is reported.
#include "BenchWorld.h"
#include "aircraft/technochat/TechnoChatTips.h"
#include "bench/support/CountedAllocations.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
using namespace AircraftBench;

constexpr const char* TECHNO_CHAT_TWIN = "LuaScripts/WorldObjects/Planes/twin_a.txt";
constexpr double PASS_TIME = 0.125;
// The out-queue is emptied outside the timing every so many passes.
constexpr int DRAIN_PASSES = 256;

// The piloted twin flown until its flight model's time reaches `until`, with the first two passes
// (which store every state) run and their items dropped; null, and the run skipped, without one.
CPlane* chattingTwin(SWorld& setup, benchmark::State& state, double until)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  CPlane* plane = pilotedPlane(setup, TECHNO_CHAT_TWIN);
  if (!plane)
  {
    state.SkipWithError("the twin's pilot has no aircraft controls");
    return nullptr;
  }
  do
    plane->simulate(0.02f);
  while (plane->getFlightModelTime() < until);
  plane->technochatPass(PASS_TIME);
  plane->technochatPass(PASS_TIME);
  SStructMessageList posted;
  setup.world.PeekOutMessages(posted);
  CAsyncMessageQueue::freeMessages(posted);
  return plane;
}

void BM_TechnoChatPass(benchmark::State& state)
{
  SWorld setup;
  CPlane* plane = chattingTwin(setup, state, 0.0);
  if (!plane)
    return;
  const long before = BenchSupport::allocationCount();
  for (auto _ : state)
    plane->technochatPass(PASS_TIME);
  state.counters["allocations"] = double(BenchSupport::allocationCount() - before);
  SStructMessageList posted;
  setup.world.PeekOutMessages(posted);
  state.counters["items"] = double(posted.size());
  CAsyncMessageQueue::freeMessages(posted);
}
BENCHMARK(BM_TechnoChatPass);

void BM_TechnoChatPassWithTips(benchmark::State& state)
{
  SWorld setup;
  CPlane* plane = chattingTwin(setup, state, CTechnoChatTips::START_TIME + 0.5);
  if (!plane)
    return;
  SStructMessageList posted;
  int passes = 0;
  for (auto _ : state)
  {
    plane->technochatPass(PASS_TIME);
    if (++passes % DRAIN_PASSES == 0)
    {
      state.PauseTiming();
      setup.world.PeekOutMessages(posted);
      state.counters["items"] = double(posted.size()) / DRAIN_PASSES;
      CAsyncMessageQueue::freeMessages(posted);
      state.ResumeTiming();
    }
  }
  setup.world.PeekOutMessages(posted);
  CAsyncMessageQueue::freeMessages(posted);
}
BENCHMARK(BM_TechnoChatPassWithTips);

class CDroppingSink final : public ITipsSink
{
public:
  void postTip(std::int32_t code, float value) override { benchmark::DoNotOptimize(code + value); }
};

// Level at 1000 m with two healthy engines, as the twin gathers it.
void BM_TechnoChatTipsOnly(benchmark::State& state)
{
  STipsInput in;
  in.m_iPlaneType = 30;
  in.m_iContentType = 1;
  in.m_dFlightModelTime = 10.0;
  in.m_dHeight = 1000.0;
  in.m_dSpeed = 400.0;
  in.m_dAoA = 3.0;
  in.m_dMach = 0.35;
  in.m_bRetractableGear = true;
  in.m_dFuel = 800.0;
  in.m_nEngines = 2;
  for (STipsEngine& e : in.m_Engines)
  {
    e.m_bOilSystem = e.m_bCoolingSystem = e.m_bPiston = e.m_bMixtureAdvice = e.m_bRunning = true;
    e.m_dOilTemperature = 70.0;
    e.m_dWaterTemperature = 85.0;
  }
  STipsSettings settings;
  settings.m_fDangerAoA = 14.0f;
  settings.m_fDangerV = 620.0f;
  settings.m_fMaxGearV = 250.0f;
  settings.m_fOilMaxTemperature = 95.0f;
  settings.m_fWaterMaxTemperature = 105.0f;
  CTechnoChatTips tips;
  CDroppingSink sink;
  for (auto _ : state)
    tips.pass(in, settings, PASS_TIME, sink);
}
BENCHMARK(BM_TechnoChatTipsOnly);

// The reference: the twin's flight model alone, one 0.02 s step a round.
void BM_TwinStepBesideTechnoChat(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  flightModelSteps(state, pilotedPlane(setup, TECHNO_CHAT_TWIN), "the twin has no flight model");
}
BENCHMARK(BM_TwinStepBesideTechnoChat);
} // namespace
