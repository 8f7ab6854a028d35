#include "turrets/Turret.h"

#include "interfaces/common/CfgReader.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float MAX_DURATION = 60.0f;
constexpr float HATCH_OPEN_LIMIT = 0.05f;
constexpr float CANOPY_CLOSED_LIMIT = 0.94f;

// Seconds of a gunner's move; a value that is not a number takes the shortest.
float readDuration(CFGREADER* config, const char* key, float def)
{
  const float value = config->GetVarFloat(key, def);
  return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, MAX_DURATION);
}

void readAxis(CFGREADER* block, STurretsAxis& axis)
{
  axis.m_fMin = block->GetVarFloat("SectorAngleMin", 0.0f) * DEG_TO_RAD;
  axis.m_fMax = block->GetVarFloat("SectorAngleMax", 0.0f) * DEG_TO_RAD;
  axis.m_fSpeed = block->GetVarFloat("AngularSpeed", 60.0f) * DEG_TO_RAD;
  axis.m_fRest = std::clamp(block->GetVarFloat("DefaultPos", 0.5f), 0.0f, 1.0f);
  axis.m_fValue = axis.m_fRest;
}
} // namespace

void CTurretsPos::read(CFGREADER* block)
{
  for (int i = 1; i <= block->GetBlockCount("Joint"); ++i)
    readAxis(block->GetBlock("Joint", i), m_Axes.emplace_back());
  static const char* const ARG_KEYS[ARG_COUNT] = {"BotSwitchArg",     "BotRotationArg",   "BotDisplAnimArgX",
                                                  "BotDisplAnimArgY", "BotDisplAnimArgZ", "BotFirstAnimArg",
                                                  "BotSecondAnimArg", "BotRotationArgZ"};
  for (int i = 0; i < ARG_COUNT; ++i)
    m_ArgIds[std::size_t(i)] = block->GetVarInt(ARG_KEYS[i], -1);
  m_DefaultPos = block->GetVarBoolean("defaultturretpos", false) ? 1 : 0;
  m_IdlePos = block->GetVarBoolean("idlepos", false) ? 1 : 0;
}

bool CTurretsPos::isAimSettled(float angle) const
{
  return std::all_of(m_Axes.begin(), m_Axes.end(),
                     [angle](const STurretsAxis& axis) { return std::fabs(axis.offset()) <= angle; });
}

void CTurretsGun::pullSecondTrigger(bool pulled)
{
  if (pulled && !m_SecondTrigger)
    ++m_iSecondPulls;
  m_SecondTrigger = pulled ? 1 : 0;
}

CTurret::CTurret(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CControlled(gid, typeId, world, GOT_VEHICLE_TURRET)
{
}

bool CTurret::init(CFGREADER* config, const SObjectAttr* attr)
{
  CControlled::init(config, attr);
  if (!config)
    return true;
  for (int i = 1; i <= config->GetBlockCount("TurretsPos"); ++i)
  {
    CTurretsPos& position = m_Positions.emplace_back();
    position.read(config->GetBlock("TurretsPos", i));
    const std::int32_t index = std::int32_t(m_Positions.size()) - 1;
    if (position.isStandingPos())
    {
      m_HasDefaultPos = 1;
      if (!m_HasIdlePos)
        m_iCurrentPos = index;
    }
    if (position.isSeatedPos())
    {
      m_HasIdlePos = 1;
      m_iCurrentPos = index;
    }
  }
  if (m_iCurrentPos < 0)
    m_iCurrentPos = std::int32_t(m_Positions.size()) - 1;
  for (int i = 1; i <= config->GetBlockCount("TurretsGun"); ++i)
  {
    const int gun = int(m_Guns.size());
    m_Guns.emplace_back();
    CFGVARIABLE* linked = config->GetBlock("TurretsGun", i)->GetVar("LinkedTurretPos");
    for (std::size_t pos = 0; pos < m_Positions.size(); ++pos)
    {
      bool links = !linked;
      for (int v = 0; linked && v < linked->valueCount(); ++v)
        links = links || linked->getInt(v) == int(pos);
      if (links)
        m_Positions[pos].addGun(gun);
    }
  }
  m_iSelectedGun = config->GetVarInt("defaultgun", -1);
  m_AutoRecharge = config->GetVarBoolean("AutoRecharge", false) ? 1 : 0;
  m_NoAimingWhenOpened = config->GetVarBoolean("NoAimingWhenOpened", false) ? 1 : 0;
  m_NoAimingWhenClosed = config->GetVarBoolean("NoAimingWhenClosed", false) ? 1 : 0;
  m_NoAimIfGunsDamaged = config->GetVarBoolean("NoAimIfGunsDamaged", false) ? 1 : 0;
  m_StopIfAimingProhibited = config->GetVarBoolean("StopIfAimingProhibited", false) ? 1 : 0;
  m_DirectControl = config->GetVarBoolean("directcontrol", false) ? 1 : 0;
  m_fSightStartDistance = std::clamp(config->GetVarFloat("GunSightDistanceAxisDefault", 0.0f), 0.0f, 1.0f);
  m_fSightStartYaw = std::clamp(config->GetVarFloat("GunSightYawAxisDefault", 0.5f), 0.0f, 1.0f);
  m_fSightDistance = m_fSightStartDistance;
  m_fSightYaw = m_fSightStartYaw;
  if (config->HasVar("DefaultTimeout"))
    m_iDefaultTimeout = std::int32_t(config->GetVarFloat("DefaultTimeout", 0.0f) * 50.0f);
  m_HatchOpen = config->GetVarBoolean("CanopyOpenByDefault", false) ? 1 : 0;
  m_fHatchValue = m_HatchOpen ? 1.0f : 0.0f;
  m_WindowOpen = config->GetVarBoolean("WindowOpenByDefault", false) ? 1 : 0;
  m_fStandDuration = readDuration(config, "StandDuration", 2.0f);
  m_fSitDuration = readDuration(config, "SitDuration", 4.0f);
  m_fPreEjectDuration = readDuration(config, "PreEjectDuration", 1.0f);
  m_GoIdleRequest = m_HasIdlePos;
  m_GoDefaultRequest = !m_HasIdlePos && m_HasDefaultPos;
  return true;
}

void CTurret::simulate(float step)
{
  CControlled::simulate(step);
  changePosition();
  for (CTurretsGun& gun : m_Guns)
    gun.fireStep();
  const ICrewMember* gunner = getCrewMember();
  if (gunner && gunner->getHealth() < 0.01f)
    m_fGunnerDeathFade = std::min(m_fGunnerDeathFade + step, 1.0f);
}

// Requests are honoured at once: the timed change waits for the turrets issue.
void CTurret::changePosition()
{
  auto first = [this](bool seated) {
    for (std::size_t i = 0; i < m_Positions.size(); ++i)
      if (seated ? m_Positions[i].isSeatedPos() : m_Positions[i].isStandingPos())
        return std::int32_t(i);
    return std::int32_t(-1);
  };
  if (m_GoIdleRequest)
    m_iPendingPos = first(true);
  else if (m_GoDefaultRequest)
    m_iPendingPos = first(false);
  m_GoIdleRequest = m_GoDefaultRequest = 0;
  if (m_iPendingPos >= 0 && m_iPendingPos < std::int32_t(m_Positions.size()))
    m_iCurrentPos = m_iPendingPos;
  m_iPendingPos = -1;
}

CTurretsPos* CTurret::getCurrentPos()
{
  return m_iCurrentPos >= 0 && m_iCurrentPos < std::int32_t(m_Positions.size()) ? &m_Positions[std::size_t(m_iCurrentPos)]
                                                                              : nullptr;
}

void CTurret::requestPosition(std::int32_t index)
{
  if (m_Positions.empty())
    return;
  m_iPendingPos = index < 0 ? (m_iCurrentPos + 1) % std::int32_t(m_Positions.size()) : index;
}

bool CTurret::anyPosHasAimPoint() const
{
  return std::any_of(m_Positions.begin(), m_Positions.end(), [](const CTurretsPos& pos) { return pos.hasAimPoint(); });
}

CTurretsGun* CTurret::getGun(int index)
{
  return index >= 0 && index < int(m_Guns.size()) ? &m_Guns[std::size_t(index)] : nullptr;
}

CTurretsGun* CTurret::getPosGun(int index)
{
  CTurretsPos* pos = getCurrentPos();
  if (!pos || index < 0 || index >= int(pos->getGuns().size()))
    return nullptr;
  return getGun(pos->getGuns()[std::size_t(index)]);
}

void CTurret::pullTrigger(bool pulled)
{
  if (CTurretsGun* selected = getGun(m_iSelectedGun))
    return selected->pullTrigger(pulled);
  for (CTurretsGun& gun : m_Guns)
    gun.pullTrigger(pulled);
}

void CTurret::pullSecondTrigger(bool pulled)
{
  if (CTurretsGun* selected = getGun(m_iSelectedGun))
    return selected->pullSecondTrigger(pulled);
  for (CTurretsGun& gun : m_Guns)
    gun.pullSecondTrigger(pulled);
}

void CTurret::selectNextGun()
{
  if (m_iSelectedGun >= 0 && !m_Guns.empty())
    m_iSelectedGun = (m_iSelectedGun + 1) % std::int32_t(m_Guns.size());
}

// PLACEHOLDER: switching between one gun and all guns waits for the turrets issue.
void CTurret::selectNextGunAll() {}

void CTurret::setLimitAmmo(bool limited)
{
  for (CTurretsGun& gun : m_Guns)
    gun.setLimitAmmo(limited);
}

bool CTurret::canFireNow()
{
  if (m_iPendingPos >= 0 || m_GoIdleRequest || m_GoDefaultRequest || m_Guns.empty())
    return false;
  CTurretsPos* pos = getCurrentPos();
  if (!pos || pos->getGuns().empty())
    return true;
  return std::any_of(pos->getGuns().begin(), pos->getGuns().end(),
                     [this](int gun) { return m_Guns[std::size_t(gun)].getDamage() < 1.0f; });
}

bool CTurret::isAimingAllowed()
{
  if (m_Positions.empty())
    return false;
  const float canopy = getCanopyOpening();
  if (m_NoAimingWhenOpened && canopy > HATCH_OPEN_LIMIT && m_fHatchValue > HATCH_OPEN_LIMIT)
    return false;
  if (m_NoAimingWhenClosed && canopy < CANOPY_CLOSED_LIMIT)
    return false;
  CTurretsPos* pos = getCurrentPos();
  if (m_NoAimIfGunsDamaged && pos && !pos->getGuns().empty() &&
      std::all_of(pos->getGuns().begin(), pos->getGuns().end(),
                  [this](int gun) { return m_Guns[std::size_t(gun)].getDamage() >= 1.0f; }))
    return false;
  return true;
}

void CTurret::setHatchOpen(bool open)
{
  m_HatchOpen = open ? 1 : 0;
  m_fHatchValue = open ? 1.0f : 0.0f;
}

float CTurret::getArgValue(std::int32_t id) const
{
  auto it = m_Args.find(id);
  return it == m_Args.end() ? 0.0f : it->second;
}

void CTurret::setSight(float distance, float yaw)
{
  m_fSightDistance = std::clamp(distance, 0.0f, 1.0f);
  m_fSightYaw = std::clamp(yaw, 0.0f, 1.0f);
}

bool CTurret::isDirectControl() const
{
  return m_DirectControl && m_DirectControlSetting.get() != 0;
}
} // namespace SimulationSystem
