// A solid body's step tumbling in the air, the link's stop impulse and separation force, and the
// platform's hatch and gas step, each beside a reference in the same run: Bullet's rigid box in a
// discrete dynamics world for the body, the same closed form in a plain loop for the link.
#include "interfaces/common/CfgReader.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsLink.h"
#include "objects/SolidBody.h"
#include "vehicles/PhysPlatform.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>

namespace
{
using namespace SimulationSystem;

constexpr float STEP = 0.02f;

std::unique_ptr<CFGREADER> configOf(const char* text)
{
  auto config = std::make_unique<CFGREADER>();
  config->LoadFromText(text, "Bench.txt");
  return config;
}

struct SSolid
{
  std::unique_ptr<CFGREADER> config = configOf("mass = 100\nGravityK = 1\n");
  CSolidBody body{6 << 10, 1u, nullptr, GOT_TRASH};

  SSolid()
  {
    body.init(config.get(), nullptr);
    body.setPosition(0.0, 10000.0, 0.0);
    body.setInitialVelocity(Vec3f{20.0f, 0.0f, 0.0f});
    body.setSpin(Vec3f{0.3f, 1.0f, -0.5f});
  }
  ~SSolid() { body.deinit(); }
  void step()
  {
    body.update(STEP);
    body.propagateWorldMatrix(nullptr);
    body.rotateWorldStates();
  }
};

void BM_SolidBodyTumblingStep(benchmark::State& state)
{
  SSolid solid;
  for (auto _ : state)
    solid.step();
  benchmark::DoNotOptimize(solid.body.getCogPosition());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SolidBodyTumblingStep);

// Bullet's box: falling through the air, or resting on a static plane.
struct SBulletWorld
{
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  btStaticPlaneShape plane{btVector3(0, 1, 0), 0};
  btBoxShape box{btVector3(0.5, 0.5, 0.5)};
  btDefaultMotionState groundState;
  btRigidBody ground{0.0, &groundState, &plane};
  btDefaultMotionState boxState;
  std::unique_ptr<btRigidBody> body;

  explicit SBulletWorld(double height)
  {
    world.setGravity(btVector3(0, -9.8, 0));
    world.addRigidBody(&ground);
    btVector3 inertia;
    box.calculateLocalInertia(100.0, inertia);
    boxState.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, height, 0)));
    body = std::make_unique<btRigidBody>(100.0, &boxState, &box, inertia);
    body->setActivationState(DISABLE_DEACTIVATION);
    body->setAngularVelocity(btVector3(0.3, 1.0, -0.5));
    world.addRigidBody(body.get());
  }
  ~SBulletWorld()
  {
    world.removeRigidBody(body.get());
    world.removeRigidBody(&ground);
  }
};

void BM_BulletBoxTumblingStep(benchmark::State& state)
{
  SBulletWorld bullet(10000.0);
  for (auto _ : state)
    bullet.world.stepSimulation(STEP, 0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BulletBoxTumblingStep);

void BM_BulletBoxRestingStep(benchmark::State& state)
{
  SBulletWorld bullet(0.5);
  for (int i = 0; i < 200; ++i)
    bullet.world.stepSimulation(STEP, 0);
  for (auto _ : state)
    bullet.world.stepSimulation(STEP, 0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BulletBoxRestingStep);

// Two bodies tied by a link, the record of their pair at a lever on the first.
struct SPair
{
  SSolid first;
  SSolid second;
  CPhysicsLink link{7 << 10, 1u, nullptr, GOT_ROPE};
  SBodyContact record;
  Vec3d pointB;

  SPair()
  {
    second.body.setPosition(4.0, 10000.0, 0.0);
    first.step();
    second.step();
    record.m_Point = first.body.getCogPosition() + Vec3d{0.0, 0.4, 0.0};
    record.m_Normal = {1.0f, 0.0f, 0.0f};
    record.m_fDepth = 0.5f;
    record.m_Velocity = {0.3f, 0.0f, 0.0f};
    record.m_pOther = &second.body;
    pointB = second.body.getCogPosition();
  }
};

void BM_LinkStopAndSeparation(benchmark::State& state)
{
  SPair pair;
  for (auto _ : state)
  {
    // As a rope's constraint asks: the pair measured once for the two.
    const CPhysicsLink::SPairTerms terms = pair.link.measurePair(&pair.first.body, pair.record, &pair.pointB);
    Vec3f sum = pair.link.computeStopImpulse(pair.record, terms) * 50.0f +
                pair.link.computeSeparationForce(pair.record, terms);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinkStopAndSeparation);

// The two helpers alone, the pair measured beforehand as a rope does once per step.
void BM_LinkStopAndSeparationGivenPair(benchmark::State& state)
{
  SPair pair;
  const CPhysicsLink::SPairTerms terms = pair.link.measurePair(&pair.first.body, pair.record, &pair.pointB);
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(terms);
    Vec3f sum = pair.link.computeStopImpulse(pair.record, terms) * 50.0f +
                pair.link.computeSeparationForce(pair.record, terms);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinkStopAndSeparationGivenPair);

// The same two results from the pair's masses, arms and inverse inertias given beforehand.
void BM_LinkClosedFormLoop(benchmark::State& state)
{
  SPair pair;
  const float masses[2] = {pair.first.body.getMass(), pair.second.body.getMass()};
  const Math::Matrix<3, float> inverses[2] = {pair.first.body.getWorldInverseInertia(),
                                              pair.second.body.getWorldInverseInertia()};
  const Vec3f arms[2] = {Vec3f{0.0f, 0.4f, 0.0f}, Vec3f{}};
  const float radius = 0.5f;
  for (auto _ : state)
  {
    const Vec3f n = pair.record.m_Normal;
    const float s = Math::dot(pair.record.m_Velocity - pair.record.m_OtherVelocity, n);
    float k = 0.0f;
    for (int i = 0; i < 2; ++i)
    {
      const Vec3f spun = Math::multiply(Math::cross(arms[i], n), inverses[i]);
      k += 1.0f / masses[i] + Math::dot(Math::cross(spun, arms[i]), n);
    }
    const float u = 1.0f - 0.5f / radius * std::fabs(s);
    const Vec3f sum = -n * (s / k * 50.0f) - n * (8.0f * 9.8f / (k * 0.2f) * pair.record.m_fDepth * u);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinkClosedFormLoop);

void BM_PlatformHatchAndGasStep(benchmark::State& state)
{
  auto config = configOf("mass = 100\nCanopyOpenByDefault = false\nGunGasPoisoning = 0.05 10 0.05 1 0 0\n");
  CPhysPlatform platform(8 << 10, 1u, nullptr);
  platform.init(config.get(), nullptr);
  for (auto _ : state)
  {
    platform.addGunGas(nullptr, 0.5f);
    platform.CPlatformHatch::update(STEP);
    platform.CPlatformPoisoningProvider::update(STEP);
  }
  benchmark::DoNotOptimize(platform.getGasLevel());
  state.SetItemsProcessed(state.iterations());
  platform.deinit();
}
BENCHMARK(BM_PlatformHatchAndGasStep);
} // namespace
