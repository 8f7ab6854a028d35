/*
 * Builds a graph of edges and nodes from rail or road polylines and answers geometric queries on
 * it. Each rail becomes one edge; roads are first cut where they cross or come close to one
 * another, and each stretch between two cuts becomes an edge. Edge ends that lie close together
 * share a node, found through a cell map that is needed only while building. A place is an edge
 * index with an arc length, so projections, tangents and route pieces all read the edge's table of
 * cumulative arcs.
 */
#include "interfaces/mission/PathGraph.h"

#include <algorithm>
#include <cmath>

namespace MissionManagerSpace
{
namespace
{
// Vertices this close to the end of a slice are left out, because the end point stands for them.
constexpr double kArcSnap = 1e-6;

std::int64_t cellKey(std::int64_t cx, std::int64_t cz)
{
  // One half of the key for each coordinate. The mask keeps the sign bits of a negative cz out of
  // the half that holds cx.
  return (cx << 32) ^ (cz & 0xFFFFFFFFLL);
}

// A road segment for the crossing sweep.
struct SRoadSegment
{
  int m_iRoad;
  // Arc length along the road at m_A; cuts are stored as road arcs, so offsets within the segment
  // are added to it.
  double m_dArc;
  SPathPoint m_A, m_B;
  double m_dMinX, m_dMaxX, m_dMinZ, m_dMaxZ;
};

std::vector<double> arcsOf(const std::vector<SPathPoint>& points)
{
  std::vector<double> arc(points.size(), 0.0);
  for (std::size_t i = 1; i < points.size(); ++i)
    arc[i] = arc[i - 1] + pathDistance(points[i - 1], points[i]);
  return arc;
}

// Cuts both roads where two segments cross, touch, or where a point of one lies within the join
// distance of the other.
void cutSegments(const SRoadSegment& s, const SRoadSegment& t, std::vector<std::vector<double>>& cuts)
{
  const double rx = s.m_B.x - s.m_A.x, rz = s.m_B.z - s.m_A.z;
  const double qx = t.m_B.x - t.m_A.x, qz = t.m_B.z - t.m_A.z;
  const double lenS = std::hypot(rx, rz), lenT = std::hypot(qx, qz);
  const double den = rx * qz - rz * qx;
  // The limit scales with the lengths, so it judges the angle alone. Parallel segments have no
  // single crossing and are left to the end point tests below.
  if (std::fabs(den) > 1e-12 * (lenS * lenT + 1e-300))
  {
    const double ax = t.m_A.x - s.m_A.x, az = t.m_A.z - s.m_A.z;
    // Fractions along s and t. For s from (0, 0) to (10, 0) and t from (4, -2) to (4, 6), den is
    // 80, u is 0.4 and v is 0.25, which cuts s 4 m and t 2 m from their starts.
    const double u = (ax * qz - az * qx) / den, v = (ax * rz - az * rx) / den;
    if (u >= 0 && u <= 1 && v >= 0 && v <= 1)
    {
      cuts[std::size_t(s.m_iRoad)].push_back(s.m_dArc + u * lenS);
      cuts[std::size_t(t.m_iRoad)].push_back(t.m_dArc + v * lenT);
    }
  }
  // Joins a road that ends just short of another, which the crossing test misses. It runs both
  // ways because either segment may own the end point.
  auto near = [&](const SRoadSegment& a, const SRoadSegment& b, double lenA, double lenB) {
    for (int end = 0; end < 2; ++end)
    {
      const SPathPoint& p = end ? a.m_B : a.m_A;
      const double u = nearestOnSegment(p, b.m_A, b.m_B);
      if (pathDistance(p, pathLerp(b.m_A, b.m_B, u)) <= CPathGraph::JOIN_DISTANCE)
      {
        cuts[std::size_t(a.m_iRoad)].push_back(a.m_dArc + (end ? lenA : 0.0));
        cuts[std::size_t(b.m_iRoad)].push_back(b.m_dArc + u * lenB);
      }
    }
  };
  near(s, t, lenS, lenT);
  near(t, s, lenT, lenS);
}

std::vector<std::vector<double>> roadCuts(const std::vector<std::vector<SPathPoint>>& roads)
{
  std::vector<std::vector<double>> cuts(roads.size());
  std::vector<SRoadSegment> segments;
  for (std::size_t r = 0; r < roads.size(); ++r)
  {
    const std::vector<double> arc = arcsOf(roads[r]);
    // The road's own ends count as cuts, so a road that meets no other still becomes one edge.
    // Each road needs at least one point here.
    cuts[r] = {0.0, arc.back()};
    for (std::size_t i = 0; i + 1 < roads[r].size(); ++i)
    {
      const SPathPoint& a = roads[r][i];
      const SPathPoint& b = roads[r][i + 1];
      segments.push_back(SRoadSegment{int(r), arc[i], a, b, std::min(a.x, b.x), std::max(a.x, b.x),
                                      std::min(a.z, b.z), std::max(a.z, b.z)});
    }
  }
  // Sorted by lowest x so that the inner loop can stop at the first segment that begins beyond the
  // current one's reach.
  std::sort(segments.begin(), segments.end(),
            [](const SRoadSegment& a, const SRoadSegment& b) { return a.m_dMinX < b.m_dMinX; });
  const double margin = CPathGraph::JOIN_DISTANCE;
  for (std::size_t i = 0; i < segments.size(); ++i)
    for (std::size_t j = i + 1; j < segments.size() && segments[j].m_dMinX <= segments[i].m_dMaxX + margin; ++j)
    {
      const SRoadSegment& s = segments[i];
      const SRoadSegment& t = segments[j];
      // Segments of the same road are not compared, so a road that crosses itself gets no junction
      // there.
      if (s.m_iRoad != t.m_iRoad && t.m_dMinZ <= s.m_dMaxZ + margin && s.m_dMinZ <= t.m_dMaxZ + margin)
        cutSegments(s, t, cuts);
    }
  for (std::vector<double>& list : cuts)
  {
    std::sort(list.begin(), list.end());
    // One meeting is often found several times, by the crossing and by the end point tests. Cuts
    // of 0, 40, 40.0004 and 100 become 0, 40 and 100, which avoids a sliver of an edge. The list
    // must be sorted for this.
    list.erase(std::unique(list.begin(), list.end(), [](double a, double b) { return b - a < 1e-3; }), list.end());
  }
  return cuts;
}

// The points of a polyline between two arc lengths (first below second).
std::vector<SPathPoint> slice(const std::vector<SPathPoint>& points, const std::vector<double>& arc, double a, double b)
{
  std::vector<SPathPoint> out{pointAtArc(points, arc, a)};
  for (std::size_t i = 0; i < points.size(); ++i)
    if (arc[i] > a + kArcSnap && arc[i] < b - kArcSnap)
      out.push_back(points[i]);
  out.push_back(pointAtArc(points, arc, b));
  return out;
}
} // namespace

// Rails join only at their ends: two that cross midway stay unconnected.
CPathGraph CPathGraph::makeRail(const std::vector<SRailDesc>& rails)
{
  CPathGraph graph;
  graph.m_bRail = true;
  for (const SRailDesc& rail : rails)
    graph.addEdge(rail.m_iId, rail.m_Points);
  graph.m_NodeCells.clear();
  return graph;
}

CPathGraph CPathGraph::makeRoad(const std::vector<std::vector<SPathPoint>>& roads)
{
  CPathGraph graph;
  const std::vector<std::vector<double>> cuts = roadCuts(roads);
  int id = 0;
  for (std::size_t r = 0; r < roads.size(); ++r)
  {
    const std::vector<double> arc = arcsOf(roads[r]);
    // Cuts at 0, 40 and 100 make two edges, 0 to 40 and 40 to 100. Ids count on across all roads,
    // so a road edge's id equals its index.
    for (std::size_t i = 0; i + 1 < cuts[r].size(); ++i)
      graph.addEdge(id++, slice(roads[r], arc, cuts[r][i], cuts[r][i + 1]));
  }
  graph.m_NodeCells.clear();
  return graph;
}

int CPathGraph::addNode(const SPathPoint& p)
{
  // Clamped so that any finite coordinate makes a cell.
  const std::int64_t cx = std::int64_t(std::clamp(std::floor(p.x), -1e9, 1e9));
  const std::int64_t cz = std::int64_t(std::clamp(std::floor(p.z), -1e9, 1e9));
  int found = -1;
  // Cells are one unit wide, so this block of nine finds all nodes in range as long as
  // JOIN_DISTANCE is at most 1.
  for (std::int64_t dx = -1; dx <= 1; ++dx)
    for (std::int64_t dz = -1; dz <= 1; ++dz)
    {
      auto cell = m_NodeCells.find(cellKey(cx + dx, cz + dz));
      if (cell == m_NodeCells.end())
        continue;
      // The lowest index wins when several nodes are in range, so the result doesn't depend on the
      // order of the cells.
      for (int node : cell->second)
        if (pathDistance(m_Nodes[std::size_t(node)].m_Pos, p) <= JOIN_DISTANCE && (found < 0 || node < found))
          found = node;
    }
  // The node keeps the position of the first end that made it; an edge joined later keeps its own
  // end point, which may lie slightly off.
  if (found >= 0)
    return found;
  m_Nodes.push_back(SPathNode{p, {}});
  m_NodeCells[cellKey(cx, cz)].push_back(int(m_Nodes.size() - 1));
  return int(m_Nodes.size() - 1);
}

void CPathGraph::addEdge(int id, std::vector<SPathPoint> points)
{
  SPathEdge edge;
  edge.m_iId = id;
  edge.m_iFrom = addNode(points.front());
  edge.m_iTo = addNode(points.back());
  // Must be computed before the points are moved away on the next line.
  edge.m_Arc = arcsOf(points);
  edge.m_Points = std::move(points);
  const int index = int(m_Edges.size());
  m_Nodes[std::size_t(edge.m_iFrom)].m_Edges.push_back(index);
  // An edge that begins and ends at one node is listed there twice.
  m_Nodes[std::size_t(edge.m_iTo)].m_Edges.push_back(index);
  m_EdgeById[id] = index;
  m_Edges.push_back(std::move(edge));
}

int CPathGraph::findEdge(int id) const
{
  auto it = m_EdgeById.find(id);
  return it == m_EdgeById.end() ? -1 : it->second;
}

SNetPos CPathGraph::project(const SPathPoint& p, double* distance) const
{
  // Without edges this returns a default place and an infinite distance, which callers have to
  // check before using the index.
  SNetPos best;
  double bestDist = INFINITY;
  for (std::size_t e = 0; e < m_Edges.size(); ++e)
  {
    double arc = 0;
    const double d = projectOnEdge(int(e), p, arc);
    if (d < bestDist)
    {
      bestDist = d;
      best = SNetPos{int(e), arc};
    }
  }
  if (distance)
    *distance = bestDist;
  return best;
}

double CPathGraph::projectOnEdge(int edge, const SPathPoint& p, double& arc) const
{
  return projectSegments(edge, p, 0, m_Edges[std::size_t(edge)].m_Points.size() - 1, arc);
}

double CPathGraph::projectNear(int edge, const SPathPoint& p, double near, double& arc) const
{
  const SPathEdge& e = m_Edges[std::size_t(edge)];
  // Limits the search to the part of the edge around near, so a bend that comes close to p further
  // along is not picked. With vertices every 10 m, near at 50 and p 4 m away, reach is 9 and the
  // segments from 40 to 60 are searched.
  const double reach = 2 * pathDistance(p, pointAtArc(e.m_Points, e.m_Arc, near)) + 1;
  const std::size_t above = std::size_t(std::upper_bound(e.m_Arc.begin(), e.m_Arc.end(), near - reach) - e.m_Arc.begin());
  const std::size_t below = std::size_t(std::lower_bound(e.m_Arc.begin(), e.m_Arc.end(), near + reach) - e.m_Arc.begin());
  return projectSegments(edge, p, above > 0 ? above - 1 : 0, std::min(below, e.m_Points.size() - 1), arc);
}

double CPathGraph::projectSegments(int edge, const SPathPoint& p, std::size_t first, std::size_t last, double& arc) const
{
  const SPathEdge& e = m_Edges[std::size_t(edge)];
  // Squares are compared and the root is taken once at the end. A range with no segments leaves
  // arc unchanged and returns infinity.
  double best = INFINITY;
  for (std::size_t i = first; i < last; ++i)
  {
    const double t = nearestOnSegment(p, e.m_Points[i], e.m_Points[i + 1]);
    const double d2 = pathDistance2(p, pathLerp(e.m_Points[i], e.m_Points[i + 1], t));
    if (d2 < best)
    {
      best = d2;
      arc = e.m_Arc[i] + t * (e.m_Arc[i + 1] - e.m_Arc[i]);
    }
  }
  return std::sqrt(best);
}

SPathPoint CPathGraph::pointAt(const SNetPos& pos) const
{
  const SPathEdge& edge = m_Edges[std::size_t(pos.m_iEdge)];
  return pointAtArc(edge.m_Points, edge.m_Arc, pos.m_dArc);
}

SPathPoint CPathGraph::tangentAt(const SNetPos& pos) const
{
  const SPathEdge& edge = m_Edges[std::size_t(pos.m_iEdge)];
  // On an inner vertex this takes the segment that begins there; the clamp gives the last segment
  // at the edge's end.
  std::size_t i = std::size_t(std::upper_bound(edge.m_Arc.begin(), edge.m_Arc.end(), pos.m_dArc) - edge.m_Arc.begin());
  i = std::clamp<std::size_t>(i, 1, edge.m_Points.size() - 1);
  // Skip repeated points.
  while (i + 1 < edge.m_Points.size() && edge.m_Arc[i] == edge.m_Arc[i - 1])
    ++i;
  const double len = edge.m_Arc[i] - edge.m_Arc[i - 1];
  if (len <= 0)
    return SPathPoint{1, 0};
  return SPathPoint{(edge.m_Points[i].x - edge.m_Points[i - 1].x) / len, (edge.m_Points[i].z - edge.m_Points[i - 1].z) / len};
}

SPathPoint CPathGraph::endTangent(int edge, bool atStart) const
{
  const SPathEdge& e = m_Edges[std::size_t(edge)];
  // Just short of the full length, so that repeated points at the end don't hide the last segment
  // that has a direction.
  return tangentAt(SNetPos{edge, atStart ? 0.0 : std::nextafter(e.length(), 0.0)});
}

double CPathGraph::turnCosine(int a, bool aForward, int b, bool bForward) const
{
  // The tangent where a is left: its end when run forward, its start when run backwards.
  const SPathPoint in = endTangent(a, !aForward);
  const SPathPoint out = endTangent(b, bForward);
  // Tangents follow increasing arc, so an edge run backwards flips the sign. The result is 1 for
  // straight on, 0 for a right angle and -1 for turning back.
  return (in.x * out.x + in.z * out.z) * (aForward ? 1 : -1) * (bForward ? 1 : -1);
}

bool CPathGraph::mayTurn(int a, bool aForward, int b, bool bForward) const
{
  // Trains may not turn by more than a right angle; the small tolerance lets an exact one pass
  // despite rounding. Roads allow any turn.
  return !m_bRail || turnCosine(a, aForward, b, bForward) >= -1e-9;
}

void CPathGraph::appendPiece(const SRoutePiece& piece, std::vector<SPathPoint>& out) const
{
  const SPathEdge& edge = m_Edges[std::size_t(piece.m_iEdge)];
  const bool forward = piece.m_dTo >= piece.m_dFrom;
  // slice needs the lower arc first, so a piece from 30 to 10 is cut as 10 to 30 and reversed
  // afterwards.
  std::vector<SPathPoint> points = slice(edge.m_Points, edge.m_Arc, std::min(piece.m_dFrom, piece.m_dTo),
                                         std::max(piece.m_dFrom, piece.m_dTo));
  if (!forward)
    std::reverse(points.begin(), points.end());
  // Neighbouring pieces meet in the same point, which goes into the path only once.
  for (const SPathPoint& p : points)
    if (out.empty() || pathDistance(out.back(), p) > 1e-9)
      out.push_back(p);
}
} // namespace MissionManagerSpace
