#pragma once
// A flexible rope builds itself, once both its ends are ready, out of a chain of node bodies
// joined by rope segments; its own constraint between the ends stays in force. The nodes are
// solid debris that do not count against the debris budget and resist bending by following the
// motion of the bodies beside them.
#include "effects/debris/Rope.h"
#include "effects/debris/SolidTrash.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SimulationSystem
{
class CFlexRope : public CRope
{
public:
  static constexpr std::int32_t MIN_SEGMENTS = 2;
  static constexpr std::int32_t MAX_SEGMENTS = 8;
  // A segment is this much of its share of the rope.
  static constexpr float SEGMENT_SHARE = 0.8f;

  CFlexRope(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  // The nodes it made go with it; the segments go once an end is gone.
  bool deinit() override;
  // Builds the chain on the first update that finds both ends ready; draws nothing itself.
  void updateShape() override;

  std::int32_t getSegmentCount() const { return m_iSegments; }
  const std::vector<std::int32_t>& getNodes() const { return m_Nodes; }
  const std::vector<std::int32_t>& getSegments() const { return m_Segments; }

private:
  void build();
  CRope* makeSegment(CPhysicsBody* first, std::int32_t firstConvex, const Vec3f* firstPoint, CPhysicsBody* second,
                     std::int32_t secondConvex, const Vec3f* secondPoint, float springK);

  std::int32_t m_iSegments = 4;
  std::string m_sNodePath;
  std::string m_sSegmentPath;
  std::vector<std::int32_t> m_Nodes;
  std::vector<std::int32_t> m_Segments;
  bool m_bBuilt = false;
};

class CRopeNode : public CSolidTrash
{
public:
  CRopeNode(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void simulate(float step) override;

  float getBendFriction() const { return m_fBendFriction; }

private:
  float m_fBendFriction = 1.0f;
};
} // namespace SimulationSystem
