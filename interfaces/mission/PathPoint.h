#pragma once
// A point of the road and rail networks and of path agents: world x (east) and z (north).
// Named fields, because callers hand points over in both orders.

#include <algorithm>
#include <cmath>
#include <vector>

namespace MissionManagerSpace
{
struct SPathPoint
{
  double x = 0;
  double z = 0;
};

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

// One [Rail] block of a mission: an edge of the rail network with its own id.
struct SRailDesc
{
  int m_iId = 0;
  std::vector<SPathPoint> m_Points;
};
} // namespace MissionManagerSpace
