// The making of the bomber's dorsal gunner station (one position, two joints, two guns built from
// their gun type, three damage groups) beside parsing the same configuration text alone.
#include "interfaces/common/CfgPool.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "turrets/Turret.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace
{
using namespace SimulationSystem;
namespace fs = std::filesystem;

constexpr const char* TURRET = "LuaScripts/WorldObjects/Turrets/bomber_a_dorsal.txt";
constexpr const char* GUN = "LuaScripts/WorldObjects/Guns/MG_7_92mm.txt";

struct STurretWorld
{
  fs::path root = fs::temp_directory_path() / ("kalvex_turret_bench_" + std::to_string(::getpid()));
  CSimulationThread world{nullptr, false, true};
  std::unique_ptr<CGameObjectFactory> factory;
  std::string text;

  STurretWorld()
  {
    for (const char* file : {TURRET, GUN})
    {
      fs::create_directories((root / file).parent_path());
      fs::copy_file(fs::path(KALVEX_DATA_DIR) / file, root / file, fs::copy_options::overwrite_existing);
    }
    fs::current_path(root);
    std::ifstream in(TURRET);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    TVK::CAtmosphere::createInstance();
    CCFGPool::inst()->free();
    factory = std::make_unique<CGameObjectFactory>(&world, "LuaScripts/WorldObjects/");
    factory->registerCreator("CPlaneTurret", new CNetCreator<CPlaneTurret>);
    world.setFactory(factory.get());
  }
  ~STurretWorld()
  {
    world.removeAllObjects();
    world.setFactory(nullptr);
    factory.reset();
    CCFGPool::inst()->free();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(root);
  }
};

STurretWorld& turretWorld()
{
  static STurretWorld w;
  return w;
}

// Made by the factory as the attach path makes it: construction and init; removal untimed.
void BM_TurretInit(benchmark::State& state)
{
  STurretWorld& w = turretWorld();
  std::int64_t guns = 0;
  for (auto _ : state)
  {
    auto* turret = dynamic_cast<CTurret*>(w.world.createObject(TURRET, 0, nullptr));
    state.PauseTiming();
    if (!turret)
    {
      state.SkipWithError("no turret");
      break;
    }
    guns += std::int64_t(turret->getGunCount());
    w.world.removeObject(turret);
    state.ResumeTiming();
  }
  state.counters["guns"] = benchmark::Counter(double(guns), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TurretInit)->Unit(benchmark::kMicrosecond);

// The reference: parsing the same text into a reader, nothing built from it.
void BM_ReadTurretText(benchmark::State& state)
{
  STurretWorld& w = turretWorld();
  for (auto _ : state)
  {
    CFGREADER reader;
    benchmark::DoNotOptimize(reader.LoadFromText(w.text, TURRET));
  }
}
BENCHMARK(BM_ReadTurretText)->Unit(benchmark::kMicrosecond);
} // namespace
