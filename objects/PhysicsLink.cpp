/*
 * Ties two bodies together and supplies the impulse and force terms for constraints between them.
 * The tie is set by attach or, on a replica, by receiveLinkState: end ids plus a convex index and
 * local point per end, which getEndPoint turns into a world position. measurePair works out the
 * effective mass and radius that computeStopImpulse and computeSeparationForce both take. On the
 * sending side m_bStateDue is raised by attach and onBodyReleased, tested by simulate and cleared
 * by sendLinkState. writeLinkState and receiveLinkState must keep the same byte order.
 */
#include "objects/PhysicsLink.h"

#include "collision/AnimatedObject.h"
#include "collision/ConvexInstance.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/net/NetPacket.h"
#include "objects/ObjectWorld.h"
#include "base/RawBytes.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
using RawBytes::put;
using RawBytes::get;

int convexCount(const CPhysicsBody* body)
{
  const Collision::CAnimatedObject* shape = body->getMainShape();
  return shape ? shape->getInstanceCount() : 0;
}

// 1 / mass of a body at a world point along a unit direction; 0 for a body that does not give.
// The turning part uses the world inverse inertia: with the inertia itself a heavy body would
// count as light.
float inverseMassOf(CPhysicsBody* body, const Vec3d& point, const Vec3f& direction)
{
  if (!body || body->isFrozen() || body->isNetworkReplica())
    return 0.0f;
  const float mass = body->getMass();
  // Written as a negation so that a NaN mass is refused along with zero and negative ones.
  if (!(mass > 0.0f))
    return 0.0f;
  const Vec3d cog = Math::transformPoint(Math::convert<double>(body->getCenterOfMass()), body->getWorldMatrix());
  const Vec3f arm = Math::convert<float>(point - cog);
  // A unit impulse along direction changes the spin by cross(arm, direction) times the inverse
  // inertia; crossing that with arm gives the velocity gained at the point, and its share along
  // direction adds to 1 / mass. At the center of mass arm is zero, so a mass of 2 gives 0.5. The
  // floor at 0 stops rounding from lowering the sum.
  const Vec3f spun = Math::multiply(Math::cross(arm, direction), body->getWorldInverseInertia());
  return 1.0f / mass + std::max(Math::dot(Math::cross(spun, arm), direction), 0.0f);
}
} // namespace

CPhysicsLink::CPhysicsLink(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType)
  : CPhysicsBody(gid, typeId, world, objectType), CLink(world)
{
}

CPhysicsLink::~CPhysicsLink() = default;

bool CPhysicsLink::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CPhysicsBody::init(config, attr))
    return false;
  m_bNetworkTransfer = !config || config->GetVarBoolean("NetworkTransfer", true);
  // A link answers no contact of its own; a rope that shows itself takes part again once it has
  // its shape.
  m_NoPhysics = 1;
  return true;
}

bool CPhysicsLink::deinit()
{
  releaseEnds();
  return CPhysicsBody::deinit();
}

void CPhysicsLink::initNetChannels()
{
  initNetChannel(CH_LINK, this, &CPhysicsLink::receiveLinkState, NETMODE_STATE, true);
}

void CPhysicsLink::simulate(float step)
{
  CPhysicsBody::simulate(step);
  // Also a link never tied: the owner removes it.
  if (m_EndIds[0] == -1 || m_EndIds[1] == -1)
  {
    // The return below also keeps a link on its way out from sending its state.
    setStateFlag(1);
    return;
  }
  if (m_bStateDue && m_bNetworkTransfer)
    sendLinkState();
}

void CPhysicsLink::preProcessNetworkData(float step)
{
  CPhysicsBody::preProcessNetworkData(step);
  resolveEnds();
}

void CPhysicsLink::onBodyReleased(CGameObject* body)
{
  CLink::onBodyReleased(body);
  // A replica takes its state from the network, so it has nothing to announce.
  if (!isNetworkReplica())
    m_bStateDue = true;
}

bool CPhysicsLink::attach(CPhysicsBody* first, std::int32_t firstConvex, const Vec3f* firstPoint,
                          CPhysicsBody* second, std::int32_t secondConvex, const Vec3f* secondPoint)
{
  // The refusals come before the first write, so a failed attach leaves the link as it was.
  if (!first || !second || first == second || first->getStateFlag() || second->getStateFlag() ||
      first->getParentBody() || second->getParentBody() ||
      (first->isNetworkReplica() && second->isNetworkReplica()))
    return false;
  const CPhysicsBody* bodies[2] = {first, second};
  const std::int32_t convexes[2] = {firstConvex, secondConvex};
  const Vec3f* points[2] = {firstPoint, secondPoint};
  for (int end = 0; end < 2; ++end)
  {
    const bool valid = convexes[end] >= 0 && convexes[end] < convexCount(bodies[end]);
    m_EndConvex[end] = std::int16_t(valid ? convexes[end] : -1);
    if (points[end])
      m_EndPoints[end] = *points[end];
  }
  setEnds(first->getId(), second->getId());
  m_bStateDue = true;
  return true;
}

int CPhysicsLink::buildConstraint(CPhysicsBody*, CPhysicsBody*, SBodyContact*, int)
{
  return 0;
}

Vec3d CPhysicsLink::getEndPoint(int end) const
{
  end &= 1;
  const CPhysicsBody* body = m_pEndBodies[end];
  if (!body)
    return Vec3d{};
  // A received index is stored without being compared with the shape, so the range is checked
  // here, and the body's own matrix serves when it does not fit.
  const std::int16_t convex = m_EndConvex[end];
  const Collision::CAnimatedObject* shape = body->getMainShape();
  const Mat4d& matrix = convex >= 0 && shape && convex < shape->getInstanceCount()
                          ? shape->getInstance(convex)->getMatrix()
                          : body->getWorldMatrix();
  // A zero point is the matrix origin, so the translation row is the answer without a transform.
  if (m_EndPoints[end] == Vec3f{})
    return matrix.getRow3(3);
  return Math::transformPoint(Math::convert<double>(m_EndPoints[end]), matrix);
}

bool CPhysicsLink::hasBothEnds() const
{
  for (int end = 0; end < 2; ++end)
  {
    const CPhysicsBody* body = m_pEndBodies[end];
    const Collision::CAnimatedObject* shape = body ? body->getMainShape() : nullptr;
    if (!shape || body->getUpdateCount() <= 1)
      return false;
    const std::int16_t convex = m_EndConvex[end];
    // The range test must come before getInstance; −1 skips both, as it names the body itself.
    if (convex != -1 && (convex < 0 || convex >= shape->getInstanceCount() || !shape->getInstance(convex)->isCollidable()))
      return false;
  }
  return true;
}

CPhysicsLink::SPairTerms CPhysicsLink::measurePair(CPhysicsBody* body, const SBodyContact& record,
                                                   const Vec3d* second) const
{
  const Vec3f direction = -record.m_Normal;
  CPhysicsBody* other = record.m_pOther;
  SPairTerms terms;
  // Inverse masses add: two bodies giving 0.5 each make k = 1 and an effective mass of 1. A null,
  // frozen or replica body adds 0 and so counts as immovable; if both add 0, the mass stays 0 and
  // so do the impulse and the force.
  const float k =
    inverseMassOf(body, record.m_Point, direction) + inverseMassOf(other, second ? *second : record.m_Point, direction);
  terms.m_fMass = k != 0.0f ? 1.0f / k : 0.0f;
  terms.m_fRadius = body ? body->getShapeRadius(0) : 0.0f;
  if (other)
    terms.m_fRadius = std::min(terms.m_fRadius, other->getShapeRadius(0));
  return terms;
}

Vec3f CPhysicsLink::computeStopImpulse(const SBodyContact& record, const SPairTerms& terms) const
{
  float s = Math::dot(record.m_Velocity - record.m_OtherVelocity, record.m_Normal);
  // A negative s is a separating motion. Its correction is halved and fades to nothing at a speed
  // of a fifth of the radius: with radius 1 and s = −0.1, soften is 0.5 and s becomes −0.025. A
  // radius of 0 gives no correction here, while an approaching motion is stopped in full.
  if (s < 0.0f)
  {
    const float radius = terms.m_fRadius;
    const float soften = radius > 0.0f ? std::clamp(1.0f - std::fabs(s) * 5.0f / radius, 0.0f, 1.0f) : 0.0f;
    s *= 0.5f * soften;
  }
  if (s == 0.0f)
    return Vec3f{};
  return -record.m_Normal * (s * terms.m_fMass);
}

Vec3f CPhysicsLink::computeSeparationForce(const SBodyContact& record, const SPairTerms& terms) const
{
  const float radius = terms.m_fRadius;
  if (!(radius > 0.0f) || terms.m_fMass == 0.0f)
    return Vec3f{};
  const float a = std::fabs(Math::dot(record.m_Velocity - record.m_OtherVelocity, record.m_Normal));
  // The speed counts in either direction. With radius 0.5 and a = 0.25, reach is 0.25 and u is
  // 0.75; at a = 1, twice the radius, reach is 1 and no force is left.
  const float reach = 0.5f / radius * a;
  const float u = 1.0f - reach;
  if (reach >= 1.0f || !(u > MIN_SEPARATION_FACTOR))
    return Vec3f{};
  // With the default offset, gain and time the factor before the mass is 8 * 9.8 / 0.2 = 392, so
  // mass 2, depth 0.1 and u = 0.75 give 58.8. The depth is capped at 2 so that a large overshoot
  // cannot raise the force without bound.
  const float f = (m_fSeparationOffset + 8.0f) * m_fSeparationGain * 9.8f * terms.m_fMass / m_fSeparationTime *
                  std::min(record.m_fDepth, 2.0f) * u;
  return -record.m_Normal * f;
}

void CPhysicsLink::sendLinkState()
{
  const SChannel& channel = getChannel(CH_LINK);
  // m_bStateDue stays set on this path, so a later simulate tries again.
  if (!channel.m_pPacket)
    return;
  writeLinkState(*channel.m_pPacket);
  send(channel, NET_TARGET_ALL, DELIVERY_MS);
  m_bStateDue = false;
}

void CPhysicsLink::writeLinkState(CNetPacket& packet) const
{
  std::uint8_t bytes[LINK_HEAD + 2 * LINK_POINT];
  std::uint8_t* at = bytes;
  std::uint8_t flags = 0;
  // A zero point is left out, since the reader starts from zero points. The state takes 13 bytes
  // without points, 25 with one and 37 with both.
  for (int end = 0; end < 2; ++end)
    if (Math::dot(m_EndPoints[end], m_EndPoints[end]) > 0.0f)
      flags |= end ? POINT_B : POINT_A;
  put<std::uint8_t>(at, flags);
  put<std::int32_t>(at, m_EndIds[0]);
  put<std::int32_t>(at, m_EndIds[1]);
  put<std::int16_t>(at, m_EndConvex[0]);
  put<std::int16_t>(at, m_EndConvex[1]);
  for (int end = 0; end < 2; ++end)
    if (flags & (end ? POINT_B : POINT_A))
      for (int i = 0; i < 3; ++i)
        put<float>(at, m_EndPoints[end][i]);
  packet.open();
  packet.add(int(at - bytes), bytes);
  writeLinkPayload(packet);
  packet.close();
}

bool CPhysicsLink::receiveLinkState(CNetPacket* packet)
{
  if (!packet || !isNetworkReplica() || packet->sender() != getMyIndex() || !packet->data())
    return false;
  const std::uint8_t* at = packet->data();
  const int size = packet->size();
  // The fixed head must be present before any get, because get reads from the raw pointer without
  // knowing the size.
  if (size < LINK_HEAD)
    return false;
  const std::uint8_t flags = get<std::uint8_t>(at);
  // The flags decide the length: POINT_B alone needs 13 + 12 = 25 bytes. An unknown flag bit
  // refuses the packet.
  const int points = ((flags & POINT_A) ? 1 : 0) + ((flags & POINT_B) ? 1 : 0);
  if ((flags & ~(POINT_A | POINT_B)) != 0 || size < LINK_HEAD + points * LINK_POINT)
    return false;
  std::int32_t ids[2];
  std::int16_t convexes[2];
  Vec3f ends[2] = {};
  ids[0] = get<std::int32_t>(at);
  ids[1] = get<std::int32_t>(at);
  convexes[0] = get<std::int16_t>(at);
  convexes[1] = get<std::int16_t>(at);
  for (int end = 0; end < 2; ++end)
    if (flags & (end ? POINT_B : POINT_A))
      for (int i = 0; i < 3; ++i)
        if (!std::isfinite(ends[end][i] = get<float>(at)))
          return false;
  // The owner ties only its own bodies.
  for (std::int32_t id : ids)
    if (id < 0 || !senderActsFor(m_pWorld, packet->sender(), id))
      return false;
  // The payload reader receives exactly the bytes that remain; the base one accepts only 0, so
  // trailing bytes refuse the packet. It runs before the ends are written, so a refusal leaves
  // them unchanged.
  if (!readLinkPayload(at, size - LINK_HEAD - points * LINK_POINT))
    return false;
  // An end held on another body lets it go; the received id is resolved at the next replica
  // step, also when its body does not exist yet.
  for (int end = 0; end < 2; ++end)
  {
    if (m_pEndBodies[end] && m_pEndBodies[end]->getId() != ids[end])
      releaseEnd(end);
    m_EndIds[end] = ids[end];
    m_EndConvex[end] = convexes[end];
    // A point missing from the packet becomes zero here, unlike in attach, where a null point
    // keeps the old one.
    m_EndPoints[end] = ends[end];
  }
  return true;
}
} // namespace SimulationSystem
