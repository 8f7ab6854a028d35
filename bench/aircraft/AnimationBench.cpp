// The animation state of the example twin in flight (target: 1 µs a step), beside the flight
// model's own 0.02 s step of the same twin. The twin flies with both engines running, its lights
// on, its canopy opening and its pilot figure aboard with two hand guns; the list keeps its room.
// The world keeps its game mission, whose time of day the cockpit clock shows.
// The counters give the allocations of the whole run and the arguments of a step. The step takes
// in the exterior shape, whose figure is its own: the same twin's exterior shape alone is run
// beside it, and the state's figure without it is the difference of the two. The clock of this
// machine swings within seconds, so the difference is also taken within each iteration: the step,
// then the exterior shape alone on the step's record, timed back to back.
#include "BenchWorld.h"
#include "aircraft/object/Plane.h"
#include "bench/support/CountedAllocations.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace
{
using namespace AircraftBench;

constexpr const char* ANIMATION_TWIN = "LuaScripts/WorldObjects/Planes/twin_a.txt";
constexpr int CRUISE_STEPS = 5000;

// The twin in the air at 3000 m (an air start: the other start modes stand it on the ground), its
// engines running and throttled back, lights on.
CPlane* flyingTwin(SWorld& setup)
{
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(ANIMATION_TWIN, 0, &attr));
  if (!plane || !plane->initTVK())
    return nullptr;
  plane->setStartMode(0);
  plane->setMissionAngles(0.0f, 0.0f, 0.0f);
  plane->setPosition(0.0, 3000.0, 0.0);
  TVK::CAeroplane* aeroplane = plane->getAeroplane();
  aeroplane->setControl(TVK::CONTROL_THROTTLE, 0.8);
  aeroplane->switchLandingLightsCommand();
  aeroplane->switchNavigationLightsCommand();
  aeroplane->getPointerToCockpitControls()->switchFormationLightsCommand();
  aeroplane->getPointerToCockpitControls()->switchCanopyCommand();
  for (int i = 0; i < 50; ++i)
    plane->CPhysicsBody::update(0.02);
  return plane;
}

// What the figure is of: the twin well above the ground with both engines running.
bool cruising(const CPlane& plane)
{
  constexpr double HIGH = 2000.0;
  return plane.getWorldPosition()[1] > HIGH && plane.isEngineRunning(0) && plane.isEngineRunning(1);
}

void BM_TwinAnimationState(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup(SNM_SINGLE, true);
  CPlane* plane = flyingTwin(setup);
  if (!plane || !plane->getCrewMember())
    state.SkipWithError("the twin or its pilot was not made");
  else if (!cruising(*plane))
    state.SkipWithError("the twin is not flying on both engines");
  CQuickVector<SAnimationVal> list;
  if (plane)
    plane->getAnimationState(list);
  const std::int64_t before = BenchSupport::allocationCount();
  for (auto _ : state)
  {
    if (!plane)
      break;
    list.clear();
    plane->getAnimationState(list);
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["allocations"] = double(BenchSupport::allocationCount() - before);
  state.counters["arguments"] = double(list.size());
}
BENCHMARK(BM_TwinAnimationState)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond);

// The exterior shape's share of the step: the same twin's record after a step, its shape alone.
void BM_TwinAnimationStateExteriorShare(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup(SNM_SINGLE, true);
  CPlane* plane = flyingTwin(setup);
  CQuickVector<SAnimationVal> list;
  if (plane)
    plane->getAnimationState(list);
  SAeroplaneFragment record = plane ? plane->getFragmentState() : SAeroplaneFragment{};
  record.m_pOutput = &list;
  if (!plane)
    state.SkipWithError("the twin was not made");
  for (auto _ : state)
  {
    if (!plane)
      break;
    list.clear();
    CPlane::exteriorShapeAnimation(record);
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["arguments"] = double(list.size());
}
BENCHMARK(BM_TwinAnimationStateExteriorShare)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond);

// The state without the exterior shape: each iteration times the step and then the exterior shape
// alone on the record of that step, and counts the difference.
void BM_TwinAnimationStateLessExterior(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup(SNM_SINGLE, true);
  CPlane* plane = flyingTwin(setup);
  if (!plane || !cruising(*plane))
    state.SkipWithError("the twin is not flying on both engines");
  CQuickVector<SAnimationVal> list;
  CQuickVector<SAnimationVal> exterior;
  if (plane)
    plane->getAnimationState(list);
  SAeroplaneFragment record = plane ? plane->getFragmentState() : SAeroplaneFragment{};
  record.m_pOutput = &exterior;
  for (auto _ : state)
  {
    if (!plane)
      break;
    const Clock::time_point start = Clock::now();
    list.clear();
    plane->getAnimationState(list);
    benchmark::DoNotOptimize(list.data());
    const Clock::time_point stepped = Clock::now();
    exterior.clear();
    CPlane::exteriorShapeAnimation(record);
    benchmark::DoNotOptimize(exterior.data());
    const Clock::time_point shaped = Clock::now();
    const std::chrono::duration<double> step = stepped - start, shape = shaped - stepped;
    state.SetIterationTime(std::max(step.count() - shape.count(), 0.0));
  }
  state.counters["arguments"] = double(list.size());
}
BENCHMARK(BM_TwinAnimationStateLessExterior)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kNanosecond);

// The reference: the same twin's flight model alone, one 0.02 s step.
void BM_TwinFlightModelStepAlone(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  flightModelSteps(state, flyingTwin(setup), "the twin was not made", CRUISE_STEPS);
}
BENCHMARK(BM_TwinFlightModelStepAlone)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond);
} // namespace
