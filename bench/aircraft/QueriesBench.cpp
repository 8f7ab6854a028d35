// The queries the AI asks every step, of a network image and of an owned fighter in level flight
// at 1000 m, beside the atmosphere's air-state query alone.
#include "BenchWorld.h"
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/Atmosphere.h"

#include <benchmark/benchmark.h>


namespace
{
using namespace AircraftBench;

CPlane* ownedFighter(SWorld& setup)
{
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(FIGHTER, 0, &attr));
  if (!plane || !plane->initTVK())
    return nullptr;
  const double position[3] = {0.0, 1000.0, 0.0}, angles[3] = {}, speed[3] = {100.0, 0.0, 0.0}, rotation[3] = {};
  plane->getAeroplane()->setInTheFlight(position, angles, speed, rotation, true);
  plane->getAeroplane()->simulate(0.02);
  plane->setPosition(0.0, 1000.0, 0.0);
  return plane;
}

// The fighter as a peer's first packet makes it.
CPlane* imageFighter(SWorld& setup)
{
  CPlane* plane = networkImage(setup, FIGHTER);
  if (!plane)
    return nullptr;
  plane->setPosition(0.0, 1000.0, 0.0);
  plane->setOrientation(0.1f, 0.3f, 0.05f);
  return plane;
}

float trueAltitude(const CPlane& plane)
{
  return plane.getTrueAltitude();
}
float trueAirspeed(const CPlane& plane)
{
  return plane.getTAS();
}
float relativeWind(const CPlane& plane)
{
  return plane.getRelativeWindDirection();
}

void BM_Query(benchmark::State& state, bool image, float (*query)(const CPlane&))
{
  SWorld setup;
  CPlane* plane = image ? imageFighter(setup) : ownedFighter(setup);
  if (!plane)
  {
    state.SkipWithError("the fighter was not made");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(query(*plane));
}
BENCHMARK_CAPTURE(BM_Query, ImageTrueAltitude, true, &trueAltitude);
BENCHMARK_CAPTURE(BM_Query, OwnedTrueAltitude, false, &trueAltitude);
BENCHMARK_CAPTURE(BM_Query, ImageTAS, true, &trueAirspeed);
BENCHMARK_CAPTURE(BM_Query, OwnedTAS, false, &trueAirspeed);
BENCHMARK_CAPTURE(BM_Query, ImageRelativeWindDirection, true, &relativeWind);
BENCHMARK_CAPTURE(BM_Query, OwnedRelativeWindDirection, false, &relativeWind);

// The reference: the shared atmosphere's air state at an altitude, as the image's equivalent
// airspeed and calcTAS ask it.
void BM_AtmosphereAirState(benchmark::State& state)
{
  const TVK::IAtmosphere* atmosphere = TVK::CAtmosphere::createInstance();
  double altitude = 1000.0;
  for (auto _ : state)
  {
    TVK::SAirState air;
    atmosphere->calcAirState(altitude, air);
    benchmark::DoNotOptimize(air.m_dDensity);
    benchmark::DoNotOptimize(altitude);
  }
}
BENCHMARK(BM_AtmosphereAirState);
} // namespace
