/*
 * Builds a walking graph from the named points of a static model and turns it into world-space
 * routes for bots. The constructor parses the point names into nodes, joins pairs of points that
 * see each other past the model's shapes, and sorts the nodes into end points and action points.
 * buildRoute then draws a start, some stops and an end, asks findPath for each leg, and appendLeg
 * rotates and shifts that leg to where the static stands. Node positions stay in the model frame,
 * so one graph can serve statics at different placements.
 */
#include "crew/fieldbots/BFGraph.h"

#include "collision/AnimatedObjectTemplate.h"
#include "collision/Convex.h"
#include "interfaces/core/Error.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/math/Matrix.h"
#include "interfaces/math/VectorMath.h"
#include "platform/CrtRandom.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace SimulationSystem
{
using common::CGraphEdge;
using Math::Vector3d;

namespace
{
constexpr int MAX_PART_DIGITS = 31;
constexpr float PI = std::numbers::pi_v<float>;

Vector3d nodePosition(const Collision::CConvex& node)
{
  Math::Matrix4f frame;
  node.calcTransform(frame);
  return Math::convert<double>(frame.getRow3(3));
}

// One step of ±2π into [−π, π].
float wrapOnce(float angle)
{
  // A single step is enough only for angles within ±3π. 4.0 becomes 4.0 − 6.283 = −2.283.
  if (angle > PI)
    return angle - 2.0f * PI;
  if (angle < -PI)
    return angle + 2.0f * PI;
  return angle;
}

// The digits right after the first "_" of a shape's name; false without any.
bool readPartNumber(const std::string& name, std::int32_t& part)
{
  // The digits must follow the first underscore directly: "part_012b" gives 12, while "part_a1"
  // gives false and leaves part untouched.
  const std::size_t bar = name.find('_');
  if (bar == std::string::npos)
    return false;
  std::string digits;
  for (std::size_t i = bar + 1; i < name.size() && digits.size() < MAX_PART_DIGITS && std::isdigit(std::uint8_t(name[i]));
       ++i)
    digits += name[i];
  if (digits.empty())
    return false;
  part = std::int32_t(std::strtol(digits.c_str(), nullptr, 10));
  return true;
}

// The 1-based indexed min-heap of the search, on F cost; comparisons are strict, so ties keep
// their places.
class CSearchHeap
{
public:
  // Slot 0 stays unused, so that the parent of a slot is slot / 2. The cost vector is held by
  // reference: the caller changes a node's cost there first and then calls insert or decreased,
  // and the vector must outlive the heap.
  CSearchHeap(std::size_t nodes, const std::vector<float>& cost)
    : m_Heap(nodes + 2, 0), m_Position(nodes + 1, 0), m_Cost(cost)
  {
  }
  bool empty() const { return m_iSize == 0; }
  void insert(std::int32_t node)
  {
    m_Heap[++m_iSize] = node;
    m_Position[std::size_t(node)] = m_iSize;
    siftUp(m_iSize);
  }
  // Needs a non-empty heap. The last entry takes the root's place and sinks from there.
  std::int32_t pop()
  {
    const std::int32_t top = m_Heap[1];
    swap(1, m_iSize);
    --m_iSize;
    siftDown(1);
    return top;
  }
  // Sifts only upwards, so it is valid only after the node's cost went down while it is still in
  // the heap.
  void decreased(std::int32_t node) { siftUp(m_Position[std::size_t(node)]); }

private:
  float cost(std::size_t slot) const { return m_Cost[std::size_t(m_Heap[slot])]; }
  void swap(std::size_t a, std::size_t b)
  {
    std::swap(m_Heap[a], m_Heap[b]);
    m_Position[std::size_t(m_Heap[a])] = a;
    m_Position[std::size_t(m_Heap[b])] = b;
  }
  void siftUp(std::size_t slot)
  {
    while (slot > 1 && cost(slot) < cost(slot / 2))
    {
      swap(slot, slot / 2);
      slot /= 2;
    }
  }
  void siftDown(std::size_t slot)
  {
    for (std::size_t child = slot * 2; child <= m_iSize; child = slot * 2)
    {
      // Picks the cheaper child; on a tie the left one stays chosen.
      if (child < m_iSize && cost(child + 1) < cost(child))
        ++child;
      if (!(cost(child) < cost(slot)))
        break;
      swap(child, slot);
      slot = child;
    }
  }

  std::vector<std::int32_t> m_Heap;
  std::vector<std::size_t> m_Position;
  const std::vector<float>& m_Cost;
  std::size_t m_iSize = 0;
};
} // namespace

// The character after "!" gives the kind, and the text after the last "*" gives the action.
// "!0*3reload" is an action point of group 2 with action "reload"; "!2*'wave'" is an end point of
// group 1 with action "wave".
bool CBFGraph::parseNodeName(const std::string& source, SNodeName& out)
{
  if (source.empty() || source[0] != '!')
    return false;
  // Lower-cased within the name buffer only.
  std::string name = source.substr(0, NAME_BUFFER - 1);
  std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(std::tolower(std::uint8_t(c))); });
  const char kind = name.size() > 1 ? name[1] : '\0';
  out = SNodeName{};
  if (kind == '0')
    out.m_Kind = CBFNode::KIND_ACTION;
  else
  {
    out.m_Kind = CBFNode::KIND_END;
    // '1' to '8' give groups 0 to 7. Any other character, or none at all, wraps to a value above
    // 7, which the constructor reports. The result can't be 255 (NO_ROUTE), as that would take a
    // '0', handled above.
    out.m_Group = std::uint8_t(kind - '1');
  }
  const std::size_t star = name.rfind('*');
  if (star == std::string::npos)
    return true;
  std::string rest = name.substr(star + 1);
  if (!rest.empty() && rest[0] >= '1' && rest[0] <= '9')
  {
    // A digit after the star is dropped from the action for both kinds, but sets the group only
    // for action points; an end point has its group already. Without a digit an action point stays
    // in group 0.
    if (out.m_Kind == CBFNode::KIND_ACTION)
      out.m_Group = std::uint8_t(rest[0] - '1');
    rest.erase(0, 1);
  }
  const std::size_t open = rest.find('\'');
  const std::size_t close = open == std::string::npos ? std::string::npos : rest.find('\'', open + 1);
  // Only the text between the first two quotes counts; without a closing quote the whole rest is
  // the action, quote included.
  out.m_sAction = close == std::string::npos ? rest : rest.substr(open + 1, close - open - 1);
  return true;
}

CBFGraph::CBFGraph(const Collision::CAnimatedObjectTemplate* model)
{
  if (!model || !model->isLoaded())
    return;
  m_fRadius = model->getRadius();
  std::vector<Vector3d> points;
  std::int32_t i = 0;
  for (const Collision::CConvex* object : model->getEmptyNodes())
  {
    // Counts every point object, also those skipped for their names, so a node's index is its
    // place in the model's own list.
    const std::int32_t index = i++;
    SNodeName name;
    if (!parseNodeName(object->getName(), name))
      continue;
    auto* node = new CBFNode(index);
    Math::Matrix4f frame;
    object->calcTransform(frame);
    node->m_fX = frame.m[3][0];
    node->m_fZ = frame.m[3][2];
    node->m_fHeading = _3DMath::Get2DAngle(frame.m[0][2], frame.m[0][0]);
    node->m_Kind = name.m_Kind;
    node->m_Group = name.m_Group;
    node->m_sAction = name.m_sAction;
    points.push_back(nodePosition(*object));
    // Only "!" points that lead the point list find their place.
    if (addNode(node) != index)
    {
      delete node;
      continue;
    }
    if (node->m_Kind == CBFNode::KIND_END)
    {
      m_EndPoints.push_back(node);
      if (node->m_Group > 7)
        CGlobalError::ms_pErr->message("CBFGraph", "%s: end point \"%s\" has a group no bot class serves",
                                       model->getFileName().c_str(), object->getName().c_str());
    }
    else if (!node->m_sAction.empty())
      m_ActionPoints.push_back(node);
  }
  std::int32_t edges = 0;
  for (std::size_t a = 0; a < points.size(); ++a)
    for (std::size_t b = a + 1; b < points.size(); ++b)
    {
      // Each unordered pair is tested once against every shape, so the cost grows with the square
      // of the number of points. A clear line then gives two edges of equal cost, one each way.
      if (isSegmentBlocked(points[a], points[b], *model))
        continue;
      const float cost = float(Math::length(points[b] - points[a]));
      for (auto [from, to] : {std::pair{b, a}, std::pair{a, b}})
      {
        auto* edge = new CGraphEdge<float>{std::int32_t(from), std::int32_t(to), edges++, cost};
        // The edge count shows whether the graph took the edge; one it did not take still belongs
        // to this code and is deleted.
        const std::int32_t before = getEdgeCount();
        addEdge(edge);
        if (getEdgeCount() == before)
          delete edge;
      }
    }
  for (const Collision::CConvex* shape : model->getNodes())
    if (std::int32_t part = 0; readPartNumber(shape->getName(), part))
      m_Parts.push_back(part);
}

// Tests each shape's bounding sphere first and its triangles only if the segment may touch that
// sphere.
bool CBFGraph::isSegmentBlocked(const Vector3d& a, const Vector3d& b, const Collision::CAnimatedObjectTemplate& model)
{
  for (const Collision::CConvex* shape : model.getNodes())
  {
    Math::Matrix4f frame;
    shape->calcTransform(frame);
    const Vector3d centre = Math::convert<double>(Math::transformPoint(shape->getCentre(), frame));
    const double r = shape->getRadius();
    const Vector3d toCentre = centre - a;
    // The quick rejection holds only with both ends outside the sphere; with an end inside, the
    // triangles are tested straight away.
    if (Math::length(toCentre) > r && Math::length(centre - b) > r)
    {
      const Vector3d d = b - a;
      const double l = Math::length(d);
      const Vector3d u = l > 0.0 ? d * (1.0 / l) : d;
      const double along = Math::dot(u, toCentre);
      // By Pythagoras, the squared distance from the centre to the line is |toCentre|² − along².
      // For a segment from (0,0,0) to (10,0,0), centre (5,3,0) and r = 2 it is 34 − 25 = 9 > 4, so
      // the shape is skipped. A centre projecting beyond either end is skipped as well, and so is
      // a zero-length segment, where l and along are both 0.
      if (Math::dot(toCentre, toCentre) - along * along > r * r || along < 0.0 || l <= along)
        continue;
    }
    std::vector<Vector3d> corners;
    corners.reserve(shape->getVertices().size());
    for (const Math::Vector3f& vertex : shape->getVertices())
      corners.push_back(Math::convert<double>(Math::transformPoint(vertex, frame)));
    Vector3d hit;
    for (const Collision::SConvexFace& face : shape->getFaces())
      if (_3DMath::LineCrossFace(corners[std::size_t(face.m_A)], corners[std::size_t(face.m_B)],
                                 corners[std::size_t(face.m_C)], a, b, hit))
        return true;
  }
  return false;
}

// A* search: g is the cost from the start, f adds the straight distance to the goal. frontier
// holds the best edge found into a node, tree the edge it was settled with. Equal start and target
// give a path of that one node.
bool CBFGraph::findPath(std::int32_t start, std::int32_t target, std::vector<CBFNode*>& path) const
{
  const std::int32_t count = getNodeCount();
  if (start < 0 || target < 0 || start >= count || target >= count || !m_Nodes[std::size_t(start)] ||
      !m_Nodes[std::size_t(target)])
    return false;
  std::vector<float> g(std::size_t(count), 0.0f), f(std::size_t(count), 0.0f);
  std::vector<const CGraphEdge<float>*> frontier(std::size_t(count), nullptr), tree(std::size_t(count), nullptr);
  CSearchHeap heap(std::size_t(count), f);
  const CBFNode& goal = *m_Nodes[std::size_t(target)];
  heap.insert(start);
  while (!heap.empty())
  {
    const std::int32_t n = heap.pop();
    tree[std::size_t(n)] = frontier[std::size_t(n)];
    // Stops when the target is popped, not when it is first seen, since a cheaper way may turn up
    // in between.
    if (n == target)
      break;
    for (const CGraphEdge<float>* edge : m_Lists[std::size_t(n)])
    {
      const std::size_t to = std::size_t(edge->m_iTo);
      const float cost = g[std::size_t(n)] + edge->m_Cost;
      const bool first = !frontier[to];
      // A node already seen is changed only by a cheaper way and only while unsettled, so
      // decreased is never called for a node that has left the heap.
      if (!first && !(cost < g[to] && !tree[to]))
        continue;
      const CBFNode& next = *m_Nodes[to];
      const float dx = next.m_fX - goal.m_fX, dz = next.m_fZ - goal.m_fZ;
      g[to] = cost;
      // Edge costs are 3D lengths and this estimate is flat, so it does not exceed the real
      // remaining cost. f must be written before the heap is told, because the heap compares
      // through it.
      f[to] = cost + std::sqrt(dx * dx + dz * dz);
      frontier[to] = edge;
      if (first)
        heap.insert(std::int32_t(to));
      else
        heap.decreased(std::int32_t(to));
    }
  }
  std::vector<std::int32_t> indices{target};
  // Walks back from the target along the settled edges. The test for start is needed because the
  // search can reach the start again over a returning edge and give it a tree edge too.
  while (indices.front() != start && tree[std::size_t(indices.front())])
    indices.insert(indices.begin(), tree[std::size_t(indices.front())]->m_iFrom);
  // Runs on failure as well: an unreached target is then appended alone, so callers must ignore
  // path when the result is false.
  for (std::int32_t index : indices)
    path.push_back(m_Nodes[std::size_t(index)]);
  return indices.front() == start;
}

void CBFGraph::appendLeg(const std::vector<CBFNode*>& path, const SBFPlacement& placement,
                         std::vector<SBFWaypoint>& route) const
{
  const float yaw = wrapOnce(placement.m_fYaw);
  const double c = std::cos(double(placement.m_fYaw)), s = std::sin(double(placement.m_fYaw));
  const std::size_t first = route.size();
  for (const CBFNode* node : path)
  {
    SBFWaypoint& point = route.emplace_back();
    // Rotates the node about the vertical axis by the static's yaw, then shifts it. Every waypoint
    // takes the static's own height.
    point.m_X = node->m_fX * c - node->m_fZ * s + placement.m_Position[0];
    point.m_Y = placement.m_Position[1];
    point.m_Z = node->m_fX * s + node->m_fZ * c + placement.m_Position[2];
    // The wrap matters because a waypoint heading above π means "none": 3.0 + 1.0 would read as no
    // heading, while −2.283 is the same direction.
    point.m_fHeading = wrapOnce(node->m_fHeading + yaw);
  }
  // Only the inner points of this leg get a radius of a fifth of the distance to the next point:
  // 30 gives 6, 3 is raised to 1 and 80 is cut to 10. The first and last points keep the default
  // of 1.
  for (std::size_t i = first + 1; i + 1 < route.size(); ++i)
  {
    const SBFWaypoint& here = route[i];
    const SBFWaypoint& next = route[i + 1];
    const double distance = std::sqrt((next.m_X - here.m_X) * (next.m_X - here.m_X) +
                                      (next.m_Y - here.m_Y) * (next.m_Y - here.m_Y) +
                                      (next.m_Z - here.m_Z) * (next.m_Z - here.m_Z));
    route[i].m_fRadius = std::clamp(float(0.2 * distance), 1.0f, 10.0f);
  }
}

std::uint8_t CBFGraph::buildRoute(CCrtRandom& random, const SBFPlacement& placement,
                                  std::vector<SBFWaypoint>& route) const
{
  const std::int32_t n = std::int32_t(m_EndPoints.size());
  // Scales a 15-bit draw to 0..n−1: with n = 3, a draw of 20000 gives 60000 >> 15 = 1. Both draws
  // are made even without end points.
  std::int32_t a = (random.next() * n) >> 15;
  std::int32_t b = (random.next() * n) >> 15;
  route.clear();
  if (n == 0)
    return NO_ROUTE;
  const std::uint8_t group = m_EndPoints[std::size_t(a)]->m_Group;
  std::vector<CBFNode*> stops;
  for (CBFNode* node : m_ActionPoints)
    if (node->m_Group == group)
      stops.push_back(node);
  // Moves to the next end point so that start and end differ; with a single end point the route
  // ends where it began.
  if (b == a)
    b = (b + 1) % n;
  const std::int32_t start = m_EndPoints[std::size_t(a)]->getIndex();
  const std::int32_t end = m_EndPoints[std::size_t(b)]->getIndex();
  // Visits half of the group's action points, rounded up: 5 stops give 3, 4 give 2.
  std::int32_t left = std::int32_t((stops.size() + 1) * 0.5);
  std::int32_t current = start;
  bool failed = false;
  for (;;)
  {
    std::int32_t next = end;
    if (failed)
      next = start;
    else if (!stops.empty() && left > 0)
    {
      const std::size_t k = std::size_t((random.next() * std::int32_t(stops.size())) >> 15);
      next = stops[k]->getIndex();
      // Removing the stop keeps it from being drawn twice on one route.
      stops.erase(stops.begin() + std::ptrdiff_t(k));
      --left;
    }
    std::vector<CBFNode*> path;
    if (!findPath(current, next, path))
    {
      // Edges run both ways, so the way back to the start never fails; were it to, no route.
      if ((current == start && next == end) || failed)
        return NO_ROUTE;
      // An unreachable goal is not replaced by another; the next pass leads from the current node
      // back to the start and ends the route there.
      failed = true;
      continue;
    }
    appendLeg(path, placement, route);
    const CBFNode& reached = *m_Nodes[std::size_t(next)];
    // Only the node a leg was aimed at can give an action, not those passed on the way. An end
    // point of another group gives none.
    if (!reached.m_sAction.empty() && reached.m_Group == group)
      route.back().m_sAction = reached.m_sAction;
    current = next;
    // Stops are action points and so never equal start or end; only arriving at an end point
    // finishes the route.
    if (next == end || next == start)
      return route.empty() ? NO_ROUTE : group;
  }
}
} // namespace SimulationSystem
