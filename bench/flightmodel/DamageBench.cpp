// The damage model's costs beside the aeroplane step they ride on (BM_AeroplaneStepInFlight, the
// reference in the same run): a 12.7 mm hit resolved against an item and the systems on it
// (target: 1 µs), and the damage model's share of a step while nothing burns (target: 0.2 µs).
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace
{
struct SFighterInFlight
{
  SFighterInFlight()
  {
    TVK::CDebugInfo::setLogSink([](const std::string&) {});
    if (TVK::CAeroplane::loadPlaneTypes(KALVEX_DATA_DIR "/FlightModels/PlaneTypes.txt") < 1)
      throw std::runtime_error("no aircraft types");
    m_pPlane.reset(TVK::CAeroplane::createAeroplane(TVK::CAeroplane::getPlaneType("fighter_a")));
    const double at[3] = {0.0, 2000.0, 0.0}, angles[3] = {}, speed[3] = {120.0, 0.0, 0.0}, rotation[3] = {};
    m_pPlane->setInTheFlight(at, angles, speed, rotation, true);
  }
  ~SFighterInFlight() { TVK::CAeroplane::clearPlaneTypes(); }
  std::unique_ptr<TVK::CAeroplane> m_pPlane;
};

// A round so light the items never wear out however long the benchmark runs: every hit walks the
// same path (item life, engine, cooling, tank hole, control links, fire draw, arguments).
void hitItem(benchmark::State& state, int item, int part)
{
  SFighterInFlight fighter;
  TVK::SUnitPart unit;
  unit.m_iItem = item, unit.m_iPart = part;
  TVK::SDirectHitToArmored round;
  round.m_dCalibre = 12.7;
  round.m_dDamage = round.m_dArmoredDamage = 1e-4;
  round.m_bArmored = true;
  fighter.m_pPlane->setDamageable(0.0);
  for (auto _ : state)
    benchmark::DoNotOptimize(fighter.m_pPlane->directHit(unit, round));
}

void BM_DirectHitOnTheEngineItem(benchmark::State& state)
{
  hitItem(state, 0, 16);
}
BENCHMARK(BM_DirectHitOnTheEngineItem);

void BM_DirectHitOnTheLeftWing(benchmark::State& state)
{
  hitItem(state, 2, 1);
}
BENCHMARK(BM_DirectHitOnTheLeftWing);

// What the step spends on the damage model while nothing burns: the fire pass over the items.
void BM_IdleDamageModelStep(benchmark::State& state)
{
  SFighterInFlight fighter;
  TVK::CAirframe& airframe = fighter.m_pPlane->getAirframe();
  for (auto _ : state)
  {
    airframe.simulate(0.02);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_IdleDamageModelStep);
} // namespace
