// A* over directed edges (an edge and the way it is run), so the rail turn rule holds at every
// node; a road search is the same with every turn allowed.
#include "interfaces/mission/PathGraph.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace MissionManagerSpace
{
namespace
{
// An arc length this close to an end of its edge counts as the node there, so rounding does not
// leave a start or goal a hair's breadth inside an edge.
constexpr double kNodeSnap = 1e-6;

// A heap entry. m_dG is the cost when it was pushed, which lets run() recognise an entry that a
// cheaper one has since replaced.
struct SOpen
{
  double m_dF;
  int m_iEdgeId;
  int m_iState;
  double m_dG;
  // The heap's top is the lowest f, then the lowest edge id, then the lowest state.
  bool operator<(const SOpen& o) const
  {
    if (m_dF != o.m_dF)
      return m_dF > o.m_dF;
    if (m_iEdgeId != o.m_iEdgeId)
      return m_iEdgeId > o.m_iEdgeId;
    return m_iState > o.m_iState;
  }
};

// One way of leaving a place: along edge, forward or not, from an arc length.
struct SStartMove
{
  int m_iEdge;
  bool m_bForward;
  double m_dArc;
};

// One search, used once. State 2e is edge e run forward and 2e + 1 is the same edge run backward,
// so edge 3 has states 6 and 7. The extra state 2 × edge count is the goal. A state's cost
// includes running its edge to the end.
class CRouteSearch
{
public:
  // m_Edges must stay declared before m_iGoal and the vectors, whose initialisers read its size.
  // Both places need valid edge indices, which CPathGraph::search() checks beforehand.
  CRouteSearch(const CPathGraph& graph, const SNetPos& from, const SNetPos& to)
    : m_Graph(graph), m_Edges(graph.getEdges()), m_To(to), m_iGoal(int(2 * m_Edges.size())),
      m_Best(m_Edges.size() * 2 + 1, INFINITY), m_Parent(m_Edges.size() * 2 + 1, -2),
      m_StartArc(m_Edges.size() * 2, 0.0), m_Closed(m_Edges.size() * 2 + 1, false)
  {
    m_GoalPoint = graph.pointAt(to);
    m_iGoalNode = nodeAt(to);
    m_iStartNode = nodeAt(from);
    m_From = from;
  }

  bool run(SNetRoute& route);

private:
  const SPathEdge& edge(int e) const { return m_Edges[std::size_t(e)]; }
  int nodeAt(const SNetPos& pos) const
  {
    if (pos.m_dArc <= kNodeSnap)
      return edge(pos.m_iEdge).m_iFrom;
    if (pos.m_dArc >= edge(pos.m_iEdge).length() - kNodeSnap)
      return edge(pos.m_iEdge).m_iTo;
    return -1;
  }
  // The node at which a state ends: the last one of its edge when run forward, the first when run
  // backward.
  int arrival(int state) const { return state % 2 == 0 ? edge(state / 2).m_iTo : edge(state / 2).m_iFrom; }
  double heuristic(int state) const
  {
    const SPathPoint& p = m_Graph.getNodes()[std::size_t(arrival(state))].m_Pos;
    return std::hypot(p.x - m_GoalPoint.x, p.z - m_GoalPoint.z);
  }
  std::vector<SStartMove> startMoves() const;
  void seed(const SStartMove& move);
  void expand(int state, double g);
  void relax(int state, double g, int parent, double h);
  // Reaching the goal along edge e run forward or not, with the edge's remaining distance.
  void reachGoalAlong(int e, bool forward, double entryArc, double g, int parent);
  void reconstruct(SNetRoute& route) const;

  const CPathGraph& m_Graph;
  const std::vector<SPathEdge>& m_Edges;
  SNetPos m_From, m_To;
  SPathPoint m_GoalPoint;
  int m_iGoalNode = -1;
  int m_iStartNode = -1;
  const int m_iGoal;
  std::vector<double> m_Best;
  // Previous state, -1 for the start.
  std::vector<int> m_Parent;
  // Where a seeded state begins on its edge; read only for states whose parent is -1.
  std::vector<double> m_StartArc;
  std::vector<bool> m_Closed;
  // The goal's last piece: edge and its entry arc (edge -1 when the goal is a node).
  int m_iGoalEdge = -1;
  double m_dGoalEntry = 0;
  std::priority_queue<SOpen> m_Open;
};

std::vector<SStartMove> CRouteSearch::startMoves() const
{
  std::vector<SStartMove> moves;
  // Inside an edge the only choice is which way to run it. At a node each edge may be left on,
  // with no turn test, since nothing has been travelled yet.
  if (m_iStartNode < 0)
  {
    moves.push_back(SStartMove{m_From.m_iEdge, true, m_From.m_dArc});
    moves.push_back(SStartMove{m_From.m_iEdge, false, m_From.m_dArc});
    return moves;
  }
  for (int e : m_Graph.getNodes()[std::size_t(m_iStartNode)].m_Edges)
  {
    // Two separate tests, because a loop starts and ends at this node and can be run both ways. A
    // loop is also listed twice, but its repeated moves cost the same and relax() drops them.
    if (edge(e).m_iFrom == m_iStartNode)
      moves.push_back(SStartMove{e, true, 0.0});
    if (edge(e).m_iTo == m_iStartNode)
      moves.push_back(SStartMove{e, false, edge(e).length()});
  }
  return moves;
}

void CRouteSearch::reachGoalAlong(int e, bool forward, double entryArc, double g, int parent)
{
  // A goal at a node is handled by expand() instead.
  if (m_iGoalNode >= 0 || e != m_To.m_iEdge)
    return;
  // The goal lies behind the entry point. Entering at arc 30 with the goal at 70, the forward run
  // costs 40 more and the backward run is rejected here.
  if (forward ? m_To.m_dArc < entryArc : m_To.m_dArc > entryArc)
    return;
  const double total = g + std::fabs(m_To.m_dArc - entryArc);
  if (!(total < m_Best[std::size_t(m_iGoal)]))
    return;
  m_Best[std::size_t(m_iGoal)] = total;
  m_Parent[std::size_t(m_iGoal)] = parent;
  m_iGoalEdge = e;
  m_dGoalEntry = entryArc;
  // The goal has no distance left to estimate, so its f equals its g. It waits in the heap like
  // other states, because a cheaper way may still turn up.
  m_Open.push(SOpen{total, edge(e).m_iId, m_iGoal, total});
}

void CRouteSearch::relax(int state, double g, int parent, double h)
{
  // An equal cost does not replace the earlier parent, and a closed state is final.
  if (!(g < m_Best[std::size_t(state)]) || m_Closed[std::size_t(state)])
    return;
  m_Best[std::size_t(state)] = g;
  m_Parent[std::size_t(state)] = parent;
  m_Open.push(SOpen{g + h, edge(state / 2).m_iId, state, g});
}

void CRouteSearch::seed(const SStartMove& move)
{
  reachGoalAlong(move.m_iEdge, move.m_bForward, move.m_dArc, 0.0, -1);
  const int state = move.m_iEdge * 2 + (move.m_bForward ? 0 : 1);
  const double g = move.m_bForward ? edge(move.m_iEdge).length() - move.m_dArc : move.m_dArc;
  // The same cost test as in relax(), made first because relax() overwrites m_Best. The start arc
  // thus belongs to the move that is kept.
  if (g < m_Best[std::size_t(state)])
    m_StartArc[std::size_t(state)] = move.m_dArc;
  relax(state, g, -1, heuristic(state));
}

void CRouteSearch::expand(int state, double g)
{
  const int node = arrival(state);
  // m_iGoalNode is -1 for a goal inside an edge and matches no node then.
  if (node == m_iGoalNode && g < m_Best[std::size_t(m_iGoal)])
  {
    m_Best[std::size_t(m_iGoal)] = g;
    m_Parent[std::size_t(m_iGoal)] = state;
    m_iGoalEdge = -1;
    m_Open.push(SOpen{g, edge(state / 2).m_iId, m_iGoal, g});
  }
  const int e = state / 2;
  const bool forward = state % 2 == 0;
  for (int next : m_Graph.getNodes()[std::size_t(node)].m_Edges)
    for (int way = 0; way < 2; ++way)
    {
      const bool nextForward = way == 0;
      // The edge must leave from this node in the tried direction, and the turn onto it must be
      // allowed. For a loop both directions pass the first test.
      if ((nextForward ? edge(next).m_iFrom : edge(next).m_iTo) != node || !m_Graph.mayTurn(e, forward, next, nextForward))
        continue;
      reachGoalAlong(next, nextForward, nextForward ? 0.0 : edge(next).length(), g, state);
      const int nextState = next * 2 + way;
      relax(nextState, g + edge(next).length(), state, heuristic(nextState));
    }
}

bool CRouteSearch::run(SNetRoute& route)
{
  // Start and goal are the same node: success with no pieces and length 0.
  if (m_iStartNode >= 0 && m_iStartNode == m_iGoalNode)
  {
    route = SNetRoute{};
    return true;
  }
  for (const SStartMove& move : startMoves())
    seed(move);
  // Every state closes once; closing more than there are would be a fault, never a loop.
  std::size_t closed = 0;
  while (!m_Open.empty() && closed <= m_Best.size())
  {
    const SOpen top = m_Open.top();
    m_Open.pop();
    // Goal entries are pushed only with falling totals, so the first one popped is the newest and
    // agrees with m_iGoalEdge and m_dGoalEntry.
    if (top.m_iState == m_iGoal)
    {
      reconstruct(route);
      return true;
    }
    // Improving a state pushes a second entry and leaves the old one in the heap; the old one is
    // skipped here.
    if (m_Closed[std::size_t(top.m_iState)] || top.m_dG > m_Best[std::size_t(top.m_iState)])
      continue;
    m_Closed[std::size_t(top.m_iState)] = true;
    ++closed;
    expand(top.m_iState, top.m_dG);
  }
  return false;
}

void CRouteSearch::reconstruct(SNetRoute& route) const
{
  route = SNetRoute{};
  std::vector<SRoutePiece>& pieces = route.m_Pieces;
  // Pieces are gathered from the goal back to the start and then reversed. Starting at arc 30 of a
  // 100 m edge and ending at arc 20 of the next gives (30 to 100), (0 to 20) and a length of 90.
  int state = m_Parent[std::size_t(m_iGoal)];
  if (m_iGoalEdge >= 0)
    pieces.push_back(SRoutePiece{m_iGoalEdge, m_dGoalEntry, m_To.m_dArc});
  for (std::size_t guard = 0; state >= 0 && guard < m_Best.size(); ++guard)
  {
    const int e = state / 2;
    const bool forward = state % 2 == 0;
    const double end = forward ? edge(e).length() : 0.0;
    const int parent = m_Parent[std::size_t(state)];
    // A backward run begins at the edge's full length and ends at 0, so m_dFrom is greater than
    // m_dTo.
    const double begin = parent < 0 ? m_StartArc[std::size_t(state)] : (forward ? 0.0 : edge(e).length());
    pieces.push_back(SRoutePiece{e, begin, end});
    state = parent;
  }
  std::reverse(pieces.begin(), pieces.end());
  route.m_dLength = m_Best[std::size_t(m_iGoal)];
}
} // namespace

bool CPathGraph::search(const SNetPos& from, const SNetPos& to, SNetRoute& route) const
{
  // Also covers the edge index of -1 that project() gives on an empty network. The route is left
  // unchanged whenever the search fails.
  if (from.m_iEdge < 0 || to.m_iEdge < 0 || std::size_t(from.m_iEdge) >= m_Edges.size() ||
      std::size_t(to.m_iEdge) >= m_Edges.size())
    return false;
  CRouteSearch search(*this, from, to);
  return search.run(route);
}
} // namespace MissionManagerSpace
