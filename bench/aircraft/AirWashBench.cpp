// The engines' per-step slots, air wash and phases of the bundled twin running on the ground
// (target for a four-engine aircraft: 0.5 µs a step), beside the twin's flight model's own 0.02 s
// step on the same ground. The twin is the largest shipped engine count; the work is per engine.
#include "BenchWorld.h"
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
using namespace AircraftBench;

constexpr const char* TWIN = "LuaScripts/WorldObjects/Planes/twin_a.txt";

// The twin with its engines running on the ground of a world with a batch factory, after a
// second of steps.
CPlane* runningTwin(SWorld& setup)
{
  SObjectAttr attr;
  attr.m_CountryID = 101;
  // The empty mission keeps no batch factory: the world's effects need one.
  if (!setup.world.createObject("LuaScripts/WorldObjects/BatchFactory.txt", 0, &attr))
    return nullptr;
  auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(TWIN, 0, &attr));
  if (!plane || !plane->initTVK())
    return nullptr;
  plane->setStartMode(1);
  plane->setMissionAngles(0.0f, 0.0f, 0.0f);
  plane->setPosition(0.0, 0.0, 0.0);
  for (int step = 0; step < 50; ++step)
    plane->CPhysicsBody::update(0.02);
  return plane;
}

void BM_TwinEnginesSlotsWashAndPhases(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  CPlane* plane = runningTwin(setup);
  if (!plane || !plane->getEngineRecord(0).m_Trails[0].isHeld())
  {
    state.SkipWithError("the twin has no air wash");
    return;
  }
  for (auto _ : state)
  {
    plane->checkEnginesExist();
    plane->setEnginesAirWashData(0.02);
    plane->advanceEnginePhases(0.02);
    for (int engine = 1; engine <= plane->getEnginesCount(); ++engine)
      plane->advanceEngineRotationEvents(engine, 0.02);
  }
  state.counters["engines"] = plane->getEnginesCount();
}
BENCHMARK(BM_TwinEnginesSlotsWashAndPhases);

// The reference: the same twin's flight model alone, one 0.02 s step on the ground.
void BM_TwinFlightModelStep(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  flightModelSteps(state, runningTwin(setup), "the twin was not made");
}
BENCHMARK(BM_TwinFlightModelStep);
} // namespace
