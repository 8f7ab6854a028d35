// A solid piece resting on the flat ground of a loaded world, one step of its own each iteration
// (the ground query, the contact and the integration), beside Bullet's box resting on its plane
// in SolidBodyBench.cpp.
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

namespace
{
using namespace SimulationSystem;
namespace fs = std::filesystem;

constexpr float REST_STEP = 0.02f;
// Long enough for the piece dropped from just above the ground to come to rest.
constexpr int SETTLE_STEPS = 500;

struct SRestingPiece
{
  fs::path old = fs::current_path();
  fs::path root = fs::temp_directory_path() / ("kalvex_rest_bench_" + std::to_string(::getpid()));
  TestSupport::TLoadedWorld<CSimulationThread> world{nullptr, false, true};
  CSolidTrash* piece = nullptr;

  SRestingPiece()
  {
    fs::create_directories(root / "LuaScripts/WorldObjects");
    fs::create_directories(root / "collision");
    fs::copy_file(fs::path(KALVEX_DATA_DIR) / "collision/box.col", root / "collision/box.col",
                  fs::copy_options::overwrite_existing);
    // Kept awake, as Bullet's box is: a frozen piece would skip its step.
    std::ofstream(root / "LuaScripts/WorldObjects/Piece.txt")
      << "class_name = CSolidTrash\ncollisionbody = collision/box.col\nmass = 100\nDestroyDelay = 0\n"
         "Spin = false\nEnableFreeze = false\n";
    fs::current_path(root);
    world.loadEmptyMission();
    world.getFactory()->registerCreator("CSolidTrash", new CNetCreator<CSolidTrash>);
    piece = dynamic_cast<CSolidTrash*>(world.createObject("LuaScripts/WorldObjects/Piece.txt", 0, nullptr));
    if (!piece)
      return;
    piece->setPosition(0.0, 1.0, 0.0);
    for (int i = 0; i < SETTLE_STEPS; ++i)
      step();
  }
  ~SRestingPiece()
  {
    world.unloadMission();
    fs::current_path(old);
    fs::remove_all(root);
  }
  void step()
  {
    piece->update(REST_STEP);
    piece->propagateWorldMatrix(nullptr);
    piece->rotateWorldStates();
  }
};

void BM_SolidBodyRestingStep(benchmark::State& state)
{
  SRestingPiece resting;
  // Dropped from 1 m: at rest, below where it started.
  if (!resting.piece || Math::length(resting.piece->getLinearVelocity()) > 0.05f ||
      !(resting.piece->getCogPosition().y < 1.0))
  {
    state.SkipWithError("the piece does not rest on the ground");
    return;
  }
  for (auto _ : state)
    resting.step();
  benchmark::DoNotOptimize(resting.piece->getCogPosition());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SolidBodyRestingStep);
} // namespace
