/*
 * Moves debris pieces by ground and body contacts, schedules their removal and hands them to other
 * peers in one compact packet. Contacts of a pair collect in m_PairContacts until the last one
 * arrives, or the next simulate, and then go in together as forces. A first touch sets
 * m_iRemoveAt, which simulate compares with the update count. The base init has to succeed before
 * a piece joins the live count, and deinit gives that place back. The multi-part variant keeps its
 * parts as arguments in m_Args, and splitting it hides one argument per resulting piece.
 */
#include "effects/debris/SolidTrash.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/net/NetPacket.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"
#include "objects/RotationHelpers.h"
#include "platform/CrtRandom.h"
#include "base/RawBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace SimulationSystem
{
namespace
{
using RawBytes::put;
using RawBytes::get;

// Together these bounds keep the division by m_fAnimDuration in simulate away from zero.
constexpr float MIN_DURATION = 0.001f;
constexpr float MAX_DURATION = 100.0f;
// Velocity travels in steps of 0.01, so components beyond 327.67 either way saturate.
constexpr float VELOCITY_SCALE = 100.0f;
constexpr float QUATERNION_SCALE = 32767.0f;
constexpr float ARGUMENT_SCALE = 65535.0f;

// Scales a value into a signed 16-bit field. The cast drops the fraction: 1.239 at scale 100 is
// sent as 123 and read back as 1.23. NaN and infinity become 0, because converting them to an
// integer is undefined.
std::int16_t packed16(float value, float scale)
{
  const float scaled = value * scale;
  return std::isfinite(scaled) ? std::int16_t(std::clamp(scaled, -32767.0f, 32767.0f)) : std::int16_t(0);
}

} // namespace

CSolidTrash::CSolidTrash(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CSolidBody(gid, typeId, world, GOT_TRASH)
{
  m_ControlState = GROUP;
  m_ContactMask = MASK;
}

CSolidTrash::~CSolidTrash() = default;

bool CSolidTrash::canSpawn()
{
  return IPartDebris::canSpawn();
}

std::int32_t CSolidTrash::getLiveCount()
{
  return IPartDebris::getLiveCount();
}

void CSolidTrash::takeCount()
{
  IPartDebris::addLivePiece();
}

void CSolidTrash::releaseCount()
{
  IPartDebris::removeLivePiece();
}

// Both 0 and 1 can come out, so a caller that turns the result into an index has to cap it.
// Without a world the result is 0.
float CSolidTrash::random01()
{
  IObjectWorld* world = getWorld();
  return float(world ? world->getCrtRandom().next() : 0) / float(CRT_RAND_MAX);
}

// The random draws come from the world's shared generator in a fixed order: duration, picture
// variant unless configured, then three for the spin. Adding or moving a draw changes the values
// later callers get.
bool CSolidTrash::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CSolidBody::init(config, attr))
    return false;
  m_iCreatorId = attr ? attr->m_BelongsToID : -1;
  if (config)
  {
    m_iImageArg = config->GetVarInt("ImageArg", 0);
    m_iImagesCount = std::max(config->GetVarInt("ImagesCount", 3), 1);
    m_iAnimArg = config->GetVarInt("AnimArg", 0);
    m_fAnimDuration = std::clamp(config->GetVarFloat("AnimDuration", 1.0f), MIN_DURATION, MAX_DURATION);
    m_fDestroyDelay = std::clamp(config->GetVarFloat("DestroyDelay", 8.0f), 0.0f, MAX_DELAY);
    m_bNetworkClone = config->GetVarBoolean("networkclone", false);
  }
  // Shortens the duration to between half and all of the configured value, so that pieces made
  // together do not animate in step.
  m_fAnimDuration *= 0.5f + 0.5f * random01();
  if (config && config->HasVar("ImagePhase"))
    m_fImagePhase = config->GetVarFloat("ImagePhase", 0.0f);
  else
  {
    // The phase is the middle of the variant's share of the 0 to 1 range. With three images a draw
    // of 0.5 gives variant 1 and phase 1.5 / 3 = 0.5. The cap handles a draw of exactly 1, which
    // would otherwise give variant 3.
    const int variant = std::min(int(random01() * float(m_iImagesCount)), m_iImagesCount - 1);
    m_fImagePhase = (float(variant) + 0.5f) / float(m_iImagesCount);
  }
  if (!config || config->GetVarBoolean("Spin", true))
  {
    Vec3f spin;
    for (int i = 0; i < 3; ++i)
      spin[i] = (2.0f * random01() - 1.0f) * std::numbers::pi_v<float>;
    setSpin(spin);
  }
  setNetworkActive(true);
  takeCount();
  // Remembers that this piece holds a place in the count, so deinit after a failed init, or a
  // second deinit, releases nothing.
  m_bCounted = true;
  if (config && config->GetVarBoolean("Collide", false))
    m_ControlState = COLLIDE_GROUP;
  return true;
}

bool CSolidTrash::deinit()
{
  if (m_bCounted)
    releaseCount();
  m_bCounted = false;
  return CSolidBody::deinit();
}

void CSolidTrash::initNetChannels()
{
  initNetChannel(CH_CLONE, this, &CSolidTrash::onClonePacket, NETMODE_MESSAGE, true);
}

void CSolidTrash::simulate(float step)
{
  // A pair's answer cut short still acts in this step.
  applyPairForces();
  CSolidBody::simulate(step);
  // The clone goes out at update count 1. A piece that itself came from a clone packet does not
  // send one, or the peers would keep cloning each other's pieces.
  if (m_bNetworkClone && m_UpdateCount == 1 && !m_bCloneReceived)
  {
    const SChannel& channel = getChannel(CH_CLONE);
    if (channel.m_pPacket)
    {
      writeClonePacket(*channel.m_pPacket);
      send(channel, NET_TARGET_ALL, DELIVERY_MS);
    }
  }
  m_fAnimPhase = std::clamp(m_fAnimPhase + step / m_fAnimDuration, 0.0f, 1.0f);
  // Zero in m_iRemoveAt means that no removal is scheduled.
  if (m_iRemoveAt != 0 && m_UpdateCount > m_iRemoveAt)
    setStateFlag(1);
}

void CSolidTrash::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  for (const SAnimationVal& value : m_Args)
    list.push_back(value);
  auto append = [&list](std::int32_t id, float value) {
    SAnimationVal entry;
    entry.m_iId = id;
    entry.setValue(value);
    list.push_back(entry);
  };
  if (m_iAnimArg != 0)
    append(m_iAnimArg, m_fAnimPhase);
  if (m_iImageArg != 0)
    append(m_iImageArg, m_fImagePhase);
}

// Answers one contact of a pair and returns whether it resolved as a hard hit. Link contacts also
// count towards the pair's total, so the last contact flushes the forces whatever its kind.
bool CSolidTrash::handleContact(const SBodyContact& contact, int count)
{
  CPhysicsBody* other = contact.m_pOther;
  // The removal clock starts on a contact without a partner or with a frozen one; a piece with a
  // creator starts it on any contact. A delay of 8 s is 400 updates, and a delay of 0 schedules
  // nothing.
  const bool counts = !other || other->isFrozen() || m_iCreatorId != -1;
  if (m_iRemoveAt == 0 && counts && m_fDestroyDelay > 0.0f)
    m_iRemoveAt = m_UpdateCount + std::int32_t(std::lround(m_fDestroyDelay * float(UPDATES_PER_SECOND)));
  bool hard = false;
  // A link's record carries the force it wants, its depth the link's length: not a penetration.
  if ((contact.m_iFlags & LINK_CONTACT) == LINK_CONTACT)
    addForceAtPoint(contact.m_Impulse, &contact.m_Point);
  else
  {
    SSolidContact solid = solidContactOf(contact);
    hard = resolveContact(solid);
    // The world's pair step hands its own record: the partner takes this force negated rather
    // than working out one of its own, so the pair's momentum holds.
    const_cast<SBodyContact&>(contact).m_Impulse = solid.m_Force;
    m_PairContacts.push_back(solid);
  }
  if (++m_iPairSeen >= count)
    applyPairForces();
  return hard;
}

// Forces of length 30 and 10 give a weight of 40, which goes along with each contact as the total
// its share is taken from. A total at or below MIN_CONTACT_WEIGHT is dropped, which avoids
// dividing by almost nothing. The list and counter are reset either way, so calling this again
// before a new contact adds no force.
void CSolidTrash::applyPairForces()
{
  float weight = 0.0f;
  for (const SSolidContact& contact : m_PairContacts)
    weight += Math::length(contact.m_Force);
  if (weight > MIN_CONTACT_WEIGHT)
    for (const SSolidContact& contact : m_PairContacts)
      addContactForce(contact, weight);
  m_PairContacts.clear();
  m_iPairSeen = 0;
}

// The sphere yields at most one contact, so its force goes in whole, without the sharing used for
// pairs.
void CSolidTrash::collectGroundContacts(float dt)
{
  std::vector<SSolidContact> contacts;
  generateContacts(dt, contacts);
  for (const SSolidContact& contact : contacts)
    addForceAtPoint(contact.m_Force, &contact.m_Point);
}

// Compares the lowest point of the shape's sphere with the terrain height under its centre. With
// the centre at 10, a radius of 0.5 and ground at 9.7, the lowest point is 9.5 and the depth 0.2.
// Just touching, at depth 0, makes no contact.
void CSolidTrash::generateContacts(float, std::vector<SSolidContact>& contacts)
{
  const Vec3f offset = getShapeCenter(0);
  const Vec3d centre = Math::transformPoint(Vec3d{offset.x, offset.y, offset.z}, getTransform());
  const double radius = getShapeRadius(0);
  float normal[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  const double ground = getHeight(centre.x, centre.z, 0.0, normal, GROUND_QUERY);
  if (ground <= centre.y - radius)
    return;
  SSolidContact contact;
  contact.m_Point = Vec3d{centre.x, centre.y - radius, centre.z};
  // The terrain normal is negated, so the contact's normal points from the piece into the ground.
  contact.m_Normal = {-normal[0], -normal[1], -normal[2]};
  contact.m_fDepth = float(ground - (centre.y - radius));
  contact.m_Velocity = getVelocityAt(contact.m_Point);
  onGroundContact();
  resolveContact(contact);
  contacts.push_back(contact);
}

// Keeps a removal that is already scheduled, so resting on the ground does not push it back. The
// delay matters here only in being above zero.
void CSolidTrash::onGroundContact()
{
  if (m_iRemoveAt == 0 && m_fDestroyDelay > 0.0f)
    m_iRemoveAt = m_UpdateCount + GROUND_REMOVAL;
}

void CSolidTrash::setArguments(const CQuickVector<SAnimationVal>& list)
{
  // The list may be the piece's own, in which case only the collision shapes need updating.
  if (&list != &m_Args)
    m_Args = list;
  applyCollisionAnimationList(m_Args, false);
}

// Field order and widths have to match onClonePacket. The head takes 24 + 6 + 8 + 1 = 39 bytes,
// and the argument count is a single byte, hence the limit of 255.
void CSolidTrash::writeClonePacket(CNetPacket& packet) const
{
  const int count = std::min(m_Args.size(), 255);
  std::uint8_t bytes[CLONE_HEAD + 255 * CLONE_ARGUMENT];
  std::uint8_t* at = bytes;
  const Vec3d& position = getCogPosition();
  for (int i = 0; i < 3; ++i)
    put<double>(at, position[i]);
  const Vec3f& velocity = getLinearVelocity();
  for (int i = 0; i < 3; ++i)
    put<std::int16_t>(at, packed16(velocity[i], VELOCITY_SCALE));
  const Math::Rotation3<float> q = matrixToQuaternion(getTransform());
  for (float value : {q.x, q.y, q.z, q.w})
    put<std::int16_t>(at, packed16(value, QUATERNION_SCALE));
  put<std::uint8_t>(at, std::uint8_t(count));
  // Arguments go out last to first, so the receiver appends them in reverse order. Each value is
  // limited to 0 to 1 and rounded: 0.5 becomes 32768.
  for (int i = count - 1; i >= 0; --i)
  {
    const float value = m_Args[i].getValue();
    put<std::int16_t>(at, std::int16_t(m_Args[i].m_iId));
    const float unit = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    put<std::uint16_t>(at, std::uint16_t(std::lround(unit * ARGUMENT_SCALE)));
  }
  packet.open();
  packet.add(int(at - bytes), bytes);
  packet.close();
}

bool CSolidTrash::onClonePacket(CNetPacket* packet)
{
  // Only the owner's one packet turns its replica into a piece of this peer.
  if (!packet || !isNetworkReplica() || packet->sender() != getMyIndex())
    return false;
  const int size = packet->size();
  const std::uint8_t* at = packet->data();
  if (size < CLONE_HEAD || !at)
    return false;
  const int count = at[CLONE_HEAD - 1];
  // The size has to match the count exactly: two arguments need 39 + 8 = 47 bytes. This keeps the
  // reads below inside the packet, and the piece stays unchanged until the position has passed
  // too.
  if (size != CLONE_HEAD + count * CLONE_ARGUMENT)
    return false;
  Vec3d position;
  for (int i = 0; i < 3; ++i)
    position[i] = get<double>(at);
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
    return false;
  Vec3f velocity;
  for (int i = 0; i < 3; ++i)
    velocity[i] = float(get<std::int16_t>(at)) / VELOCITY_SCALE;
  double q[4];
  for (double& value : q)
    value = double(get<std::int16_t>(at)) / double(QUATERNION_SCALE);
  // Steps over the count byte, which was read above.
  ++at;
  Mat4d transform = Mat4d::identity();
  quaternionToMatrix(Math::Rotation3<double>(q[0], q[1], q[2], q[3]), transform);
  for (int row = 0; row < 3; ++row)
  {
    const Vec3d axis = transform.getRow3(row);
    const double length = Math::length(axis);
    // Sixteen-bit rounding leaves the quaternion slightly off unit length, so each axis is
    // rescaled. An axis of zero length is replaced by the matching identity axis.
    transform.setRow3(row, length > 0.0 ? axis * (1.0 / length) : Vec3d{row == 0 ? 1.0 : 0.0, row == 1 ? 1.0 : 0.0,
                                                                      row == 2 ? 1.0 : 0.0});
  }
  transform.setRow3(3, position);
  setTransform(transform);
  setLinearVelocity(velocity);
  for (int i = 0; i < count; ++i)
  {
    SAnimationVal entry;
    entry.m_iId = get<std::int16_t>(at);
    entry.setValue(float(get<std::uint16_t>(at)) / ARGUMENT_SCALE);
    m_Args.push_back(entry);
  }
  // From here on the piece is no longer marked as a network one, and m_bCloneReceived keeps
  // simulate from sending it out again.
  IsNetwork = 0;
  m_bCloneReceived = true;
  return true;
}

CSolidDebris::CSolidDebris(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CSolidTrash(gid, typeId, world)
{
}

bool CSolidDebris::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CSolidTrash::init(config, attr))
    return false;
  // Lines are numbered from 1 and reading stops at the first missing number. An argument that is
  // already listed is skipped, so it belongs to the first part that names it. Every argument
  // starts at 1, which shows it.
  for (int n = 1; config; ++n)
  {
    const CFGVARIABLE* line = config->GetVarN("PartArg", n);
    if (!line)
      break;
    if (line->valueCount() < 2)
      continue;
    const std::int32_t part = line->getInt(0), argument = line->getInt(1);
    if (std::any_of(m_Args.begin(), m_Args.end(), [argument](const SAnimationVal& v) { return v.m_iId == argument; }))
      continue;
    m_Parts[part].push_back(argument);
    SAnimationVal entry;
    entry.m_iId = argument;
    entry.setValue(1.0f);
    m_Args.push_back(entry);
  }
  setTLimit(TORQUE_LIMIT);
  setSpinLimit(SPIN_LIMIT);
  return true;
}

void CSolidDebris::setOrientation(float a, float b, float c, float d)
{
  // The angles are kept as given so that spawnParts can turn new pieces the same way; the base
  // takes three of them.
  m_Angles[0] = a;
  m_Angles[1] = b;
  m_Angles[2] = c;
  m_Angles[3] = d;
  CSolidTrash::setOrientation(a, b, c);
}

// For a part with arguments 10, 11 and 12, this piece hides 10 and two new pieces hide 11 and 12
// respectively.
void CSolidDebris::spawnParts(std::int32_t part)
{
  if (m_bPartsSpawned)
    return;
  // Copied before this piece hides its own argument, so the new pieces still show that one.
  CQuickVector<SAnimationVal> copy = m_Args;
  auto setPart = [](CQuickVector<SAnimationVal>& list, std::int32_t id, float value) {
    for (SAnimationVal& entry : list)
      if (entry.m_iId == id)
        entry.setValue(value);
  };
  const auto found = m_Parts.find(part);
  IObjectWorld* world = getWorld();
  const char* path = getConfig() ? getConfig()->GetFileName() : nullptr;
  if (found != m_Parts.end() && !found->second.empty())
  {
    const std::vector<std::int32_t>& arguments = found->second;
    setPart(m_Args, arguments[0], 0.0f);
    // The budget is asked again before each piece, because pieces made in this loop use it up as
    // well.
    for (std::size_t i = 1; i < arguments.size() && CSolidTrash::canSpawn() && world && path; ++i)
    {
      SObjectAttr attr;
      auto* made = dynamic_cast<CPhysicsBody*>(world->createObject(path, 0, &attr));
      if (!made)
        continue;
      const Vec3d& at = getCogPosition();
      made->setPosition(at.x, at.y, at.z);
      made->setOrientation(m_Angles[0], m_Angles[1], m_Angles[2], m_Angles[3]);
      if (auto* piece = dynamic_cast<CSolidDebris*>(made))
      {
        setPart(copy, arguments[i], 0.0f);
        piece->setArguments(copy);
        // Restored so that the next piece hides just its own argument.
        setPart(copy, arguments[i], 1.0f);
      }
    }
  }
  applyCollisionAnimationList(m_Args, false);
  // Set even when the part is unknown or the budget ran out, so the split is not tried again.
  m_bPartsSpawned = true;
}
} // namespace SimulationSystem
