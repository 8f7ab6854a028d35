// The animation state's gun step of the eight-gun fighter (every slot's arguments and the cockpit
// counters), its list grown once; the flight model's own step (StepBench) is the reference.
#include "BenchWorld.h"
#include "aircraft/object/Plane.h"
#include "bench/support/CountedAllocations.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace AircraftBench;

constexpr const char* EIGHT_GUNS = "LuaScripts/WorldObjects/Planes/fighter_c.txt";

void BM_EightGunFighterGunsAnimation(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(EIGHT_GUNS, 0, &attr));
  if (!plane || !plane->initTVK())
    return state.SkipWithError("the fighter was not made");
  plane->setWeaponMods(1);
  plane->initGunsAndAmmunition();
  CQuickVector<SAnimationVal> list;
  plane->gunsAnimation(list);
  if (list.size() == 0)
    return state.SkipWithError("the guns showed nothing");
  const std::int64_t before = BenchSupport::allocationCount();
  for (auto _ : state)
  {
    list.clear();
    plane->gunsAnimation(list);
    benchmark::DoNotOptimize(list.size());
  }
  state.counters["allocations"] = double(BenchSupport::allocationCount() - before);
  state.counters["arguments"] = double(list.size());
}
BENCHMARK(BM_EightGunFighterGunsAnimation)->Unit(benchmark::kMicrosecond);
} // namespace
