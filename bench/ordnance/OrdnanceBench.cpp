// A free bomb's whole step as the world gives it (body update with its fuse, life, glow, arguments
// and world state) and its own simulate beside the engine bullet's step alone; a world frame with
// 500 free bombs and rockets beside their 500 bullets stepped alone; and a free solid store's step
// (drag, spin damping and the rigid body) beside the rigid body's step alone, in the same run; a
// torpedo running at its depth in a lake (its whole step: medium, motor, rudders, drag, the rigid
// body) beside the rigid body's step alone on it.
#include "effects/ordnance/AttachedStores.h"
#include "effects/ordnance/Torpedo.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/ObjectAttr.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;
namespace fs = std::filesystem;

constexpr const char* BOMB = "LuaScripts/WorldObjects/Bombs/Bomb.txt";
constexpr const char* ROCKET = "LuaScripts/WorldObjects/Rockets/Rocket.txt";
constexpr const char* SOLID = "LuaScripts/WorldObjects/Bombs/Solid.txt";
constexpr const char* TORPEDO = "LuaScripts/WorldObjects/Bombs/Torpedo.txt";
constexpr const char* TORPEDO_HULL = "collision/torpedo.col";
// A lake whose surface lies 20 m over the flat ground, over the whole map; the torpedo starts 2 m
// down, running east.
constexpr const char* LAKE = "  Water = -10000 -10000 10000 10000 20\n";
const Vec3d TORPEDO_START{500.0, 18.0, 500.0};
constexpr int TORPEDO_RESTART_STEPS = 10000;
constexpr float STEP = 0.02f;
constexpr int STORES = 500;
// Started high and far apart enough never to reach the ground or each other while timed; started
// again every this many steps.
constexpr double START_HEIGHT = 30000.0;
constexpr int RESTART_STEPS = 1000;

Vec3d startPosition(int i)
{
  return {double(i % 25) * 400.0, START_HEIGHT, double(i / 25) * 400.0};
}

Vec3d startVelocity(int i)
{
  return {150.0 + double(i % 7) * 10.0, -double(i % 5), 20.0};
}

class CScratch
{
public:
  CScratch()
  {
    m_Old = fs::current_path();
    m_Root = fs::temp_directory_path() / ("kalvex_ordnance_bench_" + std::to_string(::getpid()));
    fs::create_directories(m_Root / "LuaScripts/WorldObjects/Bombs");
    fs::create_directories(m_Root / "LuaScripts/WorldObjects/Rockets");
    std::ofstream(m_Root / BOMB) << "class_name = CBallistics\nobject_name = Bomb\nMass = 50\nR = 0.1\n"
                                    "MaxDistance = 1e9\nLiveTime = 1e9\n";
    std::ofstream(m_Root / ROCKET) << "class_name = CRocket\nobject_name = Rocket\nMass = 7\nR = 0.04\n"
                                      "EngineThrust = 3000\nEngineDuration = 0.7\nMaxDistance = 1e9\nLiveTime = 1e9\n";
    std::ofstream(m_Root / SOLID) << "class_name = CSolidAttachedObject\nobject_name = Solid\nmass = 140\n"
                                     "EnableFreeze = false\nCp = -0.3, 0, 0\n";
    // The shipped torpedo's hull and motor, so that it runs level on its course as it does at sea.
    fs::create_directories(m_Root / "collision");
    fs::copy_file(fs::path(KALVEX_DATA_DIR) / TORPEDO_HULL, m_Root / TORPEDO_HULL, fs::copy_options::overwrite_existing);
    std::ofstream(m_Root / TORPEDO) << "class_name = CTorpedo\nobject_name = Torpedo\nmass = 800\nEnableFreeze = false\n"
                                       "collisionbody = \"" << TORPEDO_HULL << "\"\n"
                                       "EngineThrust = 1500\nCruiseDepth = 2\nLiveTime = 1e9\n";
    fs::current_path(m_Root);
    std::string mission = TestSupport::flatMissionText(0);
    mission.insert(mission.rfind("[end]"), LAKE);
    std::ofstream("kalvex_lake.mission") << mission;
    m_World.loadMission("kalvex_lake.mission");
    CGameObjectFactory* factory = m_World.getFactory();
    factory->registerCreator("CBallistics", new CNetCreator<CBallistics>);
    factory->registerCreator("CRocket", new CNetCreator<CRocket>);
    factory->registerCreator("CSolidAttachedObject", new CNetCreator<CSolidAttachedObject>);
    factory->registerCreator("CTorpedo", new CNetCreator<CTorpedo>);
    SObjectAttr solidAttr;
    m_pSolid = dynamic_cast<CSolidAttachedObject*>(m_World.createObject(SOLID, 0, &solidAttr));
    SObjectAttr torpedoAttr;
    m_pTorpedo = dynamic_cast<CTorpedo*>(m_World.createObject(TORPEDO, 0, &torpedoAttr));
    for (int i = 0; i < STORES; ++i)
    {
      SObjectAttr attr;
      auto* store = dynamic_cast<CBallistics*>(m_World.createObject(i % 2 ? ROCKET : BOMB, 0, &attr));
      m_Stores.push_back(store);
      m_Bullets.push_back(std::make_unique<TVK::CBullet>());
      m_Parameters.push_back(std::make_unique<TVK::BulletParameters>(*store->getBulletParameters()));
      m_Bullets.back()->init(m_Parameters.back().get(), "bench");
    }
    restart();
  }
  ~CScratch()
  {
    m_Stores.clear();
    m_pSolid = nullptr;
    m_pTorpedo = nullptr;
    m_World.unloadMission();
    fs::current_path(m_Old);
    fs::remove_all(m_Root);
  }

  // Every store and its bullet back at its start.
  void restart()
  {
    for (int i = 0; i < STORES; ++i)
    {
      m_Stores[std::size_t(i)]->launch(startPosition(i), startVelocity(i), startVelocity(i), 0.0f);
      const Vec3d p = startPosition(i), v = startVelocity(i);
      m_Bullets[std::size_t(i)]->init(m_Parameters[std::size_t(i)].get(), "bench");
      m_Bullets[std::size_t(i)]->setPositionAndVelocity(TVK::CVector3D(p.x, p.y, p.z), TVK::CVector3D(v.x, v.y, v.z));
    }
  }

  TestSupport::TLoadedWorld<CSimulationThread> m_World{nullptr, false, true};
  std::vector<CBallistics*> m_Stores;
  CSolidAttachedObject* m_pSolid = nullptr;
  CTorpedo* m_pTorpedo = nullptr;
  std::vector<std::unique_ptr<TVK::CBullet>> m_Bullets;
  std::vector<std::unique_ptr<TVK::BulletParameters>> m_Parameters;
  fs::path m_Old, m_Root;
};

CScratch& scratch()
{
  static CScratch instance;
  return instance;
}

void BM_FreeBombUpdate(benchmark::State& state)
{
  CScratch& s = scratch();
  CBallistics& bomb = *s.m_Stores[0];
  int steps = 0;
  for (auto _ : state)
  {
    bomb.update(STEP);
    if (++steps % RESTART_STEPS == 0)
      bomb.launch(startPosition(0), startVelocity(0), startVelocity(0), 0.0f);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreeBombUpdate)->Unit(benchmark::kNanosecond);

void BM_FreeBombSimulate(benchmark::State& state)
{
  CScratch& s = scratch();
  CBallistics& bomb = *s.m_Stores[0];
  int steps = 0;
  for (auto _ : state)
  {
    bomb.simulate(STEP);
    if (++steps % RESTART_STEPS == 0)
      bomb.launch(startPosition(0), startVelocity(0), startVelocity(0), 0.0f);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreeBombSimulate)->Unit(benchmark::kNanosecond);

// The reference: the engine bullet's step alone, on the bomb's parameters.
void BM_BulletStepAlone(benchmark::State& state)
{
  CScratch& s = scratch();
  TVK::CBullet& bullet = *s.m_Bullets[0];
  const TVK::BulletParameters* parameters = s.m_Parameters[0].get();
  int steps = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(bullet.simulation(parameters, double(STEP)));
    if (++steps % RESTART_STEPS == 0)
    {
      const Vec3d p = startPosition(0), v = startVelocity(0);
      bullet.setPositionAndVelocity(TVK::CVector3D(p.x, p.y, p.z), TVK::CVector3D(v.x, v.y, v.z));
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BulletStepAlone)->Unit(benchmark::kNanosecond);

// A world frame with the 500 free stores: collision passes (their sweep against the grid), then
// every store's update.
void BM_WorldFrameWith500Stores(benchmark::State& state)
{
  CScratch& s = scratch();
  s.restart();
  int steps = 0;
  for (auto _ : state)
  {
    s.m_World.simulateFrame(STEP);
    if (++steps % RESTART_STEPS == 0)
      s.restart();
  }
  state.SetItemsProcessed(state.iterations() * STORES);
}
BENCHMARK(BM_WorldFrameWith500Stores)->Unit(benchmark::kMicrosecond);

void BM_500BulletsAlone(benchmark::State& state)
{
  CScratch& s = scratch();
  s.restart();
  int steps = 0;
  for (auto _ : state)
  {
    for (int i = 0; i < STORES; ++i)
      benchmark::DoNotOptimize(s.m_Bullets[std::size_t(i)]->simulation(s.m_Parameters[std::size_t(i)].get(), STEP));
    if (++steps % RESTART_STEPS == 0)
      s.restart();
  }
  state.SetItemsProcessed(state.iterations() * STORES);
}
BENCHMARK(BM_500BulletsAlone)->Unit(benchmark::kMicrosecond);

// A solid store released at 150 m/s with a slight spin, past its first steps (which only set up).
CSolidAttachedObject& releasedSolid()
{
  CSolidAttachedObject& solid = *scratch().m_pSolid;
  solid.launch(startPosition(0), startVelocity(0), startVelocity(0), 0.1f);
  solid.setSpin({0.3f, 0.5f, 0.1f});
  static_cast<CPhysicsBody&>(solid).update(STEP);
  static_cast<CPhysicsBody&>(solid).update(STEP);
  return solid;
}

void BM_FreeSolidStoreSimulate(benchmark::State& state)
{
  CSolidAttachedObject& solid = releasedSolid();
  int steps = 0;
  for (auto _ : state)
  {
    solid.simulate(STEP);
    if (++steps % RESTART_STEPS == 0)
      solid.launch(startPosition(0), startVelocity(0), startVelocity(0), 0.1f);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreeSolidStoreSimulate)->Unit(benchmark::kNanosecond);

// The reference: the rigid body's own step on the same store.
void BM_SolidPropertyStepAlone(benchmark::State& state)
{
  CSolidAttachedObject& solid = releasedSolid();
  int steps = 0;
  for (auto _ : state)
  {
    solid.CSolidProperty::simulate(STEP);
    if (++steps % RESTART_STEPS == 0)
      solid.launch(startPosition(0), startVelocity(0), startVelocity(0), 0.1f);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SolidPropertyStepAlone)->Unit(benchmark::kNanosecond);
// A torpedo 2 m down in the lake, armed and running at its priority speed on its course.
CTorpedo& runningTorpedo()
{
  CTorpedo& torpedo = *scratch().m_pTorpedo;
  torpedo.launch(TORPEDO_START, {20.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 0.0f);
  torpedo.setCourse({1.0, 0.0, 0.0});
  // Past its water entry and its arming.
  for (int i = 0; i < 320; ++i)
    static_cast<CPhysicsBody&>(torpedo).update(STEP);
  return torpedo;
}

void BM_RunningTorpedoSimulate(benchmark::State& state)
{
  CTorpedo& torpedo = runningTorpedo();
  if (!torpedo.isRunning() || std::abs(Math::length(torpedo.getLinearVelocity()) - torpedo.getPrioritySpeed()) > 3.0f)
    state.SkipWithError("the torpedo does not run at its speed");
  int steps = 0;
  for (auto _ : state)
  {
    torpedo.simulate(STEP);
    // Some 4 km on, back to the start.
    if (++steps % TORPEDO_RESTART_STEPS == 0)
      torpedo.launch(TORPEDO_START, {20.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 0.0f);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RunningTorpedoSimulate)->Unit(benchmark::kNanosecond);

// The reference: the rigid body's own step on the same torpedo.
void BM_TorpedoSolidPropertyStepAlone(benchmark::State& state)
{
  CTorpedo& torpedo = runningTorpedo();
  int steps = 0;
  for (auto _ : state)
  {
    torpedo.CSolidProperty::simulate(STEP);
    if (++steps % TORPEDO_RESTART_STEPS == 0)
      torpedo.launch(TORPEDO_START, {20.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 0.0f);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TorpedoSolidPropertyStepAlone)->Unit(benchmark::kNanosecond);
} // namespace
