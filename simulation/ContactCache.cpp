/*
 * Carries the contact points of a body pair from one test to the next. update moves the stored
 * points along with their shapes' anchors, may admit one fresh hit, drops points that no longer
 * hold and writes the rest into the caller's hit array. The frame number links the calls: update
 * stamps it on the pair, and purgeStale empties pairs whose stamp differs. An anchor id belongs to
 * one contact half, so a contact must leave through removeContact, which gives its anchors back to
 * the shapes.
 */
#include "simulation/ContactCache.h"

#include "collision/AnimatedObject.h"
#include "collision/ConvexInstance.h"
#include "objects/PhysicsBody.h"
#include "platform/CrtRandom.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace SimulationSystem
{
namespace
{
using Math::Vector3d;
using Math::Vector3f;

Vector3d toVector(const double (&v)[3])
{
  return {v[0], v[1], v[2]};
}

Vector3f toVector(const float (&v)[3])
{
  return {v[0], v[1], v[2]};
}

template <class T>
const Math::Vector<3, T>& toVector(const Math::Vector<3, T>& v)
{
  return v;
}

template <class T, class V>
void store(T (&out)[3], const V& v)
{
  for (int i = 0; i < 3; ++i)
    out[i] = T(v[i]);
}

template <class T, class V>
void store(Math::Vector<3, T>& out, const V& v)
{
  for (int i = 0; i < 3; ++i)
    out[i] = T(v[i]);
}

bool isSimulated(const CPhysicsBody* body)
{
  return body && !body->hasNoPhysics();
}
} // namespace

int ContactCache::update(CPhysicsBody* a, CPhysicsBody* b, SBodyContact* hits, int count, int capacity)
{
  // Scales a draw of 0 to 32767 to an index: with 4 hits, 20000 gives 80000 / 32768 = 2. The
  // 64-bit product cannot overflow. With no hits a number is still drawn, and the result 0 fails
  // the test against count below.
  int chosen = int((std::int64_t(count) * m_Random.next()) / 32768);
  SPair& pair = m_Pairs[keyOf(a, b)];
  pair.m_iFrame = m_iFrame;
  CContacts& contacts = pair.m_Contacts;
  // Must come first: findNear and holds compare points in world space, and the bodies may have
  // moved since the last test.
  for (SCachedContact& contact : contacts)
    for (SCachedContact::SHalf& half : contact.m_Halves)
      refresh(half);

  if (chosen < count)
  {
    const SBodyContact& hit = hits[chosen];
    Vector3f slip = toVector(hit.m_OtherVelocity) - toVector(hit.m_Velocity);
    if (!(hit.m_iFlags & (SBodyContact::FLAG_CACHED | SBodyContact::FLAG_NOT_CACHEABLE)) &&
        findNear(contacts, hit) < 0 && contacts.size() < MAX_CONTACTS && Math::length(slip) < MAX_SLIP_SPEED)
      addContact(contacts, a, b, hit);
  }

  // The index stays put after a removal because another contact may now occupy it. The contact
  // just added is tested too, so one with depth 0 or more than 0.2 leaves again in the same call.
  for (int i = 0; i < contacts.size();)
  {
    if (holds(contacts[i]))
      ++i;
    else
      removeContact(contacts, i);
  }

  // A fresh hit beside a kept point would report the same place twice. Walking backwards keeps the
  // unvisited indices valid while the tail closes up: removing index 1 of 4 moves two records
  // down.
  for (int i = count - 1; i >= 0; --i)
    if (findNear(contacts, hits[i]) >= 0)
    {
      std::memmove(static_cast<void*>(hits + i), hits + i + 1, sizeof(SBodyContact) * std::size_t(count - i - 1));
      --count;
    }

  for (const SCachedContact& contact : contacts)
  {
    if (count >= capacity)
      break;
    fillHit(hits[count++], contact, a, b);
  }
  return count;
}

// Without a usable anchor, as for a body that has no physics, the half falls back to the world
// position and normal recorded when the contact was made.
void ContactCache::refresh(SCachedContact::SHalf& half)
{
  const Collision::TAnchorPoint* anchor =
    isSimulated(half.m_pBody) && half.m_pShape && half.m_iAnchor >= 0 ? half.m_pShape->findAnchor(half.m_iAnchor)
                                                                      : nullptr;
  if (anchor)
  {
    store(half.m_Point, anchor->m_WorldPosition);
    store(half.m_Normal, anchor->m_WorldDirection);
    return;
  }
  std::memcpy(half.m_Point, half.m_StoredPoint, sizeof(half.m_Point));
  std::memcpy(half.m_Normal, half.m_StoredNormal, sizeof(half.m_Normal));
}

void ContactCache::addContact(CContacts& contacts, CPhysicsBody* a, CPhysicsBody* b, const SBodyContact& hit)
{
  SCachedContact contact{};
  Vector3d point = toVector(hit.m_Point);
  Vector3f normal = toVector(hit.m_Normal);
  // The second point lies one depth behind the first: point (0, 1, 0), normal (0, 1, 0) and depth
  // 0.1 give (0, 0.9, 0). Depth and normal are later recovered from this difference.
  Vector3d points[2] = {point, point - Math::convert<double>(normal) * double(hit.m_fDepth)};
  Vector3f normals[2] = {normal, -normal};
  CPhysicsBody* bodies[2] = {a, b};
  Collision::CConvexInstance* shapes[2] = {hit.m_pPart, hit.m_pOtherPart};
  for (int i = 0; i < 2; ++i)
  {
    SCachedContact::SHalf& half = contact.m_Halves[i];
    half.m_pBody = bodies[i];
    half.m_pShape = shapes[i];
    store(half.m_StoredPoint, points[i]);
    store(half.m_Point, points[i]);
    store(half.m_StoredNormal, normals[i]);
    store(half.m_Normal, normals[i]);
    half.m_iAnchor = isSimulated(half.m_pBody) && half.m_pShape ? half.m_pShape->addAnchor(points[i], normals[i]) : -1;
  }
  contacts.push_back(contact);
}

// For a new contact, along is minus the depth, so zero or more means the surfaces have parted. The
// sideways part of the gap may reach 0.75 of the depth: at 0.1 deep, a shift of 0.075 still holds.
bool ContactCache::holds(const SCachedContact& contact)
{
  const SCachedContact::SHalf& first = contact.m_Halves[0];
  Vector3f gap = Math::convert<float>(toVector(contact.m_Halves[1].m_Point) - toVector(first.m_Point));
  Vector3f normal = toVector(first.m_Normal);
  float along = Math::dot(gap, normal);
  if (along >= 0.0f)
    return false;
  if (Math::length(gap - normal * along) > std::fabs(along) * MAX_SIDEWAYS)
    return false;
  return Math::length(gap) <= MAX_GAP;
}

void ContactCache::fillHit(SBodyContact& hit, const SCachedContact& contact, CPhysicsBody* a, CPhysicsBody* b)
{
  // The pair key ignores order, so this test may name the bodies the other way round from the one
  // that made the contact.
  bool swapped = contact.m_Halves[0].m_pBody != a;
  const SCachedContact::SHalf& halfA = contact.m_Halves[swapped ? 1 : 0];
  const SCachedContact::SHalf& halfB = contact.m_Halves[swapped ? 0 : 1];
  hit = SBodyContact{};
  Vector3d pointA = toVector(halfA.m_Point), pointB = toVector(halfB.m_Point);
  Vector3d apart = pointA - pointB;
  double length = Math::length(apart);
  store(hit.m_Point, pointA);
  // Dividing by a zero length would give an invalid normal, so coinciding points keep a zero one.
  store(hit.m_Normal, length > 0.0 ? apart / length : apart);
  hit.m_fDepth = float(length);
  hit.m_iFlags = SBodyContact::FLAG_CACHED;
  hit.m_pPart = halfA.m_pShape;
  hit.m_pOtherPart = halfB.m_pShape;
  hit.m_pOther = halfB.m_pBody;
  if (isSimulated(a))
    store(hit.m_Velocity, a->getPointVelocity(&pointA));
  if (isSimulated(b))
    store(hit.m_OtherVelocity, b->getPointVelocity(&pointB));
}

int ContactCache::findNear(const CContacts& contacts, const SBodyContact& hit)
{
  for (int i = 0; i < contacts.size(); ++i)
  {
    Vector3f offset = Math::convert<float>(toVector(contacts[i].m_Halves[0].m_Point) - toVector(hit.m_Point));
    if (Math::lengthSquared(offset) < NEAR_DISTANCE * NEAR_DISTANCE)
      return i;
  }
  return -1;
}

void ContactCache::removeContact(CContacts& contacts, int index)
{
  for (const SCachedContact::SHalf& half : contacts[index].m_Halves)
    if (half.m_iAnchor >= 0 && half.m_pShape)
      half.m_pShape->removeAnchor(half.m_iAnchor);
  contacts.removeAt(index);
}

void ContactCache::clearContacts(CContacts& contacts)
{
  while (!contacts.empty())
    removeContact(contacts, contacts.size() - 1);
}

// Only the contacts go; the emptied entry stays in the map and is reused if the pair is tested
// again.
void ContactCache::purgeStale()
{
  for (auto& [key, pair] : m_Pairs)
    if (pair.m_iFrame != m_iFrame)
      clearContacts(pair.m_Contacts);
}

void ContactCache::removeBody(CGameObject* object)
{
  auto* body = dynamic_cast<CPhysicsBody*>(object);
  if (!body)
    return;
  const CPhysicsBody* root = body->getRootBody();
  const Collision::CAnimatedObject* shapes = body->getMainShape();
  // Catches contacts on the body's shapes in pairs that are keyed by neither the body nor its
  // root.
  auto touches = [&](const SPair& pair) {
    for (const SCachedContact& contact : pair.m_Contacts)
      for (const SCachedContact::SHalf& half : contact.m_Halves)
        if (shapes && half.m_pShape && half.m_pShape->getOwner() == shapes)
          return true;
    return false;
  };
  for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
  {
    const CKey& key = it->first;
    bool keyed = key.first == root || key.second == root || key.first == body || key.second == body;
    if (!keyed && !touches(it->second))
    {
      ++it;
      continue;
    }
    // Erasing the entry alone would leave its anchors behind on the other body's shapes.
    clearContacts(it->second.m_Contacts);
    it = m_Pairs.erase(it);
  }
}

const ContactCache::CContacts* ContactCache::findPair(const CPhysicsBody* a, const CPhysicsBody* b) const
{
  auto it = m_Pairs.find(keyOf(a, b));
  return it == m_Pairs.end() ? nullptr : &it->second.m_Contacts;
}
} // namespace SimulationSystem
