// World lookups by GID from several threads, and creating and removing objects through the
// factory and the world registry.
#include "interfaces/common/CfgPool.h"
#include "interfaces/net/NetIndex.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/NetSimulated.h"
#include "platform/MessageBox.h"
#include "script/game/ExpressionMan.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <OpenThreads/ScopedLock>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace SimulationSystem;
namespace fs = std::filesystem;

namespace
{
// Number of objects that filledWorld() puts into the shared world before any lookup is timed.
constexpr int OBJECT_COUNT = 10000;

// Adds nothing to its base, so creating one costs what CNetSimulated and the factory cost. The
// class name is also the text in Bench.txt and the key given to registerCreator, and the three
// must match.
class CBenchObject : public CNetSimulated
{
public:
  CBenchObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
    : CNetSimulated(gid, typeId, world, GOT_TRASH)
  {
  }
};

class CBenchWorld : public TestSupport::TLoadedWorld<CSimulationThread>
{
public:
  CBenchWorld() : TLoadedWorld(nullptr, false, true) {}
};

// A world with a flat mission loaded over a one-file object tree in a temporary folder.
struct SWorldSetup
{
  // The world member is already constructed when this body runs. The object file must be written
  // and the working directory changed before the mission loads and objects are created, because
  // the object paths are relative to the root.
  SWorldSetup()
  {
    // The process id keeps the folders of two runs at the same time apart.
    root = fs::temp_directory_path() / ("kalvex_bench_objects_" + std::to_string(::getpid()));
    fs::create_directories(root / "LuaScripts/WorldObjects");
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // anything reads it.
    std::ofstream(root / "LuaScripts/WorldObjects/Bench.txt") << "class_name = CBenchObject\n";
    fs::current_path(root);
    CCFGPool::inst()->free();
    CGNetIndex::sm_p->set(1);
    if (world.loadFlatMission())
      factory = world.getFactory();
    // The factory stays null when the mission did not load, and then no creator is registered.
    if (factory)
      factory->registerCreator("CBenchObject", new CNetCreator<CBenchObject>);
  }
  ~SWorldSetup()
  {
    // The mission goes first, while its folder still exists; the world member itself is destroyed
    // after this body.
    world.unloadMission();
    fs::remove_all(root);
  }

  fs::path root;
  CBenchWorld world;
  // The loaded mission's.
  CGameObjectFactory* factory = nullptr;
};

// Shared by all threads of BM_GetObject. Initialisation of function statics is thread-safe, so the
// first caller builds and fills the world while the others wait.
SWorldSetup& filledWorld()
{
  static SWorldSetup setup;
  // The lambda runs once, as the initialiser of a static, so the objects are added a single time
  // however often the benchmark is entered.
  static const bool filled = [] {
    for (int i = 0; i < OBJECT_COUNT; ++i)
      setup.world.createObject("LuaScripts/WorldObjects/Bench.txt", 0, nullptr);
    return true;
  }();
  (void)filled;
  return setup;
}

void BM_GetObject(benchmark::State& state)
{
  SWorldSetup& setup = filledWorld();
  const auto& objects = setup.factory->getObjectList();
  // Threads start 997 entries apart and step by 7, so they do not walk the same entries in step:
  // thread 2 begins at 1994, then takes 2001 and 2008. The modulo below wraps the index at the end
  // of the list.
  std::size_t i = std::size_t(state.thread_index()) * 997;
  for (auto _ : state)
  {
    CGameObject* object = setup.world.getObject(objects[i % objects.size()]->getId());
    benchmark::DoNotOptimize(object);
    i += 7;
  }
  state.SetItemsProcessed(state.iterations());
}
// Rates use wall-clock time, which is what shows whether lookups scale as threads are added.
BENCHMARK(BM_GetObject)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

constexpr const char* BENCH_PATH = "LuaScripts/WorldObjects/Bench.txt";

// Seconds per object, printed in the report's time units of the counter.
void perObject(benchmark::State& state, std::int64_t count)
{
  // kIsRate divides the total by the elapsed seconds and kInvert turns the result over. With 10
  // iterations of 1000 objects in 2 s, 10000 / 2 = 5000 per second becomes 0.0002 s per object.
  state.counters["per_object"] =
    benchmark::Counter(double(state.iterations() * count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Creates state.range(0) objects through the world, timed; their removal is not.
void BM_Create(benchmark::State& state)
{
  // Static, because the library calls this function again for each argument and while it settles
  // the iteration count; the mission is loaded once for all of them.
  static SWorldSetup setup;
  const int count = int(state.range(0));
  std::vector<CGameObject*> created;
  created.reserve(std::size_t(count));
  for (auto _ : state)
  {
    for (int i = 0; i < count; ++i)
      created.push_back(setup.world.createObject(BENCH_PATH, 0, nullptr));
    state.PauseTiming();
    for (CGameObject* object : created)
      setup.world.removeObject(object);
    // Clearing keeps the capacity reserved above, so push_back does not reallocate inside the
    // timed part.
    created.clear();
    state.ResumeTiming();
  }
  perObject(state, count);
}
BENCHMARK(BM_Create)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Removes state.range(0) objects, in creation order (range 1 = 0) or in reverse (1), timed.
void BM_Remove(benchmark::State& state)
{
  static SWorldSetup setup;
  const int count = int(state.range(0));
  const bool reverse = state.range(1) != 0;
  std::vector<CGameObject*> created;
  created.reserve(std::size_t(count));
  for (auto _ : state)
  {
    state.PauseTiming();
    for (int i = 0; i < count; ++i)
      created.push_back(setup.world.createObject(BENCH_PATH, 0, nullptr));
    // Reversed while the clock is stopped, so only the order of removal differs between the two
    // variants.
    if (reverse)
      std::reverse(created.begin(), created.end());
    state.ResumeTiming();
    for (CGameObject* object : created)
      setup.world.removeObject(object);
    created.clear();
  }
  perObject(state, count);
}
// Three counts times two orders give six runs; the first list arrives as range(0), the second as
// range(1).
BENCHMARK(BM_Remove)
  ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
  ->ArgNames({"objects", "reverse"})
  ->Unit(benchmark::kMillisecond);

// A scripted object class: its script functions come from one table for the class.
class CScriptBenchObject : public CNetSimulated
{
public:
  CScriptBenchObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
    : CNetSimulated(gid, typeId, world, GOT_TRASH)
  {
    // Each instance uses the same table, so the functions are registered once for the class and
    // not per object.
    useClassTable(table());
  }
  float speed() { return m_fSpeed; }
  void push(float value) { m_fPushed += value; }

  float m_fSpeed = 3.5f;
  // Sum of what the script passed to Push. It starts at zero, which lets the benchmark tell
  // afterwards whether OnUpdate ran.
  float m_fPushed = 0;

private:
  static const CClassTable& table()
  {
    static CClassTable classTable(&scriptTable());
    // Filled during the first call, before the table is returned to the first object. The names
    // must match the extern declarations in UPDATE_SCRIPT.
    static const bool filled = [] {
      classTable.addFunction("Speed", new CClassFunc<CScriptBenchObject, float>(&CScriptBenchObject::speed));
      classTable.addFunction("Push", new CClassFunc<CScriptBenchObject, void, float>(&CScriptBenchObject::push));
      return true;
    }();
    (void)filled;
    return classTable;
  }
};

// 20 statements with three extern calls.
constexpr const char* UPDATE_SCRIPT = "extern auto GetID();\nextern auto Speed();\nextern void Push(v);\ntotal = 0;\n"
                                      "export void OnUpdate()\n{\n  id = GetID();\n  s = Speed();\n  a = s * 2.0;\n"
                                      "  b = a + id;\n  c = b - 1;\n  d = c * c;\n  e = d / 3.0;\n  f = e + a;\n"
                                      "  g = f - b;\n  h = g * 0.5;\n  i = h + 1;\n  j = i * 2;\n  k = j - c;\n"
                                      "  l = k + d;\n  m = l * 0.25;\n  n = m + e;\n  o = n - f;\n"
                                      "  total = total + o;\n  Push(o);\n}\n";

// One step of 1,000 objects, each running its compiled "OnUpdate".
void BM_ObjectScriptsStep(benchmark::State& state)
{
  const fs::path root = fs::temp_directory_path() / ("kalvex_bench_scripts_" + std::to_string(::getpid()));
  fs::create_directories(root / "LuaScripts/WorldObjects");
  fs::create_directories(root / "LuaScripts/scb");
  // Kept so that the working directory can be put back before the scratch folder is deleted.
  const fs::path previous = fs::current_path();
  fs::current_path(root);
  std::ofstream("LuaScripts/WorldObjects/Scripted.txt")
    << "class_name = CScriptBenchObject\nscript = \"LuaScripts/WorldObjects/update.c\"\n";
  std::ofstream("LuaScripts/WorldObjects/update.c") << UPDATE_SCRIPT;
  CCFGPool::inst()->free();
  CGNetIndex::sm_p->set(1);
  {
    // The inner block ends the world's life before the directory is changed back and the files are
    // removed.
    TestSupport::TLoadedWorld<CSimulationThread> world(nullptr, true, true);
    if (!world.loadFlatMission())
      state.SkipWithError("the mission did not load");
    world.getFactory()->registerCreator("CScriptBenchObject", new CNetCreator<CScriptBenchObject>);
    world.getExpressionMan()->preloadScripts({"LuaScripts/WorldObjects/Scripted.txt"});
    std::string messages;
    if (world.getExpressionMan()->flushBuildMessages(&messages))
      state.SkipWithError(messages.c_str());
    std::vector<CScriptBenchObject*> objects;
    // The static_cast holds because Scripted.txt names the class whose creator was registered
    // above.
    for (int i = 0; i < 1000; ++i)
      objects.push_back(static_cast<CScriptBenchObject*>(world.createObject("LuaScripts/WorldObjects/Scripted.txt", 0, nullptr)));
    if (!objects.front()->getScriptInstance() || objects.front()->getUpdateHandler() <= 0)
      state.SkipWithError("the script did not load");
    for (auto _ : state)
      for (CScriptBenchObject* object : objects)
        object->update(0.02);
    // For id 6 and speed 3.5 the script gets a = 7, b = 13, d = 144, e = 48, f = 55, n = 92 and
    // pushes o = 37. The result is above zero for any id from zero up, so a zero sum means no
    // push.
    if (objects.front()->m_fPushed == 0)
      state.SkipWithError("OnUpdate did not run");
    for (CScriptBenchObject* object : objects)
      world.removeObject(object);
    world.unloadMission();
  }
  fs::current_path(previous);
  fs::remove_all(root);
}
BENCHMARK(BM_ObjectScriptsStep)->Unit(benchmark::kMillisecond);
} // namespace
