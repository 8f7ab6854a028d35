// One 0.02 s step of an aeroplane's dynamics with aerodynamics and three gear contacts (target:
// 2 µs), beside the bare rigid-body integration of the same state, and a step in free flight.
// The fighter stands braked on the flat world in a 30 m/s head wind, so the air works on it with
// the wheels loaded and the state stays the same however long the benchmark runs.
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace
{
struct SFighter
{
  SFighter()
  {
    TVK::CDebugInfo::setLogSink([](const std::string&) {});
    if (TVK::CAeroplane::loadPlaneTypes(KALVEX_DATA_DIR "/FlightModels/PlaneTypes.txt") < 1)
      throw std::runtime_error("no aircraft types");
    m_Air.setGroundWind(float(TVK::g_Pi), 30.0f);
    m_pPlane.reset(TVK::CAeroplane::createAeroplane(TVK::CAeroplane::getPlaneType("fighter_a")));
    m_pPlane->setAtmosphere(&m_Air);
  }
  ~SFighter() { TVK::CAeroplane::clearPlaneTypes(); }

  TVK::CAtmosphere m_Air;
  std::unique_ptr<TVK::CAeroplane> m_pPlane;
};

std::unique_ptr<SFighter> braked()
{
  auto fighter = std::make_unique<SFighter>();
  const double at[3] = {0.0, 1.6, 0.0};
  fighter->m_pPlane->setOnTheGround(at, 0.0, 12.0 * TVK::g_DegToRad, 2);
  fighter->m_pPlane->setControl(TVK::CONTROL_BRAKES, 1.0);
  fighter->m_pPlane->setControl(TVK::CONTROL_THROTTLE, 0.2);
  for (int i = 0; i < 500; ++i)
    fighter->m_pPlane->simulate(0.004);
  return fighter;
}

void BM_AeroplaneStepOnThreeWheels(benchmark::State& state)
{
  auto fighter = braked();
  int contacts = 0;
  for (const TVK::SContactPoint& p : fighter->m_pPlane->getGroundContact().getContactPoints())
    contacts += p.m_bContact;
  if (contacts != 3)
    state.SkipWithError("the fighter does not stand on its three wheels");
  for (auto _ : state)
    benchmark::DoNotOptimize(fighter->m_pPlane->simulate(0.02));
}
BENCHMARK(BM_AeroplaneStepOnThreeWheels);

// The same body, the same step, forces given: what any rigid-body integrator costs at least.
void BM_BareRigidBodyStep(benchmark::State& state)
{
  auto fighter = braked();
  TVK::CDynamicBody body = fighter->m_pPlane->getDynamicBody();
  const TVK::CVector3D force(0.0, body.getMass() * TVK::g_SeaLevelGravitation, 0.0), moment, damping(-10.0, -10.0, -10.0);
  const TVK::CVector3D gravity(0.0, -TVK::g_SeaLevelGravitation, 0.0);
  for (auto _ : state)
  {
    body.integrate(force, moment, damping, gravity, 0.02);
    benchmark::DoNotOptimize(body);
  }
}
BENCHMARK(BM_BareRigidBodyStep);

void BM_AeroplaneStepInFlight(benchmark::State& state)
{
  SFighter fighter;
  const double at[3] = {0.0, 3000.0, 0.0}, angles[3] = {}, speed[3] = {110.0, 0.0, 0.0}, rotation[3] = {};
  fighter.m_pPlane->setInTheFlight(at, angles, speed, rotation, true);
  int steps = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(fighter.m_pPlane->simulate(0.02));
    // Ten minutes of flight, then placed again: the trimmed state hardly moves in that time.
    if (++steps == 30000)
    {
      state.PauseTiming();
      fighter.m_pPlane->setInTheFlight(at, angles, speed, rotation, true);
      steps = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_AeroplaneStepInFlight);
} // namespace
