// The world's collision step over 5,000 moving unit boxes (4,000 aircraft at 50–150 m/s over
// 100 km × 100 km, 1,000 ground vehicles in 20 groups of 50 within 300 m at 5–20 m/s, a fifth of
// them in touching pairs), grid refresh and contact cache included, beside Bullet's dynamic-tree
// broadphase with its discrete collision detection on the same boxes and motion. The same step
// with a full pool of 8,192 rifle bullets around the boxes (a quarter of them striking a box in
// the step), and the bullets' hits resolved by the shipped bullet's handler.
#include "collision/AnimationLibrary.h"
#include "effects/batch/BatchBallistics.h"
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchPool.h"
#include "objects/Creator.h"
#include "objects/Damage.h"
#include "objects/GameObjectFactory.h"
#include "objects/ObjectAttr.h"
#include "interfaces/common/CfgReader.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"
#include "tests/support/WorldThreadWork.h"

#include <OpenThreads/ScopedLock>
#include <btBulletCollisionCommon.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <time.h>
#include <utility>
#include <vector>

namespace
{
using namespace SimulationSystem;

constexpr int AIRCRAFT = 4000;
constexpr int GROUPS = 20;
constexpr int PER_GROUP = 50;
constexpr int BODIES = AIRCRAFT + GROUPS * PER_GROUP;
constexpr double MAP = 100000.0;
constexpr double ORIGIN = 1000.0;
constexpr double STEP = 0.02;
constexpr int WARM_FRAMES = 50;

// The shared motion: positions advance by their velocities and wrap around the map.
struct SMotion
{
  std::vector<Vec3d> m_Positions;
  std::vector<Vec3d> m_Velocities;

  SMotion()
  {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> where(ORIGIN, ORIGIN + MAP), unit(0.0, 1.0);
    for (int i = 0; i < AIRCRAFT; ++i)
    {
      const double heading = unit(random) * 6.283185307, speed = 50.0 + 100.0 * unit(random);
      m_Positions.push_back({where(random), 500.0 + 4500.0 * unit(random), where(random)});
      m_Velocities.push_back({speed * std::cos(heading), 0.0, speed * std::sin(heading)});
    }
    for (int g = 0; g < GROUPS; ++g)
    {
      const Vec3d centre{where(random), 0.5, where(random)};
      const double heading = unit(random) * 6.283185307, speed = 5.0 + 15.0 * unit(random);
      const Vec3d velocity{speed * std::cos(heading), 0.0, speed * std::sin(heading)};
      for (int i = 0; i < PER_GROUP; ++i)
      {
        Vec3d at{centre.x + 300.0 * (unit(random) - 0.5), 0.5, centre.z + 300.0 * (unit(random) - 0.5)};
        // Every fifth vehicle presses against the one before it.
        if (i % 5 == 4)
          at = m_Positions.back() + Vec3d{0.95, 0.0, 0.0};
        m_Positions.push_back(at);
        m_Velocities.push_back(velocity);
      }
    }
  }
  void advance()
  {
    for (std::size_t i = 0; i < m_Positions.size(); ++i)
    {
      Vec3d& p = m_Positions[i];
      p = p + m_Velocities[i] * STEP;
      for (double* c : {&p.x, &p.z})
        if (*c < ORIGIN)
          *c += MAP;
        else if (*c > ORIGIN + MAP)
          *c -= MAP;
    }
  }
};

double threadCpuMs()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

class CBoxBody : public CPhysicsBody
{
public:
  CBoxBody(std::int32_t gid, IObjectWorld* world, std::int32_t type) : CPhysicsBody(gid, 0, world, type) {}
  // One step of the body as its update leaves it: a new state at the position.
  void place(const Vec3d& position)
  {
    for (int c = 0; c < 3; ++c)
      m_LocalMatrix.m[3][c] = m_WorldMatrix.m[3][c] = position[c];
    ++m_UpdateCount;
    ++m_StateCounter;
  }
};

// A box with a damage component, so that hits reach the handler's hit operations.
class CDamagedBox : public CBoxBody, public CDamage
{
public:
  using CBoxBody::CBoxBody;
  CDamage* getDamage() override { return this; }
  bool init(CFGREADER* config, const SObjectAttr* attr) override
  {
    return CBoxBody::init(config, attr) && initFromConfig(config, this);
  }
  bool deinit() override
  {
    CDamage::deinit();
    return CBoxBody::deinit();
  }
};

// A world whose thread runs one collision step per request and times it.
class CBenchWorld : public TestSupport::TLoadedWorld<CSimulationThread>
{
public:
  CBenchWorld() : TLoadedWorld(nullptr, false, true) {}

  bool start() { return startSimulation(&m_Sounds, 1.0f); }
  // Wall and thread CPU milliseconds of one collision step.
  std::pair<double, double> step()
  {
    double spent = 0.0;
    double used = 0.0;
    runOnWorldThread(*this, m_Sounds.m_Runner, [&] {
      m_Motion.advance();
      for (std::size_t i = 0; i < m_Boxes.size(); ++i)
        m_Boxes[i]->place(m_Motion.m_Positions[i]);
      const double cpu = threadCpuMs();
      const auto start = std::chrono::steady_clock::now();
      runCollisions(float(STEP));
      spent = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      used = threadCpuMs() - cpu;
    });
    return {spent, used};
  }

  // The projectiles' hits alone, resolved as the projectile pass resolves them, by the handler.
  std::pair<double, double> resolveHits(CBatchBallistics& shots)
  {
    double spent = 0.0;
    double used = 0.0;
    runOnWorldThread(*this, m_Sounds.m_Runner, [&] {
      const double cpu = threadCpuMs();
      const auto start = std::chrono::steady_clock::now();
      CBatchHits hits;
      CBodyList near;
      for (std::int32_t i = 0; i < shots.getObjectCount(); ++i)
      {
        if (!shots.isLive(i))
          continue;
        SBatchProjectileRecord& record = *shots.getRecord(i);
        collectBodiesNear(record.m_Position[0], record.m_Position[2], near, ~0u);
        hits.clear();
        for (CPhysicsBody* body : near)
          testBatchHit(record, body, hits);
        penetrateProjectile(shots, record, hits);
      }
      spent = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      used = threadCpuMs() - cpu;
    });
    return {spent, used};
  }

  SMotion m_Motion;
  std::vector<CBoxBody*> m_Boxes;

private:
  CWorkRunnerSounds m_Sounds;
};

// On a shared machine the wall time includes waits for a core; the thread's CPU time does not.
void report(benchmark::State& state, std::vector<double>& spent, std::vector<double>& cpu)
{
  auto percentile = [](std::vector<double>& times, std::size_t percent) {
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1, times.size() * percent / 100)];
  };
  state.counters["p50_ms"] = percentile(spent, 50);
  state.counters["p99_ms"] = percentile(spent, 99);
  state.counters["cpu_p50_ms"] = percentile(cpu, 50);
  state.counters["cpu_p99_ms"] = percentile(cpu, 99);
}

void BM_CollisionPass(benchmark::State& state)
{
  std::filesystem::current_path(KALVEX_DATA_DIR);
  CFGREADER config;
  config.LoadFromText("collisionbody = collision/box.col\n", "Box.txt");
  CBenchWorld world;
  std::vector<std::unique_ptr<CBoxBody>> boxes;
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(world.getWorldMutex());
    for (int i = 0; i < BODIES; ++i)
    {
      boxes.push_back(std::make_unique<CBoxBody>((i + 5) << 10, &world, i < AIRCRAFT ? GOT_PLANE : GOT_TANK));
      boxes.back()->init(&config, nullptr);
      world.addObject(boxes.back().get(), true);
      world.m_Boxes.push_back(boxes.back().get());
    }
  }
  world.start();
  for (int i = 0; i < WARM_FRAMES; ++i)
    world.step();
  std::vector<double> spent, cpu;
  for (auto _ : state)
  {
    const auto [wall, thread] = world.step();
    spent.push_back(wall);
    cpu.push_back(thread);
    state.SetIterationTime(wall / 1000.0);
  }
  report(state, spent, cpu);
  world.terminate();
  {
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(world.getWorldMutex());
    for (auto& box : boxes)
      world.unregisterObject(box.get());
  }
  boxes.clear();
  Collision::CAnimationLibrary::instance().clear();
}
BENCHMARK(BM_CollisionPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

constexpr const char* BULLET = "LuaScripts/WorldObjects/Ballistics/Bullet_7_92mm.txt";
constexpr std::int32_t PROJECTILES = 8192;

// The boxes of the step with damage, and a batch factory whose bullet pool is full: bullet i flies
// at 800 m/s towards box i mod 5,000 from 10 m (a quarter, striking it in the step) or 40 m away.
class CProjectileBench
{
public:
  CProjectileBench()
  {
    std::filesystem::current_path(KALVEX_DATA_DIR);
    m_World.loadEmptyMission();
    m_World.getFactory()->registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
    m_Config.LoadFromText("collisionbody = collision/box.col\nenergyloss = \"\", 1, 0.004, 500\n", "Box.txt");
    {
      OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
      for (int i = 0; i < BODIES; ++i)
      {
        m_Boxes.push_back(std::make_unique<CDamagedBox>((i + 5) << 10, &m_World, i < AIRCRAFT ? GOT_PLANE : GOT_TANK));
        m_Boxes.back()->init(&m_Config, nullptr);
        m_World.addObject(m_Boxes.back().get(), true);
        m_World.m_Boxes.push_back(m_Boxes.back().get());
      }
    }
    SObjectAttr attr;
    m_pFactory = dynamic_cast<CBatchFactory*>(m_World.createObject("LuaScripts/WorldObjects/BatchFactory.txt", 0, &attr));
    m_pShots = m_pFactory ? dynamic_cast<CBatchBallistics*>(m_pFactory->findHandlerByScript(BULLET)) : nullptr;
    m_World.start();
    for (int i = 0; i < WARM_FRAMES; ++i)
      m_World.step();
    while (m_pShots && m_pShots->getObjectCount() < PROJECTILES)
    {
      const std::int32_t i = m_pShots->getObjectCount();
      auto* record = static_cast<SBatchProjectileRecord*>(m_pShots->allocateObject());
      if (!record)
        break;
      const Vec3d target = m_World.m_Motion.m_Positions[std::size_t(i % BODIES)];
      const double away = i % 4 == 0 ? 10.0 : 40.0;
      const double at[3] = {target.x - away, target.y, target.z};
      const float velocity[3] = {800.0f, 0.0f, 0.0f};
      CBatchBallistics::setMotion(record, at, velocity, nullptr);
    }
    const SBatchPool* pool = m_pShots ? m_pShots->getPool() : nullptr;
    if (pool)
      m_Saved.assign(pool->m_pLive, pool->m_pLive + std::size_t(pool->m_iCapacity) * std::size_t(pool->m_iRecordSize));
  }
  ~CProjectileBench()
  {
    m_World.terminate();
    {
      OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
      for (auto& box : m_Boxes)
        m_World.unregisterObject(box.get());
    }
    m_World.unloadMission();
    m_Boxes.clear();
    Collision::CAnimationLibrary::instance().clear();
  }
  // The bullets as they were set up, and no explosions: the hits of a step change them.
  void restore()
  {
    if (!m_Saved.empty())
      std::memcpy(m_pShots->getPool()->m_pLive, m_Saved.data(), m_Saved.size());
    for (std::int32_t h = 0; h < m_pFactory->getHandlerCount(); ++h)
      if (m_pFactory->getHandler(h)->getKind() == BATCH_EXPLOSIONS)
        m_pFactory->getHandler(h)->clearObjects();
  }
  bool ready() const { return m_pShots && m_pShots->getObjectCount() == PROJECTILES; }

  CBenchWorld m_World;
  CFGREADER m_Config;
  std::vector<std::unique_ptr<CDamagedBox>> m_Boxes;
  CBatchFactory* m_pFactory = nullptr;
  CBatchBallistics* m_pShots = nullptr;
  std::vector<std::uint8_t> m_Saved;
};

void BM_CollisionPassWithProjectiles(benchmark::State& state)
{
  CProjectileBench bench;
  if (!bench.ready())
  {
    state.SkipWithError("no bullet pool");
    return;
  }
  std::vector<double> spent, cpu;
  for (auto _ : state)
  {
    bench.restore();
    const auto [wall, thread] = bench.m_World.step();
    spent.push_back(wall);
    cpu.push_back(thread);
    state.SetIterationTime(wall / 1000.0);
  }
  report(state, spent, cpu);
}
BENCHMARK(BM_CollisionPassWithProjectiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The hits of the full pool resolved by the shipped bullet's handler.
void BM_ProjectileHits(benchmark::State& state)
{
  CProjectileBench bench;
  if (!bench.ready())
  {
    state.SkipWithError("no bullet pool");
    return;
  }
  std::vector<double> spent, cpu;
  for (auto _ : state)
  {
    bench.restore();
    const auto [wall, thread] = bench.m_World.resolveHits(*bench.m_pShots);
    spent.push_back(wall);
    cpu.push_back(thread);
    state.SetIterationTime(wall / 1000.0);
  }
  report(state, spent, cpu);
}
BENCHMARK(BM_ProjectileHits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_BulletReference(benchmark::State& state)
{
  SMotion motion;
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &configuration);
  btBoxShape box(btVector3(0.5, 0.5, 0.5));
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  for (const Vec3d& p : motion.m_Positions)
  {
    objects.push_back(std::make_unique<btCollisionObject>());
    objects.back()->setCollisionShape(&box);
    objects.back()->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
    world.addCollisionObject(objects.back().get());
  }
  auto frame = [&] {
    motion.advance();
    for (std::size_t i = 0; i < objects.size(); ++i)
    {
      const Vec3d& p = motion.m_Positions[i];
      objects[i]->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
    }
    const double cpu = threadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    world.performDiscreteCollisionDetection();
    return std::pair{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                     threadCpuMs() - cpu};
  };
  for (int i = 0; i < WARM_FRAMES; ++i)
    frame();
  std::vector<double> spent, cpu;
  for (auto _ : state)
  {
    const auto [wall, thread] = frame();
    spent.push_back(wall);
    cpu.push_back(thread);
    state.SetIterationTime(wall / 1000.0);
  }
  state.counters["contact_manifolds"] = double(dispatcher.getNumManifolds());
  report(state, spent, cpu);
  for (auto& object : objects)
    world.removeCollisionObject(object.get());
}
BENCHMARK(BM_BulletReference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);
} // namespace
