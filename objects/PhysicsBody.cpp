/*
 * Holds the part of a physics body that deals with its place in a tree of attached bodies, its
 * enabling and its network update mark. The parent keeps a link per child that names the attach
 * site, while the child caches pointers back to that link and site; attachChild and detachChild
 * keep both sides in step and then tell the world and the tree's root. State flags and enabling
 * run down the tree through local bodies and skip network replicas. Setters of sent state mark an
 * update only when the value changes.
 */
#include "objects/PhysicsBody.h"

#include "collision/AnimationLibrary.h"
#include "collision/Convex.h"
#include "objects/CommandMonitor.h"
#include "script/runtime/ScalarTypes.h"

#include <algorithm>
#include <cstdio>

namespace SimulationSystem
{

// Returns the length written, or -1 for a null format, a formatting error or a cut text: 127
// characters return 127, while 128 return -1.
int formatString128(char (&buffer)[128], const char* format, ...)
{
  if (!format)
  {
    buffer[0] = 0;
    return -1;
  }
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  // A text that did not fit stays cut at 127 characters.
  return length < 0 || length >= int(sizeof(buffer)) ? -1 : length;
}

CPhysicsBody::CPhysicsBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType)
  : CNetSimulated(gid, typeId, world, objectType)
  , m_OriginatorId(gid)
  , m_Convex(new Collision::CConvex)
{
  useClassTable(scriptTable());
}

CPhysicsBody::~CPhysicsBody()
{
  releaseFrozenLinks();
  releaseShapes();
  delete m_Convex;
}

void CPhysicsBody::releaseShapes()
{
  // The library keeps the shapes; one it no longer holds (cleared at a mission load) is not freed twice.
  Collision::CAnimationLibrary& library = Collision::CAnimationLibrary::instance();
  for (Collision::CAnimatedObject** shape : {&m_MainShape, &m_HitShape})
  {
    // Clearing each pointer lets this run again without releasing a shape twice.
    if (*shape)
      library.releaseObject(*shape);
    *shape = nullptr;
  }
}

void CPhysicsBody::setStateFlag(std::uint8_t flag)
{
  CNetSimulated::setStateFlag(flag);
  // Each local child repeats this for its own children; a replica child stops the walk there.
  for (auto& [child, link] : m_Children)
    if (!child->isNetworkReplica())
      child->setStateFlag(flag);
}

void CPhysicsBody::setEnabled(bool enabled)
{
  m_PlainRoot = 0;
  CNetSimulated::setEnabled(enabled);
  if (!isNetworkReplica())
  {
    m_InfoUpdate = 1;
    for (auto& [child, link] : m_Children)
      if (!child->isNetworkReplica())
        child->setEnabled(enabled);
    if (m_CommandMonitor)
      m_CommandMonitor->setEnabled(enabled);
  }
  else if (!enabled)
  {
    // A disabled replica also drops the pending mark of what it had received.
    m_NetworkActive = 0;
    m_Intake.m_Received.m_Pending = 0;
  }
}

bool CPhysicsBody::takePosition(double& x, double& y, double& z)
{
  // Gives the position last sent, not the current one.
  x = m_LastSentPosition.x;
  y = m_LastSentPosition.y;
  z = m_LastSentPosition.z;
  return true;
}

void CPhysicsBody::clearParent(CPhysicsBody* parent)
{
  // Acts only for the current parent, so a late call from a former one cannot cut a newer
  // attachment.
  if (m_Parent == parent)
    m_Parent = nullptr;
}

void CPhysicsBody::setNetworkReplica()
{
  m_PlainRoot = 0;
  CNetSimulated::setNetworkReplica();
}

bool CPhysicsBody::attachChild(CPhysicsBody* child, std::int32_t site)
{
  // The site must already be registered on this body; an unknown one changes nothing.
  if (!child || m_AttachSites.find(site) == m_AttachSites.end())
    return false;
  m_PlainRoot = 0;
  // A body under itself or its own descendant would close a loop that the root walk never leaves.
  for (const CPhysicsBody* above = this; above; above = above->m_Parent)
    if (above == child)
      return false;
  // A body hangs on one parent: the old one lets it go first, or its link would outlive the move.
  if (child->m_Parent && child->m_Parent != this)
    child->m_Parent->detachChild(child);
  auto link = m_Children.emplace(child, SAttachInfo{child, site}).first; // an existing link stays
  child->m_pParentLink = &link->second;
  child->m_pLinkedParent = this;
  // The site comes from the stored link, not the argument: a child already attached at site 1 and
  // attached again at site 2 stays at 1.
  child->m_iParentSiteId = link->second.m_iAttachSiteID;
  child->m_pParentSite = findAttachSite(child->m_iParentSiteId);
  child->setParent(this);
  if (m_pWorld)
    m_pWorld->onAttachChanged(this, child, true);
  // Called last, when the links on both sides are in place for the root to walk.
  getRootBody()->onHierarchyChanged();
  return true;
}

void CPhysicsBody::detachChild(CPhysicsBody* child)
{
  auto it = m_Children.find(child);
  if (it == m_Children.end())
    return;
  child->clearParent(this);
  // The cached pointers refer to the entry erased below, so they are cleared first, and only if
  // they belong to this parent.
  if (child->m_pLinkedParent == this)
  {
    child->m_pParentLink = nullptr;
    child->m_pLinkedParent = nullptr;
    child->m_pParentSite = nullptr;
  }
  m_Children.erase(it);
  if (m_pWorld)
    m_pWorld->onAttachChanged(this, child, false);
  // The two are separate trees now, so the old root and the detached child are both told.
  getRootBody()->onHierarchyChanged();
  child->onHierarchyChanged();
}

bool CPhysicsBody::insertAttachSite(const SAttachSite& site)
{
  // A second site with the same id is refused with false and the first one stays.
  return m_AttachSites.emplace(site.m_iId, site).second;
}

SAttachSite* CPhysicsBody::findAttachSite(std::int32_t id)
{
  auto it = m_AttachSites.find(id);
  return it == m_AttachSites.end() ? nullptr : &it->second;
}

SAttachInfo* CPhysicsBody::findChildLink(const CPhysicsBody* child)
{
  auto it = m_Children.find(const_cast<CPhysicsBody*>(child));
  return it == m_Children.end() ? nullptr : &it->second;
}

const SAttachInfo* CPhysicsBody::findParentLink() const
{
  if (!m_Parent)
    return nullptr;
  // The cached link is good only while the parent is the body that set it; otherwise the parent's
  // own table is searched.
  return m_Parent == m_pLinkedParent ? m_pParentLink : m_Parent->findChildLink(this);
}

SAttachSite* CPhysicsBody::getAttachSiteOfChild(const CPhysicsBody* child)
{
  SAttachInfo* link = findChildLink(child);
  return link ? findAttachSite(link->m_iAttachSiteID) : nullptr;
}

CPhysicsBody* CPhysicsBody::getRootBody()
{
  CPhysicsBody* body = this;
  // Ends because attachChild refuses loops; a body without a parent is its own root.
  while (body->m_Parent)
    body = body->m_Parent;
  return body;
}

void CPhysicsBody::requestNetUpdate()
{
  // A replica's state comes from its owner, so it never marks an update of its own.
  if (!isNetworkReplica())
    m_InfoUpdate = 1;
}

void CPhysicsBody::setControlState(std::int32_t state)
{
  if (state == m_ControlState)
    return;
  m_ControlState = state;
  requestNetUpdate();
}

void CPhysicsBody::setObjectKindWord(std::int32_t kind)
{
  if (kind == m_ObjectKind)
    return;
  m_ObjectKind = kind;
  requestNetUpdate();
}

void CPhysicsBody::setRotPredict(float predict)
{
  // Limits the value to 0..1, so 1.7 becomes 1; NaN fails the comparison and becomes 0.
  m_RotPredict = predict > 0.0f ? std::min(predict, 1.0f) : 0.0f;
}

void CPhysicsBody::getContactCoefficients(float* out) const
{
  if (!out)
    return;
  // The caller's array must have room for two floats.
  out[0] = 0.1f;
  out[1] = 0.9f;
}

void CPhysicsBody::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  // Appends to the list and leaves what the caller already has in it.
  for (const SAnimationVal& value : m_OwnArgs)
    list.push_back(value);
}

double CPhysicsBody::getWorldTime() const
{
  return m_pWorld ? m_pWorld->getSimTime() : 0.0;
}

double CPhysicsBody::getStepLength() const
{
  // The world's step is unset (negative) until the simulation starts.
  if (m_pWorld && m_pWorld->getStepLength() > 0.0)
    return m_pWorld->getStepLength();
  return WORLD_STEP_LENGTH;
}

SoundEngine::ISoundManager* CPhysicsBody::getSoundManager() const
{
  return m_pWorld ? m_pWorld->getSoundManager() : nullptr;
}

float CPhysicsBody::getClientPing(int index) const
{
  return m_pWorld ? m_pWorld->getClientPing(index) : 0.0f;
}
} // namespace SimulationSystem
