#pragma once
// Ropes tie two bodies: a rope pulls its ends together through one constraint contact of the
// world's pair processing when it is taut, and its own body only follows the ends (at their
// midpoint, along the line between them, its stretch as an argument) so that clients can draw
// it. A wire is a thin rope that a body crossing it fast and heavy enough cuts; a rope segment
// is one link of a flexible rope's chain and shows how it bends at its two ends.
#include "effects/debris/SolidTrash.h"
#include "objects/PhysicsLink.h"

#include <cstdint>

namespace SimulationSystem
{
class CRope : public CPhysicsLink
{
public:
  static constexpr std::int32_t KIND_CONSTRAINT = CSolidTrash::LINK_CONTACT;
  // The spring's extension counts up to this much.
  static constexpr float MAX_EXTENSION = 1.0f;

  CRope(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void simulate(float step) override;
  void preProcessNetworkData(float step) override;
  void processNetPosition(SWorldState& state) override { getWorldState(state); }
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState& state) override;
  // The sphere about the rope's midpoint that its animated size spans.
  float getShapeRadius(int) const override { return getRopeRadius(); }
  Vec3f getShapeCenter(int) const override { return Vec3f{}; }
  using CPhysicsLink::attach;
  // Then, when the ends are farther apart than the rope is long, the lighter end is moved in.
  bool attach(CPhysicsBody* first, std::int32_t firstConvex, const Vec3f* firstPoint, CPhysicsBody* second,
              std::int32_t secondConvex, const Vec3f* secondPoint) override;
  int buildConstraint(CPhysicsBody* first, CPhysicsBody* second, SBodyContact* records, int free) override;
  // The rope's pose and size from its ends.
  virtual void updateShape();
  // The length, not shorter than the minimum; owners only.
  virtual void setLength(float length, bool apply);

  float getRopeRadius() const { return (m_fSizeWidth * m_fSize + m_fSizeStart) * 0.5f; }
  float getLength() const { return m_fLength; }
  float getMinLength() const { return m_fMinLength; }
  float getGrowFactor() const { return m_fGrow; }
  float getSpringK() const { return m_fSpringK; }
  void setSpringK(float k) { m_fSpringK = k; }
  float getSpringD() const { return m_fSpringD; }
  float getSize() const { return m_fSize; }
  float getSizeWidth() const { return m_fSizeWidth; }
  bool repositionsOnLink() const { return m_bReposition; }
  const Vec3d& getMidpoint() const { return m_Midpoint; }
  const Quatf& getRopeOrientation() const { return m_Orientation; }

protected:
  CRope(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType);
  // Without both ends the rope is inert and collides with nothing.
  bool beginShape();
  void setAxes(const Vec3f& x, const Vec3f& y, const Vec3f& z);
  Vec3f currentY() const;

  float m_fLength = 5.0f;
  float m_fMinLength = 0.0f;
  float m_fGrow = 1.2f;
  float m_fSpringK = 0.0f;
  float m_fSpringD = 1.0f;
  bool m_bReposition = true;
  bool m_bDebug = false;
  std::int32_t m_iSizeArg = 20;
  float m_fSizeStart = 0.0f;
  float m_fSizeWidth = 0.1f;
  float m_fSize = 0.0f;
  Quatf m_Orientation;
  Vec3d m_Midpoint{};
};

class CWireRope : public CRope
{
public:
  static constexpr std::int32_t CUT_BIT = 4;

  CWireRope(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void simulate(float step) override;
  void getWorldState(SWorldState& state) override;
  // The wire's convex goes to the point of the wire nearest the other body.
  void syncCollisionShapes(const Vec3d* point, float radius, const Vec3f* reference) override;
  std::uint16_t collideWithBody(CPhysicsBody* other, SBodyContact* results, std::uint16_t capacity) override;
  // A heavy, fast crossing cuts the wire.
  bool handleContact(const SBodyContact& contact, int count) override;
  // The partner's mass times its speed across the wire at the contact.
  float crossingImpulse(const SBodyContact& contact) const;
  // Kept as the requested length; applied at once only before the second update.
  void setLength(float length, bool apply) override;

  float getStress() const { return m_fStress; }
  float getSmoothedStress() const { return m_fSmoothedStress; }
  float getImpulseToDestroy() const { return m_fImpulseToDestroy; }
  float getThickness() const { return m_fThickness; }

private:
  float m_fThickness = 0.005f;
  float m_fImpulseToDestroy = 250000.0f;
  float m_fStress = 0.0f;
  float m_fSmoothedStress = 0.0f;
  float m_fRequested = 5.0f;
  bool m_bShapeOff = false;
};

class CRopeSeg : public CRope
{
public:
  CRopeSeg(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  // Segments are never moved on linking nor sent as links.
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void processNetPosition(SWorldState&) override {}
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void updateShape() override;

  float getBend(int i) const { return m_Bend[i]; }

private:
  // The far end point of another whole segment on the node at this end, or false.
  bool neighbourPoint(int end, Vec3d& point) const;

  // "RotArgs0" (far end), then "RotArgs1" (near end).
  std::int32_t m_RotArgs[4] = {};
  float m_Bend[4] = {0.5f, 0.5f, 0.5f, 0.5f};
};
} // namespace SimulationSystem
