// Path work of ground units, each beside a reference in the same run: a road search on a network
// of about 2,000 nodes against Boost Graph's Dijkstra on the same graph; building the road network
// of 2,000 roads; a train's moveAlong and a vehicle's getPointAhead on a 100-vertex line against a
// plain nearest-point loop over the same polyline.
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/PathAgent.h"
#include "interfaces/mission/PathManager.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <cmath>
#include <random>
#include <vector>

using namespace MissionManagerSpace;

namespace
{
// A jittered square grid of side n, 100 m apart, joined by roads of two legs along its sides.
SLandscapeDesc gridRoads(int n, std::size_t maxRoads)
{
  std::mt19937 random(3);
  std::uniform_real_distribution<double> jitter(-10, 10);
  std::vector<SPathPoint> nodes;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      nodes.push_back({i * 100.0 + jitter(random), j * 100.0 + jitter(random)});
  SLandscapeDesc desc;
  auto road = [&](int a, int b) {
    const SPathPoint& p = nodes[std::size_t(a)];
    const SPathPoint& q = nodes[std::size_t(b)];
    if (desc.m_Roads.size() < maxRoads)
      desc.m_Roads.push_back({6, {{p.x, p.z}, {(p.x + q.x) / 2 + 3, (p.z + q.z) / 2 - 3}, {q.x, q.z}}});
  };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
    {
      if (i + 1 < n)
        road(j * n + i, j * n + i + 1);
      if (j + 1 < n)
        road(j * n + i, (j + 1) * n + i);
    }
  return desc;
}

// A winding line of 100 vertices: a rail for the train, a path for the vehicle.
std::vector<SPathPoint> windingLine()
{
  std::vector<SPathPoint> line;
  for (int i = 0; i < 100; ++i)
    line.push_back({i * 20.0, 200 * std::sin(i * 0.1)});
  return line;
}

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, double>>;

void BM_SearchRoadPath(benchmark::State& state)
{
  CPathManager paths(gridRoads(45, 1u << 20));
  CVehiclePathAgent agent;
  paths.registerAgent(&agent, CPathManager::ROAD_ROAD);
  std::mt19937 random(5);
  std::uniform_real_distribution<double> coordinate(0, 4400);
  for (auto _ : state)
    benchmark::DoNotOptimize(agent.searchRoadPath({coordinate(random), coordinate(random)}, {coordinate(random), coordinate(random)}));
  state.counters["nodes"] = double(paths.getRoadGraph().getNodes().size());
}
BENCHMARK(BM_SearchRoadPath)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BoostDijkstraReference(benchmark::State& state)
{
  CPathManager paths(gridRoads(45, 1u << 20));
  const CPathGraph& road = paths.getRoadGraph();
  BoostGraph graph(road.getNodes().size());
  for (const SPathEdge& e : road.getEdges())
  {
    boost::add_edge(std::size_t(e.m_iFrom), std::size_t(e.m_iTo), e.length(), graph);
    boost::add_edge(std::size_t(e.m_iTo), std::size_t(e.m_iFrom), e.length(), graph);
  }
  std::vector<double> distance(road.getNodes().size());
  std::mt19937 random(5);
  std::uniform_int_distribution<std::size_t> node(0, road.getNodes().size() - 1);
  for (auto _ : state)
  {
    boost::dijkstra_shortest_paths(graph, node(random),
                                   boost::distance_map(boost::make_iterator_property_map(
                                     distance.begin(), boost::get(boost::vertex_index, graph))));
    benchmark::DoNotOptimize(distance.data());
  }
}
BENCHMARK(BM_BoostDijkstraReference)->Unit(benchmark::kMicrosecond);

void BM_RoadNetworkBuild(benchmark::State& state)
{
  const SLandscapeDesc desc = gridRoads(33, 2000);
  for (auto _ : state)
  {
    CPathManager paths(desc);
    benchmark::DoNotOptimize(paths.getRoadGraph().getEdges().size());
  }
  state.counters["roads"] = double(desc.m_Roads.size());
}
BENCHMARK(BM_RoadNetworkBuild)->Unit(benchmark::kMillisecond);

void BM_MoveAlong(benchmark::State& state)
{
  SLandscapeDesc desc;
  desc.m_Rails.push_back(SRailDesc{1, windingLine()});
  CPathManager paths(desc);
  CPathAgent train;
  paths.registerAgent(&train, CPathManager::ROAD_RAIL);
  train.place({0, 0}, {1, 0});
  SPathPoint at{0, 0}, tangent, point;
  double sign = 1;
  for (auto _ : state)
  {
    if (!train.moveAlong(2.0 * sign, at, 1, true, point, tangent))
      sign = -sign;
    at = point;
  }
}
BENCHMARK(BM_MoveAlong);

void BM_PointAhead(benchmark::State& state)
{
  const std::vector<SPathPoint> line = windingLine();
  CVehiclePathAgent vehicle;
  for (std::size_t i = 1; i < line.size(); ++i)
    vehicle.addStraightLeg(line[i - 1], line[i]);
  std::size_t step = 0;
  SPathPoint point, direction;
  for (auto _ : state)
  {
    // A vehicle driving along: a little off the line, a few metres on each call.
    const SPathPoint& a = line[(step / 8) % (line.size() - 1)];
    if (step / 8 % (line.size() - 1) == 0 && step % 8 == 0)
      vehicle.getPointAhead(0, line[0], 1, point, direction, true, true);
    benchmark::DoNotOptimize(vehicle.getPointAhead(30, {a.x + 2, a.z + 1}, 1, point, direction, true, false));
    ++step;
  }
}
BENCHMARK(BM_PointAhead);

// The reference: the nearest point of the same polyline by a plain loop over its segments.
void BM_PolylineLoopReference(benchmark::State& state)
{
  const std::vector<SPathPoint> line = windingLine();
  std::size_t step = 0;
  for (auto _ : state)
  {
    const SPathPoint& p = line[(step++ / 8) % line.size()];
    double best = INFINITY;
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
    {
      const double dx = line[i + 1].x - line[i].x, dz = line[i + 1].z - line[i].z;
      const double t = std::clamp(((p.x + 2 - line[i].x) * dx + (p.z + 1 - line[i].z) * dz) / (dx * dx + dz * dz), 0.0, 1.0);
      best = std::min(best, std::hypot(line[i].x + dx * t - p.x - 2, line[i].z + dz * t - p.z - 1));
    }
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_PolylineLoopReference);
} // namespace
