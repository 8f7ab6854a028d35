// The runway tower's geometry and clearances: the runway frame from the chart, the box and the
// approach funnel, the traffic that blocks each clearance, the take-off point and heading and the
// landing queue.
#include "mission/RunwayControl.h"

#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using namespace SimulationSystem;
using VPPPoint = MissionManagerSpace::MAirfield::VPPPoint;

namespace
{
// A body at a place and speed the test sets.
class CTraffic : public CPhysicsBody
{
public:
  CTraffic(std::int32_t gid, std::int32_t type, const Vec3d& at, const Vec3f& velocity)
    : CPhysicsBody(gid, 0, nullptr, type)
    , m_Position(at)
    , m_Velocity(velocity)
  {
  }
  Vec3d getWorldPosition() const override { return m_Position; }
  Vec3f getVelocity() const override { return m_Velocity; }

  Vec3d m_Position;
  Vec3f m_Velocity;
};

constexpr std::int32_t AIRFIELD_ID = (1 << 10) | 1;
constexpr std::int32_t OWN_ID = (2 << 10) | 1;
const Vec3d FIELD{1000.0, 20.0, 2000.0};

// A field at FIELD, axes of the world, its runway from (0, 0) to (1000, 0) of the chart: the
// approach comes from −x, so a point at x = FIELD.x − d is d metres before the threshold.
class RunwayControlTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Math::Matrix<4, double> world = Math::Matrix<4, double>::identity();
    world.m[3][0] = FIELD.x;
    world.m[3][1] = FIELD.y;
    world.m[3][2] = FIELD.z;
    m_Control.setPlacement(world);
    m_Control.setChart({VPPPoint{0, 0, 0, 2}, VPPPoint{1000, 0, 0, 2}});
  }
  // A body at (before the threshold, height above the field, sideways).
  CTraffic* add(double along, double height, double across, std::int32_t type = GOT_PLANE, Vec3f velocity = {},
                std::int32_t gid = 0)
  {
    gid = gid ? gid : ((std::int32_t(m_Bodies.size()) + 10) << 10) | 1;
    m_Bodies.push_back(std::make_unique<CTraffic>(gid, type, at(along, height, across), velocity));
    m_List.push_back(m_Bodies.back().get());
    return m_Bodies.back().get();
  }
  static Vec3d at(double along, double height, double across)
  {
    return FIELD + Vec3d{-along, height, across};
  }
  bool approach() const { return m_Control.isApproachClear(m_List, AIRFIELD_ID, OWN_ID); }
  bool runway() const { return m_Control.isRunwayClear(m_List, AIRFIELD_ID, OWN_ID); }
  bool takeoff(const Vec3d& from) const { return m_Control.isTakeoffPathClear(m_List, AIRFIELD_ID, OWN_ID, from); }
  bool landing(const Vec3d& from) const { return m_Control.isLandingPathClear(m_List, AIRFIELD_ID, OWN_ID, from); }

  CRunwayControl m_Control;
  std::vector<std::unique_ptr<CTraffic>> m_Bodies;
  CQuickVector<CPhysicsBody*> m_List;
};
} // namespace

TEST(PointInQuad, InsideOutsideAndLargeAreas)
{
  const Vec2d a{0, 0}, b{0, -50}, c{1000, -225}, d{1000, 0};
  struct
  {
    Vec2d p;
    bool inside;
  } cases[] = {{{500, -10}, true}, {{1, -1}, true}, {{999, -224}, true}, {{500, 10}, false},
               {{1001, -1}, false}, {{500, -140}, false}, {{-1, -1}, false}};
  for (const auto& test : cases)
    EXPECT_EQ(pointInQuad(a, b, c, d, test.p), test.inside) << test.p.x << " " << test.p.y;
  // The funnel's far half, 10⁶ m²: every interior point of a fine grid is inside.
  const Vec2d far{2000, -400};
  int missed = 0;
  for (double x = 5; x < 2000; x += 7.3)
    for (double y = -1; y > -(25 + 375 * x / 2000) + 1; y -= 3.1)
      missed += pointInQuad(a, b, far, Vec2d{2000, 0}, Vec2d{x, y}) ? 0 : 1;
  EXPECT_EQ(missed, 0);
}

TEST_F(RunwayControlTest, RunwayFrameFromTheLastPairOfRunwayPoints)
{
  Vec3d origin;
  double heading = 0;
  m_Control.getRunwayStart(origin, heading);
  EXPECT_EQ(origin, (Vec3d{0, 0, 0}));
  EXPECT_NEAR(heading, std::numbers::pi, 1e-6);
  const SRunwayPoint p = m_Control.toRunwayFrame(at(300, 40, -20));
  EXPECT_NEAR(p.m_dAlong, 300, 1e-3);
  EXPECT_NEAR(p.m_dAcross, -20, 1e-3);
  EXPECT_NEAR(p.m_dHeight, 40, 1e-9);

  // Kinds 2 2 1 2 2: the last pair, here running along +z from (100, 0, 50).
  m_Control.setChart({VPPPoint{0, 0, 0, 2}, VPPPoint{1000, 0, 0, 2}, VPPPoint{0, 0, 0, 1}, VPPPoint{100, 0, 50, 2},
                      VPPPoint{100, 0, 850, 2}});
  m_Control.getRunwayStart(origin, heading);
  EXPECT_EQ(origin, (Vec3d{100, 0, 50}));
  EXPECT_NEAR(heading, std::numbers::pi * 1.5, 1e-6);
  EXPECT_NEAR(m_Control.toRunwayFrame(FIELD + Vec3d{100, 0, -250}).m_dAlong, 300, 1e-3);
  EXPECT_NEAR(m_Control.toRunwayFrame(FIELD + Vec3d{100, 0, 450}).m_dAlong, -400, 1e-3);

  // No consecutive pair: the airfield's own frame.
  m_Control.setChart({VPPPoint{5, 0, 5, 2}, VPPPoint{6, 0, 6, 1}, VPPPoint{7, 0, 7, 2}});
  m_Control.getRunwayStart(origin, heading);
  EXPECT_EQ(origin, (Vec3d{0, 0, 0}));
  EXPECT_EQ(heading, 0.0);
}

TEST_F(RunwayControlTest, BoxAndFunnelZones)
{
  const struct
  {
    SRunwayPoint p;
    bool box;
    bool funnel;
  } cases[] = {{{-10, 0, 5}, true, false},    {{-999, 49, -99}, true, false}, {{-1001, 0, 0}, false, false},
               {{-10, 51, 0}, false, false},  {{-10, 0, 101}, false, false},  {{10, 0, 5}, false, true},
               {{1999, 399, 499}, false, true}, {{1000, 224, 0}, false, true}, {{1000, 226, 0}, false, false}, {{1000, 0, 301}, false, false},
               {{1000, 0, -299}, false, true},  {{2001, 0, 0}, false, false}};
  for (const auto& test : cases)
  {
    const SRunwayPoint point{test.p.m_dAlong, test.p.m_dAcross, test.p.m_dHeight};
    EXPECT_EQ(m_Control.inRunwayBox(point), test.box) << point.m_dAlong << " " << point.m_dAcross;
    EXPECT_EQ(m_Control.inFunnel(point, 2000, 800, 500), test.funnel) << point.m_dAlong << " " << point.m_dAcross;
  }
  // At 1000 m the funnel is 450 m wide and ±300 m high.
  EXPECT_TRUE(m_Control.inFunnel({999, 224, 299}, 1000, 450, 300));
  EXPECT_FALSE(m_Control.inFunnel({999, 226, 0}, 1000, 450, 300));
  EXPECT_FALSE(m_Control.inFunnel({999, 0, 301}, 1000, 450, 300));
  EXPECT_FALSE(m_Control.inFunnel({1001, 0, 0}, 1000, 450, 300));
}

TEST_F(RunwayControlTest, NearTheAirfield)
{
  EXPECT_TRUE(m_Control.isNearAirfield(FIELD + Vec3d{4999, 0, 0}));
  EXPECT_FALSE(m_Control.isNearAirfield(FIELD + Vec3d{3000, 0, 4001}));
  EXPECT_TRUE(m_Control.isNearAirfield(FIELD + Vec3d{0, 249, 0}));
  EXPECT_FALSE(m_Control.isNearAirfield(FIELD + Vec3d{0, 251, 0}));
  EXPECT_TRUE(m_Control.isNearAirfield(FIELD + Vec3d{0, -400, 0}));
}

TEST_F(RunwayControlTest, TrafficThatCounts)
{
  EXPECT_TRUE(approach());
  EXPECT_TRUE(runway());
  // Bots, the airfield itself and the requester's own body are not traffic.
  add(-100, 0, 0, GOT_BOT);
  add(-100, 0, 0, GOT_PLANE, {}, AIRFIELD_ID);
  add(-100, 0, 0, GOT_PLANE, {}, OWN_ID);
  EXPECT_TRUE(runway());
  for (std::int32_t type : {GOT_VEHICLE, GOT_TANK, GOT_PHYS_PLATFORM})
  {
    add(-100, 0, 0, type);
    EXPECT_FALSE(runway()) << type;
    m_List.removeAt(m_List.size() - 1);
  }
  // Traffic above 250 m is dropped before the zones are looked at.
  add(1500, 260, 0);
  EXPECT_TRUE(approach());
  add(1500, 200, 0);
  EXPECT_FALSE(approach());
  EXPECT_TRUE(runway());
}

TEST_F(RunwayControlTest, EmptyChartClearsAll)
{
  m_Control.setChart({});
  add(-100, 0, 0);
  add(500, 50, 0);
  EXPECT_TRUE(approach());
  EXPECT_TRUE(runway());
  EXPECT_TRUE(takeoff(at(0, 0, 0)));
  EXPECT_TRUE(landing(at(1000, 100, 0)));
}

TEST_F(RunwayControlTest, TakeoffIgnoresAircraftLeavingFast)
{
  const Vec3d from = at(-100, 0, 0);
  // Ahead down the runway, rolling away from the requester (towards +x) at 21 m/s.
  CTraffic* ahead = add(-500, 0, 0, GOT_PLANE, {21, 0, 0});
  EXPECT_TRUE(takeoff(from));
  ahead->m_Velocity = {19, 0, 0};
  EXPECT_FALSE(takeoff(from));
  // Fast, but towards the requester.
  ahead->m_Velocity = {-30, 0, 0};
  EXPECT_FALSE(takeoff(from));
  // A fast vehicle is no aircraft.
  ahead->m_Velocity = {0, 0, 0};
  m_List.clear();
  add(-500, 0, 0, GOT_VEHICLE, {30, 0, 0});
  EXPECT_FALSE(takeoff(from));
  // Behind the requester the runway is not its path.
  m_List.clear();
  add(-50, 0, 0);
  EXPECT_TRUE(takeoff(from));
  // At or beyond the box's far end: cleared without a look.
  add(-1200, 0, 0);
  add(-1100, 0, 0);
  EXPECT_TRUE(takeoff(at(-1000, 0, 0)));
}

TEST_F(RunwayControlTest, LandingFunnelCutAtTheRequester)
{
  const Vec3d from = at(1000, 100, 0);
  // Beyond the requester: outside the cut funnel.
  CTraffic* other = add(1200, 100, 0);
  EXPECT_TRUE(landing(from));
  EXPECT_FALSE(approach());
  // Between it and the threshold, at the cut funnel's width of 450 m.
  other->m_Position = at(990, 0, 222);
  EXPECT_FALSE(landing(from));
  other->m_Position = at(990, 0, 228);
  EXPECT_TRUE(landing(from));
  // A requester outside the funnel sees the whole funnel.
  other->m_Position = at(1200, 100, 0);
  EXPECT_FALSE(landing(at(1000, 100, 600)));
  EXPECT_FALSE(landing(at(2500, 100, 0)));
}

TEST_F(RunwayControlTest, TakeoffPointAndHeading)
{
  const Vec3d point = m_Control.getTakeoffPoint();
  EXPECT_NEAR(point.x, FIELD.x + 50, 1e-9);
  EXPECT_NEAR(point.z, FIELD.z - 50, 1e-9);
  EXPECT_EQ(m_Control.getForwardAxis(), (Vec3d{1, 0, 0}));
  const Vec3d heading = m_Control.getTakeoffDirection();
  EXPECT_NEAR(Math::length(heading), 1.0, 1e-9);
  EXPECT_NEAR(heading.x, std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(std::fabs(heading.z), std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(heading.y, 0.0, 1e-9);
  m_Control.setTakeoffOffsets(0, 0, 90);
  EXPECT_NEAR(m_Control.getTakeoffDirection().x, 0.0, 1e-6);
}

TEST_F(RunwayControlTest, LandingQueue)
{
  std::int32_t ids[CRunwayControl::QUEUE_CAPACITY];
  EXPECT_TRUE(m_Control.queueLandingBack(5));
  EXPECT_TRUE(m_Control.queueLandingBack(6));
  EXPECT_TRUE(m_Control.queueLandingFront(7));
  EXPECT_FALSE(m_Control.queueLandingFront(6));
  EXPECT_FALSE(m_Control.queueLandingBack(7));
  ASSERT_EQ(m_Control.getLandingQueue(ids), 3);
  EXPECT_EQ((std::vector<std::int32_t>(ids, ids + 3)), (std::vector<std::int32_t>{7, 5, 6}));
  for (std::int32_t id = 100; id < 128; ++id)
    EXPECT_TRUE(m_Control.queueLandingBack(id));
  EXPECT_EQ(m_Control.getLandingQueue(ids), 31);
  EXPECT_FALSE(m_Control.queueLandingBack(200));
  EXPECT_FALSE(m_Control.queueLandingFront(201));
  m_Control.setLandingQueueSize(2);
  EXPECT_EQ(m_Control.getLandingQueue(ids), 2);
  m_Control.setLandingQueueSize(40);
  EXPECT_EQ(m_Control.getLandingQueue(ids), 31);
  m_Control.setLandingQueueSize(-5);
  EXPECT_EQ(m_Control.getLandingQueue(ids), 0);
  EXPECT_TRUE(m_Control.queueLandingBack(7));
}

TEST_F(RunwayControlTest, FirstCallerOfAStep)
{
  EXPECT_TRUE(m_Control.claimStepUpdate(0));
  EXPECT_FALSE(m_Control.claimStepUpdate(0));
  EXPECT_TRUE(m_Control.claimStepUpdate(1));
  EXPECT_FALSE(m_Control.claimStepUpdate(1));
}
