/*
 * Places and animates a parachute canopy from the motion of the body that owns it. Both simulate()
 * and preProcessNetworkData() look the owner up by id and pass it to stateStep(), which runs the
 * state machine: while the canopy is open, follow() hangs it on a point trailing the owner, and
 * once the owner is slow, collapse() tips it onto the ground. Hits and contacts lower
 * m_fIntegrity, simulate() derives m_Damaged from the health, and the canopy packet carries that
 * flag with the owner id. getWorldState() reports the resulting position, axes and velocity.
 */
#include "effects/scenery/Parachute.h"

#include "crew/character/CharacterAnimator.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/Mission.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/net/NetPacket.h"
#include "objects/DistortedHeightProperty.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"
#include "objects/RotationHelpers.h"
#include "objects/WindForce.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr std::uint16_t PARACHUTE_ALL_PEERS = 0xFFFF;
constexpr int PARACHUTE_SEND_VALUE = 500;
// The three smoothing factors are shares of the remaining difference taken per step, not per
// second, so changing the step rate changes how fast the canopy reacts.
constexpr float VELOCITY_SMOOTHING = 0.1f;
constexpr float COLLAPSE_SMOOTHING = 0.01f;
constexpr double SINK_SMOOTHING = 0.04;
constexpr double LIE_HEIGHT = 0.1;
constexpr double SETTLED_GAP = 0.05;
constexpr float CLOSE_SHARE = 1.15f;
constexpr float MIN_ANGLE = 0.001f;
constexpr float MIN_CLOSE_TIME = 0.1f;
constexpr float MIN_STRINGS = 1.0f;
constexpr float DEAD_HEALTH = 0.01f;
constexpr unsigned SUMMER_MODE = 1;
constexpr unsigned WINTER_MODE = 5;
constexpr std::uint16_t ANIMATOR_FLAGS = 512;

using Vec3 = Math::Vector<3, float>;

// A zero vector comes back unchanged instead of dividing by zero; angleBetween() relies on this to
// recognise a missing axis.
Vec3 normalizedOr(const Vec3& v)
{
  const float size = Math::length(v);
  return size > 0.0f ? v / size : v;
}

// v turned by angle about the unit axis.
Vec3 turned(const Vec3& v, const Vec3& axis, float angle)
{
  const float c = std::cos(angle), s = std::sin(angle);
  return v * c + Math::cross(axis, v) * s + axis * (Math::dot(axis, v) * (1.0f - c));
}

// The angle from a to b and the axis that turns a towards b.
float angleBetween(const Vec3& a, const Vec3& b, Vec3& axis)
{
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN, hence
  // the clamp.
  const float angle = std::acos(std::clamp(Math::dot(normalizedOr(a), normalizedOr(b)), -1.0f, 1.0f));
  axis = normalizedOr(Math::cross(a, b));
  // Parallel and opposite vectors have no cross product to turn about, so X stands in as the axis.
  // Opposite vectors still return their angle of about pi.
  if (angle <= MIN_ANGLE || Math::lengthSquared(axis) == 0.0f)
  {
    axis = {1.0f, 0.0f, 0.0f};
    return angle <= MIN_ANGLE ? 0.0f : angle;
  }
  return angle;
}
} // namespace

CParachute::CParachute(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_PARACHUTE)
{
}

// Defined here because the header only forward-declares CCharacterAnimator, and unique_ptr needs
// the complete type to delete it.
CParachute::~CParachute() = default;

bool CParachute::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CPhysicsBody::init(config, attr))
    return false;
  initFromConfig(config, this);
  if (config)
  {
    const char* animator = config->GetVarString("animator", "");
    if (*animator)
      m_pAnimator = std::make_unique<CCharacterAnimator>(animator);
    // StringsLength and MaxCloseTime are both divisors in collapse(), so each gets a lower bound
    // above zero.
    m_fStringsLength = std::max(config->GetVarFloat("StringsLength", 8.4f), MIN_STRINGS);
    m_fRadius = config->GetVarFloat("Radius", 3.4f);
    const float close = config->GetVarFloat("MaxCloseTime", 5.0f);
    m_fMaxCloseTime = close > MIN_CLOSE_TIME ? close : MIN_CLOSE_TIME;
    // Used as a row index into the owner's matrix, so it must stay within 0 to 2.
    m_iOrientationAxe = std::clamp(config->GetVarInt("OrientationAxe", 0), 0, 2);
  }
  setNetworkActive(true);
  m_ImageAttrs |= IA_CANOPY;
  MissionManagerSpace::MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  const MissionManagerSpace::Mission* mission = manager ? manager->getMission() : nullptr;
  // Any season other than "su", and a world without a mission, gets the winter mode.
  m_uLandscapeMode = mission && mission->getSeasonPrefix() == "su" ? SUMMER_MODE : WINTER_MODE;
  return true;
}

bool CParachute::deinit()
{
  CDamage::deinit();
  m_pAnimator.reset();
  return CPhysicsBody::deinit();
}

void CParachute::initNetChannels()
{
  initNetChannel(CH_CANOPY, this, &CParachute::onCanopyPacket, NETMODE_STATE, true);
}

bool CParachute::setPosition(double x, double y, double z)
{
  m_Position = {x, y, z};
  // Starting the trail 1 above the canopy gives the first follow() an upward direction to hang
  // along.
  m_Trail = m_Position + Vec3d{0.0, 1.0, 0.0};
  return true;
}

void CParachute::setOwner(std::int32_t id)
{
  m_iOwnerId = id;
  CPhysicsBody* owner = findOwner().m_pBody;
  CDamage* damage = owner ? owner->getDamage() : nullptr;
  setDamageMode(damage ? damage->getDamageMode() : 0);
}

CParachute::SOwner CParachute::findOwner() const
{
  const CGameObject* object = m_pWorld && m_iOwnerId >= 0 ? m_pWorld->getObject(m_iOwnerId) : nullptr;
  // An id that resolves to nothing yields an empty SOwner, which callers detect by its null body.
  if (!object)
    return {};
  // The casts are made again only for another object under the id.
  if (object != m_pOwnerObject || typeid(*object) != *m_pOwnerType)
  {
    m_pOwnerObject = object;
    m_pOwnerType = &typeid(*object);
    auto* body = dynamic_cast<CPhysicsBody*>(const_cast<CGameObject*>(object));
    m_Owner = {body, dynamic_cast<const CParachuteHook*>(body), dynamic_cast<const CWindForce*>(body)};
  }
  return m_Owner;
}

void CParachute::simulate(float step)
{
  // Remembered before the health is read again, so that a change of the torn flag triggers exactly
  // one send.
  const std::uint8_t wasDamaged = m_Damaged;
  const SOwner owner = findOwner();
  CDamage::update();
  m_Damaged = getHealth() < DEAD_HEALTH ? 1 : 0;
  if ((m_UpdateCount == 1 || m_Damaged != wasDamaged) && !isNetworkReplica())
  {
    const SChannel& channel = getChannel(CH_CANOPY);
    if (CNetPacket* packet = channel.m_pPacket)
    {
      writeCanopyPacket(*packet);
      send(channel, PARACHUTE_ALL_PEERS, PARACHUTE_SEND_VALUE);
    }
  }
  stateStep(owner, step);
  if (!owner.m_pBody)
    setStateFlag(1);
}

void CParachute::preProcessNetworkData(float step)
{
  // Runs the state step alone: no damage update and no sending, so m_Damaged keeps the value that
  // readCanopyPacket() stored.
  stateStep(findOwner(), step);
}

void CParachute::stateStep(const SOwner& owner, float dt)
{
  m_fLastStep = dt;
  const Vec3f velocity = owner.m_pBody ? owner.m_pBody->getWorldVelocity() : Vec3f{};
  switch (m_iState)
  {
  // A new canopy becomes open within the same step and is placed at once if it has an owner.
  case CS_NEW:
    play("open");
    m_iState = CS_OPEN;
    if (owner.m_pBody)
      follow(owner, velocity, dt);
    break;
  case CS_OPEN:
    if (owner.m_pBody)
      follow(owner, velocity, dt);
    // A missing owner reads as zero velocity, so it is tested first; otherwise it would pass for a
    // landing. The tear is looked at only while the owner is still moving, so a landing in the
    // same step takes precedence.
    if (!owner.m_pBody || Math::length(velocity) >= LANDED_SPEED)
    {
      if (m_Damaged)
      {
        play("damage");
        m_iState = CS_DAMAGED;
      }
      break;
    }
    // collapse() takes a zero m_fCollapseAngle to mean that the angle is not measured yet.
    m_fCollapseAngle = m_fTurnedAngle = m_fCollapseSpeed = 0.0f;
    m_bClosePlayed = false;
    m_iState = CS_CLOSING;
    break;
  case CS_CLOSING:
  case CS_DAMAGED_CLOSING:
    collapse(dt);
    break;
  case CS_DAMAGED:
    if (owner.m_pBody)
    {
      follow(owner, velocity, dt);
      if (Math::length(velocity) < LANDED_SPEED)
      {
        play("damage_close");
        m_iState = CS_DAMAGED_CLOSING;
      }
    }
    break;
  default:
    break;
  }
  // Updated after the state switch, so a clip started in this step already advances in it.
  if (m_pAnimator)
    m_pAnimator->update(dt);
}

void CParachute::follow(const SOwner& owner, const Vec3f& velocity, float dt)
{
  const Vec3d h = owner.m_pHook ? owner.m_pHook->getHookPoint() : owner.m_pBody->getWorldPosition();
  const Vec3d v = Math::convert<double>(velocity);
  // With a wind part the trail sees the velocity relative to the air, which leans the canopy
  // downwind; the canopy's position still uses the full velocity.
  const Vec3d w = owner.m_pWind ? v - owner.m_pWind->getWindVelocity() : v;
  const Vec3d next = h + v * double(dt);
  Vec3d e = m_Trail - (h + w * double(dt));
  const double size = Math::length(e);
  // The trailing point stays put in the world until it is more than 6 away, then it is pulled
  // along like the end of a rope. An offset of length 8 is scaled by 6 / 8 = 0.75.
  if (size * size > MAX_TRAIL * MAX_TRAIL)
    m_Trail = next + e * (MAX_TRAIL / size);
  const Vec3 d = Math::convert<float>(size > 0.0 ? e / size : e);
  const Vec3 a = Math::convert<float>(owner.m_pBody->getWorldMatrix().getRow3(m_iOrientationAxe));
  const Vec3 s = normalizedOr(Math::cross(a, d));
  // Row 1 points along the trail, row 2 is square to it and to the chosen owner axis, and row 0 is
  // that owner axis with its part along the trail removed.
  const Vec3 rows[3] = {Math::cross(d, s), d, s};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      m_Axes.m[r][c] = rows[r][c];
  // Must run before m_Position is overwritten, as it measures the move from the old position. A
  // canopy at rest whose target moves at 5 reports 0.5 after one step.
  if (dt > 0.0f)
    m_Velocity += (Math::convert<float>((next - m_Position) / double(dt)) - m_Velocity) * VELOCITY_SMOOTHING;
  m_Position = next;
}

void CParachute::collapse(float dt)
{
  if (m_bSettled)
    return;
  const MissionManagerSpace::DBLandscape* landscape = getWorldLandscape(m_pWorld);
  // Without a landscape the ground is taken as height 0 with its normal straight up.
  float plane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  const double ground =
    landscape ? landscape->getHeight(m_Position.x, m_Position.y + 1.0, m_Position.z, plane, m_uLandscapeMode) : 0.0;
  const Vec3 n{plane[0], plane[1], plane[2]};
  Vec3 axis;
  // A torn canopy turns its row 1 towards the ground normal, while an intact one tips over until
  // row 0 points into the ground.
  const float angle = m_iState == CS_DAMAGED_CLOSING ? angleBetween(m_Axes.getRow3(1), n, axis)
                                                     : angleBetween(m_Axes.getRow3(0), -n, axis);
  // The first measured angle is kept as the whole turn to make; later steps only refresh the axis.
  if (m_fCollapseAngle == 0.0f)
    m_fCollapseAngle = angle;
  // The turning speed eases towards the rate that covers the angle in MaxCloseTime. For 1.5 rad
  // and 5 s that is 0.3 rad/s, of which the first step gains 1 %, or 0.003.
  m_fCollapseSpeed += (m_fCollapseAngle / m_fMaxCloseTime - m_fCollapseSpeed) * COLLAPSE_SMOOTHING;
  // Each step closes 4 % of the gap to the resting height, 0.1 above ground: from 5 above it, the
  // first step sinks 0.2.
  m_Position.y += (ground + LIE_HEIGHT - m_Position.y) * SINK_SMOOTHING;
  if (std::fabs(m_fCollapseAngle) > std::fabs(m_fTurnedAngle))
  {
    const float turn = m_fCollapseSpeed * dt;
    for (int r = 0; r < 3; ++r)
    {
      // All three rows turn by the same angle about the same axis, which keeps them square to each
      // other.
      const Vec3 row = turned(m_Axes.getRow3(r), axis, turn);
      for (int c = 0; c < 3; ++c)
        m_Axes.m[r][c] = row[c];
    }
    m_fTurnedAngle += turn;
  }
  else if (m_Position.y - (ground + LIE_HEIGHT) < SETTLED_GAP)
    m_bSettled = true;
  // The closing clip starts once the angle left to turn is near the half-angle of the cone formed
  // by canopy and strings. With radius 3.4 and strings 8.4 that is 1.15 * atan(0.405), about 0.44
  // rad.
  if (m_iState == CS_CLOSING && !m_bClosePlayed &&
      std::fabs(m_fCollapseAngle) - std::fabs(m_fTurnedAngle) < CLOSE_SHARE * std::atan(m_fRadius / m_fStringsLength))
  {
    play("close");
    m_bClosePlayed = true;
  }
  m_Velocity = {};
}

void CParachute::play(const char* name)
{
  // Starts the named clip on each channel marked automatic; the loop ends when getChannelByIndex()
  // returns false.
  if (!m_pAnimator)
    return;
  std::int32_t id = 0;
  bool automatic = false;
  for (std::size_t i = 0; m_pAnimator->getChannelByIndex(i, id, automatic); ++i)
    if (automatic)
      m_pAnimator->play(id, name, 1.0f);
}

std::int32_t CParachute::getHitMaterial(const Collision::CConvex*, const double*)
{
  return HIT_MATERIAL;
}

CDamage::SHitResult CParachute::processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                                           const double point[3], const float normal[3], const float velocity[3],
                                           std::int32_t key)
{
  // Hits count only in the open state. With damage mode on, each takes 0.125, so the eighth brings
  // a full integrity of 1 to 0.
  if (m_iState != CS_OPEN)
    return {};
  CDamage::processHit(attacker, path, part, point, normal, velocity, key);
  if (getDamageMode())
    m_fIntegrity = std::max(m_fIntegrity - HIT_DAMAGE, 0.0f);
  return {};
}

void CParachute::recordCollisionWith(const SBodyContact&, float)
{
  // Anything the open canopy runs into tears it.
  if (m_iState == CS_OPEN && getDamageMode())
    m_fIntegrity = 0.0f;
}

void CParachute::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  CPhysicsBody::getAnimationState(list);
  if (!m_pAnimator)
    return;
  // The share of the clip covered by the last step, times 1.5: at 30 frames per second, a 0.02
  // step and 90 frames it is 0.01.
  const float rate = 1.5f * m_pAnimator->getFrameRate() * m_fLastStep / m_pAnimator->getFrameCount();
  for (SAnimationVal entry : m_pAnimator->getOutput())
  {
    // The float's bits are stored in the integer field; a numeric conversion would cut a rate such
    // as 0.01 to 0.
    entry.m_iExtra = std::bit_cast<std::int32_t>(rate);
    list.push_back(entry);
  }
}

void CParachute::receiveNetArguments(CCommandMap& arguments)
{
  if (!m_pAnimator)
    return;
  const float rate = 1.5f * m_pAnimator->getFrameRate() * m_fLastStep / m_pAnimator->getFrameCount();
  for (SAnimationVal entry : m_pAnimator->getOutput())
  {
    entry.m_uFlags = ANIMATOR_FLAGS;
    entry.m_iExtra = std::bit_cast<std::int32_t>(rate);
    // Assigning through the map replaces an entry already held under the same id instead of adding
    // a second one.
    arguments.findOrInsert(entry.m_iId) = entry;
  }
}

void CParachute::getWorldState(SWorldState& state)
{
  Math::Matrix<4, float> m = Math::Matrix<4, float>::identity();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      m.m[r][c] = m_Axes.m[r][c];
  state.m_Position = m_Position;
  state.m_Orientation = matrixToQuaternion(m).normalize();
  state.m_Velocity = m_Velocity;
}

void CParachute::processNetPosition(SWorldState& state)
{
  // Whatever state is passed in gets overwritten by the one stateStep() computed here from the
  // owner.
  getWorldState(state);
}

void CParachute::writeCanopyPacket(CNetPacket& packet) const
{
  // The fields add up to 2 + 4 + 1 + 4 + 24 = 35 bytes; order and sizes must match
  // readCanopyPacket() and CANOPY_PACKET_SIZE.
  packet.open();
  packet.add(2, &getAttr().m_CountryID);
  packet.add(4, &getAttr().m_BelongsToID);
  packet.add(1, &m_Damaged);
  packet.add(4, &m_iOwnerId);
  for (int i = 0; i < 3; ++i)
    packet.add(8, &m_Position[i]);
  packet.close();
}

bool CParachute::readCanopyPacket(CNetPacket& packet)
{
  if (packet.remaining() != CANOPY_PACKET_SIZE)
    return false;
  std::int16_t country = 0;
  std::int32_t belongsTo = 0, owner = 0;
  std::uint8_t damaged = 0;
  double p[3] = {};
  packet.take(2, &country);
  packet.take(4, &belongsTo);
  packet.take(1, &damaged);
  packet.take(4, &owner);
  packet.take(24, p);
  // Everything is read into locals and checked first, so a rejected packet leaves the canopy
  // unchanged.
  if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
    return false;
  getAttr().m_CountryID = country;
  getAttr().m_BelongsToID = belongsTo;
  m_Damaged = damaged ? 1 : 0;
  m_iOwnerId = owner;
  // The sent position only serves as a starting point before the first update; after that follow()
  // and collapse() own it.
  if (m_UpdateCount == 0)
    setPosition(p[0], p[1], p[2]);
  return true;
}

bool CParachute::onCanopyPacket(CNetPacket* packet)
{
  if (packet)
    readCanopyPacket(*packet);
  return true;
}
} // namespace SimulationSystem
