// 200 unit boxes driving in ten convoys through a village of 500 houses (20 wall parts each, five
// models): per body and step the blocks array's body contact test and ten 16 m rays, as the
// collision and weapon passes ask them. The reference runs the same steps on an array whose
// builder was stopped before its first model, so every part of every gathered block is tested.
#include "collision/AnimationLibrary.h"
#include "collision/blocksarray/BlocksArray.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "tests/collision/blocksarray/BoxModels.h"
#include "tests/collision/terrain/ProbeBody.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
using namespace SimulationSystem;
using namespace BlocksTest;
using TerrainTest::CProbeBody;

constexpr int MODELS = 5, COLUMNS = 25, ROWS = 20, BODIES = 200, CONVOYS = 10, RAYS = 10;
constexpr double SPACING = 20.0, ORIGIN_X = 4000.0, ORIGIN_Z = 1200.0;

void registerBlocks(CGameObjectFactory& factory)
{
  registerMissionClasses(factory);
  factory.registerCreator("CBlocksArray", new CNetCreator<CBlocksArray>);
}

// A 10 × 10 m house of 20 wall pieces, 2 m long, 0.3 m thick and 4 m high.
std::vector<SBox> house(int model)
{
  std::vector<SBox> walls;
  const double h = 4.0 + 0.2 * model;
  for (int i = 0; i < 5; ++i)
  {
    const double a = -5.0 + 2.0 * i, b = a + 2.0;
    const std::string n = std::to_string(walls.size());
    walls.push_back({"~south_" + n, {a, 0, -5}, {b, h, -4.7}});
    walls.push_back({"~north_" + std::to_string(walls.size()), {a, 0, 4.7}, {b, h, 5}});
    walls.push_back({"~west_" + std::to_string(walls.size()), {-5, 0, a}, {-4.7, h, b}});
    walls.push_back({"~east_" + std::to_string(walls.size()), {4.7, 0, a}, {5, h, b}});
  }
  return walls;
}

struct SVillage
{
  SVillage()
  {
    setenv("KALVEX_SOURCE_DIR", KALVEX_SOURCE_ROOT, 0);
    m_pFolder = std::make_unique<CDataFolderScope>();
    m_Dir = std::filesystem::temp_directory_path() / ("kalvex_blocks_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(m_Dir);
    std::vector<std::string> models;
    for (int m = 0; m < MODELS; ++m)
    {
      models.push_back((m_Dir / ("house" + std::to_string(m) + ".mgm")).string());
      std::ofstream((m_Dir / ("house" + std::to_string(m) + ".col")).string()) << boxesFile(house(m));
    }
    std::vector<SBlockLine> blocks;
    for (int c = 0; c < COLUMNS; ++c)
      for (int r = 0; r < ROWS; ++r)
        blocks.push_back({1000 + int(blocks.size()), (c + 2 * r) % MODELS, ORIGIN_X + c * SPACING,
                          ORIGIN_Z + r * SPACING, 20, double((c * 37 + r * 11) % 4) * 90.0});
    const std::string path = (m_Dir / "village.mission").string();
    std::ofstream(path) << blocksMission(models, blocks);
    CGameObjectFactory::setClassTable(&registerBlocks);
    const SMissionRecord record = makeRecord(path.c_str(), SNM_SERVER);
    m_bLoaded = m_World.load(&record, sizeof(record)) == 1;
  }
  ~SVillage()
  {
    m_Bodies.clear();
    m_World.close();
    Collision::CAnimationLibrary::instance().clear();
    std::filesystem::remove_all(m_Dir);
  }

  CBlocksArray* makeArray()
  {
    auto* array =
      dynamic_cast<CBlocksArray*>(m_World.createObject("LuaScripts/WorldObjects/BlocksArray.txt", 0, nullptr));
    if (array)
      array->update(0.02);
    return array;
  }

  // Ten convoys of 20 boxes, 8 m apart, in the streets between the rows of houses.
  void makeBodies()
  {
    m_Config.LoadFromText("collisionbody = collision/box.col\n", "Box.txt");
    for (int i = 0; i < BODIES; ++i)
    {
      auto body = std::make_unique<CProbeBody>(0x400 * (100 + i) + 1, 0);
      body->init(&m_Config, nullptr);
      m_Bodies.push_back(std::move(body));
    }
  }

  // Bodies in convoy order, so the contact tests of neighbours follow each other as the collision
  // pass's cell walk has them.
  void place(int step)
  {
    const auto* land = m_World.getMissionManager()->getDBLandscape();
    for (int i = 0; i < BODIES; ++i)
    {
      const int convoy = i / (BODIES / CONVOYS), rank = i % (BODIES / CONVOYS);
      // Every other convoy drives its lane 0.2 m from the walls, so its bodies touch them.
      const double lane = ORIGIN_Z + (2 * convoy + 1) * SPACING * 0.5 + (convoy % 2 ? 4.85 : 0.0);
      const double x = ORIGIN_X - 40.0 + std::fmod(rank * 8.0 + step * 0.2 + convoy * 13.0, 520.0);
      m_Bodies[std::size_t(i)]->place({x, land->getHeight(x, lane, nullptr, 6) + 0.5, lane});
    }
  }

  std::filesystem::path m_Dir;
  std::unique_ptr<CDataFolderScope> m_pFolder;
  CMissionWorld m_World;
  bool m_bLoaded = false;
  CFGREADER m_Config;
  std::vector<std::unique_ptr<CProbeBody>> m_Bodies;
};

void runSteps(benchmark::State& state, bool trees, int rays)
{
  SVillage village;
  CBlocksArray* array = village.m_bLoaded ? village.makeArray() : nullptr;
  if (!array)
  {
    state.SkipWithError("the village did not load");
    return;
  }
  if (!trees)
    array->getBuilder().stop();
  village.makeBodies();
  SBodyContact records[64];
  // Every model gathered once, and its tree built when the builder runs.
  for (int step = 0; step < 2600; step += 50)
  {
    village.place(step);
    for (auto& body : village.m_Bodies)
      array->collideWithBody(body.get(), records, 64);
  }
  for (int i = 0; i < 5000 && trees && array->getBuilder().getActiveCount() > 0; ++i)
    usleep(1000);
  int step = 0;
  std::int64_t contacts = 0, hits = 0;
  for (auto _ : state)
  {
    village.place(step++);
    for (auto& body : village.m_Bodies)
    {
      contacts += array->collideWithBody(body.get(), records, 64);
      const Vec3d at = body->getWorldPosition();
      for (int r = 0; r < rays; ++r)
      {
        const double a = (r + step * 0.37) * 0.6283185307;
        const Vec3d to = at + Vec3d{16.0 * std::cos(a), 1.0 - 0.2 * r, 16.0 * std::sin(a)};
        hits += array->intersectRay(at, to, records, 64, 0);
      }
    }
  }
  // Seconds per body and step.
  state.counters["per_body_step"] =
    benchmark::Counter(double(state.iterations()) * BODIES, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["contacts_per_step"] = double(contacts) / double(state.iterations());
  state.counters["hits_per_step"] = double(hits) / double(state.iterations());
}

void BM_VillageStepWithTrees(benchmark::State& state)
{
  runSteps(state, true, RAYS);
}

void BM_VillageStepTreesNeverReady(benchmark::State& state)
{
  runSteps(state, false, RAYS);
}

// The body contact tests alone, where the tree query's sphere is the body's.
void BM_VillageContactsWithTrees(benchmark::State& state)
{
  runSteps(state, true, 0);
}

void BM_VillageContactsTreesNeverReady(benchmark::State& state)
{
  runSteps(state, false, 0);
}
} // namespace

BENCHMARK(BM_VillageStepWithTrees)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_VillageStepTreesNeverReady)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_VillageContactsWithTrees)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_VillageContactsTreesNeverReady)->Unit(benchmark::kMillisecond)->MinTime(2.0);
