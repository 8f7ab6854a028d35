// The exterior shape of the example twin (WWII) and biplane (WWI) in flight, each beside a plain
// loop that copies the same (id, value, flags) records from an array into the same list. The
// counters give the records of a pass and the allocations of the whole run.
#include "BenchWorld.h"
#include "aircraft/object/Plane.h"
#include "bench/support/CountedAllocations.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace AircraftBench;

constexpr const char* EXTERIOR_SHAPE_TWIN = "LuaScripts/WorldObjects/Planes/twin_a.txt";
constexpr const char* BIPLANE = "LuaScripts/WorldObjects/Planes/biplane_a.txt";

// The aircraft in the air at 2000 m with its engines running, after a second of flight.
CPlane* flying(SWorld& setup, const char* file)
{
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(file, 0, &attr));
  if (!plane || !plane->initTVK())
    return nullptr;
  plane->setStartMode(1);
  plane->setMissionAngles(0.0f, 0.0f, 0.0f);
  plane->setPosition(0.0, 2000.0, 0.0);
  plane->getAeroplane()->setControl(TVK::CONTROL_THROTTLE, 0.8);
  for (int i = 0; i < 50; ++i)
    plane->CPhysicsBody::update(0.02);
  return plane;
}

struct SShape
{
  SWorld setup;
  SAeroplaneFragment record;
  CQuickVector<SAnimationVal> list;
  bool made = false;

  explicit SShape(const char* file)
  {
    TVK::CDebugInfo::setLogSink([](const std::string&) {});
    CPlane* plane = flying(setup, file);
    if (!plane)
      return;
    record = plane->getFragmentState();
    record.m_pOutput = &list;
    CPlane::exteriorShapeAnimation(record);
    made = !list.empty();
  }
};

void exteriorShape(benchmark::State& state, const char* file)
{
  SShape shape(file);
  if (!shape.made)
    state.SkipWithError("the aircraft was not made");
  const std::int64_t before = BenchSupport::allocationCount();
  for (auto _ : state)
  {
    if (!shape.made)
      break;
    shape.list.clear();
    CPlane::exteriorShapeAnimation(shape.record);
    benchmark::DoNotOptimize(shape.list.data());
  }
  state.counters["allocations"] = double(BenchSupport::allocationCount() - before);
  state.counters["records"] = double(shape.list.size());
}

// The reference: the same records copied from an array into the same list.
void plainCopy(benchmark::State& state, const char* file)
{
  SShape shape(file);
  if (!shape.made)
    state.SkipWithError("the aircraft was not made");
  struct SPair
  {
    std::int32_t id;
    float value;
    std::uint16_t flags;
  };
  std::vector<SPair> pairs;
  for (const SAnimationVal& v : shape.list)
    pairs.push_back({v.m_iId, v.getValue(), v.m_uFlags});
  for (auto _ : state)
  {
    shape.list.clear();
    for (const SPair& pair : pairs)
    {
      SAnimationVal record;
      record.m_iId = pair.id;
      record.setValue(pair.value);
      record.m_uFlags = pair.flags;
      shape.list.push_back(record);
    }
    benchmark::DoNotOptimize(shape.list.data());
  }
  state.counters["records"] = double(pairs.size());
}

void BM_TwinExteriorShapeWW2(benchmark::State& state) { exteriorShape(state, EXTERIOR_SHAPE_TWIN); }
void BM_TwinExteriorShapePlainCopy(benchmark::State& state) { plainCopy(state, EXTERIOR_SHAPE_TWIN); }
void BM_BiplaneExteriorShapeWW1(benchmark::State& state) { exteriorShape(state, BIPLANE); }
void BM_BiplaneExteriorShapePlainCopy(benchmark::State& state) { plainCopy(state, BIPLANE); }
BENCHMARK(BM_TwinExteriorShapeWW2)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TwinExteriorShapePlainCopy)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_BiplaneExteriorShapeWW1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_BiplaneExteriorShapePlainCopy)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond);
} // namespace
