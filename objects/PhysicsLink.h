#pragma once
// The link body (ropes, cables): two end bodies, the convex and local point it holds on each, the
// impulse and force helpers the ropes build their constraints from, and its replication as the
// link state of channel 4.
#include "objects/Link.h"
#include "objects/PhysicsBody.h"

namespace SimulationSystem
{
class CPhysicsLink : public CPhysicsBody, public CLink
{
public:
  static constexpr int CH_LINK = 4;
  // Flags of the link state: the end's local point follows.
  static constexpr std::uint8_t POINT_A = 1;
  static constexpr std::uint8_t POINT_B = 2;
  // Flags, the two end ids and the two convex indices.
  static constexpr int LINK_HEAD = 1 + 4 + 4 + 2 + 2;
  static constexpr int LINK_POINT = 3 * 4;
  // A constraint force stands for this many impulses per second.
  static constexpr float IMPULSE_RATE = 50.0f;
  static constexpr float MIN_SEPARATION_FACTOR = 0.01f;

  CPhysicsLink(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType);
  ~CPhysicsLink() override;
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  // Stops listening to its ends.
  bool deinit() override;
  void initNetChannels() override;
  // Goes once an end id is −1; sends the link state when it is due.
  void simulate(float step) override;
  // A replica resolves the ends it received.
  void preProcessNetworkData(float step) override;
  // The owner sends the state again once an end has gone.
  void onBodyReleased(CGameObject* body) override;

  // False when a body is missing, attached to a parent or being removed, both are the same or
  // both are replicas. A convex index past the body's shapes becomes −1 (the body itself); a
  // null point leaves the one held.
  virtual bool attach(CPhysicsBody* first, std::int32_t firstConvex, const Vec3f* firstPoint,
                      CPhysicsBody* second, std::int32_t secondConvex, const Vec3f* secondPoint);
  // At the two bodies' origins.
  bool attach(CPhysicsBody* first, CPhysicsBody* second) { return attach(first, -1, nullptr, second, -1, nullptr); }
  // Constraint contacts of the link between the pair, written to at most free records; how many.
  virtual int buildConstraint(CPhysicsBody* first, CPhysicsBody* second, SBodyContact* records, int free);

  // World position of an end's point on its convex, or on its body when it holds none. The end
  // must be held.
  Vec3d getEndPoint(int end) const;
  // Both ends held, each updated twice, with shapes and a collidable convex when one is named.
  bool hasBothEnds() const;
  // What the stop impulse and the separation force of a constraint both need of the body and the
  // record's other body (at the second point, or the record's): worked out once for the two.
  struct SPairTerms
  {
    float m_fMass = 0.0f;   // effective, along the record's normal; 0 when neither body gives
    float m_fRadius = 0.0f; // the smaller shape radius
  };
  SPairTerms measurePair(CPhysicsBody* body, const SBodyContact& record, const Vec3d* second) const;
  // Along the record's normal: the impulse that stops the relative motion of the body and the
  // record's other body at the point (the other's at the second point); a separating motion
  // is softened and, fast enough, left alone.
  Vec3f computeStopImpulse(CPhysicsBody* body, const SBodyContact& record, const Vec3d* second) const
  {
    return computeStopImpulse(record, measurePair(body, record, second));
  }
  Vec3f computeStopImpulse(const SBodyContact& record, const SPairTerms& terms) const;
  // The force that pulls an overshoot held in the record's depth back within the separation
  // time, lessened as the relative speed nears twice the smaller shape radius per second.
  Vec3f computeSeparationForce(CPhysicsBody* body, const SBodyContact& record, const Vec3d* second) const
  {
    return computeSeparationForce(record, measurePair(body, record, second));
  }
  Vec3f computeSeparationForce(const SBodyContact& record, const SPairTerms& terms) const;

  void sendLinkState();
  // Replica side: from the owner only, exact size, finite points, ends the owner acts for.
  bool receiveLinkState(CNetPacket* packet);
  // The link state as sendLinkState builds it.
  void writeLinkState(CNetPacket& packet) const;

  std::int16_t getEndConvex(int end) const { return m_EndConvex[end & 1]; }
  const Vec3f& getEndLocalPoint(int end) const { return m_EndPoints[end & 1]; }
  float getSeparationTime() const { return m_fSeparationTime; }
  bool isNetworkTransfer() const { return m_bNetworkTransfer; }
  bool isStateDue() const { return m_bStateDue; }
  void setNetworkTransfer(bool transfer) { m_bNetworkTransfer = transfer; }

protected:
  // Bytes of a subclass after the link state; none for ropes.
  virtual void writeLinkPayload(CNetPacket&) const {}
  virtual bool readLinkPayload(const std::uint8_t*, int size) { return size == 0; }

  float m_fSeparationTime = 0.2f;
  float m_fSeparationOffset = 0.0f;
  float m_fSeparationGain = 1.0f;
  bool m_bNetworkTransfer = true;
  bool m_bStateDue = true;
  std::int16_t m_EndConvex[2] = {-1, -1};
  Vec3f m_EndPoints[2] = {};
};
} // namespace SimulationSystem
