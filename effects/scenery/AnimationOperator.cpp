/*
 * Carries out orders to a scenery actor: glides along a straight line, one-time choice of model
 * and sound configuration, and animations started by id. executeOrder does not play an animation
 * itself; setTrigger writes its id and a trigger as commands, and onCommandChanged looks the id up
 * in m_Animations and plays it. Names travel apart from ids, in the record of sendRecord, and
 * onNamesPacket feeds them to the same setters on a replica. Ids that reach a replica before its
 * model wait in m_QueuedAnimations. Each simulate call runs the body, then the glide, then the
 * animator.
 */
#include "effects/scenery/AnimationOperator.h"

#include "crew/character/CharacterAnimator.h"
#include "interfaces/common/CRC.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/sound/SoundManager.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"
#include "objects/RotationHelpers.h"
#include "objects/WorldState.h"
#include "platform/CrtRandom.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>

namespace SimulationSystem
{
namespace
{
constexpr std::uint16_t ALL_PEERS = 0xFFFF;
constexpr int SEND_VALUE = 500;
constexpr std::uint32_t NET_FLAG_OPERATOR = 0x200;
constexpr double TWO_PI = 6.283185307179586;
// Below this distance glide snaps to the target, which also keeps it from dividing by a distance
// near zero.
constexpr double ARRIVED = 0.00001;
constexpr float TRIGGER_BASE = 0.1f;
// This is 0.5 / 32767, so draws from 0 to 32767 give triggers from 0.1 to 0.6, clear of the 0 that
// init sets.
constexpr float TRIGGER_SCALE = 0.000015259255f;

// The signed shortest turn from one angle to another.
double shortestTurn(double from, double to)
{
  // One correction is enough while both angles lie within 0 to 2π. From 6.0 to 0.2 the difference
  // is -5.8, which becomes a turn of about +0.48 across zero.
  double d = to - from;
  if (d > TWO_PI / 2)
    d -= TWO_PI;
  else if (d < -TWO_PI / 2)
    d += TWO_PI;
  return d;
}

double wrapAngle(double a)
{
  if (a >= TWO_PI)
    a -= TWO_PI;
  else if (a < 0.0)
    a += TWO_PI;
  return a;
}

// The animation pair is part of the command snapshot, which a peer joining later receives, so the
// ordered animation plays there too; the sound pair stays a one-off.
std::uint16_t operatorCommandFlags(std::int32_t id)
{
  const bool animation = id == CAnimationOperator::ANIMATION_TRIGGER || id == CAnimationOperator::ANIMATION_ID;
  return animation ? std::uint16_t(CAnimationOperator::COMMAND_FLAGS | ANIM_SNAPSHOT) : CAnimationOperator::COMMAND_FLAGS;
}

// A name field of the record holds its zero within its size.
bool terminated(const char* field, std::size_t size)
{
  return std::memchr(field, 0, size) != nullptr;
}
} // namespace

CAnimationOperator::CAnimationOperator(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_ANIMATIONOPERATOR)
{
}

// Defined here because the header only declares CCharacterAnimator, and unique_ptr needs the
// complete type to delete it.
CAnimationOperator::~CAnimationOperator() = default;

std::int32_t CAnimationOperator::nameId(const std::string& name)
{
  // Lower case makes the id independent of the spelling's case; the unsigned char parameter keeps
  // tolower defined for bytes above 127.
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // 15 bits give 0 to 32767, which a float command value holds exactly. Different names can share
  // an id, and executeOrder treats 0 as no id.
  return std::int32_t(hashStringFnv1(lower.c_str()) & 0x7FFF);
}

bool CAnimationOperator::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CPhysicsBody::init(config, attr))
    return false;
  m_bMoving = false;
  m_Position = {0, 0, 0};
  std::fill(std::begin(m_Angles), std::end(m_Angles), 0.0);
  std::fill(std::begin(m_AngleRates), std::end(m_AngleRates), 0.0);
  m_dSpeed = m_dAcceleration = 0.0;
  // All four commands start at 0 with the same flags that setTrigger uses later.
  for (std::int32_t id : {ANIMATION_TRIGGER, ANIMATION_ID, SOUND_TRIGGER, SOUND_ID})
    setCommand(id, 0.0f, operatorCommandFlags(id));
  setNetFlags(getNetFlags() | NET_FLAG_OPERATOR);
  return true;
}

bool CAnimationOperator::deinit()
{
  m_pAnimator.reset();
  SoundEngine::ISoundManager* sounds = m_pWorld ? m_pWorld->getSoundManager() : nullptr;
  // The sound object goes back to the manager and is not deleted here; clearing the pointer keeps
  // a second deinit from releasing it again.
  if (m_pSoundObject && sounds)
    sounds->releaseSoundObject(m_pSoundObject);
  m_pSoundObject = nullptr;
  return CPhysicsBody::deinit();
}

void CAnimationOperator::initNetChannels()
{
  // The triggers travel as body commands on the physics body's channels.
  CPhysicsBody::initNetChannels();
  initNetChannel(CH_NAMES, this, &CAnimationOperator::onNamesPacket, NETMODE_STATE, false);
}

bool CAnimationOperator::setPosition(double x, double y, double z)
{
  // A glide in progress is not stopped: it measures the rest of its way anew each step and goes on
  // from here to the same target.
  m_Position = {x, y, z};
  return true;
}

void CAnimationOperator::setOrientationAngles(float a1, float a2, float a3)
{
  m_Angles[0] = a1;
  m_Angles[1] = a2;
  m_Angles[2] = a3;
}

void CAnimationOperator::setModel(const std::string& name)
{
  // An empty name is no model: an operator placed without one still takes its first.
  if (m_bModelSet || name.empty())
    return;
  m_sModel = name;
  // The shown model is the name's ".mgm" form; one longer than the image record holds is not shown.
  const std::size_t dot = name.rfind('.');
  // Without a dot rfind gives npos and substr keeps the whole name, so both "guard" and
  // "guard.chr" become "guard.mgm".
  const std::string visual = name.substr(0, dot) + ".mgm";
  if (visual.size() <= MAX_VISUAL_NAME)
    addVisualImage(0, visual.c_str(), 0, 0);
  m_pAnimator = std::make_unique<CCharacterAnimator>(name.c_str());
  // Each side builds this table from its own copy of the model, so an animation order needs to
  // send only the id. Of two names with the same id the later one stays.
  for (const std::string& animation : m_pAnimator->getAnimationNames())
    m_Animations[nameId(animation)] = animation;
  m_bModelSet = true;
  std::memset(m_Record.m_sModel, 0, sizeof(m_Record.m_sModel));
  // The cleared field and the limit of 255 characters leave a zero at the end, which terminated()
  // demands on the receiving side. A longer name is cut in the record, while m_sModel keeps it
  // whole.
  std::strncpy(m_Record.m_sModel, name.c_str(), sizeof(m_Record.m_sModel) - 1);
  sendRecord();
}

void CAnimationOperator::setSoundConfig(const std::string& name, bool isFile)
{
  // Unlike in setModel, an empty name counts here and uses up the single choice.
  if (m_bSoundSet)
    return;
  m_sSoundConfig = name;
  m_bIsFile = isFile;
  SoundEngine::ISoundManager* sounds = m_pWorld ? m_pWorld->getSoundManager() : nullptr;
  // For a file the object is made from the default configuration, and the file's own name is kept
  // only in m_sSoundConfig and the record. Without a sound manager the pointer stays null, yet the
  // choice is still made.
  if (sounds)
    m_pSoundObject = sounds->getSoundObject(isFile ? DEFAULT_SOUND_CONFIG : name.c_str());
  m_bSoundSet = true;
  m_Record.m_bIsFile = isFile ? 1 : 0;
  std::memset(m_Record.m_sSound, 0, sizeof(m_Record.m_sSound));
  std::strncpy(m_Record.m_sSound, name.c_str(), sizeof(m_Record.m_sSound) - 1);
  sendRecord();
}

void CAnimationOperator::sendRecord()
{
  const SChannel& channel = getChannel(CH_NAMES);
  sendPayload(channel, reinterpret_cast<const std::uint8_t*>(&m_Record), sizeof(m_Record), ALL_PEERS, SEND_VALUE);
}

bool CAnimationOperator::onNamesPacket(CNetPacket* packet)
{
  // The owner's whole record, its names within their fields.
  if (!packet || !isNetworkReplica() || packet->sender() != getMyIndex() ||
      packet->remaining() != int(sizeof(SOperatorRecord)))
    return true;
  // Read into a local copy, so that a packet failing a check leaves m_Record as it was.
  SOperatorRecord record;
  if (!packet->take(int(sizeof(record)), &record) || !terminated(record.m_sModel, sizeof(record.m_sModel)) ||
      !terminated(record.m_sSound, sizeof(record.m_sSound)))
    return true;
  // Stored before the setters run, because setModel sends the whole record and would otherwise
  // send it with the previous sound fields.
  m_Record = record;
  if (record.m_sModel[0])
    setModel(record.m_sModel);
  if (record.m_sSound[0])
    setSoundConfig(record.m_sSound, record.m_bIsFile != 0);
  // setModel has filled m_Animations by now if the record named a model. The queue is emptied
  // afterwards, and an id without a match is dropped.
  for (std::int32_t id : m_QueuedAnimations)
  {
    const auto found = m_Animations.find(id);
    if (m_pAnimator && found != m_Animations.end())
      m_pAnimator->play(0, found->second.c_str(), 1.0f);
  }
  m_QueuedAnimations.clear();
  m_QueuedSounds.clear();
  return true;
}

void CAnimationOperator::executeOrder(const SAnimationOrder& order)
{
  switch (order.m_iCommand)
  {
  case ORDER_MOVE:
    startMove(order);
    break;
  case ORDER_PLACE:
    if (m_bPlaced)
      break;
    // Only the first placing acts. Its speed becomes the starting speed of the next move, which
    // startMove averages with that move's ordered speed.
    m_bPlaced = true;
    m_Position = {order.m_Position[0], order.m_Position[1], order.m_Position[2]};
    for (int i = 0; i < 3; ++i)
      m_Angles[i] = order.m_Angles[i];
    m_dSpeed = order.m_iSpeed;
    break;
  case ORDER_MODEL:
    setModel(order.m_sName);
    break;
  case ORDER_ANIMATION:
    if (m_pAnimator && nameId(order.m_sName) != 0)
      setTrigger(ANIMATION_ID, nameId(order.m_sName), ANIMATION_TRIGGER);
    break;
  case ORDER_SOUND_CONFIG:
    setSoundConfig(order.m_sName, order.m_bIsFile != 0);
    break;
  case ORDER_SOUND:
    // A configuration file's sound is played by name on the sound object, which waits for the
    // sound library's named sounds; otherwise the sound's id goes out as a trigger.
    if (!m_bIsFile && nameId(order.m_sName) != 0)
      setTrigger(SOUND_ID, nameId(order.m_sName), SOUND_TRIGGER);
    break;
  default:
    break;
  }
}

void CAnimationOperator::setTrigger(std::int32_t idCommand, std::int32_t id, std::int32_t trigger)
{
  const int r = m_pWorld ? m_pWorld->getCrtRandom().next() : 0;
  // The id must be written before the trigger: onCommandChanged reacts to the trigger and reads
  // the id at that moment, so the other order would play the previous animation.
  setCommand(idCommand, float(id), operatorCommandFlags(idCommand));
  // The random part lets a repeated order for the same animation still change the trigger's value.
  // Without a world it is 0.1.
  setCommand(trigger, TRIGGER_BASE + float(r) * TRIGGER_SCALE, operatorCommandFlags(trigger));
}

void CAnimationOperator::onCommandChanged(std::int32_t base, std::int32_t id, float value, float delta)
{
  CPhysicsBody::onCommandChanged(base, id, value, delta);
  // PLACEHOLDER: a sound trigger (5003) plays the named sound of 5004, which waits for the sound
  // library's named sounds of a description; the sound maps stay empty until then.
  if (base != 0 || id != ANIMATION_TRIGGER)
    return;
  float animation = 0.0f;
  std::int32_t raw = 0;
  if (!getCommandRaw(ANIMATION_ID, raw))
    return;
  // The raw command holds the bits of a float, not an integer: 0x449A4000 is 1234.0, hence id
  // 1234.
  animation = std::bit_cast<float>(raw);
  const auto found = m_Animations.find(std::int32_t(animation));
  // With a model present an unknown id plays nothing and is not queued, since its names are
  // already complete.
  if (m_pAnimator)
  {
    if (found != m_Animations.end())
      m_pAnimator->play(0, found->second.c_str(), 1.0f);
  }
  else if (isNetworkReplica())
  {
    // Before the model arrives the id has no name yet: it is played once the record came.
    m_QueuedAnimations.push_back(std::int32_t(animation));
  }
}

void CAnimationOperator::startMove(const SAnimationOrder& order)
{
  m_Target = {order.m_Position[0], order.m_Position[1], order.m_Position[2]};
  for (int i = 0; i < 3; ++i)
    m_TargetAngles[i] = wrapAngle(order.m_Angles[i]);
  const double distance = Math::length(m_Target - m_Position);
  const double mean = (m_dSpeed + double(order.m_fSpeed)) / 2.0;
  // Set before the early exit below, because arrive clears it.
  m_bMoving = true;
  // No distance or no speed leaves no travel time: the operator is there at once.
  if (distance <= 0.0 || mean <= 0.0)
  {
    // arrive sets only the position, so the angles are put on target here and their rates cleared.
    for (int i = 0; i < 3; ++i)
    {
      m_Angles[i] = m_TargetAngles[i];
      m_AngleRates[i] = 0.0;
    }
    arrive();
    return;
  }
  // At constant acceleration the mean speed covers the distance: 100 units from speed 2 to 6 take
  // 100 / 4 = 25 s at 0.16 per second squared. The turn is spread over the same time, so both end
  // together.
  const double time = distance / mean;
  m_dAcceleration = (double(order.m_fSpeed) - m_dSpeed) / time;
  for (int i = 0; i < 3; ++i)
    m_AngleRates[i] = shortestTurn(m_Angles[i], m_TargetAngles[i]) / time;
}

void CAnimationOperator::arrive()
{
  // Lands exactly on the target. m_dSpeed stays, so a following move starts at the speed reached
  // here.
  m_Position = m_Target;
  m_bMoving = false;
}

void CAnimationOperator::glide(float dt)
{
  if (!m_bMoving)
    return;
  const Vec3d rest = m_Target - m_Position;
  const double d = Math::length(rest);
  if (d < ARRIVED)
    arrive();
  else
  {
    m_dSpeed += m_dAcceleration * dt;
    // A vector of length speed × dt toward the target: with 10 units left, speed 4 and a step of
    // 0.1 it is 0.4 long.
    const Vec3d stride = rest * (m_dSpeed * dt / d);
    // A stride that would reach or pass the target ends on it, so the operator does not swing back
    // and forth around it.
    if (Math::length(stride) >= d)
      arrive();
    else
      m_Position = m_Position + stride;
  }
  // The step that arrives still turns the angles, as m_bMoving was tested only at the top.
  for (int i = 0; i < 3; ++i)
    m_Angles[i] = wrapAngle(m_Angles[i] + m_AngleRates[i] * dt);
}

void CAnimationOperator::simulate(float step)
{
  CPhysicsBody::simulate(step);
  glide(step);
  stepAnimator(step);
}

void CAnimationOperator::stepAnimator(float dt)
{
  if (!m_pAnimator)
    return;
  m_pAnimator->update(dt);
  // Cleared after every update, so the list covers one step only; it is filled from the last event
  // back to the first.
  m_Finished.clear();
  const auto& events = m_pAnimator->getEvents();
  for (auto it = events.rbegin(); it != events.rend(); ++it)
    if (it->m_iKind == CCharacterAnimator::EVENT_END)
      m_Finished.push_back(it->m_sName);
}

void CAnimationOperator::preProcessNetworkData(float step)
{
  CPhysicsBody::preProcessNetworkData(step);
  // Only the animator advances on this path: no glide runs and m_Finished is not refilled.
  if (m_pAnimator)
    m_pAnimator->update(step);
}

void CAnimationOperator::receiveNetArguments(CCommandMap& arguments)
{
  CPhysicsBody::receiveNetArguments(arguments);
  if (m_pAnimator)
    for (const SAnimationVal& own : m_pAnimator->getOutput())
      arguments.findOrInsert(own.m_iId) = own;
}

void CAnimationOperator::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  // The body's own arguments are not added; without a model the list stays untouched.
  if (m_pAnimator)
    for (const SAnimationVal& entry : m_pAnimator->getOutput())
      list.push_back(entry);
}

void CAnimationOperator::getWorldState(SWorldState& state)
{
  state.m_Position = m_Position;
  state.m_Orientation = anglesToQuaternion(float(m_Angles[0]), float(m_Angles[1]), float(m_Angles[2]));
  // Both velocities are reported as zero even during a glide, so a reader must take the motion
  // from successive positions.
  state.m_Velocity = {};
  state.m_AngularVelocity = {};
}
} // namespace SimulationSystem
