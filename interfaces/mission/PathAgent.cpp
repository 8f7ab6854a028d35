/*
 * Keeps a polyline path with a progress marker and, apart from it, a train's place on the rail
 * network. The searches build a new point list for setPath, which starts the marker at 0 again;
 * getPointAhead then projects a position on the path and reads a point further along. On rails,
 * place must set the track before moveAlong can walk it; the walk takes edges from m_Route going
 * forward and from m_Passed going back. Without a manager there is no graph, so the network
 * operations fail while the polyline ones still work.
 */
#include "interfaces/mission/PathAgent.h"

#include "interfaces/core/Error.h"
#include "interfaces/mission/PathManager.h"

#include <algorithm>
#include <cmath>

namespace MissionManagerSpace
{
namespace
{
// Edges a train remembers behind it, for followers that query back through a junction.
constexpr std::size_t kPassedKept = 16;

double segmentDistance(const SPathPoint& p, const SPathPoint& a, const SPathPoint& b, double& t)
{
  t = nearestOnSegment(p, a, b);
  return pathDistance(p, pathLerp(a, b, t));
}

// The node a run of an edge leaves from.
int departure(const SPathEdge& edge, bool forward)
{
  return forward ? edge.m_iFrom : edge.m_iTo;
}
} // namespace

CPathAgent::~CPathAgent()
{
  if (m_pManager)
    m_pManager->unregisterAgent(this);
}

const CPathGraph* CPathAgent::graph(bool rail) const
{
  if (!m_pManager)
    return nullptr;
  return rail ? &m_pManager->getRailGraph() : &m_pManager->getRoadGraph();
}

bool CPathAgent::finite(const SPathPoint& p) const
{
  if (std::isfinite(p.x) && std::isfinite(p.z))
    return true;
  if (!m_bNonFiniteReported)
  {
    // One report per agent; the flag is mutable because const queries such as isPosInPath come
    // through here too.
    m_bNonFiniteReported = true;
    CGlobalError::ms_pErr->message("MissionManagerSpace::CPathAgent", "non-finite point (%g, %g) refused", p.x, p.z);
  }
  return false;
}

int CPathAgent::getCurrentEdgeId() const
{
  const CPathGraph* rails = graph(true);
  // The track stores an index into the edge list, while m_Route and the callers deal in edge ids.
  return rails && m_Track.m_iEdge >= 0 ? rails->getEdges()[std::size_t(m_Track.m_iEdge)].m_iId : -1;
}

void CPathAgent::clearPath()
{
  // The track and the passed edges stay, so a train keeps its place on the rails.
  m_Path.clear();
  m_PathArc.clear();
  m_dMarker = 0;
  m_Route.clear();
}

SPathPoint CPathAgent::getEndPoint() const
{
  return m_Path.empty() ? SPathPoint{} : m_Path.back();
}

bool CPathAgent::nearEdge(const CPathGraph& rails, int edge, const SPathPoint& p, double a, double b) const
{
  // Covers both an agent off the track and an id that findEdge doesn't know.
  if (edge < 0)
    return false;
  double arc = 0;
  if (rails.projectOnEdge(edge, p, arc) <= a)
    return true;
  const std::vector<SPathPoint>& points = rails.getEdges()[std::size_t(edge)].m_Points;
  return std::any_of(points.begin(), points.end(), [&](const SPathPoint& v) { return pathDistance(v, p) <= b; });
}

bool CPathAgent::isPosInPath(const SPathPoint& p, double a, double b) const
{
  if (!finite(p) || !std::isfinite(a) || !std::isfinite(b))
    return false;
  for (std::size_t i = 0; i < m_Path.size(); ++i)
  {
    double t = 0;
    // The vertex test also serves a path of one point, which has no leg to measure against.
    if (pathDistance(m_Path[i], p) <= b || (i + 1 < m_Path.size() && segmentDistance(p, m_Path[i], m_Path[i + 1], t) <= a))
      return true;
  }
  const CPathGraph* rails = graph(true);
  if (!rails)
    return false;
  if (nearEdge(*rails, m_Track.m_iEdge, p, a, b))
    return true;
  return std::any_of(m_Route.begin(), m_Route.end(), [&](int id) { return nearEdge(*rails, rails->findEdge(id), p, a, b); });
}

void CPathAgent::rebuildArcs()
{
  // Entry i is the length from the first point to point i: legs of 3 m and 4 m give 0, 3, 7. The
  // two arrays must stay the same size, so each change to m_Path has to update this one as well.
  m_PathArc.assign(m_Path.size(), 0.0);
  for (std::size_t i = 1; i < m_Path.size(); ++i)
    m_PathArc[i] = m_PathArc[i - 1] + pathDistance(m_Path[i - 1], m_Path[i]);
  m_dMarker = std::clamp(m_dMarker, 0.0, m_PathArc.empty() ? 0.0 : m_PathArc.back());
}

void CPathAgent::setPath(std::vector<SPathPoint> path)
{
  // Points that repeat the one before are left out, so the path gets no legs of zero length.
  // m_Route is not touched here.
  m_Path.clear();
  for (const SPathPoint& p : path)
    if (m_Path.empty() || pathDistance(m_Path.back(), p) > 1e-9)
      m_Path.push_back(p);
  m_dMarker = 0;
  rebuildArcs();
}

bool CPathAgent::appendPoint(const SPathPoint& p)
{
  if (!finite(p))
    return false;
  // A repeated point counts as success. That lets legs be chained: A to B followed by B to C
  // leaves A, B, C.
  if (!m_Path.empty() && pathDistance(m_Path.back(), p) <= 1e-9)
    return true;
  m_PathArc.push_back(m_Path.empty() ? 0.0 : m_PathArc.back() + pathDistance(m_Path.back(), p));
  m_Path.push_back(p);
  return true;
}

bool CPathAgent::addStraightLeg(const SPathPoint& from, const SPathPoint& to)
{
  // Both ends are checked before either is appended, so a refused leg leaves the path as it was.
  if (!finite(from) || !finite(to))
    return false;
  appendPoint(from);
  appendPoint(to);
  return true;
}

void CPathAgent::dropPoint()
{
  if (m_Path.empty())
    return;
  m_Path.pop_back();
  m_PathArc.pop_back();
  // The marker may have stood on the leg that just went away, so it is pulled back to the new end.
  m_dMarker = std::min(m_dMarker, m_PathArc.empty() ? 0.0 : m_PathArc.back());
}

void CPathAgent::prunePath()
{
  std::size_t passed = 0;
  while (passed + 1 < m_PathArc.size() && m_PathArc[passed + 1] <= m_dMarker)
    ++passed;
  // Two points must remain for a leg. With arcs 0, 10, 20, 30 and the marker at 30, the loop
  // counts 3 and this limits it to 2, which leaves the last leg with the marker at 10.
  passed = std::min(passed, m_Path.size() < 2 ? 0 : m_Path.size() - 2);
  if (passed == 0)
    return;
  // Has to come before rebuildArcs, which overwrites the old arcs and would clamp an unshifted
  // marker to the shorter path.
  m_dMarker -= m_PathArc[passed];
  m_Path.erase(m_Path.begin(), m_Path.begin() + std::ptrdiff_t(passed));
  rebuildArcs();
}

bool CPathAgent::route(const CPathGraph& graph, const SPathPoint& from, const SPathPoint& to, SNetRoute& out) const
{
  double fromDistance = INFINITY, toDistance = INFINITY;
  const SNetPos start = graph.project(from, &fromDistance);
  const SNetPos end = graph.project(to, &toDistance);
  // The negated comparisons also refuse a NaN distance, and the infinite one that project reports
  // on a network without edges.
  if (!(fromDistance <= SEARCH_REACH) || !(toDistance <= SEARCH_REACH) || !graph.search(start, end, out))
    return false;
  // A search that succeeds with no pieces still yields one of zero length, so the path gets its
  // network point and a rail search gets an edge to queue.
  if (out.m_Pieces.empty())
    out.m_Pieces.push_back(SRoutePiece{start.m_iEdge, start.m_dArc, start.m_dArc});
  return true;
}

bool CPathAgent::searchRoadPath(const SPathPoint& from, const SPathPoint& to)
{
  const CPathGraph* roads = graph(false);
  SNetRoute found;
  if (!finite(from) || !finite(to) || !roads || !route(*roads, from, to, found))
    return false;
  std::vector<SPathPoint> path{from};
  for (const SRoutePiece& piece : found.m_Pieces)
    roads->appendPiece(piece, path);
  path.push_back(to);
  setPath(std::move(path));
  return true;
}

bool CPathAgent::searchRailPath(const SPathPoint& from, const SPathPoint& to)
{
  const CPathGraph* rails = graph(true);
  SNetRoute found;
  if (!finite(from) || !finite(to) || !rails || !route(*rails, from, to, found))
    return false;
  std::vector<SPathPoint> path{from};
  // Cleared only after the route is found, so a failed search keeps the old queue.
  m_Route.clear();
  for (const SRoutePiece& piece : found.m_Pieces)
  {
    rails->appendPiece(piece, path);
    const int id = rails->getEdges()[std::size_t(piece.m_iEdge)].m_iId;
    // Consecutive pieces on one edge queue its id once. The first id may be the edge the train
    // already stands on; nextEdge drops it when leaving that edge.
    if (m_Route.empty() || m_Route.back() != id)
      m_Route.push_back(id);
  }
  path.push_back(to);
  setPath(std::move(path));
  return true;
}

double CPathAgent::projectOnPath(const SPathPoint& p, std::size_t first, double minArc, double maxArc) const
{
  double best = INFINITY, bestArc = minArc;
  for (std::size_t i = first; i + 1 < m_Path.size() && m_PathArc[i] <= maxArc; ++i)
  {
    const double len = m_PathArc[i + 1] - m_PathArc[i];
    // A projection that falls before minArc is moved up to it, and the distance is then measured
    // from the moved point. On a segment from 10 to 20 with minArc 12, a projection at 11 becomes
    // 12, so u is 0.2.
    const double arc = std::max(m_PathArc[i] + nearestOnSegment(p, m_Path[i], m_Path[i + 1]) * len, minArc);
    const double u = len > 0 ? std::clamp((arc - m_PathArc[i]) / len, 0.0, 1.0) : 0.0;
    const double d2 = pathDistance2(pathLerp(m_Path[i], m_Path[i + 1], u), p);
    // The strict comparison keeps the earlier of two equally near places.
    if (d2 < best)
    {
      best = d2;
      bestArc = arc;
    }
  }
  return bestArc;
}

bool CPathAgent::getPointAhead(double d, const SPathPoint& p, int /*flag*/, SPathPoint& point, SPathPoint& direction,
                               bool commit, bool wholePath)
{
  if (!finite(p) || !std::isfinite(d) || m_Path.size() < 2)
    return false;
  // The marker's segment.
  const std::ptrdiff_t passed = std::upper_bound(m_PathArc.begin(), m_PathArc.end(), m_dMarker) - m_PathArc.begin();
  // Index of the segment the marker is on. With arcs 0, 10, 20 a marker at 10 gives segment 1; one
  // at the very end, 20, is clamped to segment 1 as well.
  const std::size_t first =
    wholePath ? 0 : std::size_t(std::clamp<std::ptrdiff_t>(passed - 1, 0, std::ptrdiff_t(m_Path.size()) - 2));
  // From the marker, within reach of it: twice the distance to its point, plus a metre.
  const double reach = wholePath ? INFINITY : m_dMarker + 2 * pathDistance(p, pointAtArc(m_Path, m_PathArc, m_dMarker)) + 1;
  // The limit on reach keeps a path that later comes back close to itself from drawing the
  // projection on to that later stretch. Unless wholePath is set, the result is never below the
  // marker, so a commit can't move it backwards.
  const double arc = projectOnPath(p, first, wholePath ? 0.0 : m_dMarker, reach);
  if (commit)
    m_dMarker = arc;
  // A negative d looks back along the path; both directions stop at the path's ends.
  const double target = std::clamp(arc + d, 0.0, m_PathArc.back());
  // With arcs 0, 10, 20 and a target of 12, the first arc not below it has index 2, so the segment
  // is 1 and t is 0.2. A target exactly on an inner vertex takes the segment that ends there, and
  // so that segment's direction.
  const std::ptrdiff_t above = std::lower_bound(m_PathArc.begin(), m_PathArc.end(), target) - m_PathArc.begin();
  const std::size_t i = std::size_t(std::clamp<std::ptrdiff_t>(above - 1, 0, std::ptrdiff_t(m_Path.size()) - 2));
  const double len = m_PathArc[i + 1] - m_PathArc[i];
  const double t = len > 0 ? (target - m_PathArc[i]) / len : 0.0;
  const SPathPoint& a = m_Path[i];
  const SPathPoint& b = m_Path[i + 1];
  point = pathLerp(a, b, t);
  direction = len > 0 ? SPathPoint{(b.x - a.x) / len, (b.z - a.z) / len} : SPathPoint{1, 0};
  return true;
}

bool CPathAgent::addRouteEdge(int id)
{
  const CPathGraph* rails = graph(true);
  const int index = rails ? rails->findEdge(id) : -1;
  // A route runs each edge at most once each way; a longer queue is refused.
  if (index < 0 || m_Route.size() >= 2 * rails->getEdges().size())
    return false;
  if (!m_Route.empty())
  {
    const SPathEdge& last = rails->getEdges()[std::size_t(rails->findEdge(m_Route.back()))];
    const SPathEdge& next = rails->getEdges()[std::size_t(index)];
    // A shared node in either orientation is enough, because which way an edge is run is settled
    // only when nextEdge gets to it. Edges 1 to 2 and 3 to 2 meet at node 2, so the second may
    // follow the first.
    if (next.m_iFrom != last.m_iFrom && next.m_iFrom != last.m_iTo && next.m_iTo != last.m_iFrom && next.m_iTo != last.m_iTo)
      return false;
  }
  m_Route.push_back(id);
  return true;
}

void CPathAgent::resetTrack()
{
  // The polyline path and its marker are kept.
  m_Track = STrack{};
  m_Route.clear();
  m_Passed.clear();
}

void CPathAgent::copyState(const CPathAgent& other)
{
  if (&other == this)
    return;
  // The polyline is plain coordinates, so it can be taken over whatever network the other agent is
  // on.
  m_Path = other.m_Path;
  m_PathArc = other.m_PathArc;
  m_dMarker = other.m_dMarker;
  // A place indexes its manager's network: one on another network is not taken.
  if (other.m_pManager != m_pManager)
    return resetTrack();
  m_Track = other.m_Track;
  m_Route = other.m_Route;
  m_Passed = other.m_Passed;
}

bool CPathAgent::place(const SPathPoint& point, const SPathPoint& direction)
{
  const CPathGraph* rails = graph(true);
  if (!finite(point) || !finite(direction) || !rails)
    return false;
  double distance = INFINITY;
  const SNetPos pos = rails->project(point, &distance);
  if (!(distance <= PLACE_REACH))
    return false;
  const SPathPoint tangent = rails->tangentAt(pos);
  // The sign of the dot product picks the facing: tangent (1, 0) with direction (-1, 0.2) gives
  // -1. A direction square to the rail counts as +1.
  m_Track = STrack{pos.m_iEdge, pos.m_dArc, tangent.x * direction.x + tangent.z * direction.z >= 0 ? 1 : -1};
  // The edges behind the old place don't lead to the new one. The queued route stays.
  m_Passed.clear();
  return true;
}

bool CPathAgent::getTrackPoint(SPathPoint& point, SPathPoint& tangent) const
{
  const CPathGraph* rails = graph(true);
  if (!rails || m_Track.m_iEdge < 0)
    return false;
  const SNetPos pos{m_Track.m_iEdge, m_Track.m_dArc};
  point = rails->pointAt(pos);
  const SPathPoint t = rails->tangentAt(pos);
  // Edge tangents point towards increasing arc; the facing turns this one to where the train
  // looks.
  tangent = SPathPoint{t.x * m_Track.m_iFacing, t.z * m_Track.m_iFacing};
  return true;
}

// Picks the edge to enter at the node where a walk leaves the given edge, and sets nextForward to
// the way it will be run. The queued edge, or going back the last passed one, is preferred; if no
// permitted turn leads on to it, the straightest continuation is used and the queue keeps its
// front. Returns -1 at a dead end.
int CPathAgent::nextEdge(const CPathGraph& rails, int edge, bool forward, bool ahead, std::deque<int>& queue,
                         const std::deque<STrack>& passed, bool& nextForward) const
{
  const std::vector<SPathEdge>& edges = rails.getEdges();
  const int node = forward ? edges[std::size_t(edge)].m_iTo : edges[std::size_t(edge)].m_iFrom;
  auto allowed = [&](int next, bool way) {
    return departure(edges[std::size_t(next)], way) == node && rails.mayTurn(edge, forward, next, way);
  };
  const int id = edges[std::size_t(edge)].m_iId;
  // The front of the queue may name the edge being left, as after searchRailPath, and must go
  // before the next one is read.
  while (ahead && !queue.empty() && queue.front() == id)
    queue.pop_front();
  const int wanted = ahead ? (queue.empty() ? -1 : rails.findEdge(queue.front())) : (passed.empty() ? -1 : passed.front().m_iEdge);
  for (int way = 0; wanted >= 0 && way < 2; ++way)
    if (allowed(wanted, way == 0))
    {
      if (ahead)
        queue.pop_front();
      nextForward = way == 0;
      return wanted;
    }
  // The straightest allowed continuation, the lower id on a tie.
  int best = -1;
  double bestDot = -INFINITY;
  for (int next : rails.getNodes()[std::size_t(node)].m_Edges)
    for (int way = 0; way < 2; ++way)
    {
      // Turning round on the same edge is no continuation. An edge whose two ends share this node
      // may still be run again in the same way.
      if (!allowed(next, way == 0) || (next == edge && (way == 0) != forward))
        continue;
      const double dot = rails.turnCosine(edge, forward, next, way == 0);
      // The first candidate always beats minus infinity, so the tie test never indexes the edges
      // with best at -1.
      if (dot > bestDot + 1e-12 || (std::fabs(dot - bestDot) <= 1e-12 && edges[std::size_t(next)].m_iId < edges[std::size_t(best)].m_iId))
      {
        bestDot = dot;
        best = next;
        nextForward = way == 0;
      }
    }
  return best;
}

// Changes its arguments as it goes and leaves them half changed on failure, so moveAlong passes
// copies.
bool CPathAgent::walk(const CPathGraph& rails, double d, STrack& track, std::deque<int>& queue,
                      std::deque<STrack>& passed) const
{
  const std::vector<SPathEdge>& edges = rails.getEdges();
  const int moving = d >= 0 ? 1 : -1;
  const bool ahead = moving > 0;
  double remaining = std::fabs(d);
  // Whether the arc grows or shrinks: a train facing -1 that backs up moves towards increasing
  // arc.
  int way = moving * track.m_iFacing;
  // Every edge change walks a whole edge; more changes than this is a fault, never a loop.
  const std::size_t limit = edges.size() * 4 + queue.size() + passed.size() + 16;
  for (std::size_t changes = 0; changes <= limit; ++changes)
  {
    const double length = edges[std::size_t(track.m_iEdge)].length();
    const double toEnd = way > 0 ? length - track.m_dArc : track.m_dArc;
    if (remaining <= toEnd)
    {
      track.m_dArc += way * remaining;
      return true;
    }
    remaining -= toEnd;
    bool nextForward = true;
    const int next = nextEdge(rails, track.m_iEdge, way > 0, ahead, queue, passed, nextForward);
    if (next < 0)
      return false;
    const STrack left{track.m_iEdge, way > 0 ? length : 0.0, track.m_iFacing};
    if (ahead)
      passed.push_front(left);
    else
    {
      if (!passed.empty() && passed.front().m_iEdge == next)
        passed.pop_front();
      // Going back puts the edge just left at the front of the queue, so a later forward walk
      // returns the same way.
      queue.push_front(edges[std::size_t(left.m_iEdge)].m_iId);
    }
    way = nextForward ? 1 : -1;
    // An edge run backwards is entered at its far end. From arc 95 of a 100 m edge, 20 m forward
    // leaves 15 m; entering an 80 m edge from its end starts at arc 80 and stops at 65. The facing
    // is recomputed because the next edge's arc may run against this one's.
    track = STrack{next, nextForward ? 0.0 : edges[std::size_t(next)].length(), way * moving};
  }
  return false;
}

bool CPathAgent::moveAlong(double d, const SPathPoint& from, int sign, bool commit, SPathPoint& point, SPathPoint& tangent)
{
  const CPathGraph* rails = graph(true);
  if (!finite(from) || !std::isfinite(d) || !rails || m_Track.m_iEdge < 0)
    return false;
  // Where from lies: the current edge, or one just passed (a follower behind a junction).
  STrack track = m_Track;
  // Searches only near the current arc, which keeps the place from jumping to another part of a
  // winding edge.
  double best = rails->projectNear(m_Track.m_iEdge, from, m_Track.m_dArc, track.m_dArc);
  std::size_t behind = 0;
  for (std::size_t i = 0; i < m_Passed.size() && best > ON_TRACK; ++i)
  {
    double arc = 0;
    const double distance = rails->projectOnEdge(m_Passed[i].m_iEdge, from, arc);
    if (distance < best)
    {
      best = distance;
      track = STrack{m_Passed[i].m_iEdge, arc, m_Passed[i].m_iFacing};
      behind = i + 1;
    }
  }
  // The walk runs on copies; the agent's own state is replaced only after it succeeds and only
  // with commit.
  std::deque<int> queue = m_Route;
  std::deque<STrack> passed(m_Passed.begin() + std::ptrdiff_t(behind), m_Passed.end());
  if (behind > 0)
  {
    // The edges between the follower and the train are ahead of the follower, so they go back in
    // the queue, nearest first. With the train on C, B and A passed, and from on A, C is pushed
    // and then B, giving B, C and the rest of the route.
    queue.push_front(getCurrentEdgeId());
    for (std::size_t i = 0; i + 1 < behind; ++i)
      queue.push_front(rails->getEdges()[std::size_t(m_Passed[i].m_iEdge)].m_iId);
  }
  if (!walk(*rails, sign < 0 ? -d : d, track, queue, passed))
    return false;
  point = rails->pointAt(SNetPos{track.m_iEdge, track.m_dArc});
  const SPathPoint t = rails->tangentAt(SNetPos{track.m_iEdge, track.m_dArc});
  tangent = SPathPoint{t.x * track.m_iFacing, t.z * track.m_iFacing};
  if (commit)
  {
    m_Track = track;
    m_Route = std::move(queue);
    m_Passed = std::move(passed);
    // Drops the oldest edges, which are at the back.
    while (m_Passed.size() > kPassedKept)
      m_Passed.pop_back();
  }
  return true;
}
} // namespace MissionManagerSpace
