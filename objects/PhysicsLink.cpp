#include "objects/PhysicsLink.h"

#include "collision/AnimatedObject.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/net/NetPacket.h"
#include "objects/ObjectWorld.h"
#include "base/RawBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// 1 / mass of a body at an arm along a direction; 0 for a body that does not give.
float inverseMassOf(CPhysicsBody* body, const Vec3f& arm, const Vec3f& direction)
{
  if (!body || body->isFrozen() || body->isNetworkReplica())
    return 0.0f;
  const float mass = body->getMass();
  if (!(mass > 0.0f))
    return 0.0f;
  const Vec3f turn = Math::cross(arm, direction);
  const Vec3f spun = Math::multiply(turn, body->getWorldInverseInertia());
  return 1.0f / mass + std::max(Math::dot(Math::cross(spun, arm), direction), 0.0f);
}
} // namespace

CPhysicsLink::CPhysicsLink(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType)
  : CPhysicsBody(gid, typeId, world, objectType)
{
}

bool CPhysicsLink::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CPhysicsBody::init(config, attr))
    return false;
  m_bNetworkTransfer = !config || config->GetVarBoolean("NetworkTransfer", true);
  return true;
}

bool CPhysicsLink::deinit()
{
  for (std::int32_t id : m_EndIds)
    if (CGameObject* end = id >= 0 && m_pWorld ? m_pWorld->getObject(id) : nullptr)
      end->removeListener(this, nullptr);
  return CPhysicsBody::deinit();
}

void CPhysicsLink::initNetChannels()
{
  initNetChannel(CH_LINK, this, &CPhysicsLink::onLinkPacket, NETMODE_STATE, true);
}

void CPhysicsLink::simulate(float step)
{
  CPhysicsBody::simulate(step);
  // A link made before its ends are known waits for them.
  if (m_bConnected && (m_EndIds[0] < 0 || m_EndIds[1] < 0))
  {
    setStateFlag(1);
    return;
  }
  if (!m_bLinkChanged || !m_bNetworkTransfer)
    return;
  const SChannel& channel = getChannel(CH_LINK);
  if (!channel.m_pPacket)
    return;
  writeLinkPacket(*channel.m_pPacket);
  send(channel, NET_TARGET_ALL, DELIVERY_MS);
  m_bLinkChanged = false;
}

CPhysicsBody* CPhysicsLink::getEndBody(int end) const
{
  const std::int32_t id = m_EndIds[end & 1];
  return id >= 0 && m_pWorld ? dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(id)) : nullptr;
}

bool CPhysicsLink::connect(CPhysicsBody* first, CPhysicsBody* second)
{
  return connect(first, -1, nullptr, second, -1, nullptr);
}

bool CPhysicsLink::connect(CPhysicsBody* first, std::int32_t firstConvex, const Vec3f* firstPoint,
                           CPhysicsBody* second, std::int32_t secondConvex, const Vec3f* secondPoint)
{
  if (!first || !second || first == second || first->getStateFlag() || second->getStateFlag() ||
      (first->isNetworkReplica() && second->isNetworkReplica()))
    return false;
  for (int end = 0; end < 2; ++end)
    if (CGameObject* old = getEndBody(end))
      old->removeListener(this, nullptr);
  CPhysicsBody* bodies[2] = {first, second};
  const std::int32_t convexes[2] = {firstConvex, secondConvex};
  const Vec3f* points[2] = {firstPoint, secondPoint};
  for (int end = 0; end < 2; ++end)
  {
    m_EndIds[end] = bodies[end]->getId();
    const bool valid = convexes[end] >= 0 && convexes[end] < convexCount(bodies[end]);
    m_EndConvex[end] = std::int16_t(valid ? convexes[end] : -1);
    m_EndPoints[end] = points[end] ? *points[end] : Vec3f{};
    bodies[end]->removeListener(nullptr, this);
  }
  m_bConnected = true;
  m_bLinkChanged = true;
  return true;
}

void CPhysicsLink::onObjectReleased(CGameObject* object)
{
  for (std::int32_t& id : m_EndIds)
    if (object && id == object->getId())
      id = -1;
}

int CPhysicsLink::addLinkContacts(CPhysicsBody*, CPhysicsBody*, SBodyContact*, int)
{
  return 0;
}

float CPhysicsLink::inverseMassAlong(const SBodyContact& record) const
{
  const Vec3f direction = record.m_Normal;
  float sum = 0.0f;
  CPhysicsBody* first = record.m_pOther == getEndBody(0) ? getEndBody(1) : getEndBody(0);
  if (first)
    sum += inverseMassOf(first, Math::convert<float>(record.m_Point - first->getWorldPosition()), direction);
  if (record.m_pOther)
    sum += inverseMassOf(record.m_pOther, Math::convert<float>(record.m_Point - record.m_pOther->getWorldPosition()),
                         direction);
  return sum;
}

Vec3f CPhysicsLink::correctionForce(const SBodyContact& record) const
{
  const float inverse = inverseMassAlong(record);
  if (!(inverse > 0.0f))
    return Vec3f{};
  // A contact force pushes its body along −normal.
  return record.m_Normal * (-record.m_fDepth / inverse);
}

Vec3f CPhysicsLink::dampingForce(const SBodyContact& record) const
{
  const float inverse = inverseMassAlong(record);
  if (!(inverse > 0.0f))
    return Vec3f{};
  float radius = 0.0f;
  for (int end = 0; end < 2; ++end)
    if (const CPhysicsBody* body = getEndBody(end))
      radius = std::max(radius, body->getShapeRadius(0));
  // Positive while the body moves along the normal, away from its partner.
  const float closing = Math::dot(record.m_Velocity - record.m_OtherVelocity, record.m_Normal);
  const float factor = radius > 0.0f ? 1.0f - 0.5f / radius * std::fabs(closing) : 1.0f;
  if (factor <= MIN_DAMPING)
    return Vec3f{};
  return record.m_Normal * (-closing / inverse * factor * IMPULSE_RATE);
}

void CPhysicsLink::writeLinkPacket(CNetPacket& packet) const
{
  std::uint8_t bytes[LINK_HEAD + 2 * LINK_POINT];
  std::uint8_t* at = bytes;
  std::uint8_t flags = 0;
  if (m_EndPoints[0] != Vec3f{})
    flags |= POINT_A;
  if (m_EndPoints[1] != Vec3f{})
    flags |= POINT_B;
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
  writeLinkData(packet);
  packet.close();
}

bool CPhysicsLink::onLinkPacket(CNetPacket* packet)
{
  if (!packet || !isNetworkReplica() || packet->sender() != getMyIndex() || !packet->data())
    return false;
  const std::uint8_t* at = packet->data();
  const int size = packet->size();
  if (size < LINK_HEAD)
    return false;
  const std::uint8_t flags = get<std::uint8_t>(at);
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
  if (!readLinkData(at, size - LINK_HEAD - points * LINK_POINT))
    return false;
  auto* first = m_pWorld ? dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(ids[0])) : nullptr;
  auto* second = m_pWorld ? dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(ids[1])) : nullptr;
  if (!first || !second || first == second)
    return false;
  for (int end = 0; end < 2; ++end)
    if (CGameObject* old = getEndBody(end))
      old->removeListener(this, nullptr);
  CPhysicsBody* bodies[2] = {first, second};
  for (int end = 0; end < 2; ++end)
  {
    m_EndIds[end] = ids[end];
    m_EndConvex[end] = convexes[end] >= 0 && convexes[end] < convexCount(bodies[end]) ? convexes[end] : -1;
    m_EndPoints[end] = ends[end];
    bodies[end]->removeListener(nullptr, this);
  }
  m_bConnected = true;
  return true;
}
} // namespace SimulationSystem
