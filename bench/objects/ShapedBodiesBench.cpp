// Creating and removing physics bodies with a collision shape as a server does: the example
// mission loaded from a copy of the data tree, the program's class table, and the work done on
// the world's own thread. Removal runs both ways the world removes: one call per body, and the
// frame's removal pass over bodies marked for deletion. The reference makes and frees the same
// bodies (construction, configuration with the shape, deinitialisation) without the world.
#include "RegisteredClasses.h"
#include "collision/AnimationLibrary.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/net/NetIndex.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "simulation/CommandBlocks.h"
#include "simulation/SimulationThread.h"
#include "tests/support/WorldThreadWork.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace SimulationSystem;
namespace fs = std::filesystem;

namespace
{
constexpr const char* BODY_PATH = "LuaScripts/WorldObjects/BenchShapedBody.txt";

class CShapedBody : public CPhysicsBody
{
public:
  CShapedBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
    : CPhysicsBody(gid, typeId, world, GOT_TRASH)
  {
  }
};

void registerBenchClasses(CGameObjectFactory& factory)
{
  registerObjectClasses(factory);
  factory.registerCreator("CShapedBody", new CNetCreator<CShapedBody>);
}

// A started world whose thread runs the bench's work between its own passes.
class CShapedBenchWorld : public CSimulationThread
{
public:
  CShapedBenchWorld() : CSimulationThread(nullptr, false, true) {}

  bool start() { return startSimulation(&m_Sounds, 1.0f); }
  // False when the world never ran the work.
  bool onThread(const std::function<void()>& work) { return runOnWorldThread(*this, m_Sounds.m_Runner, work); }
  void removeMarked() { removeDeletedObjects(); }

private:
  CWorkRunnerSounds m_Sounds;
};

// The example mission on a server, in a scratch copy of the data tree; built once for the run.
struct SLoadedWorld
{
  SLoadedWorld()
  {
    root = fs::temp_directory_path() / ("kalvex_bench_shaped_" + std::to_string(::getpid()));
    fs::create_directories(root);
    fs::copy(KALVEX_DATA_DIR, root / "data", fs::copy_options::recursive);
    fs::current_path(root / "data");
    std::ofstream(BODY_PATH) << "class_name = CShapedBody\ncollisionbody = collision/box.col\n";
    CCFGPool::inst()->free();
    CGNetIndex::sm_p->set(0);
    CGameObjectFactory::setClassTable(&registerBenchClasses);
    world = std::make_unique<CShapedBenchWorld>();
    SMissionRecord record{};
    std::strncpy(record.m_sMissionPath, "Multiplayer/Cooperative/example.mission", sizeof(record.m_sMissionPath) - 1);
    std::strcpy(record.m_sTrackPath, "track.trk");
    record.m_iMode = 1;
    record.m_iNetMode = SNM_SERVER;
    record.m_iTrackSizeLimit = 500;
    loaded = world->start() && world->requestClientInit() &&
             world->requestLoadMission(&record) && world->getMission() != nullptr;
  }
  ~SLoadedWorld()
  {
    world->requestStopMission();
    world->requestClientUninit();
    world->terminate();
    world.reset();
    CGameObjectFactory::setClassTable(nullptr);
    Collision::CAnimationLibrary::instance().clear();
    fs::current_path(fs::temp_directory_path());
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  fs::path root;
  std::unique_ptr<CShapedBenchWorld> world;
  bool loaded = false;
};

SLoadedWorld& loadedWorld()
{
  static SLoadedWorld world;
  return world;
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start)
{
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void perBody(benchmark::State& state, std::int64_t count)
{
  state.counters["per_body"] =
    benchmark::Counter(double(state.iterations() * count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A timing of work the world never ran is no timing.
bool ran(benchmark::State& state, bool done)
{
  if (!done)
    state.SkipWithError("the world did not run the work");
  return done;
}

bool ready(benchmark::State& state, SLoadedWorld& setup)
{
  if (!setup.loaded)
    state.SkipWithError("the example mission did not load");
  return setup.loaded;
}

std::vector<CGameObject*> create(CShapedBenchWorld& world, int count)
{
  std::vector<CGameObject*> made;
  made.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i)
    made.push_back(world.createObject(BODY_PATH, 0, nullptr));
  return made;
}

// One round of the count made and removed before the timing: a running server has made and
// dropped bodies before, so the numbers are its steady state rather than the process's first
// touch of fresh memory.
void warmUp(SLoadedWorld& setup, int count)
{
  setup.world->onThread([&] {
    for (CGameObject* object : create(*setup.world, count))
      setup.world->removeObject(object);
  });
}

// Creates state.range(0) bodies, timed; their removal is not.
void BM_CreateShapedBody(benchmark::State& state)
{
  SLoadedWorld& setup = loadedWorld();
  if (!ready(state, setup))
    return;
  const int count = int(state.range(0));
  warmUp(setup, count);
  for (auto _ : state)
  {
    double spent = 0.0;
    const bool done = setup.world->onThread([&] {
      const Clock::time_point start = Clock::now();
      std::vector<CGameObject*> made = create(*setup.world, count);
      spent = seconds(start);
      for (CGameObject* object : made)
        setup.world->removeObject(object);
    });
    if (!ran(state, done))
      break;
    state.SetIterationTime(spent);
  }
  perBody(state, count);
}

// Removes state.range(0) bodies one call each (range 1 = 0) or in the frame's removal pass (1).
void BM_RemoveShapedBody(benchmark::State& state)
{
  SLoadedWorld& setup = loadedWorld();
  if (!ready(state, setup))
    return;
  const int count = int(state.range(0));
  const bool pass = state.range(1) != 0;
  warmUp(setup, count);
  for (auto _ : state)
  {
    double spent = 0.0;
    const bool done = setup.world->onThread([&] {
      std::vector<CGameObject*> made = create(*setup.world, count);
      if (pass)
        for (CGameObject* object : made)
          object->setStateFlag(1);
      const Clock::time_point start = Clock::now();
      if (pass)
        setup.world->removeMarked();
      else
        for (CGameObject* object : made)
          setup.world->removeObject(object);
      spent = seconds(start);
    });
    if (!ran(state, done))
      break;
    state.SetIterationTime(spent);
  }
  perBody(state, count);
}

// The same bodies made, configured, released and freed without the world or the factory.
void BM_ShapedBodyReference(benchmark::State& state)
{
  SLoadedWorld& setup = loadedWorld();
  if (!ready(state, setup))
    return;
  const int count = int(state.range(0));
  CFGREADER config;
  config.LoadFromText("class_name = CShapedBody\ncollisionbody = collision/box.col\n", "Reference.txt");
  std::vector<std::unique_ptr<CShapedBody>> bodies;
  bodies.reserve(std::size_t(count));
  const auto round = [&] {
    for (int i = 0; i < count; ++i)
    {
      bodies.push_back(std::make_unique<CShapedBody>((i + 1) << 10, 1u, nullptr));
      bodies.back()->init(&config, nullptr);
    }
    for (auto& body : bodies)
      body->deinit();
    bodies.clear();
  };
  setup.world->onThread(round);
  for (auto _ : state)
  {
    double spent = 0.0;
    const bool done = setup.world->onThread([&] {
      const Clock::time_point start = Clock::now();
      round();
      spent = seconds(start);
    });
    if (!ran(state, done))
      break;
    state.SetIterationTime(spent);
  }
  perBody(state, count);
}

BENCHMARK(BM_CreateShapedBody)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveShapedBody)
  ->ArgsProduct({{1000, 10000, 30000, 100000}, {0, 1}})
  ->ArgNames({"bodies", "pass"})
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapedBodyReference)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
