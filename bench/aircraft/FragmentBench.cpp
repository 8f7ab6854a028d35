// An aircraft fragment's step (a wing of the bundled fighter, past its first second, falling from
// 3000 m) beside the bare flight-model step of the fragment's own aeroplane.
#include "BenchWorld.h"

#include "effects/batch/AeroplaneFragment.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DamageModel.h"
#include "interfaces/flightmodel/Item.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace AircraftBench;

constexpr int WING_L = 2;
constexpr int STEPS = 1500;

// A fragment of the fighter's left wing, its first second stepped.
CAeroplaneFragment* wingFragment(SWorld& setup)
{
  SObjectAttr attr;
  attr.m_CountryID = 101;
  auto* plane = dynamic_cast<CPlane*>(setup.world.createObject(FIGHTER, 0, &attr));
  if (!plane || !plane->initTVK())
    return nullptr;
  plane->setStartMode(0);
  plane->setMissionAngles(0.0f, 0.0f, 0.0f);
  plane->setPosition(0.0, 3000.0, 0.0);
  plane->getAeroplane()->getPointersToItems()[WING_L]->getDamageModel().setLife(0.0);
  plane->CPhysicsBody::update(0.02);
  CAeroplaneFragment* fragment = nullptr;
  for (CPhysicsBody* body : setup.world.getRootBodies())
    if (auto* found = dynamic_cast<CAeroplaneFragment*>(body))
      fragment = found;
  for (int i = 0; fragment && i < 60; ++i)
    fragment->CPhysicsBody::update(0.02);
  return fragment;
}

void BM_FragmentStep(benchmark::State& state)
{
  SWorld setup;
  CAeroplaneFragment* fragment = wingFragment(setup);
  if (!fragment)
  {
    state.SkipWithError("no fragment");
    return;
  }
  for (auto _ : state)
    fragment->CPhysicsBody::update(0.02);
}
BENCHMARK(BM_FragmentStep)->Iterations(STEPS);

void BM_FragmentFlightModelStep(benchmark::State& state)
{
  SWorld setup;
  CAeroplaneFragment* fragment = wingFragment(setup);
  // The fragment's own aeroplane, stepped bare.
  auto* aeroplane = fragment ? const_cast<TVK::CAeroplane*>(fragment->getFragmentAeroplane()) : nullptr;
  if (!aeroplane)
  {
    state.SkipWithError("no fragment");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(aeroplane->simulate(0.02));
}
BENCHMARK(BM_FragmentFlightModelStep)->Iterations(STEPS);
} // namespace
