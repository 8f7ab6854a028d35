#pragma once
// A path agent: a ground unit's path over the mission's networks. It holds a polyline path (legs
// added by hand, road and rail routes, a column trail) with a progress marker, and for a train a
// place on the rail network with the queue of route edges still ahead.
#include "interfaces/mission/PathPoint.h"

#include <deque>
#include <vector>

namespace MissionManagerSpace
{
class CPathGraph;
class CPathManager;
struct SNetRoute;

class CPathAgent
{
public:
  // Farthest a search end or a placement may lie from the network.
  static constexpr double SEARCH_REACH = 500.0;
  static constexpr double PLACE_REACH = 50.0;
  // A point this close to the current rail edge is on it; farther, the edges just passed are tried.
  static constexpr double ON_TRACK = 1.0;

  CPathAgent() = default;
  // Leaves the manager it is registered with.
  ~CPathAgent();
  CPathAgent(const CPathAgent&) = delete;
  CPathAgent& operator=(const CPathAgent&) = delete;

  bool isRegistered() const { return m_pManager != nullptr; }
  // The rail edge id the agent is on, -1 off the network.
  int getCurrentEdgeId() const;
  bool isPathSearched() const { return m_Path.size() >= 2; }
  void clearPath();
  // The last path point; (0, 0) on an empty path.
  SPathPoint getEndPoint() const;
  // Whether p lies within a metres of a leg of the path (for a train also of its current and
  // queued edges) or within b metres of a vertex.
  bool isPosInPath(const SPathPoint& p, double a, double b) const;

  // Appends one leg from, to.
  bool addStraightLeg(const SPathPoint& from, const SPathPoint& to);
  // Replace the path by from, the nearest network point, the route, the network point nearest
  // to, and to; false and the path unchanged when an end is farther than SEARCH_REACH from the
  // network or no route joins them. A rail search also queues the route's edges.
  bool searchRoadPath(const SPathPoint& from, const SPathPoint& to);
  bool searchRailPath(const SPathPoint& from, const SPathPoint& to);

  // The point d metres past the projection of p on the path (clamped to its end) and the unit
  // path direction there; false on an empty path. commit moves the progress marker to the
  // projection; wholePath searches the projection over the whole path instead of forward from
  // the marker. flag is taken as the callers give it (always 1).
  bool getPointAhead(double d, const SPathPoint& p, int flag, SPathPoint& point, SPathPoint& direction, bool commit,
                     bool wholePath);

  // The column trail.
  bool appendPoint(const SPathPoint& p);
  void dropPoint();
  const std::vector<SPathPoint>& getPathPoints() const { return m_Path; }
  // Removes leading points the marker has passed, keeping at least two.
  void prunePath();

  // Track operations on the rail network. An unknown id, or one that shares no node with the
  // last queued edge, is refused.
  bool addRouteEdge(int id);
  // Off the track, no route.
  void resetTrack();
  // The other agent's path and track state (not its registration).
  void copyState(const CPathAgent& other);
  // Onto the nearest rail within PLACE_REACH, facing along the tangent nearest direction.
  bool place(const SPathPoint& point, const SPathPoint& direction);
  bool getTrackPoint(SPathPoint& point, SPathPoint& tangent) const;
  // Projects from on the current edge (or one just passed), walks |d| metres in direction
  // sign(d) * sign * the facing tangent; at a node forward it takes the next queued edge, else the
  // straightest allowed one; false at a dead end. Without commit nothing changes.
  bool moveAlong(double d, const SPathPoint& from, int sign, bool commit, SPathPoint& point, SPathPoint& tangent);

private:
  friend class CPathManager;
  // A place on a rail edge and the way the agent faces along it (+1 with increasing arc).
  struct STrack
  {
    int m_iEdge = -1;
    double m_dArc = 0;
    int m_iFacing = 1;
  };

  const CPathGraph* graph(bool rail) const;
  bool finite(const SPathPoint& p) const;
  // The route between two points with its network ends; false as the searches say.
  bool route(const CPathGraph& graph, const SPathPoint& from, const SPathPoint& to, SNetRoute& out) const;
  void setPath(std::vector<SPathPoint> path);
  void rebuildArcs();
  // Arc length of the point of the path nearest p, from segment first on, not below minArc, over
  // segments that begin up to maxArc.
  double projectOnPath(const SPathPoint& p, std::size_t first, double minArc, double maxArc) const;
  bool nearEdge(const CPathGraph& rails, int edge, const SPathPoint& p, double a, double b) const;
  // The walk of moveAlong; track and queue receive the outcome.
  bool walk(const CPathGraph& rails, double d, STrack& track, std::deque<int>& queue, std::deque<STrack>& passed) const;
  int nextEdge(const CPathGraph& rails, int edge, bool forward, bool ahead, std::deque<int>& queue,
               const std::deque<STrack>& passed, bool& nextForward) const;

  CPathManager* m_pManager = nullptr;
  int m_iRoadType = 0;
  std::vector<SPathPoint> m_Path;
  std::vector<double> m_PathArc;
  double m_dMarker = 0;
  STrack m_Track;
  // Edge ids still ahead.
  std::deque<int> m_Route;
  // Edges just left, latest first, for followers that query behind.
  std::deque<STrack> m_Passed;
  mutable bool m_bNonFiniteReported = false;
};

// The agent the vehicle and ship AIs hold.
class CVehiclePathAgent : public CPathAgent
{
};
} // namespace MissionManagerSpace
