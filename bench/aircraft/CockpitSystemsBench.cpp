// One aircraft step of the pilot's cockpit systems: the control steps (commanded direction, trimmer
// and stabiliser sync, flaps, gear, brakes, lights, gunsight), the
// aiming help with 50 other aircraft in the world, the weapon instruments, the counters and lamps
// and the cockpit vibration (target: 2 µs), beside the flight model's own 0.02 s step.
#include "BenchWorld.h"
#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
using namespace AircraftBench;

constexpr int OTHER_AIRCRAFT = 50;

// 50 fighters of the other side spread ahead of and around the origin at 1000 m.
void fillWorld(SWorld& setup)
{
  for (int i = 0; i < OTHER_AIRCRAFT; ++i)
  {
    SObjectAttr attr;
    attr.m_CountryID = 201;
    auto* other = dynamic_cast<CPlane*>(setup.world.createObject(FIGHTER, 0, &attr));
    if (!other)
      continue;
    other->setStartMode(0);
    other->setMissionAngles(0.0f, 0.0f, 0.0f);
    other->setPosition(100.0 + 25.0 * i, 1000.0 + (i % 5) * 40.0, -500.0 + 20.0 * i);
  }
}

void BM_CockpitSystemsStep(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  CPlane* plane = pilotedPlane(setup, FIGHTER);
  if (!plane)
  {
    state.SkipWithError("the fighter's pilot has no aircraft controls");
    return;
  }
  fillWorld(setup);
  // The player's manual control: the gunsight reads its buttons and axes.
  plane->updatePilotControlMode(0.02);
  plane->setCourseWeaponsAimingHelp(true);
  plane->setWeaponMods(1);
  plane->initGunsAndAmmunition();
  state.counters["manual"] = plane->getOrdnanceRelease().m_uPilotControlMode == 2;
  for (auto _ : state)
  {
    if (!plane->commandedDirectionControl())
    {
      plane->checkReSetTrimmersControl(false);
      plane->adjustableStabilizerControl();
    }
    plane->gearFlapsAndBrakesControl();
    plane->lightsControl();
    plane->gunsightControl();
    plane->aimingHelper();
    plane->setWeaponInfoToAeroplaneInstruments();
    for (int gun = 0; gun < 2; ++gun)
    {
      plane->gunBulletsDigitsCountersSimulate(gun);
      plane->gunReadyLampAnimation(gun, gun);
    }
    plane->cockpitShakeSimulate(0.02);
    benchmark::DoNotOptimize(plane->getCockpitShake());
  }
}
BENCHMARK(BM_CockpitSystemsStep)->Unit(benchmark::kMicrosecond);

// The reference in the same run: the same fighter's flight model alone, one 0.02 s step on the
// ground where it stands.
void BM_CockpitFlightModelStep(benchmark::State& state)
{
  TVK::CDebugInfo::setLogSink([](const std::string&) {});
  SWorld setup;
  flightModelSteps(state, pilotedPlane(setup, FIGHTER), "the fighter was not made");
}
BENCHMARK(BM_CockpitFlightModelStep)->Unit(benchmark::kMicrosecond);
} // namespace
