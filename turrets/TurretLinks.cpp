/*
 * Keeps the turret's links to its carrier, children and crew in step as bodies come and go.
 * Attaching to a carrier hands its originator id and ammunition preset down to the turret.
 * Attached cameras and the rifle are remembered in lists and a pointer that detaching must clear,
 * or they would dangle. Commands and messages go through the base class first; after that a
 * replica may fire a shot, and a destroy order from the carrier is passed on to the children.
 */
#include "turrets/Turret.h"

#include "turrets/TurretRiffle.h"

#include "crew/bot/CrewWorld.h"
#include "objects/CommandMonitor.h"
#include "objects/DamageObject.h"
#include "objects/GameObjectTypes.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
constexpr std::int32_t STATE_FLAG_STEPS = 100;
constexpr std::int32_t MSG_DESTROY = 5001;
// A replica fires one more shot for a small rise of a gun's trigger band only.
constexpr float BAND_SHOT_LIMIT = 0.3f;

void eraseFirst(std::vector<CPhysicsBody*>& list, const CPhysicsBody* body)
{
  if (auto it = std::find(list.begin(), list.end(), body); it != list.end())
    list.erase(it);
}

bool isHumanCrew(const ICrewMember* crew)
{
  return crew && crew->isHumanControlled();
}
} // namespace

// The base class sees a null parent as well; the rest needs a real one.
void CTurret::setParent(CPhysicsBody* parent)
{
  CControlled::setParent(parent);
  if (!parent)
    return;
  setOriginatorId(parent->getOriginatorId());
  if (std::int32_t preset = 0; parent->getCommandValue(PRESET_COMMAND, &preset))
    applyAmmunitionPreset(preset);
  // A gunner already aboard gets the new carrier's originator id too, so turret and crew agree.
  if (ICrewMember* crew = getCrewMember(); crew && crew->getCrewBody())
    crew->getCrewBody()->setOriginatorId(parent->getOriginatorId());
}

// The turret's own part runs before the base class drops the link. A replica only drops the link
// and changes no state of its own.
void CTurret::clearParent(CPhysicsBody* parent)
{
  if (!isNetworkReplica())
  {
    if (isHumanCrew(getCrewMember()))
      if (auto* crewWorld = dynamic_cast<ICrewWorld*>(getWorld()))
        crewWorld->queueLocalCraftStatus();
    setEnabled(false);
    setStateFlag(1);
  }
  CControlled::clearParent(parent);
}

bool CTurret::attachChild(CPhysicsBody* child, std::int32_t site)
{
  // Listed only once attached: a body the turret refused would stay behind in its lists.
  if (!CControlled::attachChild(child, site))
    return false;
  const auto listed = [child](const std::vector<CPhysicsBody*>& list) {
    return std::find(list.begin(), list.end(), child) != list.end();
  };
  // Visor cameras are turret cameras of their own kind.
  if (child->getGameObjectType() == GOT_VISORCAMERA && !listed(getVisorCameras()))
    addVisorCamera(child);
  else if (child->getGameObjectType() == GOT_TURRETCAMERA && !listed(m_TurretCameras))
    m_TurretCameras.push_back(child);
  // The first rifle attached is kept; a later one is attached but does not replace it.
  if (auto* rifle = dynamic_cast<CTurretRiffle*>(child); rifle && !m_pRifle)
    m_pRifle = rifle;
  return true;
}

void CTurret::detachChild(CPhysicsBody* child)
{
  eraseFirst(m_TurretCameras, child);
  removeVisorCamera(child);
  if (child && child == m_pRifle)
    m_pRifle = nullptr;
  // Read before the base class detaches the child, since the check below needs to know who was the
  // crew until now.
  ICrewMember* crew = getCrewMember();
  CControlled::detachChild(child);
  if (!crew || !child || crew->getCrewBody() != child || isNetworkReplica() || !crew->isHumanControlled())
    return;
  // A human gunner's body that leaves with its state flag set marks the turret at once; otherwise
  // a countdown of STATE_FLAG_STEPS is started.
  if (child->getStateFlag() != 0)
    setStateFlag(1);
  else
    m_iStateFlagCountdown = STATE_FLAG_STEPS;
}

void CTurret::onCommandChanged(std::int32_t base, std::int32_t id, float value, float delta)
{
  CControlled::onCommandChanged(base, id, value, delta);
  if (!isNetworkReplica() || base != 0)
    return;
  // The command id selects the gun, counted from BAND_COMMAND, and an id without a gun is ignored.
  // A value of 0.1 with a delta of 0.1 fires one shot; a value of 0.3 or more fires none here.
  CTurretsGun* gun = getGun(id - CTurretsGun::BAND_COMMAND);
  if (gun && value > 0.0f && value < BAND_SHOT_LIMIT && delta < BAND_SHOT_LIMIT)
    gun->triggerShot();
}

void CTurret::receiveObjectMessage(std::int32_t sender, const SObjectMessage& message)
{
  CControlled::receiveObjectMessage(sender, message);
  // Only the vehicle the turret rides on orders its crew destroyed; any other body, possibly
  // another peer's, may not.
  const CPhysicsBody* parent = getParentBody();
  if (message.m_iCode != MSG_DESTROY || !parent || parent->getId() != sender)
    return;
  // The order is to cease fire, then take full damage, then kill the children.
  ceaseFireOnCrewLoss();
  CDamageGroups::applyDamage(1.0f);
  // Destroying a child may change the list.
  std::vector<CPhysicsBody*> children;
  for (const auto& [child, link] : getChildren())
    if (!child->isNetworkReplica())
      children.push_back(child);
  for (CPhysicsBody* child : children)
  {
    CDamage* damage = child->getDamage();
    // Only children with one of these two damage kinds are killed. A null damage pointer fails
    // both casts, so a child without damage is passed over.
    if (dynamic_cast<CDamageCommObj*>(damage) || dynamic_cast<CDamageGroups*>(damage))
      damage->killWithChildren();
  }
}
} // namespace SimulationSystem
