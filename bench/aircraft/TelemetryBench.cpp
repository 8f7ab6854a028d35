// The telemetry an owned fighter outputs every step to an input library with a sink, beside the
// sink taking the same thirteen channels from plain arrays. The sink only adds the values up, so
// the counters give the allocations of the aircraft's side.
#include "BenchWorld.h"
#include "aircraft/object/Plane.h"
#include "bench/support/CountedAllocations.h"
#include "interfaces/input/InputInterface.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace AircraftBench;

class CSummingSink : public inputinterface::ITelemetry
{
public:
  void describe(int type, const void*, int size) override { m_dSum += type + size; }
  void output(int channel, const float* values, int count) override
  {
    for (int k = 0; k < count; ++k)
      m_dSum += channel + double(values[k]);
  }
  double m_dSum = 0.0;
};

class CTelemetryInput : public inputinterface::InputInterface
{
public:
  inputinterface::ITelemetry* getTelemetry() const override { return &m_Sink; }
  mutable CSummingSink m_Sink;
};

// The fighter in level flight at 1000 m with its guns loaded, stepped once.
CPlane* cruisingFighter(SWorld& setup)
{
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(FIGHTER, 0, &attr));
  if (!plane || !plane->initTVK())
    return nullptr;
  const double position[3] = {0.0, 1000.0, 0.0}, angles[3] = {}, speed[3] = {100.0, 0.0, 0.0}, rotation[3] = {};
  plane->getAeroplane()->setInTheFlight(position, angles, speed, rotation, true);
  plane->setPayloadVariant(0);
  plane->setWeaponMods(1);
  plane->initGunsAndAmmunition();
  plane->getAeroplane()->simulate(0.02);
  return plane;
}

void BM_OutputTelemetry(benchmark::State& state)
{
  SWorld setup;
  CPlane* plane = cruisingFighter(setup);
  CTelemetryInput input;
  if (!plane)
  {
    state.SkipWithError("the fighter was not made");
    return;
  }
  plane->setupTelemetry(&input);
  const std::int64_t before = BenchSupport::allocationCount();
  for (auto _ : state)
    plane->outputTelemetry();
  state.counters["allocations"] = double(BenchSupport::allocationCount() - before);
  benchmark::DoNotOptimize(input.m_Sink.m_dSum);
}
BENCHMARK(BM_OutputTelemetry);

// The reference: the same channels and value counts (one engine, three gear posts) from arrays.
void BM_PlainChannels(benchmark::State& state)
{
  CSummingSink sink;
  inputinterface::ITelemetry& to = sink;
  float engine[1] = {2400.0f}, posts[3] = {1.0f, 1.0f, 1.0f}, one[1] = {1.0f}, loads[3] = {0.0f, 9.8f, 0.0f},
        shake[2] = {10.0f, 0.01f};
  const std::int64_t before = BenchSupport::allocationCount();
  for (auto _ : state)
  {
    for (int channel = 0; channel < 4; ++channel)
      to.output(channel, engine, 1);
    to.output(4, posts, 3);
    to.output(5, posts, 3);
    to.output(6, one, 1);
    to.output(7, one, 1);
    to.output(10, one, 1);
    to.output(8, loads, 3);
    to.output(9, shake, 2);
    to.output(11, one, 1);
    to.output(12, one, 1);
    benchmark::DoNotOptimize(engine);
  }
  state.counters["allocations"] = double(BenchSupport::allocationCount() - before);
  benchmark::DoNotOptimize(sink.m_dSum);
}
BENCHMARK(BM_PlainChannels);
} // namespace
