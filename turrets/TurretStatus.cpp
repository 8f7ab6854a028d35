// The turret's reports: gun status records, the status out-message, the gun events of a local
// gunner, the cease fire on crew loss and the guns' damage from their groups.
#include "turrets/Turret.h"

#include "crew/bot/Bot.h"
#include "interfaces/common/AsyncMessageQueue.h"
#include "objects/AttachSite.h"
#include "objects/CrewMember.h"
#include "turrets/TurretSoundTables.h"

#include <algorithm>
#include <cstring>

namespace SimulationSystem
{
namespace
{
constexpr std::int32_t CONTROL_RELOAD_DUE = 2;
constexpr std::int32_t CONTROL_SET_EMPTY = 3;
constexpr std::int32_t CONTROL_GUN_DESTROYED = 4;
constexpr std::uint16_t SOUND_VARIABLE_FLAGS = 256;
constexpr float SOUND_VARIABLE_REST = 0.5f;

template <class T>
void put(std::uint8_t* out, std::size_t offset, T value)
{
  // Copying bytes works at any offset. The type of value decides how many bytes are written, hence
  // the casts in the calls.
  std::memcpy(out + offset, &value, sizeof(T));
}

template <class T>
T get(const std::uint8_t* in, std::size_t offset)
{
  T value;
  std::memcpy(&value, in + offset, sizeof(T));
  return value;
}
} // namespace

// Flag 4 on the crew member's body marks control on this machine; without a crew member or a body
// the answer is no.
bool CTurret::isGunnerLocal() const
{
  ICrewMember* crew = getCrewMember();
  CControlled* body = crew ? crew->getCrewBody() : nullptr;
  return body && (body->getLocalFlags() & 4) != 0;
}

// Fills one record per gun and returns how many were written. records must have room for maxCount
// of them; a negative maxCount writes none.
std::int32_t CTurret::getGunStatus(std::uint8_t* records, std::int32_t maxCount)
{
  const CTurretsPos* pos = getCurrentPos();
  const std::int32_t count = std::min(std::int32_t(m_Guns.size()), std::max(maxCount, 0));
  for (std::int32_t i = 0; i < count; ++i)
  {
    const CTurretsGun& gun = *m_Guns[std::size_t(i)];
    std::uint8_t* r = records + std::size_t(i) * GUN_STATUS_BYTES;
    std::memset(r, 0, GUN_STATUS_BYTES);
    // 1 is ready and 2 is being serviced; ready wins if both hold.
    r[0] = gun.isReadyForFire() ? 1 : gun.isServicing() ? 2 : 0;
    // Rounds start at byte 8 and magazine rounds at 24, two bytes each, so the layout has room for
    // eight sets.
    const std::int32_t sets = std::clamp(gun.getAmmunitionSetCount(), 0, MAX_STATUS_SETS);
    r[1] = std::uint8_t(sets);
    r[2] = std::uint8_t(gun.getAmmunitionSetIndex());
    r[3] = pos && std::find(pos->getGuns().begin(), pos->getGuns().end(), i) != pos->getGuns().end() ? 1 : 0;
    r[4] = i == m_iSelectedGun ? 1 : 0;
    // A due reload is reported just when the selected set still has rounds.
    r[5] = gun.isReloadDue() && sets > 0 && gun.getRounds(true, gun.getAmmunitionSetIndex()) > 0 ? 1 : 0;
    r[6] = gun.needChatMessages() ? 1 : 0;
    for (std::int32_t j = 0; j < sets; ++j)
    {
      put(r, 8 + 2 * std::size_t(j), std::int16_t(gun.getRounds(true, j)));
      put(r, 24 + 2 * std::size_t(j), std::int16_t(gun.getRoundsInMagazine(j)));
    }
    put(r, 44, gun.getDamage());
  }
  return count;
}

// Compares a fresh snapshot of the guns with the one kept from the last call and posts control
// values for what has changed in between.
void CTurret::updateGunStatusEvents()
{
  std::uint8_t current[GUN_STATUS_BYTES * MAX_STATUS_GUNS] = {};
  const std::int32_t count = getGunStatus(current, MAX_STATUS_GUNS);
  const ICrewMember* gunner = getCrewMember();
  IObjectWorld* world = getWorld();
  for (std::int32_t i = 0; i < count && world; ++i)
  {
    const std::uint8_t* now = current + std::size_t(i) * GUN_STATUS_BYTES;
    const std::uint8_t* before = m_PreviousGunStatus.data() + std::size_t(i) * GUN_STATUS_BYTES;
    // A gun must belong to the current position in both snapshots, so changing position raises no
    // events by itself.
    if (!now[3] || !before[3])
      continue;
    if (!before[5] && now[5])
      world->postControlValue(CONTROL_RELOAD_DUE, 1.0f, 0.0f);
    for (std::int32_t j = 0; j < now[1]; ++j)
    {
      // Counts the fall to zero: rounds going from 1 to 0 post the event, 0 to 0 does not. The
      // break further down allows one such event per gun and call.
      if (get<std::int16_t>(now, 8 + 2 * std::size_t(j)) > 0 || get<std::int16_t>(before, 8 + 2 * std::size_t(j)) < 1)
        continue;
      world->postControlValue(CONTROL_SET_EMPTY, 1.0f, 0.0f);
      // The radio call also needs a gunner who is alive and not fully unconscious.
      if ((m_TurretType == 12 || m_TurretType == 13) && gunner && gunner->getHealth() > 1e-5f &&
          gunner->getLossOfConsciousness() < 1.0)
      {
        CControlled* body = const_cast<ICrewMember*>(gunner)->getCrewBody();
        sendTurretRadio(world, "radmn_empty", body ? body->getId() : -1);
      }
      break;
    }
    if (now[6] && get<float>(now, 44) == 1.0f && get<float>(before, 44) != 1.0f)
      world->postControlValue(CONTROL_GUN_DESTROYED, 1.0f, 0.0f);
  }
  // The whole buffer is kept, zeroed slots included, so a gun new to a slot fails the position
  // test at its first comparison.
  std::memcpy(m_PreviousGunStatus.data(), current, sizeof(current));
}

// Finds how many ammunition kinds come before this turret among the root's children. A turret with
// guns of 2 and 3 sets and then one without guns give 2 + 3 + 1 = 6. Replicas are passed over, and
// the offset stays 0 if this turret is not directly on the root.
void CTurret::countSiblingAmmunitionKinds()
{
  m_iAmmunitionKindOffset = 0;
  CPhysicsBody* root = getRootBody();
  if (!root || root == this || !dynamic_cast<CControlled*>(root) || (root->getInfoFlags() & 1) == 0)
    return;
  std::int32_t offset = 0;
  for (const auto& entry : root->getChildren())
  {
    CPhysicsBody* child = entry.first;
    if (child == this)
    {
      m_iAmmunitionKindOffset = offset;
      return;
    }
    auto* sibling = dynamic_cast<CTurret*>(child);
    if (!sibling || sibling->isNetworkReplica())
      continue;
    if (sibling->m_Guns.empty())
    {
      ++offset;
      continue;
    }
    for (const auto& gun : sibling->m_Guns)
      offset += std::clamp(gun->getAmmunitionSetCount(), 0, MAX_STATUS_SETS);
  }
}

void CTurret::sendStatusReport()
{
  CPhysicsBody* parent = getParentBody();
  IObjectWorld* world = getWorld();
  CAsyncMessageQueue* queue = world ? world->getOutQueue() : nullptr;
  // The cast of a null parent is null as well, so parent can be used below.
  if (!dynamic_cast<CControlled*>(parent) || !queue)
    return;
  // Zeroed, so bytes between the fields go out as 0.
  std::uint8_t report[STATUS_REPORT_BYTES] = {};
  const ICrewMember* gunner = getCrewMember();
  report[0] = isGunnerLocal() && isEnabled() ? 1 : 0;
  report[1] = getCanopyOpening() > 0.5f ? 1 : 0;
  put(report, 4, getTypeId());
  const SAttachSite* site = parent->getAttachSiteOfChild(this);
  put(report, 8, site ? site->m_iId : std::int32_t(-1));
  put(report, 12, m_iCurrentPos);
  put(report, 16, getGunStatus(report + 20, MAX_STATUS_GUNS));
  // Has to run before the offset is written, because it works that offset out.
  countSiblingAmmunitionKinds();
  put(report, 404, m_iAmmunitionKindOffset);
  // These values of 1 are sent when the gunner is not a bot.
  float acceleration = 1.0f, response = 1.0f;
  if (const auto* bot = dynamic_cast<const CBot*>(gunner))
  {
    acceleration = float(bot->getAccelerationVector()[1]);
    response = float(bot->evaluateOverload());
  }
  put(report, 408, acceleration);
  put(report, 412, response);
  queue->PostOutMessage(OUT_STATUS_REPORT, report, STATUS_REPORT_BYTES);
}

void CTurret::ceaseFireOnCrewLoss()
{
  if (m_bCrewLossHandled)
    return;
  m_bCrewLossHandled = true;
  if (const CTurretsPos* pos = getCurrentPos())
    for (int index : pos->getGuns())
      if (CTurretsGun* gun = getGun(index))
        gun->resetAnimationValues();
  bool stopped = false;
  const auto& tables = turretSoundTables();
  for (const auto& gun : m_Guns)
  {
    // The shot flag is asked only of a gun not firing; asking clears it.
    if (!gun->isFiring() && !gun->takeShotFlag())
      continue;
    // A replica stops the gun too but writes no sound commands.
    if (!isNetworkReplica())
    {
      const std::int32_t k = gun->getSoundNumber();
      if (k >= 0 && k < STurretSoundTables::SOUND_NUMBERS)
      {
        setCommand(5000 + tables.m_E[std::size_t(k)], SOUND_VARIABLE_REST, SOUND_VARIABLE_FLAGS);
        setCommand(5000 + STurretSoundTables::F[std::size_t(k)], SOUND_VARIABLE_REST, SOUND_VARIABLE_FLAGS);
      }
    }
    gun->stopFiring();
    stopped = true;
  }
  if (stopped)
    updateSoundVars(0.02f);
}

void CTurret::updateCrewLoss()
{
  const ICrewMember* gunner = getCrewMember();
  if (getHealth() > 0.0f)
  {
    // Between 0.001 and 0.01 nothing happens: a health of 0.005 neither ceases fire nor clears the
    // flag, so small changes near zero do not repeat the cease fire.
    if (!gunner || gunner->getHealth() < 0.001f)
      ceaseFireOnCrewLoss();
    else if (gunner->getHealth() > 0.01f)
      m_bCrewLossHandled = false;
    return;
  }
  // Reached at each call while the turret is dead; the flag keeps the cease fire itself from being
  // repeated.
  killChildrenOnDeath();
  m_bNoChangeInProgress = false;
  ceaseFireOnCrewLoss();
}

void CTurret::updateGunDamage()
{
  for (const auto& gun : m_Guns)
  {
    const SDamageGroup* group = gun->getDamageGroup();
    if (!group)
      continue;
    // The damage limits keep a gun that is already destroyed, or already working, from being
    // switched again at each call.
    if (group->getLife() <= 0.0f && gun->getDamage() < 0.99f)
      gun->destroyGun(1.0f);
    else if (group->getLife() > 0.0f && gun->getDamage() > 0.99f)
      gun->restoreGun(1.0f);
  }
}
} // namespace SimulationSystem
