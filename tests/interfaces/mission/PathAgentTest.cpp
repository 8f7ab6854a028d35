// Path agents on the ground-unit mission: a train's track operations on the rail network, road
// and rail searches, pursuit points and the column trail.
#include "MissionFixture.h"
#include "interfaces/mission/PathAgent.h"
#include "interfaces/mission/PathManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace MissionManagerSpace;

namespace
{
// Each test gets a new fixture, so the mission is opened afresh and no registration or queued
// route carries over. The agents are locals of the test bodies and are therefore destroyed before
// m_Manager, while the path manager they registered with still exists.
class GroundPaths : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A fatal failure in SetUp keeps the test body from running, so the tests use the path manager
    // without checking it again.
    ASSERT_TRUE(m_Manager.openMission(dataFile("Multiplayer/Cooperative/ground.mission").c_str()));
    ASSERT_NE(m_Manager.getPathManager(), nullptr);
  }
  // A train facing east on the stem, 50 m short of the siding's junction, 5 m off the rail.
  void placeTrain(CPathAgent& agent)
  {
    // ASSERT_ macros return from the enclosing function without a value, which is why this helper
    // returns void.
    ASSERT_TRUE(m_Manager.getPathManager()->registerAgent(&agent, CPathManager::ROAD_RAIL));
    // Placement projects the point on the rail and takes only the sense of travel from the
    // heading: (2250, 2005) becomes (2250, 2000), and (1, 0.1) becomes the rail's own tangent (1,
    // 0).
    ASSERT_TRUE(agent.place({2250, 2005}, {1, 0.1}));
  }

  MissionManager m_Manager;
};

double distance(const SPathPoint& a, const SPathPoint& b)
{
  return std::hypot(a.x - b.x, a.z - b.z);
}

// Commits moves of step metres and lists the edges the agent stood on, in order.
std::vector<int> driveAndListEdges(CPathAgent& agent, double total, double step)
{
  // The starting edge is listed first, so a run over one junction gives two ids.
  std::vector<int> edges{agent.getCurrentEdgeId()};
  // The tolerance keeps rounding in the running sum from adding a move; 100 m in steps of 25 is
  // four moves.
  for (double done = 0; done < total - 1e-9; done += step)
  {
    SPathPoint at, tangent, point;
    EXPECT_TRUE(agent.getTrackPoint(at, tangent));
    // Each move starts from the point the previous commit left, read back just above, so the steps
    // add up along the rail.
    EXPECT_TRUE(agent.moveAlong(step, at, 1, true, point, tangent));
    // The edge is read only after a move, so a step longer than an edge could pass over it
    // unlisted.
    if (agent.getCurrentEdgeId() != edges.back())
      edges.push_back(agent.getCurrentEdgeId());
  }
  return edges;
}
} // namespace

TEST_F(GroundPaths, TrainMovesThroughTheJunctionOntoItsQueuedRoute)
{
  CPathAgent train;
  placeTrain(train);
  SPathPoint start, facing;
  ASSERT_TRUE(train.getTrackPoint(start, facing));
  EXPECT_NEAR(start.x, 2250, 1e-9);
  EXPECT_NEAR(start.z, 2000, 1e-9);
  EXPECT_NEAR(facing.x, 1, 1e-12);
  EXPECT_EQ(train.getCurrentEdgeId(), 10);

  // A refused edge leaves the queue as it was: 13 is still accepted after 999 and 12 have been
  // turned down, because it is checked against 10, with which it shares the junction.
  EXPECT_FALSE(train.addRouteEdge(999));
  EXPECT_TRUE(train.addRouteEdge(10));
  EXPECT_FALSE(train.addRouteEdge(12)) << "the loop does not touch the stem";
  EXPECT_TRUE(train.addRouteEdge(13));

  // A query without commit changes nothing.
  SPathPoint ahead, tangent;
  // The 100 m split at the junction at x = 2300: 50 m on the stem, then 50 m along the siding,
  // which ends near (2345.3, 1978.9).
  ASSERT_TRUE(train.moveAlong(100, start, 1, false, ahead, tangent));
  // Unit vector of the siding's first stretch, which runs 150 m along x and -70 m along z from the
  // junction.
  const SPathPoint siding{150 / std::hypot(150, 70), -70 / std::hypot(150, 70)};
  EXPECT_NEAR(ahead.x, 2300 + 50 * siding.x, 1e-9);
  EXPECT_NEAR(ahead.z, 2000 + 50 * siding.z, 1e-9);
  EXPECT_NEAR(tangent.x, siding.x, 1e-12);
  SPathPoint still, stillFacing;
  ASSERT_TRUE(train.getTrackPoint(still, stillFacing));
  EXPECT_EQ(still.x, start.x);
  EXPECT_EQ(train.getCurrentEdgeId(), 10);

  // Ten committed moves of 10 m must end where the single 100 m query pointed, so the result does
  // not depend on the step length.
  EXPECT_EQ(driveAndListEdges(train, 100, 10), (std::vector<int>{10, 13}));
  SPathPoint end, endFacing;
  ASSERT_TRUE(train.getTrackPoint(end, endFacing));
  EXPECT_NEAR(distance(end, ahead), 0, 1e-9);

  // A follower 30 m behind, asked from the head's point, lies back on the stem.
  SPathPoint behind;
  // Going back 80 m uses up the 50 m on the siding and then 30 m of the stem, so x is 2300 - 30 =
  // 2270.
  ASSERT_TRUE(train.moveAlong(-80, end, 1, false, behind, tangent));
  EXPECT_NEAR(behind.x, 2270, 1e-9);
  EXPECT_NEAR(behind.z, 2000, 1e-9);
  EXPECT_NEAR(tangent.x, 1, 1e-12) << "a follower faces the way the train does";

  // The siding ends 220 m further on.
  EXPECT_FALSE(train.moveAlong(400, end, 1, true, ahead, tangent));
  EXPECT_EQ(train.getCurrentEdgeId(), 13);
}

TEST_F(GroundPaths, WithoutARouteTheTrainRunsStraightThroughTheJunction)
{
  CPathAgent train;
  placeTrain(train);
  // With nothing queued, the junction is passed onto the edge that continues straight, 11, and not
  // onto the siding, 13. The four moves end at x = 2350.
  EXPECT_EQ(driveAndListEdges(train, 100, 25), (std::vector<int>{10, 11}));
  // Backwards (a negative distance) over the junction it takes the stem it came from.
  SPathPoint at, tangent, back;
  ASSERT_TRUE(train.getTrackPoint(at, tangent));
  // This move is committed, so the next query starts on the stem at x = 2250.
  ASSERT_TRUE(train.moveAlong(-100, at, 1, true, back, tangent));
  EXPECT_EQ(train.getCurrentEdgeId(), 10);
  EXPECT_NEAR(back.x, 2250, 1e-9);
  // Facing reversed (sign -1), a positive distance walks backwards too.
  ASSERT_TRUE(train.moveAlong(50, back, -1, false, at, tangent));
  EXPECT_NEAR(at.x, 2200, 1e-9);
}

TEST_F(GroundPaths, PlacementAndPathQueriesHaveTheirReach)
{
  CPathAgent train;
  ASSERT_TRUE(m_Manager.getPathManager()->registerAgent(&train, CPathManager::ROAD_RAIL));
  // The stem lies at z = 2000. A point 60 m off is out of reach and leaves the agent on no edge,
  // id -1, while one 40 m off is accepted below.
  EXPECT_FALSE(train.place({2250, 2060}, {1, 0}));
  EXPECT_EQ(train.getCurrentEdgeId(), -1);
  ASSERT_TRUE(train.place({2100, 2040}, {-1, 0}));
  SPathPoint point, tangent;
  ASSERT_TRUE(train.getTrackPoint(point, tangent));
  EXPECT_NEAR(tangent.x, -1, 1e-12);
  // The first reach is measured from the line: 49 m off passes and 51 m off fails. The last call
  // fails its first reach of 1 but passes the second of 52.
  EXPECT_TRUE(train.isPosInPath({2100, 2049}, 50, 50));
  EXPECT_FALSE(train.isPosInPath({2100, 2051}, 50, 50));
  EXPECT_TRUE(train.isPosInPath({1800, 2051}, 1, 52)) << "within b of a vertex";

  // Route edges from a peer: a queue longer than twice the network's edges is refused.
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(train.addRouteEdge(i % 2 ? 13 : 10)) << i;
  EXPECT_FALSE(train.addRouteEdge(10));
}

TEST_F(GroundPaths, RailSearchQueuesItsRouteAndTheTrainFollowsIt)
{
  CPathAgent train;
  placeTrain(train);
  // The search runs from the point given, not from where the train stands, and the path keeps the
  // requested ends rather than their projections. The queued route still fits, since the train is
  // on its first edge.
  ASSERT_TRUE(train.searchRailPath({1900, 2003}, {3195, 2000}));
  EXPECT_TRUE(train.isPathSearched());
  EXPECT_EQ(train.getEndPoint().x, 3195);
  EXPECT_EQ(train.getPathPoints().front().x, 1900);
  EXPECT_EQ(driveAndListEdges(train, 900, 20), (std::vector<int>{10, 11, 12}));

  // From the siding's end a train cannot turn onto the line to the loop.
  CPathAgent other;
  ASSERT_TRUE(m_Manager.getPathManager()->registerAgent(&other, CPathManager::ROAD_RAIL));
  // This leg is there to show that a failed search leaves the existing path alone: both its points
  // survive the two refusals below.
  ASSERT_TRUE(other.addStraightLeg({0, 0}, {10, 0}));
  EXPECT_FALSE(other.searchRailPath({2550, 1900}, {2600, 2000}));
  EXPECT_FALSE(other.searchRailPath({1900, 2003}, {1900, 2600})) << "600 m off the network";
  EXPECT_EQ(other.getPathPoints().size(), 2u);
  EXPECT_EQ(other.getEndPoint().x, 10);
}

TEST_F(GroundPaths, RoadSearchJoinsTheEndsToTheNetwork)
{
  CVehiclePathAgent car;
  EXPECT_FALSE(car.searchRoadPath({810, 300}, {1990, 1500})) << "not registered";
  ASSERT_TRUE(m_Manager.getPathManager()->registerAgent(&car, CPathManager::ROAD_ROAD));
  // Both ends lie 10 m beside a road, so the path holds the requested point and its projection at
  // either end, with the road's corners between them.
  ASSERT_TRUE(car.searchRoadPath({810, 300}, {1990, 1500}));
  const std::vector<SPathPoint>& path = car.getPathPoints();
  // Up the north road, east over the crossing, north at the T-junction.
  const std::vector<SPathPoint> expected = {{810, 300}, {800, 300}, {800, 1000}, {2000, 1000}, {2000, 1500}, {1990, 1500}};
  ASSERT_EQ(path.size(), expected.size());
  for (std::size_t i = 0; i < path.size(); ++i)
    EXPECT_NEAR(distance(path[i], expected[i]), 0, 1e-9) << i;
  // The point is 4 m from the road and within the reach of 5; the next one is 6 m away and outside
  // it.
  EXPECT_TRUE(car.isPosInPath({1500, 1004}, 5, 1));
  EXPECT_FALSE(car.isPosInPath({1500, 1006}, 5, 1));
}

TEST(PathAgent, PointAheadTable)
{
  const struct
  {
    // Metres along the path from the projection of p. On the second row p projects to 50 m, and 70
    // more make 120, which is 20 m up the second leg. On the fourth, 50 - 80 falls before the
    // start and is clamped.
    double d;
    SPathPoint p;
    SPathPoint point, direction;
  } cases[] = {
    {20, {50, 3}, {70, 0}, {1, 0}},         // before the corner
    {70, {50, 3}, {100, 20}, {0, 1}},       // past the corner
    {500, {50, 3}, {100, 100}, {0, 1}},     // clamped to the end
    {-80, {50, 3}, {0, 0}, {1, 0}},         // clamped to the start
    {10, {103, 40}, {100, 50}, {0, 1}},     // projected on the second leg
  };
  // The agent is never registered: following a path of points needs no network.
  CPathAgent agent;
  SPathPoint point, direction;
  EXPECT_FALSE(agent.getPointAhead(1, {0, 0}, 1, point, direction, true, false)) << "empty path";
  ASSERT_TRUE(agent.addStraightLeg({0, 0}, {100, 0}));
  // A leg that starts where the path ends adds only its far point, hence three points and not
  // four.
  ASSERT_TRUE(agent.addStraightLeg({100, 0}, {100, 100}));
  ASSERT_EQ(agent.getPathPoints().size(), 3u);
  for (const auto& c : cases)
  {
    // The last two arguments are the commit and the search over the whole path. Without a commit
    // the rows do not affect each other.
    ASSERT_TRUE(agent.getPointAhead(c.d, c.p, 1, point, direction, false, true)) << c.d;
    EXPECT_NEAR(point.x, c.point.x, 1e-9) << c.d;
    EXPECT_NEAR(point.z, c.point.z, 1e-9) << c.d;
    EXPECT_NEAR(direction.x, c.direction.x, 1e-12) << c.d;
    EXPECT_NEAR(direction.z, c.direction.z, 1e-12) << c.d;
  }
  // The committed marker keeps the projection from running backwards.
  ASSERT_TRUE(agent.getPointAhead(0, {80, 2}, 1, point, direction, true, false));
  ASSERT_TRUE(agent.getPointAhead(0, {20, 2}, 1, point, direction, true, false));
  EXPECT_NEAR(point.x, 80, 1e-9);
  ASSERT_TRUE(agent.getPointAhead(0, {20, 2}, 1, point, direction, false, true));
  EXPECT_NEAR(point.x, 20, 1e-9) << "over the whole path";

  // The trail: the marker near the end, pruning keeps the last two points.
  ASSERT_TRUE(agent.appendPoint({200, 100}));
  // This puts the marker on the last leg, at x = 150, so the two points before that leg can be
  // pruned.
  ASSERT_TRUE(agent.getPointAhead(0, {150, 100}, 1, point, direction, true, false));
  agent.prunePath();
  ASSERT_EQ(agent.getPathPoints().size(), 2u);
  EXPECT_EQ(agent.getPathPoints()[0].x, 100);
  agent.prunePath();
  EXPECT_EQ(agent.getPathPoints().size(), 2u);
  // The search starts from the marker here, so a marker not shifted along with the removed points
  // would no longer match the path.
  ASSERT_TRUE(agent.getPointAhead(10, {150, 100}, 1, point, direction, false, false));
  EXPECT_NEAR(point.x, 160, 1e-9) << "the marker moved with the pruned points";
  agent.dropPoint();
  EXPECT_EQ(agent.getEndPoint().x, 100);
  agent.clearPath();
  EXPECT_FALSE(agent.isPathSearched());
}

TEST_F(GroundPaths, NonFinitePointsAreRefusedWithOneLinePerAgent)
{
  // Set up before the agent, so that it receives the first refusal's line.
  CErrorLines errors;
  CPathAgent train;
  placeTrain(train);
  SPathPoint before, facing, point, tangent;
  ASSERT_TRUE(train.getTrackPoint(before, facing));
  EXPECT_FALSE(train.place({NAN, 2000}, {1, 0}));
  EXPECT_FALSE(train.moveAlong(10, {INFINITY, 0}, 1, true, point, tangent));
  // A distance that is not a number is refused like a bad point.
  EXPECT_FALSE(train.moveAlong(NAN, before, 1, true, point, tangent));
  EXPECT_FALSE(train.appendPoint({0, NAN}));
  EXPECT_FALSE(train.searchRailPath({NAN, 0}, {2000, 2000}));
  EXPECT_FALSE(train.getPointAhead(1, {NAN, 0}, 1, point, tangent, true, false));
  SPathPoint after;
  ASSERT_TRUE(train.getTrackPoint(after, facing));
  EXPECT_EQ(after.x, before.x);
  EXPECT_TRUE(train.getPathPoints().empty());
  // Six refusals give one line, which names the first bad point, the one passed to place. The
  // second agent then gets a line of its own.
  ASSERT_EQ(errors.lines().size(), 1u);
  EXPECT_EQ(errors.lines()[0], "MissionManagerSpace::CPathAgent: non-finite point (nan, 2000) refused");
  CPathAgent other;
  EXPECT_FALSE(other.appendPoint({NAN, 0}));
  EXPECT_EQ(errors.lines().size(), 2u);
}

TEST_F(GroundPaths, AgentsLeaveWithTheMissionAndCopyState)
{
  CPathAgent head;
  placeTrain(head);
  {
    // The inner scope ends this agent's life, and its destruction alone takes it off the manager's
    // list. Road and rail agents are counted together.
    CPathAgent gone;
    ASSERT_TRUE(m_Manager.getPathManager()->registerAgent(&gone, CPathManager::ROAD_ROAD));
    EXPECT_EQ(m_Manager.getPathManager()->getAgentCount(), 2u);
  }
  EXPECT_EQ(m_Manager.getPathManager()->getAgentCount(), 1u);
  CPathAgent copy;
  ASSERT_TRUE(m_Manager.getPathManager()->registerAgent(&copy, CPathManager::ROAD_RAIL));
  // The copy stands on the head's edge without having been placed itself.
  copy.copyState(head);
  EXPECT_EQ(copy.getCurrentEdgeId(), 10);
  EXPECT_NE(m_Manager.getPathManager()->getRailEdge(13), nullptr);
  EXPECT_EQ(m_Manager.getPathManager()->getRailEdge(14), nullptr);
  // The mission is cleared while both agents are alive. They are detached and lose their edge, so
  // a later query fails instead of reaching for the old network.
  m_Manager.clearMission();
  EXPECT_EQ(m_Manager.getPathManager(), nullptr);
  EXPECT_FALSE(head.isRegistered());
  EXPECT_EQ(head.getCurrentEdgeId(), -1);
  SPathPoint point, tangent;
  EXPECT_FALSE(head.getTrackPoint(point, tangent));
}
