// Trees that bodies push: their bend in the forest database, breaking, debris and sounds, and the
// broken trees on the static channel.
#include "collision/forest/ForestBody.h"

#include "collision/ConvexInstance.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/mission/DBForest.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/net/NetPacket.h"
#include "objects/BatchObject.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
using namespace MissionManagerSpace;
using Collision::CConvexInstance;
using Mat3f = Math::Matrix<3, float>;

namespace
{
constexpr float TWO_PI = 6.28318530718f;
constexpr float HALF_PI = 1.57079632679f;

// Rotation by angle about the unit axis, in the column convention (R[0][1] = −sin α × axis z).
Mat3f axisRotation(const Vec3f& axis, float angle)
{
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  const float x = axis.x, y = axis.y, z = axis.z;
  return Mat3f{{{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                {t * x * z - s * y, t * y * z + s * x, t * z * z + c}}};
}

// Checks the bytes left first, so a field cut off by the packet's end is refused and value keeps
// what it held.
template <class T>
bool takeField(CNetPacket* packet, T& value)
{
  return packet->remaining() >= int(sizeof(T)) && packet->take(int(sizeof(T)), &value);
}
} // namespace

// Contacts up to half the part's height fraction push the tree, higher ones only tear off debris;
// true is returned on every path.
bool CForestBody::handleContact(const SBodyContact& contact, int)
{
  const CConvexInstance* part = contact.m_pPart;
  if (!part)
    return true;
  const double h = heightFraction(*part, contact.m_Point);
  if (h <= 0.5)
  {
    int index = 0;
    const SBlock* block = blockOf(part, index);
    if (block && index < block->m_iBindingCount && block->m_Bindings[index].m_iSlot >= 0)
      pushTree(block->m_Bindings[index], contact);
    return true;
  }
  tearTreeTops(contact);
  return true;
}

// The default first coefficient 0.1 is not negative, so a contact pushes only if
// getContactCoefficients writes a negative one. Each push restarts the tree's lifetime.
void CForestBody::pushTree(const SBinding& binding, const SBodyContact& contact)
{
  float coefficients[2] = {0.1f, 0.9f};
  getContactCoefficients(contact.m_pPart, contact, coefficients);
  if (!(coefficients[0] < 0.0f))
    return;
  SMovingTree& tree = movingTree(STreeKey{binding.m_iBlockX, binding.m_iBlockZ, binding.m_iSlot});
  tree.m_iLifetime = TREE_LIFETIME;
  const Vec3f arm = Math::convert<float>(contact.m_Point - tree.m_Base);
  // Torques are summed here and divided by m_iContacts in stepTree, so ten equal contact points in
  // one step push no harder than one.
  tree.m_Torque += Math::cross(arm, contact.m_Normal * contact.m_fDepth);
  ++tree.m_iContacts;
}

// m_iDebris rises with each burst and falls by one per simulate, which caps how fast debris
// appears. The negated comparison also turns away a NaN speed.
void CForestBody::tearTreeTops(const SBodyContact& contact)
{
  if (isNetworkReplica() || m_sBatchTrash.empty() || m_iDebris >= MAX_DEBRIS ||
      !(Math::lengthSquared(contact.m_OtherVelocity) > TEAR_SPEED_SQUARED))
    return;
  spawnBatch(m_sBatchTrash, contact.m_Point, contact.m_OtherVelocity);
  if (!m_RecentContacts.count(contact.m_pOther))
  {
    spawnBatch(m_sSoundBatchTrash, contact.m_Point, contact.m_OtherVelocity);
    // Only the first contact is stamped; simulate drops the entry SOUND_REARM updates later, and
    // until then the same body tears debris without sound.
    m_RecentContacts[contact.m_pOther] = m_UpdateCount;
  }
  ++m_iDebris;
}

void CForestBody::spawnBatch(const std::string& script, const Vec3d& at, const Vec3f& direction)
{
  // The cast is unchecked, so BATCH_KIND must go on naming a kind whose objects are
  // SBatchTrashRecord.
  auto* object = static_cast<SBatchTrashRecord*>(
    script.empty() || !m_pWorld ? nullptr : m_pWorld->spawnBatchObject(script.c_str(), BATCH_KIND));
  if (!object)
    return;
  const float vector[3] = {direction.x, direction.y, direction.z};
  object->m_Position[0] = at.x;
  object->m_Position[1] = at.y;
  object->m_Position[2] = at.z;
  scatterDirection(object->m_Velocity, vector, 1.0f, m_pWorld->getCrtRandom());
}

// Returns the tree's live state, or starts it with strength, inertia and base. Inertia is 0.2 at
// strength 0 and 0.4 at strength 1; without a matching block and slot the base keeps its default.
CForestBody::SMovingTree& CForestBody::movingTree(const STreeKey& key)
{
  auto found = m_MovingTrees.find(key);
  if (found != m_MovingTrees.end())
    return found->second;
  SMovingTree tree;
  tree.m_fStrength = getTreeStrength(key);
  tree.m_fInertia = (tree.m_fStrength + 1.0f) * 0.2f;
  if (const SBlock* block = findBlockAt(key.m_iBlockX, key.m_iBlockZ))
    for (std::size_t i = std::size_t(block->m_iFirstRotatable); i < block->m_Trees.size(); ++i)
      if (block->m_Trees[i].m_iSlot == key.m_iSlot)
      {
        // Tree offsets are in 1/32 units: block index 2 of size 100 with m_iX = 80 gives 200 + 2.5
        // = 202.5.
        const double x = double(block->m_fSize) * block->m_iX + block->m_Trees[i].m_iX / 32.0;
        const double z = double(block->m_fSize) * block->m_iZ + block->m_Trees[i].m_iZ / 32.0;
        tree.m_Base = Vec3d{x, groundAt(x, z), z};
        break;
      }
  return m_MovingTrees.emplace(key, tree).first->second;
}

SDBTreeRotations* CForestBody::rotationsOf(const STreeKey& key, bool create) const
{
  if (!m_pForest)
    return nullptr;
  // The database takes z first and counts x from the other end: at render height 16, block x 3
  // becomes 12.
  return m_pForest->getBlockTreeRot(key.m_iBlockZ, m_pForest->getRenderHeight() - 1 - key.m_iBlockX, create);
}

void CForestBody::simulate(float step)
{
  CStaticBody::simulate(step);
  if (m_iDebris > 0)
    --m_iDebris;
  for (auto it = m_RecentContacts.begin(); it != m_RecentContacts.end();)
    it = m_UpdateCount - it->second >= SOUND_REARM ? m_RecentContacts.erase(it) : std::next(it);
  stepTrees(step);
}

void CForestBody::preProcessNetworkData(float step)
{
  CStaticBody::preProcessNetworkData(step);
  stepTrees(step);
}

void CForestBody::stepTrees(float step)
{
  for (auto& [key, tree] : m_MovingTrees)
    stepTree(key, tree, step);
  // Expired entries go only after the loop, because erasing inside it would invalidate its
  // iterator. The angle stays in the forest database, where a later push picks it up.
  std::erase_if(m_MovingTrees, [](const auto& entry) { return entry.second.m_iLifetime <= 0; });
}

// One step of a damped spring: the bend is unpacked from the database, turned by the spin and
// packed back, so the database, not SMovingTree, holds the tree's pose.
void CForestBody::stepTree(const STreeKey& key, SMovingTree& tree, float step)
{
  SDBTreeRotations* rotations = rotationsOf(key, true);
  Vec3f torque{};
  if (!tree.m_bBroken && tree.m_iContacts > 0)
    torque = tree.m_Torque / float(tree.m_iContacts);
  float direction = 0, tilt = 0, sway = 0;
  if (rotations)
    SDBTreeRotations::unpack(rotations->getAngle(key.m_iSlot), direction, tilt, sway);
  const Mat3f bend = forestBendMatrix(direction, tilt);
  const Vec3f up = bend.getRow3(1);
  if (!tree.m_bBroken)
  {
    // Half the cross product of vertical and up, pulling the tree upright; below about 2.6 degrees
    // of tilt it is left out.
    if (up.y < 0.999f)
      torque += Vec3f{up.z * 0.5f, 0.0f, -up.x * 0.5f};
  }
  else
  {
    const float fallen = FALLEN_TILT;
    const Vec3f target{std::cos(tree.m_fFallDirection) * std::sin(fallen), std::cos(fallen),
                       std::sin(tree.m_fFallDirection) * std::sin(fallen)};
    torque += Math::cross(target, up) * (tilt > FALLEN_TILT ? 4.0f : 1.0f);
  }
  tree.m_Spin += torque * (step / std::max(tree.m_fInertia, 1e-3f));
  tree.m_Spin *= SPIN_DAMPING;
  if (const float spin = Math::length(tree.m_Spin); spin > MAX_SPIN)
    tree.m_Spin *= MAX_SPIN / spin;
  const float speed = Math::length(tree.m_Spin);
  // Up is a row of the matrix, so multiplying from the right turns it by the negative angle, and a
  // torque of cross(target, up) brings up towards target. A zero speed skips the division.
  const Mat3f turned = speed > 0.0f ? Math::multiply(bend, axisRotation(tree.m_Spin / speed, speed * step)) : bend;
  const Vec3f newUp = turned.getRow3(1);
  float newTilt = 0.0f, newDirection = direction;
  if (newUp.y < 1.0f)
  {
    newTilt = HALF_PI - std::asin(std::clamp(newUp.y, -1.0f, 1.0f));
    newDirection = _3DMath::Get2DAngle(newUp.z, newUp.x);
  }
  // Replicas do not decide breaks here; theirs come through readPlacement.
  if (!isNetworkReplica() && !tree.m_bBroken && newTilt > BREAK_TILT)
    breakTree(key, tree, newDirection, true);
  const Vec3f& s = tree.m_SmoothedSpin;
  const float c = std::cos(newDirection), n = std::sin(newDirection);
  const float newSway = std::clamp(2.0f * ((s.z - tree.m_Spin.z) * c - (s.x - tree.m_Spin.x) * n), -1.0f, 1.0f) -
                        std::clamp(s.z * c - s.x * n, -1.0f, 1.0f);
  if (rotations)
    rotations->setAngle(key.m_iSlot, SDBTreeRotations::pack(newDirection, newTilt, newSway, tree.m_bBroken));
  // Follows the spin by a fortieth of the gap, after the sway above has used the old value.
  tree.m_SmoothedSpin += (tree.m_Spin - tree.m_SmoothedSpin) * 0.025f;
  if (tree.m_iLifetime > 0)
    --tree.m_iLifetime;
  tree.m_Torque = Vec3f{};
  tree.m_iContacts = 0;
}

void CForestBody::breakTree(const STreeKey& key, SMovingTree& tree, float direction, bool announce)
{
  tree.m_fFallDirection = direction;
  if (!tree.m_bBroken && announce)
  {
    spawnBatch(m_sSoundBatchBreak, tree.m_Base, Vec3f{});
    if (!isNetworkReplica())
    {
      // Adding 0.5 rounds the direction to the nearest code; readPlacement decodes it as code × 2π
      // / 1023, so 512 means about 3.145 radians.
      m_BrokenTrees[key] = SBrokenTree{std::int16_t(direction * DIRECTION_CODES + 0.5f), float(getWorldTime())};
      markPlacementDirty();
    }
  }
  tree.m_bBroken = announce;
}

// Block coordinates are written only when they differ from the previous record's, with
// BLOCK_CHANGE set in the slot word. Two trees in one block take 2 + 12 + 8 = 22 bytes.
void CForestBody::writePlacement(CNetPacket* packet)
{
  if (!packet)
    return;
  const std::int16_t count = std::int16_t(m_BrokenTrees.size());
  packet->add(2, &count);
  const STreeKey* previous = nullptr;
  for (const auto& [key, broken] : m_BrokenTrees)
  {
    const bool changed = !previous || previous->m_iBlockX != key.m_iBlockX || previous->m_iBlockZ != key.m_iBlockZ;
    const std::uint16_t word = std::uint16_t(key.m_iSlot & SLOT_BITS) | (changed ? BLOCK_CHANGE : 0);
    packet->add(2, &word);
    if (changed)
    {
      packet->add(2, &key.m_iBlockX);
      packet->add(2, &key.m_iBlockZ);
    }
    packet->add(2, &broken.m_iCode);
    packet->add(4, &broken.m_fTime);
    previous = &key;
  }
}

void CForestBody::readPlacement(CNetPacket* packet)
{
  if (!packet || !m_pWorld || !m_pWorld->getMissionManager())
    return;
  m_BrokenTrees.clear();
  std::int16_t count = 0;
  takeField(packet, count);
  const double now = getWorldTime();
  std::int16_t blockX = 0, blockZ = 0;
  // The reader stops where the packet ends, whatever the count said.
  for (int i = 0; i < count; ++i)
  {
    std::uint16_t word = 0;
    SBrokenTree broken;
    // The order of these reads is the packet layout; a record without BLOCK_CHANGE keeps the block
    // of the one before.
    if (!takeField(packet, word) ||
        ((word & BLOCK_CHANGE) && !(takeField(packet, blockX) && takeField(packet, blockZ))) ||
        !takeField(packet, broken.m_iCode) || !takeField(packet, broken.m_fTime))
      break;
    const STreeKey key{blockX, blockZ, std::int16_t(word & SLOT_BITS)};
    // A slot past the block's rotation words names no tree.
    if (key.m_iSlot >= SDBTreeRotations::SIZE)
      continue;
    // Trees already moving or broken recently play their fall through stepTree. On a replica
    // breakTree leaves m_BrokenTrees alone, so the last loop lays flat just the others.
    const auto moving = m_MovingTrees.find(key);
    if (moving != m_MovingTrees.end() || std::fabs(now - double(broken.m_fTime)) <= SHOWN_FALLEN_AGE)
      breakTree(key, movingTree(key), float(broken.m_iCode) * TWO_PI / 1023.0f, true);
    else
      m_BrokenTrees[key] = broken;
  }
  for (const auto& [key, broken] : m_BrokenTrees)
    if (SDBTreeRotations* rotations = rotationsOf(key, true))
      rotations->setAngle(key.m_iSlot,
                          SDBTreeRotations::pack(float(broken.m_iCode) * TWO_PI / 1023.0f, FALLEN_TILT, 0.0f, true));
}
} // namespace SimulationSystem
