/*
 * Holds a fixed placement, a matrix with its quaternion, and shares it over one network channel.
 * setOrientation stores angles, then setPosition finds the ground height and placeAt builds the
 * block from both, so the angles have to be set first. Changes raise m_PlacementDirty, which
 * simulate turns into a packet; on the receiving side readPlacement checks that packet before it
 * replaces the block. getWorldState answers the physics from the same block. The remaining methods
 * name damaged parts and queue hit and kill records for the damage component.
 */
#include "objects/StaticBody.h"

#include "collision/AnimatedObject.h"
#include "interfaces/common/CfgPool.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "interfaces/net/NetPacket.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace SimulationSystem
{
// Each branch starts from a component that the diagonal shows to be large. For a pure rotation r
// is then at least 1, so the division by r stays well conditioned; a scaled matrix is not
// normalised here.
void quaternionFromMatrix(const float m[16], float out[4])
{
  float& x = out[0];
  float& y = out[1];
  float& z = out[2];
  float& w = out[3];
  // Example: a heading of 90 degrees has diagonal 0, 1, 0 and m[2] = 1, m[8] = -1. The sum is 1, r
  // is about 1.414, and both w and y come out at about 0.707.
  if (m[0] + m[5] + m[10] >= 0.0f)
  {
    const float r = std::sqrt(m[0] + m[5] + m[10] + 1.0f);
    const float t = 0.5f / r;
    w = r / 2;
    x = (m[9] - m[6]) * t;
    y = (m[2] - m[8]) * t;
    z = (m[4] - m[1]) * t;
  }
  else if (m[0] >= m[5] && m[10] <= m[0])
  {
    const float r = std::sqrt(m[0] - (m[5] + m[10]) + 1.0f);
    const float t = 0.5f / r;
    x = r / 2;
    y = (m[1] + m[4]) * t;
    z = (m[2] + m[8]) * t;
    w = (m[9] - m[6]) * t;
  }
  else if (m[10] <= m[5])
  {
    // Headings past 120 degrees land here, as 1 + 2cos turns negative. At 180 degrees the diagonal
    // is -1, 1, -1, so r = 2, y = 1 and w = 0.
    const float r = std::sqrt(m[5] - (m[0] + m[10]) + 1.0f);
    const float t = 0.5f / r;
    y = r / 2;
    x = (m[1] + m[4]) * t;
    z = (m[6] + m[9]) * t;
    w = (m[2] - m[8]) * t;
  }
  else
  {
    const float r = std::sqrt(m[10] - (m[0] + m[5]) + 1.0f);
    const float t = 0.5f / r;
    z = r / 2;
    x = (m[2] + m[8]) * t;
    y = (m[6] + m[9]) * t;
    w = (m[4] - m[1]) * t;
  }
}

CStaticBody::CStaticBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType)
  : CPhysicsBody(gid, typeId, world, objectType)
{
  for (int i = 0; i < 16; ++i)
    m_Placement.m_Matrix[i] = i % 5 == 0 ? 1.0 : 0.0;
  m_Placement.m_Quaternion[0] = m_Placement.m_Quaternion[1] = m_Placement.m_Quaternion[2] = 0.0f;
  m_Placement.m_Quaternion[3] = 1.0f;
  setNetworkActive(true);
  // Collision category 8 and an empty mask: others test against statics, statics test nothing.
  m_ContactMask = 8;
  m_ControlState = 0;
}

bool CStaticBody::init(CFGREADER* config, const SObjectAttr* attr)
{
  // The damage setup runs only once the physics body has accepted the configuration.
  if (!CPhysicsBody::init(config, attr))
    return false;
  initFromConfig(config, this);
  return true;
}

bool CStaticBody::deinit()
{
  CDamage::deinit();
  return CPhysicsBody::deinit();
}

void CStaticBody::initNetChannels()
{
  // A body without a configuration still gets the channel; only an explicit "network" set to false
  // leaves it out.
  CFGREADER* config = getConfig();
  if (!config || config->GetVarBoolean("network", true))
    initNetChannel(CH_PLACEMENT, this, &CStaticBody::onPlacementPacket, NETMODE_STATE, true);
}

bool CStaticBody::onPlacementPacket(CNetPacket* packet)
{
  // Returns true even when readPlacement refuses the packet and keeps the old placement.
  readPlacement(packet);
  return true;
}

void CStaticBody::writePlacement(CNetPacket* packet)
{
  // The order and sizes must match readPlacement: 144 bytes of raw block, then 1 byte for the
  // enabled state, 145 in all.
  const std::uint8_t enabled = isEnabled() ? 1 : 0;
  packet->add(int(sizeof(m_Placement)), &m_Placement);
  packet->add(1, &enabled);
}

void CStaticBody::readPlacement(CNetPacket* packet)
{
  // A cut packet would leave a half-written matrix: nothing is taken unless all of it came.
  if (!packet || packet->remaining() < PLACEMENT_PACKET_SIZE)
    return;
  std::uint8_t enabled = 0;
  SStaticPlacement placement;
  packet->take(int(sizeof(placement)), &placement);
  packet->take(1, &enabled);
  // A placement with a non-finite number would poison every test against this body.
  const auto finite = [](auto v) { return std::isfinite(v); };
  if (!std::all_of(std::begin(placement.m_Matrix), std::end(placement.m_Matrix), finite) ||
      !std::all_of(std::begin(placement.m_Quaternion), std::end(placement.m_Quaternion), finite))
    return;
  // The placement is stored before the enabled state, so a body that gets switched on is already
  // at its new place.
  m_Placement = placement;
  if ((enabled != 0) != isEnabled())
    setEnabled(enabled != 0);
}

void CStaticBody::sendPlacement()
{
  const SChannel& channel = getChannel(CH_PLACEMENT);
  if (!channel.m_pPacket)
    return;
  // The packet has to be opened before the block is written and closed before it is sent.
  channel.m_pPacket->open();
  writePlacement(channel.m_pPacket);
  channel.m_pPacket->close();
  send(channel, NET_TARGET_ALL, DELIVERY_MS);
}

void CStaticBody::simulate(float step)
{
  CPhysicsBody::simulate(step);
  CDamage::update();
  // Tested after the base step and the damage update, so a change they mark still leaves in this
  // step. The flag starts at 1, which makes the first step send the initial placement.
  if (m_PlacementDirty)
    sendPlacement();
  // Cleared even when the channel has no packet and nothing was sent.
  m_PlacementDirty = 0;
}

void CStaticBody::setEnabled(bool enabled)
{
  const bool was = isEnabled();
  CPhysicsBody::setEnabled(enabled);
  // The base call above runs in any case, but an unchanged state causes no network traffic.
  if (was == enabled)
    return;
  // Switching off a body that is no replica is sent at once; other changes wait for the next
  // simulate. The immediate send leaves the flag alone, so a change already pending is sent again
  // by that step.
  if (isNetworkReplica() || enabled)
    m_PlacementDirty = 1;
  else
    sendPlacement();
}

// Only stores the angles: the matrix and quaternion keep the old heading until the next placeAt.
void CStaticBody::setOrientation(float a, float b, float c, float d)
{
  m_Orientation[0] = a;
  m_Orientation[1] = b;
  m_Orientation[2] = c;
  m_Orientation[3] = d;
}

bool CStaticBody::setPosition(double x, double, double z)
{
  MissionManagerSpace::MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  const MissionManagerSpace::DBLandscape* landscape = manager ? manager->getDBLandscape() : nullptr;
  // Without a world, manager or landscape the ground counts as height 0: (100, 500, 200) then ends
  // up at (100, 0, 200).
  placeAt(x, landscape ? landscape->getHeight(x, z, nullptr, HEIGHT_QUERY_FLAGS) : 0.0, z);
  return true;
}

void CStaticBody::placeAt(double x, double y, double z)
{
  float rotation[16] = {};
  rotation[0] = rotation[5] = rotation[10] = rotation[15] = 1.0f;
  // Only the heading turns the body; the other stored angles do not enter the matrix.
  const float s = std::sin(m_Orientation[1]);
  const float c = std::cos(m_Orientation[1]);
  rotation[0] = c;
  rotation[2] = s;
  rotation[8] = -s;
  rotation[10] = c;
  for (int i = 0; i < 16; ++i)
    m_Placement.m_Matrix[i] = rotation[i];
  // The position goes straight into the double matrix, so large world coordinates do not lose
  // precision in the float rotation array.
  m_Placement.m_Matrix[12] = x;
  m_Placement.m_Matrix[13] = y;
  m_Placement.m_Matrix[14] = z;
  quaternionFromMatrix(rotation, m_Placement.m_Quaternion);
}

void CStaticBody::getWorldState(SWorldState& state)
{
  state.m_Position = {m_Placement.m_Matrix[12], m_Placement.m_Matrix[13], m_Placement.m_Matrix[14]};
  state.m_Velocity = {};
  const float* q = m_Placement.m_Quaternion;
  state.m_Orientation = Quatf(q[0], q[1], q[2], q[3]);
  state.m_AngularVelocity = {};
  state.m_CenterOfMass = {};
  state.m_Inertia = {IMMOVABLE_MASS, IMMOVABLE_MASS, IMMOVABLE_MASS};
  state.m_fMass = IMMOVABLE_MASS;
}

void CStaticBody::syncCollisionShapes(const Vec3d* point, float radius, const Vec3f* reference)
{
  if (!m_MainShape)
    return;
  m_MainShape->setFlags(std::uint32_t(m_UpdateCount));
  if (m_ShapeSyncStamp < 0)
    CPhysicsBody::syncCollisionShapes(point, radius, reference);
}

std::string CStaticBody::getSubObjectName(std::int32_t missionObject, std::int16_t part)
{
  std::string name = getName();
  MissionManagerSpace::MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  auto* object = manager ? dynamic_cast<MissionManagerSpace::MDamageableStatic*>(
                             manager->getObjectByID(missionObject))
                         : nullptr;
  // An unknown id or another kind of object gives the plain name, without the suffix.
  if (!object)
    return name;
  // A configuration without "object_name" keeps the body's own name but still gets the suffix, as
  // in "Name[12,3]".
  CFGHandle config = CCFGPool::inst()->getConfig(object->getScript());
  if (config && config->GetVar("object_name"))
    name = config->GetVarString("object_name");
  // Wide enough for "[-2147483648,-32768]".
  char suffix[32];
  std::snprintf(suffix, sizeof(suffix), "[%d,%d]", int(missionObject), int(part));
  return name + suffix;
}

void CStaticBody::sendHitEvent(std::int32_t attacker, std::int32_t target, float damage, const double position[3],
                               std::int32_t subObject, std::int16_t part)
{
  queueDamageRecord(attacker, target, damage, position, subObject, part);
}

void CStaticBody::logEvent(std::int32_t attacker, std::int32_t target, const double position[3],
                           std::int32_t subObject, std::int16_t part)
{
  // The name comes from the target, not from this body. A target that is missing or no static
  // leaves it empty, and the kill record is queued all the same.
  CGameObject* object = m_pWorld ? m_pWorld->getObject(target) : nullptr;
  auto* body = dynamic_cast<CStaticBody*>(object);
  const std::string name = body ? body->getSubObjectName(subObject, part) : std::string();
  queueKillRecord(attacker, target, name.c_str(), position, subObject, part);
}
} // namespace SimulationSystem
