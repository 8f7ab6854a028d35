// World-matrix propagation and snapshot rotation for 10,000 bodies in trees of 1 to 4 levels.
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using namespace SimulationSystem;

// Times the kinematic part of a frame over one shared world of 10,000 bodies, and apart from it
// the packet intake and extrapolation of a replica. The world is built once, and the body
// benchmarks work on whatever state the earlier ones left in it. Written states become local
// matrices, the snapshots are rotated, and propagation then starts at the roots;
// BM_FrameKinematics runs the three in that order, so its time can be set beside the separate
// ones.
constexpr int BODY_COUNT = 10000;

class CBenchBody : public CPhysicsBody
{
public:
  explicit CBenchBody(std::int32_t gid) : CPhysicsBody(gid, 1u, nullptr, GOT_TRASH) {}
};

// Chains of 1, 2, 3 and 4 bodies in turn; every child hangs at site 1 of its parent.
struct SWorld
{
  std::vector<std::unique_ptr<CBenchBody>> bodies;
  std::vector<CBenchBody*> roots;

  SWorld()
  {
    SAttachSite site;
    site.m_iId = 1;
    site.m_ChildMatrix.setRow3(3, {0.5, 1.0, -2.0});
    int depth = 1;
    // Depth runs 1, 2, 3, 4 and starts over, so four chains take 10 bodies. The 10,000 bodies make
    // 1,000 such rounds with 4,000 roots, and the last chain ends complete.
    while (int(bodies.size()) < BODY_COUNT)
    {
      CBenchBody* parent = nullptr;
      for (int level = 0; level < depth && int(bodies.size()) < BODY_COUNT; ++level)
      {
        // Until the push_back below, bodies.size() is the index of the body being made: the first
        // gets 5 << 10 = 5120, and its position and angle use the same index.
        auto body = std::make_unique<CBenchBody>(std::int32_t(bodies.size() + 5) << 10);
        body->insertAttachSite(site);
        SWorldState& state = *body->getWriteState();
        state.m_Position = {double(bodies.size()), 10.0, -double(bodies.size())};
        state.m_Orientation.setAngleAxis(0.001f * float(bodies.size()), Math::normalized(Vec3f{0.2f, 1.0f, 0.1f}));
        state.m_CenterOfMass = {0.1f, -0.2f, 0.3f};
        if (parent)
          parent->attachChild(body.get(), 1);
        else
          roots.push_back(body.get());
        // This pointer and those in roots stay valid when the vector grows, because only the
        // unique_ptr moves, not the body.
        parent = body.get();
        bodies.push_back(std::move(body));
      }
      depth = depth % 4 + 1;
    }
  }

  // Local matrices from the written states (local is the scratch matrix).
  void buildLocalMatrices(Math::Matrix<4, double>& local)
  {
    for (auto& body : bodies)
    {
      body->buildWorldMatrix(*body->getWriteState(), local);
      body->setLocalMatrix(local);
    }
  }
  void rotateSnapshots()
  {
    for (auto& body : bodies)
      body->rotateWorldStates();
  }
  void propagateWorldMatrices()
  {
    for (CBenchBody* root : roots)
      root->propagateWorldMatrix(nullptr);
  }
};

SWorld& world()
{
  // Built on the first call, which the benchmarks make ahead of their timed loops, so construction
  // is not measured.
  static SWorld s_World;
  return s_World;
}

void BM_BuildLocalMatrices(benchmark::State& state)
{
  SWorld& w = world();
  Math::Matrix<4, double> local{};
  for (auto _ : state)
    w.buildLocalMatrices(local);
  state.SetItemsProcessed(state.iterations() * BODY_COUNT);
}
BENCHMARK(BM_BuildLocalMatrices)->Unit(benchmark::kMicrosecond);

void BM_RotateSnapshots(benchmark::State& state)
{
  SWorld& w = world();
  for (auto _ : state)
    w.rotateSnapshots();
  state.SetItemsProcessed(state.iterations() * BODY_COUNT);
}
BENCHMARK(BM_RotateSnapshots)->Unit(benchmark::kMicrosecond);

void BM_PropagateWorldMatrices(benchmark::State& state)
{
  // Nothing here sets the local matrices: in registration order, BM_BuildLocalMatrices has filled
  // them by now.
  SWorld& w = world();
  for (auto _ : state)
    w.propagateWorldMatrices();
  benchmark::DoNotOptimize(w.bodies.back()->getWorldMatrix());
  state.SetItemsProcessed(state.iterations() * BODY_COUNT);
}
BENCHMARK(BM_PropagateWorldMatrices)->Unit(benchmark::kMicrosecond);

// The frame's share: local matrices from the written states, rotation, then propagation.
void BM_FrameKinematics(benchmark::State& state)
{
  SWorld& w = world();
  Math::Matrix<4, double> local{};
  for (auto _ : state)
  {
    w.buildLocalMatrices(local);
    w.rotateSnapshots();
    w.propagateWorldMatrices();
  }
  state.SetItemsProcessed(state.iterations() * BODY_COUNT);
}
BENCHMARK(BM_FrameKinematics)->Unit(benchmark::kMicrosecond);

// One replica step: intake of a packet every tenth step, extrapolation every step.
void BM_ReplicaIntake(benchmark::State& state)
{
  SNetIntake intake;
  intake.m_fPacketInterval = 0.2f;
  SKinematicState out;
  int tick = 0;
  for (auto _ : state)
  {
    // Ten steps of 0.02 s make the 0.2 s packet interval set above. The position agrees with the
    // velocity: at tick 10 x is 2.0, which is 10 per second over 0.2 s.
    if (tick % 10 == 0)
    {
      // The last packet has to be saved before the lines below overwrite it.
      intake.m_PreviousReceived = intake.m_Received;
      intake.m_Received.m_Position = {tick * 0.2, 0.0, 0.0};
      intake.m_Received.m_Velocity = {10.0f, 0.0f, 0.0f};
      intake.m_Received.m_AngularVelocity = {0.0f, 0.5f, 0.0f};
      intake.m_Received.m_iUpdateCount = tick;
      // False only for the packet of tick 0, which has no real predecessor.
      intake.m_Received.m_SameParent = tick > 0;
      intake.take(tick * 0.02, 0.02, tick);
    }
    intake.extrapolate(out, tick * 0.02, 0.05f, 0.5f);
    benchmark::DoNotOptimize(out);
    ++tick;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReplicaIntake);
} // namespace
