// Pair tests of two unit boxes (8-vertex point sets) 1 m apart, touching within the skin and
// overlapping by 0.1 m, with a cold (empty) and a warm (steady) pair cache; Bullet's GJK pair
// detector with its Voronoi simplex solver and GJK-EPA depth solver runs on two boxes in the
// same poses, cold with its separating axis reset before each test, warm keeping it.
#include "collision/AnimatedObject.h"
#include "collision/AnimationLibrary.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// Offset of the second box along X: a gap of 1 m, a gap of 0.03 m, an overlap of 0.1 m.
const double OFFSETS[3] = {2.0, 1.03, 0.9};
const char* const POSES[3] = {"apart", "touching", "overlapping"};

Math::Matrix4d placedAt(double x)
{
  Math::Matrix4d m = Math::Matrix4d::identity();
  m.m[3][0] = x;
  return m;
}

struct SBoxes
{
  SBoxes(double offset)
  {
    auto& library = Collision::CAnimationLibrary::instance();
    m_First = library.createAnimatedObject(nullptr, KALVEX_DATA_DIR "/collision/box.col", m_Prototype);
    m_Second = library.createAnimatedObject(nullptr, KALVEX_DATA_DIR "/collision/box.col", m_Prototype);
    m_First->applyAnimation(placedAt(0.0));
    m_Second->applyAnimation(placedAt(offset));
  }
  ~SBoxes()
  {
    Collision::CAnimationLibrary::instance().releaseObject(m_First);
    Collision::CAnimationLibrary::instance().releaseObject(m_Second);
  }
  int collide(float& depth) const
  {
    const Collision::CConvexInstance& a = *m_First->getInstance(0);
    Math::Vector3d point;
    Math::Vector3f normal;
    return a.getNode()->collide(a, *m_Second->getInstance(0), point, normal, depth);
  }

  Collision::CConvex m_Prototype;
  Collision::CAnimatedObject* m_First;
  Collision::CAnimatedObject* m_Second;
};

void BM_Ours(benchmark::State& state)
{
  int pose = int(state.range(0));
  bool warm = state.range(1) != 0;
  SBoxes boxes(OFFSETS[pose]);
  float depth = 0.0f;
  int contacts = 0;
  for (auto _ : state)
  {
    if (!warm)
      boxes.m_Second->resetInstanceCaches(); // the pair's cache entry no longer matches
    contacts += boxes.collide(depth);
    benchmark::DoNotOptimize(depth);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::string(POSES[pose]) + (warm ? " warm" : " cold") + " depth " + std::to_string(depth));
  benchmark::DoNotOptimize(contacts);
}

void BM_Bullet(benchmark::State& state)
{
  int pose = int(state.range(0));
  bool warm = state.range(1) != 0;
  btBoxShape first(btVector3(0.5, 0.5, 0.5));
  btBoxShape second(btVector3(0.5, 0.5, 0.5));
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver epa;
  btGjkPairDetector detector(&first, &second, &simplex, &epa);
  btGjkPairDetector::ClosestPointInput input;
  input.m_transformA.setIdentity();
  input.m_transformB.setIdentity();
  input.m_transformB.setOrigin(btVector3(btScalar(OFFSETS[pose]), 0, 0));
  btScalar distance = 0;
  for (auto _ : state)
  {
    if (!warm)
      detector.setCachedSeparatingAxis(btVector3(0, 1, 0));
    btPointCollector output;
    detector.getClosestPoints(input, output, nullptr);
    benchmark::DoNotOptimize(output);
    distance = output.m_hasResult ? output.m_distance : -1.0f;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::string(POSES[pose]) + (warm ? " warm" : " cold") + " distance " + std::to_string(distance));
}

void poses(benchmark::internal::Benchmark* bench)
{
  for (int pose = 0; pose < 3; ++pose)
    for (int warm = 0; warm < 2; ++warm)
      bench->Args({pose, warm});
}
} // namespace

BENCHMARK(BM_Ours)->Apply(poses);
BENCHMARK(BM_Bullet)->Apply(poses);
