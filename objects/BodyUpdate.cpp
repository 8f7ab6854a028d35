// The per-step update of a physics body: owner and replica branches, the step hooks, contact
// records, and resting (freezing) with the links between resting bodies.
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
  static std::recursive_mutex lock;
  return lock;
}

constexpr std::int32_t NO_PARENT_SITE = 255;
} // namespace

void CPhysicsBody::update(double dt)
{
  CNetSimulated::update(dt);
  if (!m_Initialised)
    return;
  const auto step = float(dt);
  ++m_UpdateCount;
  m_TimeSum += dt;
  if (isNetworkReplica())
  {
    preProcessNetworkData(step);
    processNetPosition(*m_WriteState);
    receiveNetArguments(m_ReceivedArgs);
    smoothArguments(*m_WriteState);
    simulateNetImage(step);
    updateSoundVars(step);
    dispatchCommandChanges(0);
  }
  else
  {
    simulate(step);
    if (m_UpdateCount % FREEZE_CHECK_STEPS == 0)
      decideFreezing();
    prepareSoundArguments(step);
    if (m_Sound)
      updateSoundVars(step);
    dispatchCommandChanges(0);
    m_WriteState->m_Animation.clear();
    getAnimationState(m_WriteState->m_Animation);
    if (!m_Parent)
      getWorldState(*m_WriteState);
    else
      initNetState(*m_WriteState);
  }
  buildWorldMatrix(*m_WriteState, m_LocalMatrix);
  m_WriteState->m_iCollisionAnim = m_CollisionAnimId;
  m_WriteState->m_iParentId = m_Parent ? m_Parent->getId() : -1;
  const SAttachInfo* link = m_Parent ? m_Parent->findChildLink(this) : nullptr;
  m_WriteState->m_iAttachSite = link ? link->m_iAttachSiteID : NO_PARENT_SITE;
  m_OwnArgs.clear();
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

void CPhysicsBody::recordCollisionWith(const SBodyContact& contact)
{
  CPhysicsBody* other = contact.m_pOther;
  if (isNetworkReplica() || m_NoPhysics || !other || other->m_NoPhysics)
    return;
  SContactRecord& record = m_Contacts[other->getId()];
  const int bit = contact.m_Normal.y < 0.0f ? 0 : 1;
  record.m_Flags |= std::uint8_t(1u << bit);
  record.m_Countdown[bit] = CONTACT_STEPS;
}

void CPhysicsBody::decideFreezing()
{
  const bool resting = updateSmoothedSpeed();
  if (resting == (m_Frozen != 0))
    return;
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
      m_RestCount = BLOCKED_REST_COUNT;
      return;
    }
  }
  freezeAgainstContacts();
}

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
  m_Frozen = 0;
  m_SmoothedSpeed = SMOOTHED_SPEED_START;
  m_RestCount = 0;
  if (wasFrozen)
    releaseFrozenLinks();
}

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
