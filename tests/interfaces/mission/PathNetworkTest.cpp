// The road and rail networks: the [Rail] blocks of the reader, the graphs built from the bundled
// missions, and the route search against Boost Graph's Dijkstra on seeded random planar graphs.
#include "MissionFixture.h"
#include "interfaces/mission/MissionReader.h"
#include "interfaces/mission/PathManager.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace MissionManagerSpace;

namespace
{
// A network as the oracle sees it: node positions and polyline edges between node indices.
struct SOracleNet
{
  std::vector<SPathPoint> m_Nodes;
  struct SEdge
  {
    int m_iFrom, m_iTo;
    std::vector<SPathPoint> m_Points;
  };
  std::vector<SEdge> m_Edges;
};

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, double>>;

double polylineLength(const std::vector<SPathPoint>& points)
{
  double length = 0;
  for (std::size_t i = 1; i < points.size(); ++i)
    length += std::hypot(points[i].x - points[i - 1].x, points[i].z - points[i - 1].z);
  return length;
}

// Unit direction of travel at the start (leaving) or the end (arriving) of an edge run.
SPathPoint runDirection(const SOracleNet::SEdge& edge, bool forward, bool atStart)
{
  const std::vector<SPathPoint>& p = edge.m_Points;
  const bool first = forward == atStart;
  const SPathPoint a = first ? p[0] : p[p.size() - 2];
  const SPathPoint b = first ? p[1] : p[p.size() - 1];
  double dx = b.x - a.x, dz = b.z - a.z;
  const double len = std::hypot(dx, dz);
  dx /= len, dz /= len;
  return forward ? SPathPoint{dx, dz} : SPathPoint{-dx, -dz};
}

bool turnAllowed(const SOracleNet& net, int a, bool aForward, int b, bool bForward)
{
  const SPathPoint in = runDirection(net.m_Edges[std::size_t(a)], aForward, false);
  const SPathPoint out = runDirection(net.m_Edges[std::size_t(b)], bForward, true);
  return in.x * out.x + in.z * out.z >= 0;
}

std::vector<double> dijkstra(const BoostGraph& graph, std::size_t source)
{
  std::vector<double> distance(boost::num_vertices(graph));
  boost::dijkstra_shortest_paths(graph, source,
                                 boost::distance_map(boost::make_iterator_property_map(
                                   distance.begin(), boost::get(boost::vertex_index, graph))));
  return distance;
}

// Node to node shortest lengths; infinity where no route joins them.
double oracleRoad(const SOracleNet& net, int from, int to)
{
  BoostGraph graph(net.m_Nodes.size());
  for (const SOracleNet::SEdge& e : net.m_Edges)
  {
    const double length = polylineLength(e.m_Points);
    boost::add_edge(std::size_t(e.m_iFrom), std::size_t(e.m_iTo), length, graph);
    boost::add_edge(std::size_t(e.m_iTo), std::size_t(e.m_iFrom), length, graph);
  }
  const double d = dijkstra(graph, std::size_t(from))[std::size_t(to)];
  return d == std::numeric_limits<double>::max() ? INFINITY : d;
}

// The same on the graph of allowed edge-to-edge transitions: vertices are edge runs (2e forward,
// 2e + 1 backward), then a source and a sink.
double oracleRail(const SOracleNet& net, int from, int to)
{
  const std::size_t runs = net.m_Edges.size() * 2, source = runs, sink = runs + 1;
  BoostGraph graph(runs + 2);
  auto departure = [&](std::size_t run) { return run % 2 ? net.m_Edges[run / 2].m_iTo : net.m_Edges[run / 2].m_iFrom; };
  auto arrival = [&](std::size_t run) { return run % 2 ? net.m_Edges[run / 2].m_iFrom : net.m_Edges[run / 2].m_iTo; };
  auto length = [&](std::size_t run) { return polylineLength(net.m_Edges[run / 2].m_Points); };
  std::vector<std::vector<std::size_t>> leaving(net.m_Nodes.size());
  for (std::size_t b = 0; b < runs; ++b)
    leaving[std::size_t(departure(b))].push_back(b);
  for (std::size_t a = 0; a < runs; ++a)
  {
    if (departure(a) == from)
      boost::add_edge(source, a, length(a), graph);
    if (arrival(a) == to)
      boost::add_edge(a, sink, 0.0, graph);
    for (std::size_t b : leaving[std::size_t(arrival(a))])
      if (turnAllowed(net, int(a / 2), a % 2 == 0, int(b / 2), b % 2 == 0))
        boost::add_edge(a, b, length(b), graph);
  }
  const double d = dijkstra(graph, source)[sink];
  return d == std::numeric_limits<double>::max() ? INFINITY : d;
}

// A jittered grid with some sides and one diagonal per cell, each edge bent at its middle; small
// jitter and bends keep it planar.
SOracleNet randomPlanarNet(unsigned seed, int width, int height)
{
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> jitter(-10, 10), bend(-5, 5), unit(0, 1);
  SOracleNet net;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i)
      net.m_Nodes.push_back(SPathPoint{i * 100.0 + jitter(random), j * 100.0 + jitter(random)});
  auto join = [&](int a, int b) {
    const SPathPoint& p = net.m_Nodes[std::size_t(a)];
    const SPathPoint& q = net.m_Nodes[std::size_t(b)];
    const double len = std::hypot(q.x - p.x, q.z - p.z), k = bend(random);
    const SPathPoint mid{(p.x + q.x) / 2 - (q.z - p.z) / len * k, (p.z + q.z) / 2 + (q.x - p.x) / len * k};
    net.m_Edges.push_back(SOracleNet::SEdge{a, b, {p, mid, q}});
  };
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i)
    {
      const int n = j * width + i;
      if (i + 1 < width && unit(random) < 0.7)
        join(n, n + 1);
      if (j + 1 < height && unit(random) < 0.7)
        join(n, n + width);
      if (i + 1 < width && j + 1 < height && unit(random) < 0.5)
        unit(random) < 0.5 ? join(n, n + width + 1) : join(n + 1, n + width);
    }
  return net;
}

SOracleNet oracleOf(const CPathGraph& graph)
{
  SOracleNet net;
  for (const SPathNode& node : graph.getNodes())
    net.m_Nodes.push_back(node.m_Pos);
  for (const SPathEdge& edge : graph.getEdges())
    net.m_Edges.push_back(SOracleNet::SEdge{edge.m_iFrom, edge.m_iTo, edge.m_Points});
  return net;
}

// Every turn of a route keeps within 90 degrees (the oracle's own rule).
bool routeTurnsAllowed(const SOracleNet& net, const SNetRoute& route)
{
  for (std::size_t i = 1; i < route.m_Pieces.size(); ++i)
  {
    const SRoutePiece& a = route.m_Pieces[i - 1];
    const SRoutePiece& b = route.m_Pieces[i];
    if (!turnAllowed(net, a.m_iEdge, a.m_dTo >= a.m_dFrom, b.m_iEdge, b.m_dTo > b.m_dFrom ||
                                                                          (b.m_dTo == b.m_dFrom && b.m_dFrom == 0)))
      return false;
  }
  return true;
}

// Searches between node pairs and compares with the oracle; returns the pairs found reachable.
int compareWithOracle(const CPathGraph& graph, const SOracleNet& net, const std::vector<std::pair<int, int>>& pairs)
{
  int reachable = 0;
  for (const auto& [from, to] : pairs)
  {
    const double expected = graph.isRail() ? oracleRail(net, from, to) : oracleRoad(net, from, to);
    SNetRoute route;
    const bool found = graph.search(graph.project(net.m_Nodes[std::size_t(from)]),
                                    graph.project(net.m_Nodes[std::size_t(to)]), route);
    EXPECT_EQ(found, std::isfinite(expected)) << from << " to " << to;
    if (!found || !std::isfinite(expected))
      continue;
    ++reachable;
    EXPECT_NEAR(route.m_dLength, expected, 1e-9 * expected) << from << " to " << to;
    if (graph.isRail())
      EXPECT_TRUE(routeTurnsAllowed(net, route)) << from << " to " << to;
  }
  return reachable;
}

std::vector<std::pair<int, int>> randomPairs(std::size_t nodes, int count, unsigned seed)
{
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pick(0, int(nodes) - 1);
  std::vector<std::pair<int, int>> pairs;
  while (int(pairs.size()) < count)
  {
    const int a = pick(random), b = pick(random);
    if (a != b)
      pairs.emplace_back(a, b);
  }
  return pairs;
}

std::vector<std::pair<int, int>> allPairs(std::size_t nodes)
{
  std::vector<std::pair<int, int>> pairs;
  for (int a = 0; a < int(nodes); ++a)
    for (int b = 0; b < int(nodes); ++b)
      if (a != b)
        pairs.emplace_back(a, b);
  return pairs;
}

std::vector<std::vector<SPathPoint>> roadsOf(const SOracleNet& net)
{
  std::vector<std::vector<SPathPoint>> roads;
  for (const SOracleNet::SEdge& edge : net.m_Edges)
    roads.push_back(edge.m_Points);
  return roads;
}

std::vector<SRailDesc> railsOf(const SOracleNet& net)
{
  std::vector<SRailDesc> rails;
  for (std::size_t i = 0; i < net.m_Edges.size(); ++i)
    rails.push_back(SRailDesc{int(1000 + 3 * i), net.m_Edges[i].m_Points});
  return rails;
}
} // namespace

TEST(PathNetwork, RoadSearchMatchesDijkstraOnRandomPlanarGraphs)
{
  for (unsigned seed : {1u, 2u, 3u})
  {
    const SOracleNet net = randomPlanarNet(seed, 20, 15);
    const CPathGraph graph = CPathGraph::makeRoad(roadsOf(net));
    // Planar with shared ends only: the build finds exactly the generator's nodes and edges.
    ASSERT_EQ(graph.getEdges().size(), net.m_Edges.size());
    const std::size_t isolated = std::count_if(net.m_Nodes.begin(), net.m_Nodes.end(), [&](const SPathPoint& p) {
      return std::none_of(net.m_Edges.begin(), net.m_Edges.end(), [&](const SOracleNet::SEdge& e) {
        return (e.m_Points.front().x == p.x && e.m_Points.front().z == p.z) || (e.m_Points.back().x == p.x && e.m_Points.back().z == p.z);
      });
    });
    ASSERT_EQ(graph.getNodes().size() + isolated, net.m_Nodes.size());
    // Isolated nodes project onto some other edge; pairs are taken over the graph's own nodes.
    const SOracleNet own = oracleOf(graph);
    EXPECT_GT(compareWithOracle(graph, own, randomPairs(own.m_Nodes.size(), 60, seed)), 40) << seed;
  }
}

TEST(PathNetwork, RailSearchMatchesDijkstraOnAllowedTransitions)
{
  int reachable = 0, unreachable = 0;
  for (unsigned seed : {4u, 5u, 6u})
  {
    const CPathGraph graph = CPathGraph::makeRail(railsOf(randomPlanarNet(seed, 20, 15)));
    const SOracleNet own = oracleOf(graph);
    const auto pairs = randomPairs(own.m_Nodes.size(), 60, seed);
    const int found = compareWithOracle(graph, own, pairs);
    reachable += found;
    unreachable += int(pairs.size()) - found;
  }
  // The 90 degree rule leaves some pairs without a route; both kinds are compared.
  EXPECT_GT(reachable, 60);
  EXPECT_GT(unreachable, 0);
}

TEST(PathNetwork, RailRouteLongerThanNodeDijkstraWhereTheTurnRuleBites)
{
  // A stem meeting a spur at 135 degrees: node to node it is 200 m, a train must go round the loop.
  std::vector<SRailDesc> rails = {
    {1, {{0, 0}, {100, 0}}},
    {2, {{100, 0}, {29.29, 70.71}}},
    {3, {{100, 0}, {200, 0}, {200, 100}, {29.29, 70.71}}},
  };
  const CPathGraph graph = CPathGraph::makeRail(rails);
  ASSERT_EQ(graph.getNodes().size(), 3u);
  SNetRoute route;
  ASSERT_TRUE(graph.search(graph.project({0, 0}), graph.project({29.29, 70.71}), route));
  const double loop = 100 + 100 + 100 + std::hypot(170.71, 29.29);
  EXPECT_NEAR(route.m_dLength, loop, 1e-9 * loop);
  EXPECT_NEAR(route.m_dLength, oracleRail(oracleOf(graph), 0, 2), 1e-9 * loop);
  EXPECT_NEAR(oracleRoad(oracleOf(graph), 0, 2), 200, 1e-2);
  ASSERT_EQ(route.m_Pieces.size(), 2u);
  EXPECT_EQ(graph.getEdges()[std::size_t(route.m_Pieces[1].m_iEdge)].m_iId, 3);
}

TEST(PathNetwork, BundledNetworksMatchDijkstra)
{
  const struct
  {
    const char* file;
    std::size_t railNodes, railEdges, roadNodes, roadEdges;
  } cases[] = {
    // Rail: stem, siding, link and loop. Roads: the main road cut at the T-junction and the
    // crossing, the side road cut at the crossing.
    {"Multiplayer/Cooperative/example.mission", 4, 4, 5, 5},
    {"Multiplayer/Dogfight/example.mission", 4, 4, 5, 5},
    // Roads: the main road cut at the crossing, the bridge side of the T-junction; the north road
    // cut at the crossing.
    {"Multiplayer/Cooperative/ground.mission", 4, 4, 7, 7},
  };
  for (const auto& c : cases)
  {
    MissionManager manager;
    ASSERT_TRUE(manager.openMission(dataFile(c.file).c_str())) << c.file;
    const CPathManager* paths = manager.getPathManager();
    ASSERT_NE(paths, nullptr);
    const CPathGraph& rail = paths->getRailGraph();
    const CPathGraph& road = paths->getRoadGraph();
    EXPECT_EQ(rail.getNodes().size(), c.railNodes) << c.file;
    EXPECT_EQ(rail.getEdges().size(), c.railEdges) << c.file;
    EXPECT_EQ(road.getNodes().size(), c.roadNodes) << c.file;
    EXPECT_EQ(road.getEdges().size(), c.roadEdges) << c.file;
    EXPECT_GT(compareWithOracle(rail, oracleOf(rail), allPairs(rail.getNodes().size())), 0) << c.file;
    EXPECT_EQ(compareWithOracle(road, oracleOf(road), allPairs(road.getNodes().size())),
              int(road.getNodes().size() * (road.getNodes().size() - 1)))
      << c.file;
  }
}

TEST(PathNetwork, SearchesRepeatExactly)
{
  const CPathGraph graph = CPathGraph::makeRoad(roadsOf(randomPlanarNet(9, 12, 12)));
  SNetRoute first, again;
  ASSERT_TRUE(graph.search(graph.project({0, 0}), graph.project({1100, 1100}), first));
  ASSERT_TRUE(graph.search(graph.project({0, 0}), graph.project({1100, 1100}), again));
  ASSERT_EQ(first.m_Pieces.size(), again.m_Pieces.size());
  for (std::size_t i = 0; i < first.m_Pieces.size(); ++i)
    EXPECT_EQ(first.m_Pieces[i].m_iEdge, again.m_Pieces[i].m_iEdge);
  EXPECT_EQ(first.m_dLength, again.m_dLength);
}

TEST(PathNetwork, RailBlocksAreCheckedByTheReader)
{
  const std::string rail = "[Rail]\n  Id = 7\n  Point = 0 0\n  Point = 100 0\n[end]\n";
  const struct
  {
    std::string body;
    std::string fault;
  } cases[] = {
    {rail + rail, "mission:18: duplicate rail id 7"},
    {"[Rail]\n  Id = 7\n  Point = 0 0\n[end]\n", "mission:12: a rail needs two points"},
    {"[Rail]\n  Id = 7\n  Point = 0 0\n  Point = nan 5\n[end]\n", "mission:15: bad value for \"Point\""},
    {"[Rail]\n  Id = -1\n  Point = 0 0\n  Point = 1 0\n[end]\n", "mission:13: value out of range for \"Id\""},
  };
  for (const auto& c : cases)
  {
    Mission mission;
    SLandscapeDesc landscape;
    std::string error;
    EXPECT_FALSE(CMissionReader::readText(smallMission(c.body), "mission", mission, landscape, error)) << c.body;
    EXPECT_EQ(error, c.fault);
  }
  Mission mission;
  SLandscapeDesc landscape;
  std::string error;
  ASSERT_TRUE(CMissionReader::readText(smallMission(rail), "mission", mission, landscape, error)) << error;
  ASSERT_EQ(landscape.m_Rails.size(), 1u);
  EXPECT_EQ(landscape.m_Rails[0].m_iId, 7);
  EXPECT_EQ(landscape.m_Rails[0].m_Points[1].x, 100);
}

TEST(PathNetwork, EndsWithinAMetreJoin)
{
  const struct
  {
    double gap;
    std::size_t railNodes, roadNodes, roadEdges;
  } cases[] = {
    // A rail end and a road end short of the other by the gap: joined within 1 m; the road
    // then cuts the main road into two.
    {0.8, 3, 4, 3},
    {1.2, 4, 4, 2},
  };
  for (const auto& c : cases)
  {
    const CPathGraph rail = CPathGraph::makeRail({{1, {{0, 0}, {100, 0}}}, {2, {{100 + c.gap, 0}, {200, 0}}}});
    EXPECT_EQ(rail.getNodes().size(), c.railNodes) << c.gap;
    const CPathGraph road = CPathGraph::makeRoad({{{0, 0}, {200, 0}}, {{100, 100}, {100, c.gap}}});
    EXPECT_EQ(road.getNodes().size(), c.roadNodes) << c.gap;
    EXPECT_EQ(road.getEdges().size(), c.roadEdges) << c.gap;
  }
}
