#pragma once
// A point of the road and rail networks and of path agents: world x (east) and z (north).
// Named fields, because callers hand points over in both orders.

#include <vector>

namespace MissionManagerSpace
{
struct SPathPoint
{
  double x = 0;
  double z = 0;
};

// One [Rail] block of a mission: an edge of the rail network with its own id.
struct SRailDesc
{
  int m_iId = 0;
  std::vector<SPathPoint> m_Points;
};
} // namespace MissionManagerSpace
