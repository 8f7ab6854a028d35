/*
 * Runs a single explosion from its placing to its end, on the owner and on replicas. init builds
 * the model with a negative age, and the owner then writes position, direction and delay through
 * getParameters. The first getWorldState marks the packet as pending and the next simulate sends
 * it; a replica takes the first valid packet and begins to simulate after processNetPosition.
 * Animation, sound, blast wave and removal all follow from the model's age measured against its
 * delay.
 */
#include "effects/batch/Explosion.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/RSEExplosion.h"
#include "interfaces/math/Matrix.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/NetTypes.h"
#include "objects/BatchObject.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"
#include "objects/StaticBody.h"
#include "platform/CrtRandom.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// rand() × 2π / 32768.
constexpr float EXPLOSION_RAND_TURN = 0.00019175345f;
// The four values are the variant count, the start value, the end value and the step added per
// variant.
constexpr int EXPLOSION_RANGE_VALUES = 4;
constexpr std::uint16_t FLASH_FLAGS = 0x104;
constexpr std::uint16_t POWER_FLAGS = 4;
// Floor for the animation time, so that a configured zero does not divide by zero.
constexpr float EXPLOSION_MIN_TIME = 1e-6f;
} // namespace

CExplosion::CExplosion(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_EXPLOSION)
{
  // A random turn about Y gives valid axes before any direction is known; setRoll replaces them. A
  // draw of 16384 gives about 3.1417, half a turn.
  Math::Matrix<4, float> yaw;
  yaw.makeRotationY(float(crtRand()) * EXPLOSION_RAND_TURN);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column)
      m_Roll[row][column] = yaw.m[row][column];
  setNetworkActive(true);
}

CExplosion::~CExplosion() = default;

bool CExplosion::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CPhysicsBody::init(config, attr))
    return false;
  TVK::SRSEExplosionParameters parameters;
  if (config)
  {
    parameters.m_bHaveDirection = config->GetVarInt("HaveDirection", 0) != 0;
    m_fRadius = config->GetVarFloat("Radius", 0.0f);
    parameters.m_dRadius = m_fRadius;
    parameters.m_dLiveTime = config->GetVarFloat("LiveTime", 6.0f);
    parameters.m_dAnimationTime = config->GetVarFloat("AnimationTime", 1.0f);
    parameters.m_dTNTMass = config->GetVarFloat("TNT_equ", 0.0f);
    parameters.m_dFragments = config->GetVarFloat("ShrapnelQuantity", 0.0f);
    m_fExplosionPower = config->GetVarFloat("ExplosionPower", 0.0f);
    // Without a radius or with sphere hits off, neither armour set is read and both flags stay
    // false.
    const bool read = m_fRadius > 0.0f && config->GetVarBoolean("SphereHitDamage", true);
    parameters.m_bBlastArmor =
      read && TVK::CBullet::readArmorParameters(config, read, TVK::ARMOR_SPECIFICATION_BLAST, parameters.m_Armor, true) == 0;
    parameters.m_bFragmentArmor =
      read && TVK::CBullet::readArmorParameters(config, read, TVK::ARMOR_SPECIFICATION_FRAGMENTS,
                                                parameters.m_FragmentArmor, true) == 0;
    m_iAnimation = config->GetVarInt("Animation", 63700);
    if (const CFGVARIABLE* ranges = config->GetVar("Ranges", EXPLOSION_RANGE_VALUES))
    {
      // Every peer draws the same variant; fewer than one counts as one.
      m_iVariants = std::max(ranges->getInt(0), 1);
      MissionManagerSpace::MissionManager* mission = getWorld() ? getWorld()->getMissionManager() : nullptr;
      // The draw is reduced to 0 up to the count less one: a draw of 7 with 3 variants gives
      // variant 1. Without a mission the variant stays 0.
      if (mission)
        m_uVariant = mission->getPhysicsRandom().step() % std::uint32_t(m_iVariants);
      m_fStart = ranges->getFloat(1);
      m_fEnd = ranges->getFloat(2);
      m_fStep = ranges->getFloat(3);
    }
  }
  // The negative age keeps animation and sound off until the first simulate raises it to zero.
  parameters.m_dAge = UNBORN_AGE;
  m_pModel = std::make_unique<TVK::CRSEExplosion>(parameters);
  return true;
}

bool CExplosion::deinit()
{
  // From here on getParameters returns null and simulate does nothing, so pointers taken from
  // getParameters must not be kept past this call.
  m_pModel.reset();
  return CPhysicsBody::deinit();
}

void CExplosion::initNetChannels()
{
  // Only the explosion's own packet: it needs none of the body's streams.
  initNetChannel(CH_EXPLOSION, this, &CExplosion::onExplosionPacket, NETMODE_MESSAGE, true);
}

TVK::SRSEExplosionParameters* CExplosion::getParameters()
{
  return m_pModel ? &m_pModel->getParameters() : nullptr;
}

bool CExplosion::onExplosionPacket(CNetPacket* packet)
{
  // The owner's first whole packet of finite numbers places a replica; later ones change nothing.
  if (!packet || !isNetworkReplica() || packet->sender() != getMyIndex() || packet->remaining() != PACKET_SIZE)
    return true;
  // Seven floats of 4 bytes make the 28 bytes checked above: position, direction, then delay, in
  // the order sendExplosionPacket writes them.
  float values[7];
  packet->take(int(sizeof(values)), values);
  if (m_bReceived || !m_pModel ||
      !std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); }))
    return true;
  TVK::SRSEExplosionParameters& parameters = m_pModel->getParameters();
  parameters.m_Position = TVK::CVector3D(values[0], values[1], values[2]);
  parameters.m_dDelay = values[6];
  parameters.m_Direction = TVK::CVector3D(values[3], values[4], values[5]);
  // The turn about the direction is not in the packet; setRoll draws it here.
  setRoll(values + 3);
  m_bReceived = true;
  return true;
}

void CExplosion::setRoll(const float direction[3])
{
  float unit[3] = {direction[0], direction[1], direction[2]};
  const float length = std::sqrt(unit[0] * unit[0] + unit[1] * unit[1] + unit[2] * unit[2]);
  // A zero direction skips the division and stays zero; (0, 3, 4) has length 5 and becomes (0,
  // 0.6, 0.8).
  for (int i = 0; length > 0.0f && i < 3; ++i)
    unit[i] /= length;
  float rows[3][3];
  directionFrame(unit, float(crtRand()) * EXPLOSION_RAND_TURN, rows);
  for (int row = 0; row < 3; ++row)
  {
    for (int column = 0; column < 3; ++column)
      m_Roll[row][column] = rows[row][column];
    m_Roll[row][3] = 0.0f;
  }
}

void CExplosion::sendExplosionPacket()
{
  // Needs a model, which simulate checks before it calls. The values are read now, so the owner
  // must have placed the explosion by this step.
  const TVK::SRSEExplosionParameters& parameters = m_pModel->getParameters();
  const float values[7] = {float(parameters.m_Position.x),  float(parameters.m_Position.y),
                           float(parameters.m_Position.z),  float(parameters.m_Direction.x),
                           float(parameters.m_Direction.y), float(parameters.m_Direction.z),
                           float(parameters.m_dDelay)};
  const SChannel& channel = getChannel(CH_EXPLOSION);
  // Without a packet nothing is sent, and simulate clears the pending mark all the same, so there
  // is no second try.
  if (!channel.m_pPacket)
    return;
  channel.m_pPacket->open();
  channel.m_pPacket->add(int(sizeof(values)), values);
  channel.m_pPacket->close();
  send(channel, NET_TARGET_ALL, DELIVERY_MS);
}

void CExplosion::fillState(SWorldState& state) const
{
  // Without a model the caller's position is left as it was, while the velocities and the
  // orientation are still written.
  if (m_pModel)
  {
    const TVK::CVector3D& at = m_pModel->getParameters().m_Position;
    state.m_Position = {at.x, at.y, at.z};
  }
  state.m_Velocity = {};
  state.m_AngularVelocity = {};
  // The rows are the axes: the rotation's columns.
  float rotation[16] = {};
  // Transposes while copying: row 0, column 1 of the axes goes to element 4 of the rotation.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      rotation[column * 4 + row] = m_Roll[row][column];
  rotation[15] = 1.0f;
  float q[4];
  quaternionFromMatrix(rotation, q);
  state.m_Orientation = Quatf(q[0], q[1], q[2], q[3]);
}

void CExplosion::getWorldState(SWorldState& state)
{
  fillState(state);
  // Only the first call asks for the packet, so the explosion is sent once however often its state
  // is taken.
  if (!m_bStateTaken)
    m_bSendPending = true;
  m_bStateTaken = true;
}

void CExplosion::processNetPosition(SWorldState& state)
{
  // A replica's clock starts with its first state; it never sends.
  fillState(state);
  m_bStateTaken = true;
}

void CExplosion::simulate(float step)
{
  if (!m_pModel)
    return;
  if (m_bSendPending)
    sendExplosionPacket();
  m_bSendPending = false;
  TVK::SRSEExplosionParameters& parameters = m_pModel->getParameters();
  // The first step lifts the age from -100 to 0, so the delay and the live time count from this
  // step and not from init.
  parameters.m_dAge = std::max(parameters.m_dAge, 0.0);
  m_pModel->simulation(step);
  if (!m_bBlastWaveStarted && parameters.m_dTNTMass > 0.0 && parameters.m_dAge > parameters.m_dDelay)
  {
    // One attempt: without an atmosphere there is no wave, now or later.
    if (TVK::CAtmosphere::instance())
    {
      const double centre[3] = {parameters.m_Position.x, parameters.m_Position.y, parameters.m_Position.z};
      TVK::CBlastWave().init(centre, parameters.m_dTNTMass, 0);
    }
    m_bBlastWaveStarted = true;
  }
  // With a delay of 0.5 and a live time of 6 the owner sets the flag past 6.5 and a replica past
  // 7.5.
  const double grace = isNetworkReplica() ? REPLICA_GRACE : 0.0;
  if (parameters.m_dAge > parameters.m_dDelay + parameters.m_dLiveTime + grace)
    setStateFlag(1);
}

void CExplosion::simulateNetImage(float step)
{
  // A replica's age stands still until its first state has come; the sound call below makes the
  // same check itself.
  if (m_bStateTaken)
    simulate(step);
  prepareSoundArguments(step);
}

float CExplosion::getAnimationValue() const
{
  if (!m_pModel)
    return 0.0f;
  const TVK::SRSEExplosionParameters& parameters = m_pModel->getParameters();
  if (parameters.m_dAge <= parameters.m_dDelay)
    return 0.0f;
  // The share stops at 1, so the end value holds once the animation time is over. With the range
  // 0.01 to 0.99, half the time gives 0.5, and variant 2 with a step of 0.1 adds 0.2 to make 0.7.
  const float share = std::min(float(parameters.m_dAge - parameters.m_dDelay) /
                                 std::max(float(parameters.m_dAnimationTime), EXPLOSION_MIN_TIME),
                               1.0f);
  return share * (m_fEnd - m_fStart) + m_fStart + float(m_uVariant) * m_fStep;
}

void CExplosion::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  SAnimationVal value;
  value.m_iId = m_iAnimation;
  value.setValue(getAnimationValue());
  list.push_back(value);
}

void CExplosion::receiveNetArguments(CCommandMap& arguments)
{
  // The base goes first, so the value worked out here from the local age replaces one received for
  // the same argument.
  CPhysicsBody::receiveNetArguments(arguments);
  SAnimationVal& value = arguments.findOrInsert(m_iAnimation);
  value.m_iId = m_iAnimation;
  value.setValue(getAnimationValue());
}

void CExplosion::initSound()
{
  CPhysicsBody::initSound();
  // Both commands start at zero, and prepareSoundArguments writes them again once the delay is
  // over.
  setCommand(FLASH_COMMAND, 0.0f, FLASH_FLAGS);
  setCommand(POWER_COMMAND, 0.0f, POWER_FLAGS);
}

void CExplosion::prepareSoundArguments(float)
{
  // A negative age is below any delay of zero or more, so an unborn explosion stays silent even
  // when its delay is 0.
  if (!m_pModel || !m_bStateTaken || m_pModel->getParameters().m_dAge < m_pModel->getParameters().m_dDelay)
    return;
  setCommand(FLASH_COMMAND, FLASH_VALUE, 0);
  setCommand(POWER_COMMAND, m_fExplosionPower, 0);
}

void CExplosion::createArtilleryManager(TVK::CRSEArtilleryExplosionManager*& holder, std::uint32_t seed, float alongX,
                                       float acrossZ)
{
  // A second creation would lose the first manager.
  destroyArtilleryManager(holder);
  holder = new TVK::CRSEArtilleryExplosionManager(seed, 0.01f, 0.003f);
  holder->setDispersion(alongX, acrossZ);
}

void CExplosion::destroyArtilleryManager(TVK::CRSEArtilleryExplosionManager*& holder)
{
  // Deleting null does nothing and the holder is nulled afterwards, so a repeated call does no
  // harm.
  delete holder;
  holder = nullptr;
}

TVK::RESULT CExplosion::getArtilleryExplosionPos(TVK::CRSEArtilleryExplosionManager* holder, const TVK::CVector3D& from,
                                                 const TVK::CVector3D& to,
                                                 const MissionManagerSpace::DBLandscape* landscape, TVK::CVector3D& out)
{
  // The error is returned before the output is touched, so a caller must check the result before
  // using the point.
  if (!holder)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__,
                                         "SimulationSystem::CExplosion::getArtilleryExplosionPos",
                                         "The pointer to the ArtilleryExplosionManager is NULL!");
  return holder->getArtilleryExplosionPos(from, to, landscape, out);
}
} // namespace SimulationSystem
