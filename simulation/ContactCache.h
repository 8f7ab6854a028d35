#pragma once
// Contacts between bodies kept over frames: up to 5 points per pair of bodies, pinned to both
// bodies' collision shapes as anchors. Each test of a pair may add one of its fresh hits, drops
// the points that no longer hold, and hands the survivors back as extra hits, so bodies that
// barely move against each other rest on steady points. Simulation thread only.
#include "base/QuickVector.h"
#include "objects/BodyContact.h"

#include <cstdint>
#include <map>
#include <utility>

class CCrtRandom;

namespace SimulationSystem
{
class CGameObject;

struct SCachedContact
{
  struct SHalf
  {
    CPhysicsBody* m_pBody;
    Collision::CConvexInstance* m_pShape;
    std::int32_t m_iAnchor;
    double m_StoredPoint[3];
    double m_Point[3];
    float m_StoredNormal[3];
    float m_Normal[3];
  };
  // The first half belongs to the first body of the test that made the contact.
  SHalf m_Halves[2];
};

class ContactCache
{
public:
  static constexpr int MAX_CONTACTS = 5;
  static constexpr float NEAR_DISTANCE = 0.05f;
  static constexpr float MAX_SLIP_SPEED = 0.8f;
  static constexpr float MAX_SIDEWAYS = 0.75f;
  static constexpr float MAX_GAP = 0.2f;

  using CContacts = CQuickVector<SCachedContact, MAX_CONTACTS>;

  // The world's generator picks which fresh hit a pair keeps.
  explicit ContactCache(CCrtRandom& random) : m_Random(random) {}
  // Leaves the anchors alone: the shapes may be gone before the world.
  ~ContactCache() = default;
  ContactCache(const ContactCache&) = delete;
  ContactCache& operator=(const ContactCache&) = delete;

  // Once per world frame, before the pair tests.
  void nextFrame() { ++m_iFrame; }
  // After a pair test filled hits[0..count) for the pair: returns the new count, the cached
  // contacts appended (flag bit 0) up to capacity.
  int update(CPhysicsBody* a, CPhysicsBody* b, SBodyContact* hits, int count, int capacity);
  // After the pair tests: pairs not tested this frame lose their contacts.
  void purgeStale();
  // An object left the world: no pair keyed by it or its root, and no contact on its shapes.
  void removeBody(CGameObject* object);

  // The first contact whose first point is within 0.05 m of the hit, or −1.
  static int findNear(const CContacts& contacts, const SBodyContact& hit);
  static void removeContact(CContacts& contacts, int index);

  // Contacts of a pair, or null when the pair has no entry.
  const CContacts* findPair(const CPhysicsBody* a, const CPhysicsBody* b) const;
  std::size_t getPairCount() const { return m_Pairs.size(); }
  std::int32_t getFrame() const { return m_iFrame; }

private:
  struct SPair
  {
    CContacts m_Contacts;
    std::int32_t m_iFrame = 0;
  };
  using CKey = std::pair<const CPhysicsBody*, const CPhysicsBody*>;
  static CKey keyOf(const CPhysicsBody* a, const CPhysicsBody* b) { return a < b ? CKey(a, b) : CKey(b, a); }

  static void refresh(SCachedContact::SHalf& half);
  static void addContact(CContacts& contacts, CPhysicsBody* a, CPhysicsBody* b, const SBodyContact& hit);
  static bool holds(const SCachedContact& contact);
  static void fillHit(SBodyContact& hit, const SCachedContact& contact, CPhysicsBody* a, CPhysicsBody* b);
  static void clearContacts(CContacts& contacts);

  CCrtRandom& m_Random;
  std::int32_t m_iFrame = 0;
  std::map<CKey, SPair> m_Pairs;
};
} // namespace SimulationSystem
