// The damage model's costs beside the aeroplane step they ride on (BM_AeroplaneStepInFlight, the
// reference in the same run): a 12.7 mm hit resolved against an item and the systems on it
// (target: 1 µs), the damage model's share of a step while nothing burns (target: 0.2 µs), and
// the pipeline fuel system of a four-tank bomber feeding both engines for a step (target: 1 µs).
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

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

// Four tanks on the bomber's fuselage and wings, their ports joined in a fitting that feeds a pump
// and the fuel port of each engine.
void BM_FourTankBomberPipelineStep(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  TVK::CAeroplane::loadPlaneTypes(KALVEX_DATA_DIR "/FlightModels/PlaneTypes.txt");
  std::unique_ptr<TVK::CAeroplane> bomber(TVK::CAeroplane::createAeroplane(TVK::CAeroplane::getPlaneType("bomber_a")));
  TVK::CPipelineSystem& fuel = *bomber->createFuelSystem();
  auto add = [&](int type, int number, const TVK::CSpecification* spec, TVK::SConnection connection) {
    TVK::SPipelineSystemElement e;
    e.m_iType = type, e.m_iNumber = number, e.m_pSpecification = spec, e.m_pConnection = &connection;
    fuel.createElement(e);
  };
  TVK::CPipelineSystemBranchSpecification pipe;
  pipe.initGeometry(1.5, 0.025);
  const int items[4] = {1, 1, 4, 5};
  for (int t = 1; t <= 4; ++t)
  {
    TVK::CTankSpecification tank;
    tank.addConvexName(("~ftank0" + std::to_string(t)).c_str());
    tank.addVolumeData({800.0, TVK::CVector3D()});
    TVK::SConnection at;
    at.m_iItem = items[t - 1];
    add(TVK::PIPELINE_TANK, t, &tank, at);
    TVK::CTankPortSpecification port;
    port.initGeometry(0.06, 0.06);
    at.m_iTank = t;
    add(TVK::PIPELINE_TANK_PORT, 10 + t, &port, at);
    fuel.createPipe(pipe, TVK::SPipeInstalation({10 + t, 0}, {30, t - 1}));
  }
  add(TVK::PIPELINE_HAND_PUMP_OR_FITTING, 30, nullptr, {});
  for (int e = 1; e <= 2; ++e)
  {
    TVK::CElectricPumpSpecification pump;
    pump.initGeometry(0.07, 0.07);
    add(TVK::PIPELINE_ELECTRIC_PUMP, 40 + e, &pump, {});
    TVK::CValveSpecification valve;
    valve.initGeometry(0.05, 0.05);
    TVK::SConnection engine;
    engine.m_iEngine = e;
    add(TVK::PIPELINE_ENGINE_FUEL_PORT, 50 + e, &valve, engine);
    fuel.createPipe(pipe, TVK::SPipeInstalation({30, 4 + e}, {40 + e, 0}));
    fuel.createPipe(pipe, TVK::SPipeInstalation({40 + e, 1}, {50 + e, 0}));
  }
  TVK::CPipelineSystemSpecification description;
  if (fuel.assembleSystem() != TVK::RESULT_OK || fuel.init(&description, true) != TVK::RESULT_OK)
    throw std::runtime_error("the bomber's pipeline does not assemble");
  // What the power plant and the aeroplane do with it each step; a draw so small the tanks never run
  // dry however long the benchmark runs.
  for (auto _ : state)
  {
    for (int e = 1; e <= 2; ++e)
      benchmark::DoNotOptimize(fuel.isEngineFed(e) ? fuel.feedEngine(e, 1e-6) : 0.0);
    fuel.setAirData(300.0, 0.0);
    benchmark::DoNotOptimize(fuel.simulate(0.02));
  }
  TVK::CAeroplane::clearPlaneTypes();
}
BENCHMARK(BM_FourTankBomberPipelineStep);
} // namespace
