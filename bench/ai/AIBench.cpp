// The AI kernel's per-step costs beside plain references in the same run: a regulator sample and
// its output against the same arithmetic over a bare 50-slot ring, a state-machine pass against a
// switch over the same three states, and a handle's destroyed test against the world's bare
// lookup, with 2,000 bodies in the world.
#include "ai/aircraft/targeting/ObjectHandle.h"
#include "ai/common/PIDRegulator.h"
#include "ai/common/StateMachine.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/net/NetIndex.h"
#include "objects/Creator.h"
#include "objects/Damage.h"
#include "objects/GameObjectFactory.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

using namespace SimulationSystem;
namespace fs = std::filesystem;

namespace
{
// Errors that vary, so neither side folds the samples away.
float errorAt(int i)
{
  return float((i * 37) % 101 - 50) * 0.1f;
}

void BM_PIDRegulator(benchmark::State& state)
{
  AI::SPIDRegulator pid;
  pid.setGains(0.8f, 0.2f, 0.05f);
  int i = 0;
  for (auto _ : state)
  {
    pid.update(errorAt(i++), 0.02f);
    benchmark::DoNotOptimize(pid.getOutput());
  }
}
BENCHMARK(BM_PIDRegulator);

// The reference: the same ring, integral, P, I and D terms and recorded clamp, written out bare.
void BM_PlainRing(benchmark::State& state)
{
  float errors[50] = {}, steps[50] = {}, outputs[50] = {};
  int head = -1, previous = -1, count = 0;
  float integral = 0.0f;
  int i = 0;
  for (auto _ : state)
  {
    const float error = errorAt(i++), step = 0.02f;
    previous = head;
    head = (head + 1) % 50;
    if (count == 50)
      integral -= errors[head] * steps[head];
    errors[head] = error;
    steps[head] = step;
    integral += error * step;
    count = std::min(count + 1, 50);
    const float d = count < 2 ? 0.0f : step > 0.001f ? 0.05f * (error - errors[previous]) / step : 0.05f * 999999.0f;
    const float output = 0.2f * integral + 0.8f * error + d;
    outputs[head] = std::clamp(output, -180.0f, 180.0f);
    benchmark::DoNotOptimize(output);
  }
  benchmark::DoNotOptimize(outputs);
}
BENCHMARK(BM_PlainRing);

struct SOwner
{
  int m_iTicks = 0;
};

// Three states in a cycle, each staying for a few passes.
class CCycleState : public AI::CState<SOwner>
{
public:
  using CState::CState;
  void enter(std::int32_t) override { m_iPasses = 0; }
  void update(float) override { ++m_pOwner->m_iTicks; }
  std::int32_t evaluate() override { return ++m_iPasses < 4 ? m_iId : (m_iId + 1) % 3; }

private:
  int m_iPasses = 0;
};

void BM_StateMachinePass(benchmark::State& state)
{
  SOwner owner;
  AI::CStateMachine<SOwner> machine(0, &owner);
  for (std::int32_t id = 0; id < 3; ++id)
    machine.addState(new CCycleState(id, &owner));
  machine.setInitialStateById(0);
  for (auto _ : state)
    machine.process(0.02f);
  benchmark::DoNotOptimize(owner.m_iTicks);
}
BENCHMARK(BM_StateMachinePass);

// The reference: the same cycle as a switch over the state number.
void BM_SwitchPass(benchmark::State& state)
{
  SOwner owner;
  int current = 0, passes = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(current);
    int next = current;
    switch (current)
    {
    case 0:
    case 1:
    case 2:
      next = ++passes < 4 ? current : (current + 1) % 3;
      break;
    default:
      break;
    }
    if (next != current)
    {
      current = next;
      passes = 0;
    }
    ++owner.m_iTicks;
  }
  benchmark::DoNotOptimize(owner.m_iTicks);
}
BENCHMARK(BM_SwitchPass);

constexpr int BODY_COUNT = 2000;

class CBenchTarget : public CPhysicsBody
{
public:
  CBenchTarget(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysicsBody(gid, typeId, world, GOT_TANK)
  {
  }
};

// A flat mission's world with 2,000 targets at assorted health.
struct STargetWorld
{
  STargetWorld()
  {
    root = fs::temp_directory_path() / ("kalvex_bench_ai_" + std::to_string(::getpid()));
    fs::create_directories(root / "LuaScripts/WorldObjects");
    std::ofstream(root / "LuaScripts/WorldObjects/Target.txt") << "class_name = CBenchTarget\n";
    fs::current_path(root);
    CCFGPool::inst()->free();
    CGNetIndex::sm_p->set(1);
    if (!world.loadFlatMission())
      return;
    world.getFactory()->registerCreator("CBenchTarget", new CNetCreator<CBenchTarget>);
    for (int i = 0; i < BODY_COUNT; ++i)
      if (auto* body = dynamic_cast<CPhysicsBody*>(world.createObject("LuaScripts/WorldObjects/Target.txt", 0, nullptr)))
      {
        publishBodyHealth(body, float(i % 10) * 0.1f, 0);
        ids.push_back(std::uint32_t(body->getId()));
      }
  }
  ~STargetWorld()
  {
    world.unloadMission();
    fs::remove_all(root);
  }

  fs::path root;
  TestSupport::CLoadedWorld world;
  std::vector<std::uint32_t> ids;
};

STargetWorld& targetWorld()
{
  static STargetWorld setup;
  return setup;
}

void BM_IsTargetDestroyed(benchmark::State& state)
{
  STargetWorld& setup = targetWorld();
  if (setup.ids.size() != std::size_t(BODY_COUNT))
    return state.SkipWithError("the world was not filled");
  std::size_t i = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(ObjectHandle{&setup.world, setup.ids[i % setup.ids.size()]}.isTargetDestroyed());
    i += 7;
  }
}
BENCHMARK(BM_IsTargetDestroyed);

// The reference: the world's id lookup alone.
void BM_WorldLookup(benchmark::State& state)
{
  STargetWorld& setup = targetWorld();
  if (setup.ids.size() != std::size_t(BODY_COUNT))
    return state.SkipWithError("the world was not filled");
  std::size_t i = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(setup.world.getObject(std::int32_t(setup.ids[i % setup.ids.size()])));
    i += 7;
  }
}
BENCHMARK(BM_WorldLookup);
} // namespace
