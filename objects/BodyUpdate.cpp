// The per-step update of a physics body: owner and replica branches, the step hooks, contact
// records, and resting (freezing) with the links between resting bodies.
#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "interfaces/sound/SoundManager.h"
#include "objects/CommandMonitor.h"
#include "objects/BodyStepInline.h"
#include "objects/PhysicsBody.h"

#include <mutex>
#include <vector>

namespace SimulationSystem
{
namespace
{
// Bodies of several update classes step on workers at once, and freezing edits the links of other
// bodies: every link change and the wake cascade run under this one lock.
std::recursive_mutex& frozenLinksLock()
{
  // Recursive because the wake cascade re-enters it: releaseFrozenLinks holds the lock while it
  // calls unfreeze on another body, which calls releaseFrozenLinks again on the same thread.
  static std::recursive_mutex lock;
  return lock;
}
} // namespace

void CPhysicsBody::update(double dt)
{
  CNetSimulated::update(dt);
  if (!m_Initialised)
    return;
  // The state this step writes was last written three steps ago, and an attached body reads its
  // parent's class, flags and sites: their lines are asked for together now, so that their
  // misses overlap the step's own work instead of queuing one by one.
  const char* write = reinterpret_cast<const char*>(m_WriteState);
  // Four lines of 64 bytes, so the first 256 bytes of the state, requested for writing.
  for (int line = 0; line < 4; ++line)
    __builtin_prefetch(write + 64 * line, 1, 3);
  if (m_Parent)
  {
    __builtin_prefetch(m_Parent);
    __builtin_prefetch(&m_Parent->IsNetwork);
    // m_pParentSite was looked up for m_pLinkedParent, so it is followed only while that is still
    // the parent; otherwise the site list itself is fetched for the lookup to come.
    if (m_Parent == m_pLinkedParent && m_pParentSite)
    {
      __builtin_prefetch(m_pParentSite);
      __builtin_prefetch(&m_pParentSite->m_ChildMatrix.m[2][0]);
      __builtin_prefetch(&m_pParentSite->m_Orientation);
    }
    else
      __builtin_prefetch(&m_Parent->m_AttachSites);
  }
  // Must come before anything below writes to m_WriteState: matrices still owed from its old
  // contents are built here, and afterwards those contents are gone.
  forgetWriteState();
  m_SteppedAlone = 0;
  const auto step = float(dt);
  ++m_UpdateCount;
  m_TimeSum += dt;
  const bool collisionStep = isCollisionStep();
  // A replica takes position and arguments from the network and smooths them; an owner simulates
  // and then fills the state. In both branches the arguments are in the write state before
  // applyCollisionStep poses the shape from them.
  if (isNetworkReplica())
  {
    preProcessNetworkData(step);
    processNetPosition(*m_WriteState);
    receiveNetArguments(m_ReceivedArgs);
    smoothArguments(*m_WriteState);
    if (m_MainShape)
      applyCollisionStep(collisionStep);
    simulateNetImage(step);
    updateSoundVars(step);
    dispatchCommandChanges(0);
  }
  else
  {
    simulate(step);
    afterOwnSimulate(step);
    m_WriteState->m_Animation.clear();
    getStepAnimationState(*m_WriteState);
    // A body without a shape (a free projectile) has nothing to move.
    if (m_MainShape)
      applyCollisionStep(collisionStep);
    if (!m_Parent)
      getStepWorldState(*m_WriteState);
    else
      initNetState(*m_WriteState);
  }
  const SAttachInfo* link = m_Parent ? findParentLink() : nullptr;
  buildLocalMatrix(link);
  m_WriteState->m_iCollisionAnim = m_CollisionAnimId;
  m_WriteState->m_iParentId = m_Parent ? m_Parent->getId() : -1;
  // Without a link there is no site. When the link is the cached one, the cached site id is used
  // instead of reading the link.
  m_WriteState->m_iAttachSite =
    !link ? NO_PARENT_SITE : link == m_pParentLink ? m_iParentSiteId : link->m_iAttachSiteID;
  m_OwnArgs.clear();
}

void CPhysicsBody::applyCollisionStep(bool collisionStep)
{
  // The main shape is posed on every step, but between collision steps only its attach sites are,
  // since children hang on them. The bounds and the hit shape wait for a collision step.
  if (applyCollisionAnimation(m_MainAnimCache, m_MainShape, m_WriteState->m_Animation, !collisionStep))
    updateAttachSiteTransforms();
  if (!collisionStep)
    return;
  m_MainShape->invalidateBounds();
  if (m_HitShape)
  {
    // The hit shape is posed from the current state, not from the one being written.
    applyCollisionAnimation(m_HitAnimCache, m_HitShape, m_CurrentState->m_Animation, false);
    m_HitShape->invalidateBounds();
  }
}

void CPhysicsBody::runStepHandler(std::int32_t handler, float step)
{
  // Index 0 is the script's initialisation, never a handler.
  if (handler <= 0)
    return;
  SExpCell argument;
  setCellFloat(argument, step);
  runScriptFunction(handler, nullptr, &argument, 1);
}

void CPhysicsBody::simulate(float step)
{
  runStepHandler(m_OnSimulate, step);
  // Ages the contacts after the script has run, so the handler still sees those that expire in
  // this step. A countdown going from 1 to 0 clears its direction bit, one already at 0 is left
  // alone, and a record with both at 0 is erased.
  for (auto it = m_Contacts.begin(); it != m_Contacts.end();)
  {
    SContactRecord& record = it->second;
    for (int bit = 0; bit < 2; ++bit)
      if (record.m_Countdown[bit] != 0 && --record.m_Countdown[bit] == 0)
        record.m_Flags &= std::uint8_t(~(1u << bit));
    if (record.m_Countdown[0] == 0 && record.m_Countdown[1] == 0)
      it = m_Contacts.erase(it);
    else
      ++it;
  }
}

void CPhysicsBody::preProcessNetworkData(float step)
{
  runStepHandler(m_OnNetworkUpdate, step);
}

void CPhysicsBody::recordCollisionWith(const SBodyContact& contact, float)
{
  CPhysicsBody* other = contact.m_pOther;
  if (isNetworkReplica() || m_NoPhysics || !other || other->m_NoPhysics)
    return;
  m_PlainRoot = 0;
  SContactRecord& record = m_Contacts[other->getId()];
  // Bit 0 stands for a normal pointing down, bit 1 for all others, a level one included. A
  // repeated contact restarts the countdown of its own bit only.
  const int bit = contact.m_Normal.y < 0.0f ? 0 : 1;
  record.m_Flags |= std::uint8_t(1u << bit);
  record.m_Countdown[bit] = CONTACT_STEPS;
}

// Freezing is refused while a contact blocks it: one record with both direction bits set (flags
// 3), or with bit 0 alone against an enabled body that is itself not frozen. A record with only
// bit 1, or whose object is gone or is no physics body, does not block.
void CPhysicsBody::changeFreezing(bool resting)
{
  if (!resting)
  {
    unfreeze();
    return;
  }
  for (const auto& [id, record] : m_Contacts)
  {
    bool blocks = record.m_Flags == 3;
    if (record.m_Flags == 1 && m_pWorld)
    {
      auto* other = dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(id));
      blocks = other && !other->m_Frozen && other->isEnabled();
    }
    if (blocks)
    {
      // The body stays awake, and the next rest test goes on counting from this value.
      m_RestCount = BLOCKED_REST_COUNT;
      return;
    }
  }
  freezeAgainstContacts();
}

// Turns the contacts into links held on both sides: the other body enters m_FrozenAgainst here,
// and this one enters its m_FrozenBy. Both must change together, as each side later erases itself
// through the other's raw pointer. The records are then dropped.
void CPhysicsBody::freezeAgainstContacts()
{
  std::lock_guard<std::recursive_mutex> lock(frozenLinksLock());
  m_Frozen = 1;
  for (const auto& [id, record] : m_Contacts)
  {
    if (record.m_Flags != 1 || id == -1 || !m_pWorld)
      continue;
    if (auto* other = dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(id)))
    {
      m_FrozenAgainst.insert(other);
      other->m_FrozenBy.insert(this);
    }
  }
  m_Contacts.clear();
}

void CPhysicsBody::unfreeze()
{
  const bool wasFrozen = m_Frozen != 0;
  // Cleared before the links are released, so that a cascade coming back to this body finds it
  // awake and ends instead of recursing for ever.
  m_Frozen = 0;
  m_SmoothedSpeed = SMOOTHED_SPEED_START;
  m_RestCount = 0;
  if (wasFrozen)
    releaseFrozenLinks();
}

// Wakes the bodies that froze against this one, but only unlinks those it froze against itself.
// The first loop restarts from begin() each time, because the unfreeze it calls can change the
// set; both ends of a link go before that call.
void CPhysicsBody::releaseFrozenLinks()
{
  std::lock_guard<std::recursive_mutex> lock(frozenLinksLock());
  while (!m_FrozenBy.empty())
  {
    CPhysicsBody* above = *m_FrozenBy.begin();
    above->m_FrozenAgainst.erase(this);
    m_FrozenBy.erase(m_FrozenBy.begin());
    above->unfreeze();
  }
  for (CPhysicsBody* below : m_FrozenAgainst)
    below->m_FrozenBy.erase(this);
  m_FrozenAgainst.clear();
}
} // namespace SimulationSystem

namespace SimulationSystem
{
bool CPhysicsBody::deinit()
{
  m_PlainRoot = 0;
  // Done even if the body is not frozen, since others may have frozen against it and would keep a
  // pointer to it.
  releaseFrozenLinks();
  releaseShapes();
  if (m_Parent)
    m_Parent->detachChild(this);
  if (m_Sound)
  {
    if (SoundEngine::ISoundManager* sounds = getSoundManager())
      sounds->releaseSoundObject(m_Sound);
    m_Sound = nullptr;
  }
  // Relies on detachChild removing the entry from m_Children; otherwise the loop would not end.
  while (!m_Children.empty())
    detachChild(m_Children.begin()->first);
  if (CCommandMonitor* monitor = m_CommandMonitor)
  {
    // Cleared before the removal, so that nothing reached through removeObject finds the monitor
    // here.
    m_CommandMonitor = nullptr;
    if (m_pWorld)
      m_pWorld->removeObject(monitor);
  }
  return CNetSimulated::deinit();
}

void CPhysicsBody::setName(const char* name)
{
  CNetSimulated::setName(name);
  // Joined by a semicolon: name "a" and mission name "b" give "a;b". setMissionObjectName builds
  // the same string, so both must keep the format.
  m_FullName = std::string(getName()) + ";" + m_MissionName;
}

void CPhysicsBody::setMissionObjectName(const char* name)
{
  m_MissionName = name ? name : "";
  m_FullName = std::string(getName()) + ";" + m_MissionName;
  requestNetUpdate();
}

void CPhysicsBody::setSkin(const char* name)
{
  const char* skin = name ? name : "";
  if (m_Skin == skin)
    return;
  m_Skin = skin;
  requestNetUpdate();
}

void CPhysicsBody::notifyChildren(const SBodyNotification* notification)
{
  if (!notification)
    return;
  for (auto& [child, link] : m_Children)
    child->notifyChildren(notification);
}

void CPhysicsBody::setCollisionAnimation(std::int32_t id)
{
  if (id == 0)
    id = DEFAULT_COLLISION_ANIM;
  if (id == m_CollisionAnimId)
    return;
  // Stored even without a shape, as update copies it into every written state.
  m_CollisionAnimId = id;
  if (!m_MainShape)
    return;
  // The template fills its animation cache under its own lock.
  auto* shapeTemplate = const_cast<Collision::CAnimatedObjectTemplate*>(m_MainShape->getTemplate());
  m_MainShape->setAnimation(shapeTemplate->getAnimation(std::uint32_t(id)));
}

void CPhysicsBody::setParent(CPhysicsBody* parent)
{
  m_PlainRoot = 0;
  m_Parent = parent;
  // Only a set state is passed on; a parent without it, or none, leaves the body's own state as it
  // was.
  if (parent && parent->m_InheritedState)
    setInheritedState(1);
}

// Applies the state to the whole subtree, then switches the visual images: image 1 shows while the
// state is nonzero, image 2 while it is zero.
void CPhysicsBody::setInheritedState(std::uint8_t state)
{
  m_InheritedState = state;
  for (auto& [child, link] : m_Children)
    child->setInheritedState(state);
  if (auto it = m_VisualImages.find(1); it != m_VisualImages.end())
    it->second.m_Shown = state;
  if (auto it = m_VisualImages.find(2); it != m_VisualImages.end())
    it->second.m_Shown = state ? 0 : 1;
}

std::int32_t CPhysicsBody::setInfoFlags(std::int32_t flags)
{
  const std::int32_t old = m_InfoFlags;
  m_InfoFlags = flags;
  if (flags != old)
    requestNetUpdate();
  return old;
}
} // namespace SimulationSystem
