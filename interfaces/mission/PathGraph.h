#pragma once
// The road and rail networks of a mission: polyline edges between nodes, built once when the
// mission opens and read-only afterwards, so any thread may search them.
//
// Rail: each [Rail] block is one edge; end points within 1 m join at one node, and a train
// changes edge at a node only where the tangents differ by at most 90 degrees. Road: nodes at
// road ends, at points two roads share (within 1 m) and at crossings; edges are the pieces
// between nodes, numbered in file order. Search is A* on length with the straight-line distance
// as heuristic, ties to the lower edge id, so a search gives the same route every time.
#include "interfaces/mission/PathPoint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace MissionManagerSpace
{
inline double pathDistance(const SPathPoint& a, const SPathPoint& b)
{
  return std::hypot(a.x - b.x, a.z - b.z);
}

inline SPathPoint pathLerp(const SPathPoint& a, const SPathPoint& b, double t)
{
  return SPathPoint{a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t};
}

// Parameter in [0, 1] of the point of segment ab nearest p.
inline double nearestOnSegment(const SPathPoint& p, const SPathPoint& a, const SPathPoint& b)
{
  const double dx = b.x - a.x, dz = b.z - a.z;
  const double len2 = dx * dx + dz * dz;
  return len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0, 1.0) : 0.0;
}

inline double pathDistance2(const SPathPoint& a, const SPathPoint& b)
{
  return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z);
}

// The point at arc length s of a polyline with its arc lengths, clamped to its ends.
inline SPathPoint pointAtArc(const std::vector<SPathPoint>& points, const std::vector<double>& arc, double s)
{
  std::size_t i = std::size_t(std::upper_bound(arc.begin(), arc.end(), s) - arc.begin());
  i = std::clamp<std::size_t>(i, 1, points.size() - 1);
  const double len = arc[i] - arc[i - 1];
  return pathLerp(points[i - 1], points[i], len > 0 ? std::clamp((s - arc[i - 1]) / len, 0.0, 1.0) : 0.0);
}

struct SPathEdge
{
  int m_iId = 0;
  int m_iFrom = 0;
  int m_iTo = 0;
  std::vector<SPathPoint> m_Points;
  // Arc length at each point from the first.
  std::vector<double> m_Arc;
  double length() const { return m_Arc.back(); }
};

struct SPathNode
{
  SPathPoint m_Pos;
  // Indices of the edges that end here (a loop twice).
  std::vector<int> m_Edges;
};

// A place on the network: an edge index and the arc length from the edge's first point.
struct SNetPos
{
  int m_iEdge = -1;
  double m_dArc = 0;
};

// A piece of a route: along edge from one arc length to another.
struct SRoutePiece
{
  int m_iEdge = 0;
  double m_dFrom = 0;
  double m_dTo = 0;
};

struct SNetRoute
{
  std::vector<SRoutePiece> m_Pieces;
  double m_dLength = 0;
};

class CPathGraph
{
public:
  static constexpr double JOIN_DISTANCE = 1.0;

  // One edge per block, ids as given (the reader keeps them unique).
  static CPathGraph makeRail(const std::vector<SRailDesc>& rails);
  // Roads as point lists in file order.
  static CPathGraph makeRoad(const std::vector<std::vector<SPathPoint>>& roads);

  bool isRail() const { return m_bRail; }
  const std::vector<SPathNode>& getNodes() const { return m_Nodes; }
  const std::vector<SPathEdge>& getEdges() const { return m_Edges; }
  // The index of the edge with that id, or -1.
  int findEdge(int id) const;

  // The nearest network point to p and its distance; an edge index of -1 on an empty network.
  SNetPos project(const SPathPoint& p, double* distance = nullptr) const;
  // The distance from p to one edge; arc receives the arc length of the nearest point.
  double projectOnEdge(int edge, const SPathPoint& p, double& arc) const;
  // The same over the part of the edge within reach of arc length near: twice the distance from
  // p to the point there, plus a metre (a unit that moves along keeps its projection local).
  double projectNear(int edge, const SPathPoint& p, double near, double& arc) const;
  SPathPoint pointAt(const SNetPos& pos) const;
  // Unit tangent along the edge (increasing arc) at an arc length.
  SPathPoint tangentAt(const SNetPos& pos) const;
  // Unit direction of travel leaving or entering the edge at one of its ends.
  SPathPoint endTangent(int edge, bool atStart) const;
  // Cosine of the turn from a run of edge a (forward: towards its last point) onto a run of b.
  double turnCosine(int a, bool aForward, int b, bool bForward) const;
  // Whether a move arriving on edge a (forward: towards its last point) may go on along edge b.
  bool mayTurn(int a, bool aForward, int b, bool bForward) const;

  // The shortest route between two network places; false when none joins them.
  bool search(const SNetPos& from, const SNetPos& to, SNetRoute& route) const;
  // Appends the points of a piece (its first point too, unless it repeats the last one).
  void appendPiece(const SRoutePiece& piece, std::vector<SPathPoint>& out) const;

private:
  // Segments first to last - 1 of an edge.
  double projectSegments(int edge, const SPathPoint& p, std::size_t first, std::size_t last, double& arc) const;
  int addNode(const SPathPoint& p);
  void addEdge(int id, std::vector<SPathPoint> points);

  bool m_bRail = false;
  std::vector<SPathNode> m_Nodes;
  std::vector<SPathEdge> m_Edges;
  std::unordered_map<int, int> m_EdgeById;
  // Nodes by 1 m cell, for joining ends.
  std::unordered_map<std::int64_t, std::vector<int>> m_NodeCells;
};
} // namespace MissionManagerSpace
