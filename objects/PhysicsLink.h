#pragma once
// The link body (ropes, cables): two end bodies, the convex and local point it holds on each, its
// contacts for the world's pair processing, and its replication as the link packet of channel 4.
#include "objects/Link.h"
#include "objects/PhysicsBody.h"

namespace SimulationSystem
{
class CPhysicsLink : public CPhysicsBody, public CLink
{
public:
  static constexpr int CH_LINK = 4;
  // Flags of the link packet: the end's local point follows.
  static constexpr std::uint8_t POINT_A = 1;
  static constexpr std::uint8_t POINT_B = 2;
  // Flags, the two end ids and the two convex indices.
  static constexpr int LINK_HEAD = 1 + 4 + 4 + 2 + 2;
  static constexpr int LINK_POINT = 3 * 4;
  // The correction and damping forces act through this many impulses per second.
  static constexpr float IMPULSE_RATE = 50.0f;
  static constexpr float MIN_DAMPING = 0.01f;

  CPhysicsLink(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType);
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  // Stops listening to its ends.
  bool deinit() override;
  void initNetChannels() override;
  // Goes once an end it was tied to has gone; sends the link packet when it changed.
  void simulate(float step) override;

  // Ties the two bodies at their body origins.
  bool connect(CPhysicsBody* first, CPhysicsBody* second);
  // False when a body is missing or being removed, or both are replicas. A convex index past the
  // body's shapes becomes −1 (the body itself); a null point is the origin.
  virtual bool connect(CPhysicsBody* first, std::int32_t firstConvex, const Vec3f* firstPoint,
                       CPhysicsBody* second, std::int32_t secondConvex, const Vec3f* secondPoint);
  // GID of end 0 or 1, −1 when that end is gone.
  std::int32_t getEndId(int end) const { return m_EndIds[end & 1]; }
  std::int32_t getEndConvex(int end) const { return m_EndConvex[end & 1]; }
  const Vec3f& getEndLocalPoint(int end) const { return m_EndPoints[end & 1]; }
  CPhysicsBody* getEndBody(int end) const;
  void onObjectReleased(CGameObject* object) override;
  // Contacts of the link between the pair, written to at most free records; how many.
  virtual int addLinkContacts(CPhysicsBody* first, CPhysicsBody* second, SBodyContact* records, int free);
  // Along the record's normal, on its first body: the impulse per second that closes the
  // overshoot held in its depth within a second, of both bodies' masses and inertias.
  Vec3f correctionForce(const SBodyContact& record) const;
  // The force that stops the ends' relative motion along the normal within a step, lessened as
  // the closing speed nears twice the larger end's shape radius per second.
  Vec3f dampingForce(const SBodyContact& record) const;

  bool isNetworkTransfer() const { return m_bNetworkTransfer; }
  void setNetworkTransfer(bool transfer) { m_bNetworkTransfer = transfer; }
  void writeLinkPacket(CNetPacket& packet) const;
  bool onLinkPacket(CNetPacket* packet);

protected:
  // Bytes of a subclass after the link's own; none for ropes.
  virtual void writeLinkData(CNetPacket&) const {}
  virtual bool readLinkData(const std::uint8_t*, int size) { return size == 0; }
  // 1 / the pair's mass along the direction at the two points.
  float inverseMassAlong(const SBodyContact& record) const;

  std::int32_t m_EndIds[2] = {-1, -1};
  std::int16_t m_EndConvex[2] = {-1, -1};
  Vec3f m_EndPoints[2] = {};
  bool m_bNetworkTransfer = true;
  bool m_bConnected = false;
  bool m_bLinkChanged = false;
};
} // namespace SimulationSystem
