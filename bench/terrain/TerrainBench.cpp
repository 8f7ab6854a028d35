// The terrain on the bundled mission (a 120 m hill, a river valley and forests): one worker pass
// over 1,000 pending 5 km sight lines, and the ground contacts of a resting 200-vertex body.
#include "collision/AnimationLibrary.h"
#include "collision/terrain/TerrainArray.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/DBLandscape.h"
#include "tests/collision/Shapes.h"
#include "tests/collision/terrain/ProbeBody.h"
#include "tests/mission/MissionWorld.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

namespace
{
using namespace SimulationSystem;
using TerrainTest::CProbeBody;

// Handed to the factory as its class table, so it has to be a plain function. CTerrainArray comes
// on top of the mission's own classes.
void registerTerrain(CGameObjectFactory& factory)
{
  registerMissionClasses(factory);
  factory.registerCreator("CTerrainArray", new CNetCreator<CTerrainArray>);
}

// The loaded example and its terrain for the length of one benchmark.
struct STerrainWorld
{
  STerrainWorld()
  {
    // The last argument 0 keeps a value that the environment already holds; the built-in source
    // root is only the fallback.
    setenv("KALVEX_SOURCE_DIR", KALVEX_SOURCE_ROOT, 0);
    m_pFolder = std::make_unique<CDataFolderScope>();
    CGameObjectFactory::setClassTable(&registerTerrain);
    const SMissionRecord record = makeRecord(COOP_MISSION, SNM_SERVER);
    m_bLoaded = m_World.load(&record, sizeof(record)) == 1;
    // Null after a failed load and also when the created object is of another class, so the
    // benchmarks test this one pointer.
    m_pTerrain = m_bLoaded ? dynamic_cast<CTerrainArray*>(
                               m_World.createObject("LuaScripts/WorldObjects/Terrain.txt", 0, nullptr))
                           : nullptr;
  }
  ~STerrainWorld()
  {
    m_World.close();
    Collision::CAnimationLibrary::instance().clear();
  }

  // Declared before m_World, so it is destroyed after it. Being a pointer, it can be made in the
  // constructor body, once the environment variable is set.
  std::unique_ptr<CDataFolderScope> m_pFolder;
  CMissionWorld m_World;
  bool m_bLoaded = false;
  CTerrainArray* m_pTerrain = nullptr;
};

void BM_SightPassThousandLines(benchmark::State& state)
{
  STerrainWorld world;
  if (!world.m_pTerrain)
  {
    state.SkipWithError("the example mission did not load");
    return;
  }
  CTerrainArray& terrain = *world.m_pTerrain;
  const auto& land = *terrain.getLandscape();
  // The fixed seed draws the same lines in every run, which keeps timings comparable.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> place(500.0, 9500.0), turn(0.0, 6.283185307);
  struct SLine
  {
    std::unique_ptr<CProbeBody> a, b;
    Vec3d pa, pb;
  };
  std::vector<SLine> lines;
  // Only accepted lines count, so the loop ends with exactly 1,000. A start at x = 9000 with angle
  // 0 would end at 14000, outside the 10,000 m square, and is drawn again.
  while (lines.size() < 1000)
  {
    const double x = place(random), z = place(random), angle = turn(random);
    const double x2 = x + 5000.0 * std::cos(angle), z2 = z + 5000.0 * std::sin(angle);
    if (x2 < 0.0 || z2 < 0.0 || x2 > 10000.0 || z2 > 10000.0)
      continue;
    // The line number sits above bit 10 and the low bits tell its two ends apart: the first line
    // gets 1025 and 1026, so no two bodies share an id.
    const std::int32_t gid = std::int32_t(lines.size() + 1) << 10;
    lines.push_back({std::make_unique<CProbeBody>(gid | 1, 1), std::make_unique<CProbeBody>(gid | 2, 1),
                     Vec3d{x, land.getHeight(x, z) + 3.0, z}, Vec3d{x2, land.getHeight(x2, z2) + 3.0, z2}});
  }
  std::int64_t jobs = 0;
  for (auto _ : state)
  {
    // Every pass gets the full set of queries again, posted while the clock is stopped, so that
    // only the pass is timed.
    state.PauseTiming();
    for (SLine& line : lines)
      terrain.queryVisibility(line.a.get(), line.b.get(), line.pa, line.pb, nullptr,
                              CTerrainArray::LOS_TERRAIN | CTerrainArray::LOS_FOREST);
    state.ResumeTiming();
    jobs += terrain.runOcclusionPass();
  }
  state.counters["lines_per_pass"] = benchmark::Counter(double(jobs) / double(state.iterations()));
}
BENCHMARK(BM_SightPassThousandLines)->Unit(benchmark::kMillisecond);

// 25 boxes of 0.4 m in a 5 × 5 slab: 200 vertices.
std::string slabFile()
{
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "kalvex_bench_slab.col";
  std::ofstream out(path);
  out << "allobjects = 25\n";
  for (int i = 0; i < 25; ++i)
  {
    // Column i % 5 and row i / 5: box 7 starts at x = -0.2, z = -0.6. Together the boxes span -1
    // to 1 on both axes.
    const float x = -1.0f + 0.4f * float(i % 5), z = -1.0f + 0.4f * float(i / 5);
    out << "[object " << i << "]\nname = part" << i << "\n";
    // Box 0 names the other 24 as its children, which ties the slab into one tree.
    if (i == 0)
      for (int c = 1; c < 25; ++c)
        out << "childid = " << c << "\n";
    out << CollisionTest::boxLines(x, -0.2f, z, x + 0.4f, 0.2f, z + 0.4f) << "[end]\n";
  }
  // The stream closes as the function returns, so the file is complete before the body loads it.
  return path.string();
}

void BM_RestingBodyContacts(benchmark::State& state)
{
  STerrainWorld world;
  if (!world.m_pTerrain)
  {
    state.SkipWithError("the example mission did not load");
    return;
  }
  CFGREADER config;
  config.LoadFromText("collisionbody = " + slabFile() + "\n", "Slab.txt");
  CProbeBody body(0x4001, 0);
  if (!body.init(&config, nullptr) || !body.getMainShape())
  {
    state.SkipWithError("the slab did not load");
    return;
  }
  const double ground = world.m_pTerrain->getLandscape()->getHeight(5000.0, 3000.0);
  // The slab reaches 0.2 below its origin, which leaves its underside 0.03 above the ground height
  // at the centre.
  body.place({5000.0, ground + 0.23, 3000.0});
  // Keep this size equal to the limit passed to collideWithBody.
  SBodyContact contacts[192];
  int count = 0;
  for (auto _ : state)
  {
    count = world.m_pTerrain->collideWithBody(&body, contacts, 192);
    benchmark::DoNotOptimize(contacts);
  }
  state.counters["contacts"] = count;
}
BENCHMARK(BM_RestingBodyContacts)->Unit(benchmark::kMicrosecond);
} // namespace
