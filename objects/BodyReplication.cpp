// Replication of a physics body: its channels, the owner's position and info packets, the
// replica's intake of them and its network-active state, and object messages between bodies.
#include "collision/AnimatedObject.h"
#include "collision/Outliner.h"
#include "interfaces/net/NetIndex.h"
#include "objects/CommandMonitor.h"
#include "objects/ObjectWorld.h"
#include "objects/PacketFields.h"
#include "objects/PhysicsBody.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace SimulationSystem
{
namespace
{
// A coordinate larger than this in size travels as a double. Floats between 8192 and 16384 lie
// just under 0.001 apart, so one sent as a float is off by at most about half a thousandth.
constexpr double WIDE_COORDINATE = 10000.0;
// Velocity travels in whole hundredths: two bytes reach ±327.67 and one byte ±1.27. Larger values
// are cut to the limit by scaleValue.
constexpr float VELOCITY_SCALE = 100.0f;
constexpr float SPIN_SCALE = 1000.0f;
constexpr float QUATERNION_SCALE = 32767.0f;
constexpr float SCALED_LIMIT = 32767.0f;
constexpr float INFO_MASS_SHIFT = 0.05f;
constexpr std::int32_t NO_SITE = 255;
constexpr std::int32_t NOTICE_MAX_PERIOD = 50;
constexpr std::size_t MAX_NAME = 255;
constexpr const char* NO_POSITION_NOTICE = "No position data on server from user";
// Count, country, flags, parent and site, originator, belonging, wide position, ten wide values.
constexpr int MAX_POSITION_BYTES = 4 + 2 + 1 + 1 + 2 + 5 + 4 + 4 + 3 * 8 + 10 * 2;

// The flag word goes out before the optional fields, which follow in the order of these bits. All
// sixteen bits are taken, so a further optional field needs a wider word in both writer and
// reader.
enum EPositionFlags : std::uint16_t
{
  PF_PARENT = 0x0001,
  PF_ORIGINATOR = 0x0002,
  PF_BELONGS = 0x0004,
  PF_WIDE_X = 0x0008,      // then y, z
  PF_WIDE_VELOCITY = 0x0040, // then 0x0080 ... 0x8000 for the ten scaled values
};

// v × scale limited to ±32767, towards zero; NaN gives 0. Without branches: the ten values of a
// position packet change sign and size from body to body.
std::int32_t scaleValue(float v, float scale)
{
  // NaN passes through both comparisons, so the next line swaps it for 0 before the conversion:
  // turning a float NaN into an integer is undefined.
  const float s = std::min(std::max(v * scale, -SCALED_LIMIT), SCALED_LIMIT);
  return std::int32_t(v == v ? s : 0.0f);
}

// The fields of a position packet, whole or not at all.
struct SPositionFields
{
  std::int32_t m_iUpdateCount = 0;
  std::int16_t m_iCountry = 0;
  std::uint8_t m_Flags0 = 0;
  std::uint8_t m_CustomData = 0;
  // The -1 of the three ids means "none". They are read only when flagged, but onPositionPacket
  // uses them either way, so a packet without the flag clears what the replica held.
  std::int32_t m_iParent = -1;
  std::uint8_t m_Site = 0;
  std::int32_t m_iOriginator = -1;
  std::int32_t m_iBelongsTo = -1;
  double m_Position[3] = {};
  float m_Scaled[10] = {}; // velocity, angular velocity, quaternion
};

// Writer and reader share this table, and its order must stay that of the values in
// writePositionPacket: three velocities, three spins, four quaternion parts.
const float SCALES[10] = {VELOCITY_SCALE, VELOCITY_SCALE, VELOCITY_SCALE, SPIN_SCALE,       SPIN_SCALE,
                          SPIN_SCALE,     QUATERNION_SCALE, QUATERNION_SCALE, QUATERNION_SCALE, QUATERNION_SCALE};

// Takes the fields in exactly the order writePositionPacket puts them. On a short packet it stops
// at the first missing field and returns false with f partly filled, so the caller has to drop f.
bool readPositionFields(CNetPacket* packet, SPositionFields& f)
{
  std::uint16_t flags = 0;
  if (!takeField(packet, f.m_iUpdateCount) || !takeField(packet, f.m_iCountry) || !takeField(packet, f.m_Flags0) ||
      !takeField(packet, f.m_CustomData) || !takeField(packet, flags))
    return false;
  if ((flags & PF_PARENT) && (!takeField(packet, f.m_iParent) || !takeField(packet, f.m_Site)))
    return false;
  if ((flags & PF_ORIGINATOR) && !takeField(packet, f.m_iOriginator))
    return false;
  if ((flags & PF_BELONGS) && !takeField(packet, f.m_iBelongsTo))
    return false;
  for (int i = 0; i < 3; ++i)
  {
    float narrow = 0.0f;
    // Each axis has its own bit, so a body at x = 12000, y = 50 sends x in eight bytes and y in
    // four.
    const bool wide = flags & (PF_WIDE_X << i);
    if (wide ? !takeField(packet, f.m_Position[i]) : !takeField(packet, narrow))
      return false;
    if (!wide)
      f.m_Position[i] = narrow;
  }
  for (int i = 0; i < 10; ++i)
  {
    std::int16_t value = 0;
    std::int8_t low = 0;
    const bool wide = flags & (PF_WIDE_VELOCITY << i);
    if (wide ? !takeField(packet, value) : !takeField(packet, low))
      return false;
    // Undoes the writer's scaling. A velocity of 12.5 arrives as 1250 in two bytes and one of 1.25
    // as 125 in a single byte; both divide back by 100.
    f.m_Scaled[i] = float(wide ? value : low) / SCALES[i];
  }
  return true;
}

// Asks for the cache line of p; the writer goes on without waiting for it.
void prefetch(const void* p)
{
  // The 1 announces a write and the 3 asks for the line to stay in all cache levels. It is only a
  // hint and does not fault, so the null data() of an empty container does no harm.
  __builtin_prefetch(p, 1, 3);
}

// A text of at most MAX_NAME bytes after its length byte.
template <class Buffer>
void putShortText(Buffer& fields, const std::string& text, bool terminated)
{
  const std::uint8_t n = std::uint8_t(std::min(text.size(), MAX_NAME));
  fields.put(n);
  fields.putBytes(text.data(), n);
  if (terminated)
    fields.put(std::uint8_t(0));
}

bool takeShortText(CNetPacket* packet, std::string& text, bool terminated)
{
  std::uint8_t n = 0;
  if (!takeField(packet, n))
    return false;
  // Room for the longest text, 255 bytes, plus its terminator, so no length byte can run past the
  // end.
  char bytes[MAX_NAME + 1];
  const int size = n + (terminated ? 1 : 0);
  if (!packet->take(size, bytes))
    return false;
  // The text also ends at the first zero byte inside it, so the result may be shorter than n.
  text.assign(bytes, strnlen(bytes, std::size_t(n)));
  return true;
}
} // namespace

void CPhysicsBody::initNetChannels()
{
  initNetChannel(CH_POSITION, this, &CPhysicsBody::onPositionPacket, NETMODE_POSITION, true);
  initNetChannel(CH_ARGUMENTS, this, &CPhysicsBody::onAnimationPacket, NETMODE_FREQUENT, false);
  initNetChannel(CH_OBJECT_MESSAGE, this, &CPhysicsBody::onPacket, NETMODE_MESSAGE, false);
  initNetChannel(CH_COMMANDS, this, &CPhysicsBody::onCommandPacket, NETMODE_FREQUENT, false);
  initNetChannel(CH_COMMAND_STATES, this, &CPhysicsBody::onCommandStatesPacket, NETMODE_STATE, false);
  initNetChannel(CH_ARGUMENT_STATES, this, &CPhysicsBody::onAnimationStatesPacket, NETMODE_STATE, false);
  initNetChannel(CH_INFO, this, &CPhysicsBody::onInfoPacket, NETMODE_STATE, false);
}

// Runs the four writers in a fixed order. The position writer may call requestNetUpdate, and the
// info writer comes after it. Net mode 0 sends nothing.
void CPhysicsBody::sendNetworkState(float)
{
  if (!m_pWorld || m_pWorld->getNetMode() == 0)
    return;
  writePositionPacket(*getWriteState());
  writeAnimationPacket(m_WriteState->m_Animation);
  writeInfoPacket();
  writeCommandPacket(m_Commands);
}

// Puts the smoothed motion straight onto the current state, so that the next packets do not carry
// a blend with the motion from before.
void CPhysicsBody::restartSentMotion()
{
  const SWorldState& state = *getWriteState();
  m_Intake.m_Velocity = state.m_Velocity;
  m_Intake.m_AngularVelocity = state.m_AngularVelocity;
}

// Smooths the outgoing motion, then on send steps packs the state into the smallest form that
// holds it. The smoothed values live in m_Intake, the same fields onPositionPacket sets on a
// replica after a silence.
void CPhysicsBody::writePositionPacket(SWorldState& state)
{
  m_LastSentPosition = getWorldMatrix().getRow3(3);
  // The smoothed motion is what goes out, and it is smoothed on every step.
  m_Intake.m_AngularVelocity += (state.m_AngularVelocity - m_Intake.m_AngularVelocity) * m_NetSpinSmooth;
  // Half of the difference is closed on each step: a jump from 0 to 8 is sent as 4, 6, 7 and so
  // on.
  m_Intake.m_Velocity += (state.m_Velocity - m_Intake.m_Velocity) * 0.5f;
  const std::int32_t period = m_Parent ? m_AttachedSendPeriod : m_SendPeriod;
  // With a period of 10, packets go out at update counts 1, 11 and 21. A period of 0 or less turns
  // sending off, and testing it first also avoids a division by zero.
  if (period <= 0 || (m_UpdateCount - 1) % period != 0)
    return;
  const SChannel& channel = getChannel(CH_POSITION);
  CNetPacket* packet = channel.m_pPacket;
  if (!packet)
    return;
  prefetchSendStep(state);

  // The reference makes this clamp act on the body's own state, not on a copy. Afterwards each
  // component scales to at most 32767.
  Quatf& q = state.m_Orientation;
  for (float* component : {&q.x, &q.y, &q.z, &q.w})
    *component = std::clamp(*component, -1.0f, 1.0f);
  const float values[10] = {m_Intake.m_Velocity.x,        m_Intake.m_Velocity.y,        m_Intake.m_Velocity.z,
                            m_Intake.m_AngularVelocity.x, m_Intake.m_AngularVelocity.y, m_Intake.m_AngularVelocity.z,
                            q.x,                          q.y,                          q.z,
                            q.w};
  std::int32_t scaled[10];
  std::uint16_t flags = 0;
  // The flags have to be complete before anything is written, because they precede the fields they
  // describe.
  if (state.m_iParentId != -1)
    flags |= PF_PARENT;
  if (m_OriginatorId != -1)
    flags |= PF_ORIGINATOR;
  if (m_Attr.m_BelongsToID != -1)
    flags |= PF_BELONGS;
  for (int i = 0; i < 3; ++i)
    if (std::abs(state.m_Position[i]) > WIDE_COORDINATE)
      flags |= std::uint16_t(PF_WIDE_X << i);
  for (int i = 0; i < 10; ++i)
  {
    scaled[i] = scaleValue(values[i], SCALES[i]);
    // Decided on the scaled integer, so the value is certain to fit the chosen width. A velocity
    // of 2.0 becomes 200 and takes two bytes, while 127 still fits one.
    if (std::abs(scaled[i]) > 127)
      flags |= std::uint16_t(PF_WIDE_VELOCITY << i);
  }

  // Written on the stack and sent from there: the channel's packet takes only the serial.
  std::uint8_t payload[MAX_POSITION_BYTES];
  // A free body near the origin, at rest, unrotated and without originator or belonging takes 33
  // bytes: 10 fixed, 12 of position, 9 for the zero values and 2 for the quaternion's w of 32767.
  CFieldCursor fields(payload);
  fields.put(m_UpdateCount);
  fields.put(m_Attr.m_CountryID);
  fields.put(m_Attr.m_Flags0);
  fields.put(m_Attr.m_CustomData);
  fields.put(flags);
  if (flags & PF_PARENT)
  {
    fields.put(state.m_iParentId);
    // A body attached without a site sends 0, so the receiver cannot tell it from one at site 0.
    fields.put(std::uint8_t(state.m_iAttachSite == NO_SITE ? 0 : state.m_iAttachSite));
  }
  if (flags & PF_ORIGINATOR)
    fields.put(m_OriginatorId);
  if (flags & PF_BELONGS)
    fields.put(m_Attr.m_BelongsToID);
  for (int i = 0; i < 3; ++i)
  {
    if (flags & (PF_WIDE_X << i))
      fields.put(state.m_Position[i]);
    else
      fields.put(float(state.m_Position[i]));
  }
  for (int i = 0; i < 10; ++i)
  {
    if (flags & (PF_WIDE_VELOCITY << i))
      fields.put(std::int16_t(scaled[i]));
    else
      fields.put(std::int8_t(scaled[i]));
  }
  // The centre of mass is not in this packet but in the info packet. The shift is measured from
  // the last value that raised a request, so slow drift adds up until it passes 0.05.
  if (Math::length(state.m_CenterOfMass - m_LastSentCenterOfMass) > INFO_MASS_SHIFT)
  {
    requestNetUpdate();
    m_LastSentCenterOfMass = state.m_CenterOfMass;
  }
  sendObjPosition();
  sendPayload(channel, payload, std::size_t(fields.size()), NET_TARGET_ALL, DELIVERY_MS);
}

void CPhysicsBody::prefetchSendStep(const SWorldState& state) const
{
  // A send step reads some thirty cache lines of a body, kilobytes apart and several behind
  // pointers; asked for together here, their misses overlap instead of queuing writer by writer.
  const char* net = reinterpret_cast<const char*>(static_cast<const CNetObject*>(this));
  prefetch(net);
  prefetch(net + 64);
  prefetch(net + 128);
  for (int slot : {CH_ARGUMENTS, CH_COMMANDS})
    if (const CNetPacket* packet = getChannel(slot).m_pPacket)
      prefetch(packet); // its header: the payload is written on the stack
  const char* hot = reinterpret_cast<const char*>(&m_WriteState);
  for (int line = 0; line < 4; ++line)
    prefetch(hot + 64 * line);
  prefetch(&m_WorldMatrix.m[3][0]);
  prefetch(&m_Intake.m_Velocity);
  prefetch(state.m_Animation.data());
  prefetch(m_SmoothedArgs.data());
  prefetch(m_Commands.keys().data());
  prefetch(m_Commands.values().data());
  prefetch(m_SentCommands.data());
}

// Takes in the owner's packet: it records the state and marks it pending, and processNetPosition
// applies it later. Nothing of the body changes until the fields are complete and the position is
// finite.
bool CPhysicsBody::onPositionPacket(CNetPacket* packet)
{
  SPositionFields f;
  if (!packet || !readPositionFields(packet, f))
    return true;
  if (!std::all_of(std::begin(f.m_Position), std::end(f.m_Position), [](double v) { return std::isfinite(v); }))
  {
    refuseNonFinite(packet, CH_POSITION);
    return true;
  }
  // Has to come before the new values overwrite m_Received, which would otherwise lose the older
  // of the two history entries.
  m_Intake.m_PreviousReceived = m_Intake.m_Received;
  m_Attr.m_CountryID = f.m_iCountry;
  m_Attr.m_Flags0 = f.m_Flags0;
  m_Attr.m_CustomData = f.m_CustomData;
  m_OriginatorId = f.m_iOriginator;
  m_Attr.m_BelongsToID = f.m_iBelongsTo;

  SReceivedState& received = m_Intake.m_Received;
  received.m_iUpdateCount = f.m_iUpdateCount;
  received.m_Position = {f.m_Position[0], f.m_Position[1], f.m_Position[2]};
  received.m_Velocity = {f.m_Scaled[0], f.m_Scaled[1], f.m_Scaled[2]};
  received.m_AngularVelocity = {f.m_Scaled[3], f.m_Scaled[4], f.m_Scaled[5]};
  received.m_Orientation = Quatf{f.m_Scaled[6], f.m_Scaled[7], f.m_Scaled[8], f.m_Scaled[9]};

  const std::int32_t parent = m_Parent ? m_Parent->getId() : -1;
  // An id of -1 differs from the current parent's too, so detaching is queued in the same way as
  // attaching.
  if (f.m_iParent != parent)
  {
    if (m_pWorld)
      m_pWorld->queueAttach(this, f.m_iParent, f.m_Site);
    received.m_SameParent = 0;
  }
  else
    received.m_SameParent = received.m_Reset ? 0 : 1;
  if (received.m_Reset)
  {
    // After a silence the history starts again from this packet.
    m_Intake.m_PreviousReceived = received;
    m_Intake.m_Velocity = received.m_Velocity;
    m_Intake.m_AngularVelocity = received.m_AngularVelocity;
    // Dates the previous packet one interval back, so the first packet after a silence looks like
    // one that came on time.
    m_Intake.m_dLastPacketTime = getWorldTime() - m_Intake.m_fPacketInterval;
  }
  // A disabled body stores the state but leaves it unmarked, so processNetPosition does not take
  // it.
  received.m_Pending = m_Enabled;
  received.m_Reset = 0;
  return true;
}

// The replica's step. A pending packet makes the body network-active, a silence longer than
// NET_SILENCE_LIMIT ends that, and in between the motion is extrapolated from the last packets.
void CPhysicsBody::processNetPosition(SWorldState& state)
{
  SReceivedState& received = m_Intake.m_Received;
  if (received.m_Pending)
  {
    // Coming back to life, the shapes move to the body again.
    if (!m_NetworkActive)
      m_StateCounter = 0;
    takeNetState();
    m_NetworkActive = 1;
  }
  else if (getWorldTime() - m_Intake.m_dLastPacketTime > NET_SILENCE_LIMIT)
  {
    // Testing m_NetworkActive, which is cleared just below, limits this to one notice per silence.
    // Bodies with a send period above 50 give none.
    if (!m_Parent && !m_Children.empty() && m_pWorld && m_pWorld->getNetMode() == 1 && m_NetworkActive &&
        m_SendPeriod <= NOTICE_MAX_PERIOD && m_AttachedSendPeriod <= NOTICE_MAX_PERIOD)
      m_pWorld->postBodyNotice(NO_POSITION_NOTICE, this);
    m_NetworkActive = 0;
    // Tells onPositionPacket to start the history afresh, so that motion is not derived across the
    // gap.
    received.m_Reset = 1;
  }
  if (m_NetworkActive)
  {
    extrapolateNetState(state);
    state.m_CenterOfMass = m_ReceivedCenterOfMass;
    state.m_Inertia = m_ReceivedInertia;
    state.m_fMass = m_fReceivedMass;
  }
  Collision::IOutliner* outliner = m_pWorld ? m_pWorld->getOutliner() : nullptr;
  if (outliner && outliner->isOutlineEnabled() && m_MainShape)
  {
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    m_MainShape->drawDebugShapes(white);
    if (m_HitShape)
      m_HitShape->drawDebugShapes(red);
  }
}

// Sends the rarely changing part of the body, and only on request. A request made at update count
// 1 or earlier stays set and is served on a later step.
void CPhysicsBody::writeInfoPacket()
{
  if (!m_InfoUpdate || m_UpdateCount <= 1)
    return;
  m_InfoUpdate = 0;
  const SChannel& channel = getChannel(CH_INFO);
  CNetPacket* packet = channel.m_pPacket;
  if (!packet || isNetworkReplica())
    return;
  packet->open();
  CPacketFieldWriter fields(packet);
  fields.put(m_Enabled);
  fields.put(m_ControlState);
  fields.put(m_InfoFlags);
  // The length travels in one byte: a longer name is cut rather than shifting every later field.
  putShortText(fields, m_MissionName, true);
  putShortText(fields, m_Skin, false);
  fields.put(m_ObjectKind);
  const SWorldState& state = *m_WriteState;
  const float mass[7] = {state.m_CenterOfMass.x, state.m_CenterOfMass.y, state.m_CenterOfMass.z, state.m_Inertia.x,
                         state.m_Inertia.y,      state.m_Inertia.z,      state.m_fMass};
  fields.put(mass);
  writeExtraState(packet);
  packet->close();
  send(channel, NET_TARGET_ALL, DELIVERY_MS);
}

// Reads the fields in the order of writeInfoPacket into locals first, so a short or refused packet
// leaves the body as it was.
bool CPhysicsBody::onInfoPacket(CNetPacket* packet)
{
  std::uint8_t enabled = 0;
  std::int32_t controlState = 0, infoFlags = 0, kind = 0;
  std::string name, skin;
  float mass[7];
  if (!packet || !takeField(packet, enabled) || !takeField(packet, controlState) || !takeField(packet, infoFlags) ||
      !takeShortText(packet, name, true) || !takeShortText(packet, skin, false) || !takeField(packet, kind) ||
      !takeField(packet, mass))
    return true;
  // A mass or inertia that is no number would put the body at NaN for good on every machine.
  if (!std::all_of(std::begin(mass), std::end(mass), [](float v) { return std::isfinite(v); }))
  {
    refuseNonFinite(packet, CH_INFO);
    return true;
  }
  m_ControlState = controlState;
  m_InfoFlags = infoFlags;
  setMissionObjectName(name.c_str());
  if (skin != m_Skin)
    m_Skin = skin;
  m_ObjectKind = kind;
  // Kept apart from the state: processNetPosition copies these into it on each network-active
  // step.
  m_ReceivedCenterOfMass = {mass[0], mass[1], mass[2]};
  m_ReceivedInertia = {mass[3], mass[4], mass[5]};
  m_fReceivedMass = mass[6];
  readExtraState(packet);
  // Comes last, so the body already has its new name, skin and mass when it is switched on or off.
  if (enabled != m_Enabled)
    setEnabled(enabled != 0);
  return true;
}

void CPhysicsBody::refuseNonFinite(CNetPacket* packet, std::int32_t channel)
{
  if (!m_pWorld)
    return;
  char kind[32], text[128];
  std::snprintf(kind, sizeof(kind), "non-finite %d", int(channel));
  std::snprintf(text, sizeof(text), "Network object #%x: a packet of channel %d with a non-finite value refused",
                unsigned(getId()), int(channel));
  m_pWorld->reportPeerFault(packet->sender(), kind, text);
}

// Delivers a message to a body wherever it is simulated: directly when the target is not a replica
// here, otherwise over this body's own channel, whose receiving end is onPacket.
void CPhysicsBody::sendObjectMessage(CPhysicsBody* target, const SObjectMessage& message)
{
  if (!target)
    return;
  if (!target->isNetworkReplica())
  {
    target->receiveObjectMessage(Id, message);
    return;
  }
  const SChannel& channel = getChannel(CH_OBJECT_MESSAGE);
  CNetPacket* packet = channel.m_pPacket;
  if (!packet)
    return;
  // A missing data pointer or a negative size sends a message without data, so the size in the
  // header matches the bytes that follow.
  const std::int32_t size = message.m_pData ? std::max(message.m_iSize, 0) : 0;
  const std::int32_t head[5] = {target->getId(), message.m_iCode, message.m_iParam1, message.m_iParam2, size};
  packet->open();
  addField(packet, head);
  if (size > 0)
    packet->add(size, message.m_pData);
  packet->close();
  // The low bits of an object's id hold the net index of its owner, so the message goes to that
  // machine alone.
  send(channel, std::uint16_t(target->getId() & NET_INDEX_MASK), DELIVERY_MS);
}

// A packet also counts as coming from the right sender if it comes from the sender of a body
// further up the chain of parents.
bool CPhysicsBody::isSentBy(int sender) const
{
  return CNetObject::isSentBy(sender) || (m_Parent && m_Parent->isSentBy(sender));
}

// Runs only for a packet of this body's owner: CNetObject::parse holds the channel to it.
bool CPhysicsBody::onPacket(CNetPacket* packet)
{
  std::int32_t head[5];
  if (!packet || !takeField(packet, head[0]))
    return true;
  // The target's id carries its owner's index. A message for a body that another machine owns is
  // dropped here.
  if ((std::uint32_t(head[0]) & NET_INDEX_MASK) != (std::uint32_t(CGNetIndex::sm_p->get()) & NET_INDEX_MASK))
    return true;
  auto* target = m_pWorld ? dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(head[0])) : nullptr;
  // The target's id is already taken, so four values remain of the five that sendObjectMessage
  // wrote.
  if (!target || !packet->take(int(sizeof(std::int32_t)) * 4, &head[1]))
    return true;
  // A size from the wire below 0 or beyond what the packet holds drops the message.
  const std::int32_t size = head[4];
  if (size < 0 || size > packet->remaining())
    return true;
  std::vector<std::uint8_t> data(std::size_t(size), 0);
  if (size > 0)
    packet->take(size, data.data());
  SObjectMessage message;
  message.m_iSize = size;
  // Points into a local buffer that ends with this call, so a receiver that needs the data later
  // has to copy it.
  message.m_pData = size > 0 ? data.data() : nullptr;
  message.m_iCode = head[1];
  message.m_iParam1 = head[2];
  message.m_iParam2 = head[3];
  // The packet came in on the sending body's channel, so this body's Id is the sender, just as in
  // the direct call of sendObjectMessage.
  target->receiveObjectMessage(Id, message);
  return true;
}

// Both routes of a message end here. Without a command monitor the message is dropped.
void CPhysicsBody::receiveObjectMessage(std::int32_t sender, const SObjectMessage& message)
{
  if (m_CommandMonitor)
    m_CommandMonitor->onObjectMessage(sender, message);
}
} // namespace SimulationSystem
