// The engines' per-step slots, air wash and phases of the bundled twin running on the ground,
// and of the same twin flown with four engines (target: 0.5 µs a step), each beside its flight
// model's own 0.02 s step on the same ground. The work is per engine.
#include "BenchWorld.h"
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
using namespace AircraftBench;

constexpr const char* TWIN = "LuaScripts/WorldObjects/Planes/twin_a.txt";

// The bench's own type table: the twin's class with a second engine on each outer wing.
constexpr const char* FOUR_ENGINE_TYPES = KALVEX_BENCH_DATA_DIR "/FlightModels/PlaneTypes.txt";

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

// The twin's class re-registered with four engines; the world's next mission load brings back the
// shipped types. The aircraft drives at most three engines (its type's count), the fourth slot
// stays empty: the most engine work any type has.
CPlane* runningFourEngineTwin(SWorld& setup)
{
  if (!setup.factory || TVK::CAeroplane::loadPlaneTypes(FOUR_ENGINE_TYPES) != 1)
    return nullptr;
  CPlane* plane = runningTwin(setup);
  return plane && plane->getAeroplane()->getEnginesCount() == 4 ? plane : nullptr;
}

void slotsWashAndPhases(benchmark::State& state, CPlane* plane)
{
  if (!plane || !plane->getEngineRecord(0).m_Trails[0].isHeld())
  {
    state.SkipWithError("the aircraft has no air wash");
    return;
  }
  int running = 0;
  for (int engine = 1; engine <= plane->getEnginesCount(); ++engine)
    running += plane->getEngineRecord(engine - 1).m_pEngine->getRPM(1) > 120.0;
  for (auto _ : state)
  {
    plane->checkEnginesExist();
    plane->setEnginesAirWashData(0.02);
    plane->advanceEnginePhases(0.02);
    for (int engine = 1; engine <= plane->getEnginesCount(); ++engine)
      plane->advanceEngineRotationEvents(engine, 0.02);
  }
  state.counters["engines"] = plane->getEnginesCount();
  state.counters["turning"] = running;
}

void BM_TwinEnginesSlotsWashAndPhases(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  slotsWashAndPhases(state, runningTwin(setup));
}
BENCHMARK(BM_TwinEnginesSlotsWashAndPhases);

void BM_FourEngineEnginesSlotsWashAndPhases(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  slotsWashAndPhases(state, runningFourEngineTwin(setup));
}
BENCHMARK(BM_FourEngineEnginesSlotsWashAndPhases);

// The reference: the same twin's flight model alone, one 0.02 s step on the ground.
void BM_TwinFlightModelStep(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  flightModelSteps(state, runningTwin(setup), "the twin was not made");
}
BENCHMARK(BM_TwinFlightModelStep);

void BM_FourEngineFlightModelStep(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  flightModelSteps(state, runningFourEngineTwin(setup), "the four-engine twin was not made");
}
BENCHMARK(BM_FourEngineFlightModelStep);
} // namespace
