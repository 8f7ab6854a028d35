// A landing clearance among 5,000 aircraft of which 50 are near the field (none in its funnel, so
// the whole list is walked), beside a bare distance filter of the field over the same bodies in
// the same run.
#include "mission/RunwayControl.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
using namespace SimulationSystem;

constexpr int kBodies = 5000;
constexpr int kNear = 50;
constexpr double kMap = 100000.0;
// The approach geometry is measured from here: setPlacement gets this point as its translation,
// and both body placement and the distance filter use it as origin.
const Vec3d kField{50000.0, 20.0, 50000.0};

class CParkedBody : public CPhysicsBody
{
public:
  CParkedBody(std::int32_t gid, const Vec3d& position)
    : CPhysicsBody(gid, 0, nullptr, GOT_PLANE)
    , m_Position(position)
  {
  }
  Vec3d getWorldPosition() const override { return m_Position; }

private:
  Vec3d m_Position;
};

struct SSky
{
  SSky()
  {
    // The fixed seed gives both benchmarks the same sky on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> far(0.0, kMap), side(1000.0, 4000.0), height(0.0, 200.0);
    for (int i = 0; i < kBodies; ++i)
    {
      // A body drawn within 6000 of the field moves 12000 along x. Its x offset was above -6000,
      // so it ends more than 6000 away and still inside the map.
      Vec3d at{far(random), 500.0, far(random)};
      if (i < kNear) // beside the runway, clear of the funnel
        at = kField + Vec3d{side(random) - 2500.0, height(random), side(random)};
      else if (Math::length(at - kField) < 6000.0)
        at.x += 12000.0;
      m_Bodies.push_back(std::make_unique<CParkedBody>(((i + 10) << 10) | 1, at));
      // The list holds bare pointers and m_Bodies owns the bodies, so both must live equally long.
      m_List.push_back(m_Bodies.back().get());
    }
    Math::Matrix<4, double> world = Math::Matrix<4, double>::identity();
    world.m[3][0] = kField.x;
    world.m[3][1] = kField.y;
    world.m[3][2] = kField.z;
    m_Control.setPlacement(world);
    m_Control.setChart({{0, 0, 0, 2}, {1000, 0, 0, 2}});
  }

  std::vector<std::unique_ptr<CParkedBody>> m_Bodies;
  CQuickVector<CPhysicsBody*> m_List;
  CRunwayControl m_Control;
};

SSky& sky()
{
  // Built on the first call and then shared. Each benchmark fetches it before its loop, so
  // construction is not timed.
  static SSky instance;
  return instance;
}

void BM_LandingClearance(benchmark::State& state)
{
  SSky& s = sky();
  const Vec3d requester = kField + Vec3d{-1000.0, 100.0, 0.0};
  for (auto _ : state)
    benchmark::DoNotOptimize(s.m_Control.isLandingPathClear(s.m_List, 1, 2, requester));
  // Asked once more outside the timed loop, so that the counter shows which answer was being
  // timed.
  state.counters["clear"] = s.m_Control.isLandingPathClear(s.m_List, 1, 2, requester) ? 1 : 0;
}

void BM_BareDistanceFilter(benchmark::State& state)
{
  SSky& s = sky();
  int near = 0;
  for (auto _ : state)
  {
    // Reset on each iteration, so the counter reports one pass and not the sum of all iterations.
    near = 0;
    for (CPhysicsBody* body : s.m_List)
    {
      const Vec3d d = body->getWorldPosition() - kField;
      near += Math::dot(d, d) < CRunwayControl::NEAR_DISTANCE_SQ ? 1 : 0;
    }
    benchmark::DoNotOptimize(near);
  }
  state.counters["near"] = near;
}
} // namespace

BENCHMARK(BM_LandingClearance)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareDistanceFilter)->Unit(benchmark::kMicrosecond);
