// The sounds and effects of the example twin in flight with one engine burning (target: 3 µs a
// step with the animation state), beside the flight model's own 0.02 s step of the same twin: the
// effects pass, the sound collection, the sound variables and the animation state of one step. The
// world keeps its game mission, so the cockpit clock has its time and reports nothing each step.
// The exterior shape, part of the animation state, is timed alone beside them.
#include "BenchWorld.h"
#include "aircraft/object/Plane.h"
#include "bench/support/CountedAllocations.h"
#include "interfaces/flightmodel/DamageModel.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
using namespace AircraftBench;

constexpr const char* SOUND_EFFECTS_TWIN = "LuaScripts/WorldObjects/Planes/twin_a.txt";
constexpr int SOUND_EFFECTS_CRUISE_STEPS = 5000;
constexpr double SOUND_EFFECTS_STEP = 0.02;

// The twin at 3000 m, its engines running and throttled back, its second engine on fire.
CPlane* burningTwin(SWorld& setup)
{
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(SOUND_EFFECTS_TWIN, 0, &attr));
  if (!plane || !plane->initTVK())
    return nullptr;
  plane->setStartMode(1);
  plane->setMissionAngles(0.0f, 0.0f, 0.0f);
  plane->setPosition(0.0, 3000.0, 0.0);
  TVK::CAeroplane* aeroplane = plane->getAeroplane();
  aeroplane->setControl(TVK::CONTROL_THROTTLE, 0.8);
  if (TVK::CEngine* engine = aeroplane->getPointerToEngine(2))
    engine->getDamageModel().setFire(1.0);
  for (int i = 0; i < 50; ++i)
    plane->CPhysicsBody::update(0.02);
  return plane;
}

void BM_TwinSoundsAndEffects(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup(SNM_SINGLE, true);
  CPlane* plane = burningTwin(setup);
  if (!plane || !plane->isEngineBurning(2))
    state.SkipWithError("the twin was not made or does not burn");
  CQuickVector<SAnimationVal> list;
  if (plane)
    plane->getAnimationState(list);
  const std::int64_t before = BenchSupport::allocationCount();
  for (auto _ : state)
  {
    if (!plane)
      break;
    plane->fuelSystemEffects(SOUND_EFFECTS_STEP);
    plane->setSound(SOUND_EFFECTS_STEP);
    plane->prepareSoundArguments(float(SOUND_EFFECTS_STEP));
    list.clear();
    plane->getAnimationState(list);
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["allocations"] = double(BenchSupport::allocationCount() - before);
}
BENCHMARK(BM_TwinSoundsAndEffects)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond);

// The sounds and effects alone, without the animation state.
void BM_TwinSoundsAndEffectsOnly(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup(SNM_SINGLE, true);
  CPlane* plane = burningTwin(setup);
  if (!plane)
    state.SkipWithError("the twin was not made");
  for (auto _ : state)
  {
    if (!plane)
      break;
    plane->fuelSystemEffects(SOUND_EFFECTS_STEP);
    plane->setSound(SOUND_EFFECTS_STEP);
    plane->prepareSoundArguments(float(SOUND_EFFECTS_STEP));
  }
}
BENCHMARK(BM_TwinSoundsAndEffectsOnly)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond);

// The exterior shape of the same burning twin alone, a part of its animation state: the step
// without it is the first benchmark less this one.
void BM_BurningTwinExteriorShape(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup(SNM_SINGLE, true);
  CPlane* plane = burningTwin(setup);
  if (!plane)
    state.SkipWithError("the twin was not made");
  CQuickVector<SAnimationVal> list;
  SAeroplaneFragment record;
  if (plane)
  {
    plane->getAnimationState(list);
    record = plane->getFragmentState();
    record.m_pOutput = &list;
  }
  for (auto _ : state)
  {
    if (!plane)
      break;
    list.clear();
    CPlane::exteriorShapeAnimation(record);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_BurningTwinExteriorShape)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond);

// The reference: the same twin's flight model alone, one 0.02 s step.
void BM_BurningTwinFlightModelStep(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup(SNM_SINGLE, true);
  flightModelSteps(state, burningTwin(setup), "the twin was not made", SOUND_EFFECTS_CRUISE_STEPS);
}
BENCHMARK(BM_BurningTwinFlightModelStep)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond);
} // namespace
