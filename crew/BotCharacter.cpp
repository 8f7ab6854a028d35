/*
 * Lets a crew member draw one of its configured hand guns and takes it away when the seat no
 * longer allows it. selectHandGun checks the conditions at the moment of drawing, and simulate
 * checks them again on each step, because the vehicle or its canopy can change afterwards. Both
 * share one index, where a negative value means no gun is drawn.
 */
#include "crew/BotCharacter.h"

#include "crew/HandGun.h"
#include "interfaces/common/CfgReader.h"

namespace SimulationSystem
{
CBotCharacter::CBotCharacter(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CBot(gid, typeId, world)
{
}

// Defined here, where CHandGun is complete, because destroying the unique_ptr elements needs its
// destructor.
CBotCharacter::~CBotCharacter() = default;

bool CBotCharacter::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CBot::init(config, attr))
    return false;
  if (!config)
    return true;
  m_bGunInClosedCockpit = config->GetVarBoolean("GunInClosedCockpit", false);
  m_bGunAlwaysDelegated = config->GetVarBoolean("GunAlwaysDelegated", false);
  // Lines count from 1 and guns from 0, so the first line becomes gun 0.
  for (int i = 1; const CFGVARIABLE* line = config->GetVarN("gun", i); ++i)
  {
    auto gun = std::make_unique<CHandGun>(this);
    gun->load(line->text(0));
    m_Guns.push_back(std::move(gun));
  }
  return true;
}

// Without a vehicle the hands are free: a character on foot counts as under an open canopy.
float CBotCharacter::canopyOpening() const
{
  auto* vehicle = dynamic_cast<const CControlled*>(getParentBody());
  return vehicle ? vehicle->getCanopyOpening() : 1.0f;
}

bool CBotCharacter::selectHandGun(int index)
{
  if (index == m_iCurrentGun)
    return false;
  // Putting a gun away skips these checks and so works under a closed canopy, though a busy gun
  // still refuses.
  if (index >= 0)
  {
    if (!dynamic_cast<const CControlled*>(getParentBody()))
      return false;
    if (canopyOpening() < OPEN_CANOPY && !m_bGunInClosedCockpit)
      return false;
  }
  if (CHandGun* drawn = getCurrentWeapon())
  {
    if (drawn->isBusy())
      return false;
    drawn->setActive(false);
  }
  if (index >= int(m_Guns.size()))
    return false;
  m_iCurrentGun = index;
  if (CHandGun* drawn = getCurrentWeapon())
    drawn->setActive(true);
  return true;
}

CHandGun* CBotCharacter::getCurrentWeapon() const
{
  return m_iCurrentGun >= 0 ? getHandGun(std::size_t(m_iCurrentGun)) : nullptr;
}

const char* CBotCharacter::getPoseRequest() const
{
  const CHandGun* drawn = getCurrentWeapon();
  return drawn && drawn->hasNarrowFOV() ? "zoom" : "";
}

void CBotCharacter::simulate(float step)
{
  CBot::simulate(step);
  updateHandGuns();
}

void CBotCharacter::updateHandGuns()
{
  CHandGun* drawn = getCurrentWeapon();
  if (!drawn)
  {
    m_bWeaponHidden = false;
    return;
  }
  const bool closed = canopyOpening() < OPEN_CANOPY;
  if (!dynamic_cast<const CControlled*>(getParentBody()) || (closed && !m_bGunInClosedCockpit))
  {
    // Unlike selectHandGun, this does not wait for a busy gun.
    drawn->setActive(false);
    m_iCurrentGun = -1;
    m_bWeaponHidden = false;
    return;
  }
  // GunAlwaysDelegated counts only together with GunInClosedCockpit; with both set, the gun is
  // hidden under an open canopy too.
  m_bWeaponHidden = m_bGunInClosedCockpit && (closed || m_bGunAlwaysDelegated);
  drawn->update();
}
} // namespace SimulationSystem
