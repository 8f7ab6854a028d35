// The tethered balloon: one whole world step of the balloon object (lift, cord and winch, the
// model, the ground test, the arguments and its state), beside the step of its balloon model alone.
#include "effects/scenery/Aerostat.h"
#include "interfaces/flightmodel/Aerostat.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Debris.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/ObjectAttr.h"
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

constexpr const char* BALLOON = "LuaScripts/WorldObjects/Balloon.txt";
constexpr double STEP = 0.02;

class CAerostatBench
{
public:
  CAerostatBench()
  {
    m_Old = fs::current_path();
    m_Root = fs::temp_directory_path() / ("kalvex_aerostat_bench_" + std::to_string(::getpid()));
    fs::create_directories(m_Root / "LuaScripts/WorldObjects");
    std::ofstream(m_Root / BALLOON) << "class_name = CAerostat\nobject_name = Caquot\nVolume = 1500\n"
                                       "BottomPoint = 0, -12.6, 0\n";
    fs::current_path(m_Root);
    m_World.loadEmptyMission();
    m_World.getFactory()->registerCreator("CAerostat", new CNetCreator<CAerostat>);
    SObjectAttr attr;
    m_pBalloon = dynamic_cast<CAerostat*>(m_World.createObject(BALLOON, 0, &attr));
    m_pBalloon->setPosition(0.0, 800.0, 0.0);
    m_pBalloon->propagateWorldMatrix(nullptr);
  }
  ~CAerostatBench()
  {
    m_World.unloadMission();
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }

  TestSupport::TLoadedWorld<CSimulationThread> m_World{nullptr, false, true};
  CAerostat* m_pBalloon = nullptr;
  fs::path m_Old, m_Root;
};

CAerostatBench& bench()
{
  static CAerostatBench instance;
  return instance;
}

// The world's step of the balloon as the frame runs it: update, state rotation, world matrix. It
// stands on its cord over the anchor, so the state stays in range however long the run.
void BM_BalloonWorldStep(benchmark::State& state)
{
  CAerostat* balloon = bench().m_pBalloon;
  CPhysicsBody* body = balloon;
  for (auto _ : state)
  {
    body->update(STEP);
    body->rotateWorldStates();
    body->propagateWorldMatrix(nullptr);
  }
  state.counters["height"] = balloon->getHeightAboveSurface();
}
BENCHMARK(BM_BalloonWorldStep);

// The reference: the same balloon model alone, held by a force equal to its weight and drifting
// sideways, so the drag works every step.
void BM_BalloonModelStep(benchmark::State& state)
{
  TVK::CAerostat_Caquot balloon;
  TVK::SDebris record;
  record.m_Position = {0.0, 800.0, 0.0};
  record.m_Velocity = {5.0, 0.0, 0.0};
  balloon.init(record);
  balloon.setExternalForce_ocs({0.0, balloon.getMass() * TVK::g_SeaLevelGravitation, 0.0});
  for (auto _ : state)
  {
    balloon.simulation(STEP);
    benchmark::DoNotOptimize(balloon);
  }
}
BENCHMARK(BM_BalloonModelStep);
} // namespace
