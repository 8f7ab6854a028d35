// The aircraft step's ground check of a fighter in level flight, where nothing scrapes (target:
// 100 ns), beside a plain loop doing the same on arrays: the airborne bit set in a sorted command
// table, the smoothed vertical speed, the timer and the search of the contact points for a scrape.
#include "BenchWorld.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DynamicBody.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
using namespace AircraftBench;

constexpr double STEP = 0.02;

CPlane* flying(SWorld& setup)
{
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(FIGHTER, 0, &attr));
  if (!plane || !plane->initTVK())
    return nullptr;
  const double position[3] = {0.0, 1000.0, 0.0}, angles[3] = {}, speed[3] = {100.0, 0.0, 0.0}, rotation[3] = {};
  plane->getAeroplane()->setInTheFlight(position, angles, speed, rotation, true);
  plane->TVKObjectSimulate(STEP);
  return plane;
}

void BM_GroundCheckInFlight(benchmark::State& state)
{
  SWorld setup;
  CPlane* plane = flying(setup);
  if (!plane)
  {
    state.SkipWithError("the fighter was not made");
    return;
  }
  // Past the first 0.2 s every step looks for a scrape.
  for (int i = 0; i < 20; ++i)
    plane->checkGroundCollision(STEP);
  for (auto _ : state)
    plane->checkGroundCollision(STEP);
}

// The reference: the same work on plain arrays of the aircraft's own sizes.
void BM_PlainGroundCheckLoop(benchmark::State& state)
{
  SWorld setup;
  CPlane* plane = flying(setup);
  if (!plane)
  {
    state.SkipWithError("the fighter was not made");
    return;
  }
  constexpr std::int32_t AIRBORNE_COMMAND = 2001;
  std::vector<std::int32_t> ids;
  std::vector<std::uint32_t> values;
  for (int i = 0; i < plane->getCommands().size(); ++i)
    ids.push_back(plane->getCommands().keyAt(i));
  if (std::find(ids.begin(), ids.end(), AIRBORNE_COMMAND) == ids.end())
    ids.push_back(AIRBORNE_COMMAND);
  std::sort(ids.begin(), ids.end());
  values.assign(ids.size(), 0u);
  struct SPoint
  {
    int kind;
    bool contact;
    double speed, ground[3];
  };
  std::vector<SPoint> points;
  for (const TVK::SContactPoint& p : plane->getAeroplane()->getGroundContact().getContactPoints())
    points.push_back({p.m_iKind, p.m_bContact, p.m_dSpeed, {p.m_Ground.x, p.m_Ground.y, p.m_Ground.z}});
  const double inFlight = plane->getAeroplane()->getInFlightTimer();
  const double verticalSpeed = plane->getAeroplane()->getDynamicBody().getSpeed_bcs().y;
  double smoothed = 0.0, timer = 0.0, point[3] = {};
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(ids.data());
    const auto at = std::lower_bound(ids.begin(), ids.end(), AIRBORNE_COMMAND);
    std::uint32_t& word = values[std::size_t(at - ids.begin())];
    word = (inFlight > 3.0 ? 1u : 0u) | (word & ~1u);
    smoothed += (verticalSpeed - smoothed) * STEP;
    timer += STEP;
    if (timer > 0.2)
    {
      double intensity = 0.0;
      for (const SPoint& p : points)
        if (p.kind == TVK::CONTACT_FUSELAGE && p.contact && p.speed > intensity)
        {
          intensity = p.speed;
          std::copy(p.ground, p.ground + 3, point);
        }
      benchmark::DoNotOptimize(intensity);
    }
    benchmark::DoNotOptimize(smoothed);
    benchmark::DoNotOptimize(values.data());
  }
  benchmark::DoNotOptimize(point);
}
} // namespace

BENCHMARK(BM_GroundCheckInFlight)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PlainGroundCheckLoop)->Unit(benchmark::kNanosecond);
