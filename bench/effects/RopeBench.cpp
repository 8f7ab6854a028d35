// Solid debris and ropes: 50 pieces, 40 of them tied in pairs by 20 taut ropes, one world frame
// per iteration (the ropes' contacts through the pair processing, each piece's step and the ropes'
// shape updates), beside the bare rigid-body integration of the same 50 bodies.
#include "effects/debris/Rope.h"
#include "effects/debris/SolidTrash.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;
namespace fs = std::filesystem;

constexpr int PIECES = 50;
constexpr int ROPES = 20;
constexpr float ROPE_STEP = 0.02f;
// Falling from this high, no piece lands within a run of frames between resets.
constexpr double HEIGHT = 10000.0;
constexpr int RESET_FRAMES = 1000;

class CRopeBench
{
public:
  CRopeBench()
  {
    m_Old = fs::current_path();
    m_Root = fs::temp_directory_path() / ("kalvex_rope_bench_" + std::to_string(::getpid()));
    fs::create_directories(m_Root / "LuaScripts/WorldObjects");
    fs::create_directories(m_Root / "collision");
    fs::copy_file(fs::path(KALVEX_DATA_DIR) / "collision/box.col", m_Root / "collision/box.col",
                  fs::copy_options::overwrite_existing);
    std::ofstream(m_Root / "LuaScripts/WorldObjects/Piece.txt")
      << "class_name = CSolidTrash\ncollisionbody = collision/box.col\nmass = 50\nDestroyDelay = 0\n";
    std::ofstream(m_Root / "LuaScripts/WorldObjects/Rope.txt")
      << "class_name = CRope\nlength = 5\nRepositionOnLink = false\n";
    fs::current_path(m_Root);
    m_World.loadEmptyMission();
    CGameObjectFactory* factory = m_World.getFactory();
    factory->registerCreator("CSolidTrash", new CNetCreator<CSolidTrash>);
    factory->registerCreator("CRope", new CNetCreator<CRope>);
  }
  ~CRopeBench()
  {
    m_World.unloadMission();
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }

  void build()
  {
    for (int i = 0; i < PIECES; ++i)
      m_Pieces.push_back(dynamic_cast<CSolidTrash*>(m_World.createObject("LuaScripts/WorldObjects/Piece.txt", 0, nullptr)));
    place();
    for (int i = 0; i < 2; ++i)
      m_World.simulateFrame(ROPE_STEP);
    for (int i = 0; i < ROPES; ++i)
    {
      auto* rope = dynamic_cast<CRope*>(m_World.createObject("LuaScripts/WorldObjects/Rope.txt", 0, nullptr));
      rope->attach(m_Pieces[2 * i], m_Pieces[2 * i + 1]);
    }
  }
  // Pairs 5.5 m apart, 20 m from the next pair; the ropes start 0.5 m over their length.
  void place()
  {
    for (int i = 0; i < PIECES; ++i)
    {
      m_Pieces[i]->setPosition(20.0 * (i / 2) + 5.5 * (i % 2), HEIGHT, 0.0);
      m_Pieces[i]->setInitialVelocity(Vec3f{});
    }
  }

  TestSupport::TLoadedWorld<CSimulationThread> m_World{nullptr, false, true};
  std::vector<CSolidTrash*> m_Pieces;
  fs::path m_Old, m_Root;
};

CRopeBench& ropeBench()
{
  static CRopeBench instance;
  return instance;
}

void BM_SolidDebrisAndRopesFrame(benchmark::State& state)
{
  CRopeBench& b = ropeBench();
  if (b.m_Pieces.empty())
    b.build();
  int frames = 0;
  for (auto _ : state)
  {
    if (++frames % RESET_FRAMES == 0)
    {
      state.PauseTiming();
      b.place();
      state.ResumeTiming();
    }
    b.m_World.simulateFrame(ROPE_STEP);
  }
  state.counters["pieces"] = PIECES;
  state.counters["ropes"] = ROPES;
}
BENCHMARK(BM_SolidDebrisAndRopesFrame);

// The same 50 bodies' rigid-body integration alone: each piece's force sum and step.
void BM_SolidDebrisIntegrationReference(benchmark::State& state)
{
  CRopeBench& b = ropeBench();
  if (b.m_Pieces.empty())
    b.build();
  int frames = 0;
  for (auto _ : state)
  {
    if (++frames % RESET_FRAMES == 0)
    {
      state.PauseTiming();
      b.place();
      state.ResumeTiming();
    }
    for (CSolidTrash* piece : b.m_Pieces)
    {
      piece->addForceAtPoint(Vec3f{0.0f, -9.8f * piece->getTotalMass(), 0.0f}, nullptr);
      piece->integrate(ROPE_STEP);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SolidDebrisIntegrationReference);

} // namespace
