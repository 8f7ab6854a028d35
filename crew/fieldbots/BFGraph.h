#pragma once
// The navigation graph of a static model that field bots walk around: one node per "!" point
// object of the model's collision description, joined both ways by every straight segment that no
// shape of the description blocks; an A* search over it, and the routes bots walk: from an end
// point through action points of its group to another end point, in world space.
#include "base/PathGraph.h"
#include "interfaces/math/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

class CCrtRandom;

namespace Collision
{
class CAnimatedObjectTemplate;
}

namespace SimulationSystem
{
class CBFNode : public common::CGraphNode<float>
{
public:
  enum EKind : std::uint8_t
  {
    KIND_ACTION = 0,
    KIND_END = 1,
  };

  using common::CGraphNode<float>::CGraphNode;

  // Model frame.
  float m_fX = 0.0f;
  float m_fZ = 0.0f;
  std::string m_sAction;
  float m_fHeading = 0.0f;
  std::uint8_t m_Kind = KIND_ACTION;
  std::uint8_t m_Group = 0;
};

// One stop of a route, world space.
struct SBFWaypoint
{
  double m_X = 0.0, m_Y = 0.0, m_Z = 0.0;
  float m_fWait = 0.0f;
  float m_fRadius = 1.0f;
  // Above π: none.
  float m_fHeading = 0.0f;
  std::string m_sAction;
  std::uint8_t m_Dispatched = 0;
};

// Where a route's static stands: its position and yaw (its second orientation angle).
struct SBFPlacement
{
  double m_Position[3] = {};
  float m_fYaw = 0.0f;
};

class CBFGraph : public common::CPathGraph<CBFNode, common::CGraphEdge<float>>
{
public:
  static constexpr std::uint8_t NO_ROUTE = 255;
  static constexpr std::size_t NAME_BUFFER = 256;

  // What a point object's name makes of a node; false when it does not begin with "!".
  struct SNodeName
  {
    std::uint8_t m_Kind = CBFNode::KIND_ACTION;
    std::uint8_t m_Group = 0;
    std::string m_sAction;
  };
  static bool parseNodeName(const std::string& name, SNodeName& out);

  // Null or an unread template: an empty graph.
  explicit CBFGraph(const Collision::CAnimatedObjectTemplate* model);
  // A graph nobody cleared still frees its nodes and edges.
  ~CBFGraph() override { clear(); }

  // Whether the segment crosses a triangle of a shape of the model.
  static bool isSegmentBlocked(const Math::Vector<3, double>& start, const Math::Vector<3, double>& end,
                               const Collision::CAnimatedObjectTemplate& model);
  // Appends the nodes of the path from start to target; false when there is none.
  bool findPath(std::int32_t start, std::int32_t target, std::vector<CBFNode*>& path) const;
  // Fills route from a random end point through random action points of its group to another end
  // point, placed at the static; the route's group, or NO_ROUTE.
  std::uint8_t buildRoute(CCrtRandom& random, const SBFPlacement& placement, std::vector<SBFWaypoint>& route) const;

  float getRadius() const { return m_fRadius; }
  const std::vector<CBFNode*>& getEndPoints() const { return m_EndPoints; }
  const std::vector<CBFNode*>& getActionPoints() const { return m_ActionPoints; }
  const std::vector<std::int32_t>& getParts() const { return m_Parts; }

private:
  void appendLeg(const std::vector<CBFNode*>& path, const SBFPlacement& placement,
                 std::vector<SBFWaypoint>& route) const;

  float m_fRadius = 0.0f;
  std::vector<CBFNode*> m_EndPoints;
  std::vector<CBFNode*> m_ActionPoints;
  std::vector<std::int32_t> m_Parts;
};
} // namespace SimulationSystem
