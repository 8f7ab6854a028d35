// The camera system's whole frame (update, the view copy and the current camera's view
// calculation) with the fixed camera current in a world of 200 bodies, with and without 20 live
// shake sources; beside a plain loop doing the same map and matrix work, and beside Eigen's
// quaternion slerp and 4 x 4 products for the 200 bodies. The median of nine runs stands for the
// frame's p50.
#include "cameras/CameraSystem.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "simulation/SimulationThread.h"

#include <Eigen/Geometry>
#include <OpenThreads/ScopedLock>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr int BODIES = 200;
constexpr int SHAKE_SOURCES = 20;

// The repository's data folder for the cameras' configuration and curves.
struct SDataFolder
{
  SDataFolder() { std::filesystem::current_path(KALVEX_DATA_DIR); }
};

struct SCameraWorld
{
  SCameraWorld()
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    for (int i = 0; i < BODIES; ++i)
    {
      m_Bodies.push_back(std::make_unique<CPhysicsBody>(0x1000 + i * 0x400, 0, &m_World, GOT_PLANE));
      m_World.addObject(m_Bodies.back().get(), true);
    }
  }
  ~SCameraWorld()
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
    for (auto& body : m_Bodies)
      m_World.unregisterObject(body.get());
  }
  SDataFolder m_Folder;
  CSimulationThread m_World{nullptr, false, true};
  std::vector<std::unique_ptr<CPhysicsBody>> m_Bodies;
};

void BM_CameraFrame(benchmark::State& state)
{
  SCameraWorld world;
  CCameraSystem cameras(&world.m_World);
  cameras.init(0, false);
  for (int i = 0; i < state.range(0); ++i)
  {
    const double where[3] = {10.0 * i, 600.0, 0.0};
    cameras.addShakeSource(where, 1000.0f, 5000.0f);
  }
  SViewState view;
  for (auto _ : state)
  {
    // The sources live for a few hundred frames: keep them at full strength.
    if (cameras.getShakeSources().size() < std::size_t(state.range(0)))
    {
      const double where[3] = {0.0, 600.0, 0.0};
      cameras.addShakeSource(where, 1000.0f, 5000.0f);
    }
    cameras.update(0.02f);
    cameras.getView(view);
    benchmark::DoNotOptimize(view);
  }
}
BENCHMARK(BM_CameraFrame)->Arg(0)->Arg(SHAKE_SOURCES)->Repetitions(9)->ReportAggregatesOnly(true);

// The same kind of work done plainly: the 16 axis values into an ordered map, a body looked up
// by id in an ordered map of 200, its matrix and the view record copied.
void BM_PlainFrame(benchmark::State& state)
{
  std::map<int, double> axes;
  std::map<int, std::vector<double>> bodies;
  for (int i = 0; i < BODIES; ++i)
    bodies[0x1000 + i * 0x400] = std::vector<double>(16, double(i));
  SViewState view;
  SViewState source;
  int frame = 0;
  for (auto _ : state)
  {
    for (int axis = 0; axis < 17; ++axis)
      axes[axis] = double(frame);
    const auto found = bodies.find(0x1000 + (frame % BODIES) * 0x400);
    std::copy(found->second.begin(), found->second.end(), source.m_Matrix);
    view = source;
    benchmark::DoNotOptimize(view);
    ++frame;
  }
}
BENCHMARK(BM_PlainFrame)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_EigenSlerpAndProducts(benchmark::State& state)
{
  std::vector<Eigen::Quaterniond> from(BODIES, Eigen::Quaterniond::Identity());
  std::vector<Eigen::Quaterniond> to(BODIES, Eigen::Quaterniond(Eigen::AngleAxisd(0.5, Eigen::Vector3d::UnitY())));
  std::vector<Eigen::Matrix4d> matrices(BODIES, Eigen::Matrix4d::Identity());
  Eigen::Matrix4d view = Eigen::Matrix4d::Identity();
  for (auto _ : state)
  {
    for (int i = 0; i < BODIES; ++i)
    {
      Eigen::Matrix4d turn = Eigen::Matrix4d::Identity();
      turn.topLeftCorner<3, 3>() = from[std::size_t(i)].slerp(0.3, to[std::size_t(i)]).toRotationMatrix();
      view = matrices[std::size_t(i)] * turn;
      benchmark::DoNotOptimize(view);
    }
  }
}
BENCHMARK(BM_EigenSlerpAndProducts)->Repetitions(9)->ReportAggregatesOnly(true);
} // namespace
