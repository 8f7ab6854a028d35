/*
 * Checks how navigation graphs are read from a collision description and used: the parsing of node
 * names, the linking of nodes that see each other, the path search, and the building of a route
 * placed in the world. The graph tests describe points and boxes in plain coordinates, write them
 * to a model file, load it through the shared animation library and question the resulting graph.
 * Walls between points are what makes links fail, so the coordinates of points and boxes have to
 * be read together. Route building draws on a random generator, so those tests either repeat over
 * several seeds or use layouts where the draw does not matter.
 */
#include "crew/fieldbots/BFGraph.h"
#include "interfaces/core/Error.h"
#include "platform/CrtRandom.h"
#include "tests/crew/fieldbots/GraphModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using namespace SimulationSystem;
using namespace FieldBotTest;

class BFGraphTest : public ::testing::Test
{
protected:
  // The library is a process-wide singleton, so it is cleared after each test. A model pointer got
  // from it must not be kept beyond the test.
  void TearDown() override { Collision::CAnimationLibrary::instance().clear(); }

  // The counter gives each call its own file name, so a second graph in one test does not
  // overwrite the first one's description. Passing boxes replaces the default, which is why tests
  // with a wall add farBox() themselves.
  CBFGraph graphOf(const std::vector<SPoint>& points, std::vector<SBox> boxes = {farBox()})
  {
    return CBFGraph(loadModel(m_Dir, "model" + std::to_string(m_iModels++) + ".col", points, boxes));
  }

  CTempDir m_Dir;
  int m_iModels = 0;
};

TEST(BFNodeName, Table)
{
  // For an action point ("!0") the group is the number after the star less one, so "!0*3" gives 2,
  // and 0 without a number. For an end point it is the number after "!" less one: "!2*5" gives 1,
  // and the 5 plays no part in it. An action loses its quotes only when both are there, so "'open"
  // keeps its opening one.
  struct SCase
  {
    const char* m_sName;
    bool m_bNode;
    std::uint8_t m_Kind;
    std::uint8_t m_Group;
    const char* m_sAction;
  } cases[] = {
    {"!1*'Wave'", true, CBFNode::KIND_END, 0, "wave"},
    {"!0*3'fix engine'", true, CBFNode::KIND_ACTION, 2, "fix engine"},
    {"!0", true, CBFNode::KIND_ACTION, 0, ""},
    {"!2*5", true, CBFNode::KIND_END, 1, ""},
    {"!8*x*2'Sign_1'", true, CBFNode::KIND_END, 7, "sign_1"},
    {"!0*Salute", true, CBFNode::KIND_ACTION, 0, "salute"},
    {"!0*4'open", true, CBFNode::KIND_ACTION, 3, "'open"},
    {"wall_1", false, 0, 0, ""},
  };
  for (const SCase& c : cases)
  {
    CBFGraph::SNodeName name;
    ASSERT_EQ(CBFGraph::parseNodeName(c.m_sName, name), c.m_bNode) << c.m_sName;
    if (!c.m_bNode)
      continue;
    EXPECT_EQ(name.m_Kind, c.m_Kind) << c.m_sName;
    EXPECT_EQ(name.m_Group, c.m_Group) << c.m_sName;
    EXPECT_EQ(name.m_sAction, c.m_sAction) << c.m_sName;
  }
}

TEST(BFNodeName, LowerCasedWithinItsBufferOnly)
{
  // Of the 255 characters kept, "!0*" takes three and the opening quote one, which leaves 251
  // letters.
  const std::string longName = "!0*'" + std::string(300, 'A') + "'";
  CBFGraph::SNodeName name;
  ASSERT_TRUE(CBFGraph::parseNodeName(longName, name));
  // The closing quote lies past the 255 characters kept, so the rest is the action.
  EXPECT_EQ(name.m_sAction, "'" + std::string(251, 'a'));
}

TEST_F(BFGraphTest, NodesEdgesAndPartsOfTheDescription)
{
  // The points lie at (0, 0), (10, 0), (20, 0) and (0, 20). The wall covers x 14 to 16 and z -1 to
  // 1, so it cuts only lines along z = 0 that pass x = 15; the line from (20, 0) to (0, 20)
  // crosses x = 15 at z = 5 and stays clear.
  const CBFGraph graph = graphOf({{"!1*'Wave'", 0, 0}, {"!0*3'fix engine'", 10, 0, 0.0f, 1.0f}, {"!0", 20, 0},
                                  {"!2*5", 0, 20}},
                                 {{"wall_3", {14, -1, -1}, {16, 1, 1}}, farBox()});
  ASSERT_EQ(graph.getNodeCount(), 4);
  ASSERT_EQ(graph.getEndPoints().size(), 2u);
  EXPECT_EQ(graph.getEndPoints()[0]->getIndex(), 0);
  EXPECT_EQ(graph.getEndPoints()[1]->getIndex(), 3);
  EXPECT_EQ(graph.getEndPoints()[1]->m_Group, 1);
  // The bare "!0" is a node that paths may use, but having no action name it is not listed as an
  // action point.
  ASSERT_EQ(graph.getActionPoints().size(), 1u);
  EXPECT_EQ(graph.getActionPoints()[0]->m_sAction, "fix engine");
  EXPECT_NEAR(graph.getNode(1)->m_fHeading, std::numbers::pi / 2, 1e-6);
  EXPECT_FLOAT_EQ(graph.getNode(2)->m_fX, 20.0f);
  // The wall stands between the two action points and between the first end point and "!0".
  EXPECT_TRUE(graph.isUnlinked(1, 2));
  EXPECT_TRUE(graph.isUnlinked(2, 1));
  EXPECT_TRUE(graph.isUnlinked(0, 2));
  for (auto [a, b] : {std::pair{0, 1}, std::pair{0, 3}, std::pair{1, 3}, std::pair{2, 3}})
  {
    EXPECT_TRUE(graph.isLinked(a, b)) << a << "-" << b;
    EXPECT_TRUE(graph.isLinked(b, a)) << b << "-" << a;
  }
  EXPECT_FLOAT_EQ(graph.findEdge(0, 3)->m_Cost, 20.0f);
  // Edges come in pairs, the later node's first.
  EXPECT_EQ(graph.getEdge(0)->m_iFrom, 1);
  EXPECT_EQ(graph.getEdge(1)->m_iFrom, 0);
  EXPECT_EQ(graph.getReverseEdgeIndex(0), 1);
  // The part numbers come from the ends of the box names, "wall_3" and "far_7".
  EXPECT_EQ(graph.getParts(), (std::vector<std::int32_t>{3, 7}));
  // The far box counts towards the radius: its corner at (900, 900) is already about 1273 from the
  // origin.
  EXPECT_GT(graph.getRadius(), 1000.0f);
}

TEST_F(BFGraphTest, AnEndPointOfAGroupNoBotClassServesIsLoggedOnce)
{
  // The error log is shared, so only the difference counts. One entry is expected for three
  // points: the action point of group 9 is not reported.
  const unsigned before = CGlobalError::ms_pErr->count();
  const CBFGraph graph = graphOf({{"!1", 0, 0}, {"!9", 10, 0}, {"!0*9'late'", 20, 0}});
  EXPECT_EQ(CGlobalError::ms_pErr->count(), before + 1);
  EXPECT_NE(CGlobalError::ms_pErr->lastText().find("\"!9\" has a group no bot class serves"), std::string::npos)
    << CGlobalError::ms_pErr->lastText();
  // Kept as named: group 8 for both.
  ASSERT_EQ(graph.getEndPoints().size(), 2u);
  EXPECT_EQ(graph.getEndPoints()[1]->m_Group, 8);
  EXPECT_EQ(graph.getActionPoints()[0]->m_Group, 8);
}

TEST_F(BFGraphTest, SegmentTests)
{
  auto* model = loadModel(m_Dir, "wall.col", {}, {{"wall", {-1, 0, -5}, {1, 3, 5}}});
  ASSERT_NE(model, nullptr);
  using V = Math::Vector3d;
  EXPECT_TRUE(CBFGraph::isSegmentBlocked(V{-10, 1, 0}, V{10, 1, 0}, *model));
  // The wall ends at z = 5, so a line along z = 8 passes beside it.
  EXPECT_FALSE(CBFGraph::isSegmentBlocked(V{-10, 1, 8}, V{10, 1, 8}, *model));
  // Short of the wall, and ending inside the bounding sphere without reaching a face.
  EXPECT_FALSE(CBFGraph::isSegmentBlocked(V{-10, 1, 0}, V{-3, 1, 0}, *model));
  EXPECT_FALSE(CBFGraph::isSegmentBlocked(V{-10, 1, 0}, V{-1.5, 1, 0}, *model));
  // The end at x = -0.5 lies inside the wall, so the segment has crossed the face at x = -1.
  EXPECT_TRUE(CBFGraph::isSegmentBlocked(V{-10, 1, 0}, V{-0.5, 1, 0}, *model));
}

TEST_F(BFGraphTest, PathSearch)
{
  const CBFGraph graph = graphOf({{"!1", 0, 0}, {"!0", 10, 0}, {"!0", 20, 0}, {"!1", 0, 20}},
                                 {{"wall", {14, -1, -1}, {16, 1, 1}}, farBox()});
  std::vector<CBFNode*> path;
  ASSERT_TRUE(graph.findPath(2, 2, path));
  ASSERT_EQ(path.size(), 1u);
  EXPECT_EQ(path[0]->getIndex(), 2);
  path.clear();
  // The direct line is blocked, and node 0 is no help because its own line to node 2 crosses the
  // wall too.
  ASSERT_TRUE(graph.findPath(1, 2, path));
  // Round the wall by the far end point.
  ASSERT_EQ(path.size(), 3u);
  EXPECT_EQ(path[0]->getIndex(), 1);
  EXPECT_EQ(path[1]->getIndex(), 3);
  EXPECT_EQ(path[2]->getIndex(), 2);
}

TEST_F(BFGraphTest, PathSearchFindsNoWayToAWalledOffNode)
{
  const CBFGraph graph = graphOf({{"!1", 0, 0}, {"!1", 20, 0}}, {{"wall", {9, -1, -50}, {11, 1, 50}}, farBox()});
  std::vector<CBFNode*> path;
  EXPECT_FALSE(graph.findPath(0, 1, path));
  std::vector<SBFWaypoint> route;
  CCrtRandom random(7);
  EXPECT_EQ(graph.buildRoute(random, {}, route), CBFGraph::NO_ROUTE);
  EXPECT_TRUE(route.empty());
}

TEST_F(BFGraphTest, EmptyDescriptionGivesNoRoute)
{
  const CBFGraph graph(nullptr);
  EXPECT_TRUE(graph.isEmpty());
  // Starts with three waypoints to show that a failed build empties the route it is given.
  std::vector<SBFWaypoint> route(3);
  CCrtRandom random;
  EXPECT_EQ(graph.buildRoute(random, {}, route), CBFGraph::NO_ROUTE);
  EXPECT_TRUE(route.empty());
}

TEST_F(BFGraphTest, OneEndPointRouteGoesOutThroughTwoStopsAndBack)
{
  for (int actions : {3, 4})
  {
    std::vector<SPoint> points{{"!1", 0, 0}};
    for (int i = 0; i < actions; ++i)
      points.push_back({"!0*'sign_" + std::to_string(i) + "'", 10.0f * float(i + 1), 5.0f});
    // A point of another group is never a stop.
    points.push_back({"!0*2'other'", 0, 10});
    const CBFGraph graph = graphOf(points);
    for (std::uint32_t seed : {1u, 2u, 3u, 99u})
    {
      CCrtRandom random(seed);
      std::vector<SBFWaypoint> route;
      ASSERT_EQ(graph.buildRoute(random, {}, route), 0) << actions;
      int stops = 0;
      // A stop appears twice in the route, as the end of one leg and the start of the next, but
      // only one of the two waypoints carries the action. Two stops therefore count as 2, not 4.
      for (const SBFWaypoint& point : route)
      {
        EXPECT_NE(point.m_sAction, "other");
        stops += point.m_sAction.empty() ? 0 : 1;
      }
      EXPECT_EQ(stops, 2) << actions << " actions, seed " << seed;
      // Out and back, every leg straight: start, stop, (stop, stop,) (stop, end) ...
      ASSERT_EQ(route.size(), 6u);
      EXPECT_EQ(route.front().m_X, 0.0);
      EXPECT_EQ(route.back().m_X, 0.0);
      EXPECT_EQ(route[1].m_X, route[2].m_X);
    }
  }
}

TEST_F(BFGraphTest, OneEndPointWithoutActionsIsOneWaypoint)
{
  const CBFGraph graph = graphOf({{"!1", 4, 6}});
  CCrtRandom random;
  std::vector<SBFWaypoint> route;
  ASSERT_EQ(graph.buildRoute(random, {{100.0, 20.0, 200.0}, 0.0f}, route), 0);
  ASSERT_EQ(route.size(), 1u);
  EXPECT_DOUBLE_EQ(route[0].m_X, 104.0);
  EXPECT_DOUBLE_EQ(route[0].m_Y, 20.0);
  EXPECT_DOUBLE_EQ(route[0].m_Z, 206.0);
}

TEST_F(BFGraphTest, LegRadiiAndPlacement)
{
  // A and B see each other only round the corner M, 30 m from each.
  const CBFGraph graph = graphOf({{"!1", 0, 0}, {"!0", 30, 0}, {"!1", 30, 30, 0.0f, 1.0f}},
                                 {{"wall", {13, -1, 13}, {17, 1, 17}}, farBox()});
  const float yaw = float(std::numbers::pi / 2);
  for (std::uint32_t seed : {1u, 5u})
  {
    CCrtRandom random(seed);
    std::vector<SBFWaypoint> route;
    // Whichever end point the route starts from, the corner is its middle waypoint, so the checks
    // hold for both directions.
    ASSERT_EQ(graph.buildRoute(random, {{1000.0, 20.0, 2000.0}, yaw}, route), 0);
    ASSERT_EQ(route.size(), 3u);
    EXPECT_FLOAT_EQ(route[0].m_fRadius, 1.0f);
    EXPECT_FLOAT_EQ(route[1].m_fRadius, 6.0f);
    EXPECT_FLOAT_EQ(route[2].m_fRadius, 1.0f);
    // M at (30, 0) turned a quarter: (0, 30) from the static.
    EXPECT_NEAR(route[1].m_X, 1000.0, 1e-4);
    EXPECT_NEAR(route[1].m_Z, 2030.0, 1e-4);
    EXPECT_DOUBLE_EQ(route[1].m_Y, 20.0);
  }
  // Two adjacent nodes 30 m apart keep radius 1: the leg A-M alone.
  std::vector<CBFNode*> path;
  ASSERT_TRUE(graph.findPath(0, 1, path));
  EXPECT_EQ(path.size(), 2u);
}

TEST_F(BFGraphTest, HeadingsTurnWithTheStaticAndWrap)
{
  // Heading π/2 (ax along z) on a static turned by 3 rad: π/2 + 3 wraps once.
  const CBFGraph graph = graphOf({{"!1", 0, 0, 0.0f, 1.0f}});
  CCrtRandom random;
  std::vector<SBFWaypoint> route;
  ASSERT_EQ(graph.buildRoute(random, {{0.0, 0.0, 0.0}, 3.0f}, route), 0);
  ASSERT_EQ(route.size(), 1u);
  // 1.571 + 3 is 4.571; less a full turn of 6.283 that leaves about -1.712.
  EXPECT_NEAR(route[0].m_fHeading, std::numbers::pi / 2 + 3.0 - 2 * std::numbers::pi, 1e-5);
}
} // namespace
