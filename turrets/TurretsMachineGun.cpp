/*
 * Runs a turret gun on the flight model's gun and its ammunition belts. setAmmunition reads the
 * sets and makes two belt slots for each, one for limited and one for unlimited ammunition; the
 * gun model holds at most one of these belts by plain pointer, so a belt has to be unloaded before
 * it is destroyed. In simulate the gun model steps first, its released bullets become a band on
 * the turret, and the base class turns that band into calls of shoot, which launches the
 * projectile with its recoil and flash. simulateImage does the cooling and the replay only, from
 * whatever band the turret holds.
 */
#include "turrets/TurretsMachineGun.h"

#include "turrets/GunServices.h"
#include "turrets/Turret.h"
#include "turrets/TurretCarrier.h"

#include "platform/CrtRandom.h"
#include "effects/ordnance/FiringTable.h"
#include "crew/bot/Bot.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/Terrain.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/BatchObject.h"
#include "objects/CrewMember.h"
#include "objects/Damage.h"
#include "objects/OxygenProvider.h"
#include "objects/SolidProperty.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace SimulationSystem
{
namespace
{
// With the random part of up to about 0.1 a firing band lies between 0.3 and 0.4, inside the range
// that CTurretsGun::updateFireCycle takes as repeated fire. Moving it above 0.5 would turn a burst
// into a single shot.
constexpr float FIRING_BAND = 0.3f;
constexpr float TURRETS_MACHINE_GUN_IDLE_BAND = 0.1f;
// rand() (0..32767) times this is 0 .. 0.1.
constexpr float BAND_SPREAD = 3.05185108e-06f;
constexpr double DEFAULT_ALTITUDE = 100.0;
constexpr float COOLING_SPEED = 100.0f;
// Seconds in one step. The recoil spreads its momentum over this time, and projectile and flash
// start this far ahead along the carrier's motion.
constexpr float STEP = 0.02f;
constexpr float MIN_RATE = 0.0001f;
constexpr float QUIET_HOLD = 2.0f;
constexpr float GAUGE_TOLERANCE = 0.001f;
constexpr float FLASH_SPREAD = 0.3f;
constexpr float TRIGGER_TRAVEL = 0.1f;
constexpr float SAFETY_TRAVEL = 0.2f;

Vec3d rowOf(const Matrix4d& m, int r)
{
  return {m.m[r][0], m.m[r][1], m.m[r][2]};
}

double length(const Vec3d& v)
{
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

std::int32_t remaining(const TVK::CAmmunitionBelt* belt)
{
  return belt ? belt->getRoundsLeft() : 0;
}

// The bullet configuration of a path from the world, or null when it holds nothing.
const CFGREADER* bulletConfig(IObjectWorld* world, const std::string& path)
{
  const CFGREADER* config = world && !path.empty() ? world->getObjectConfig(path.c_str()) : nullptr;
  return config && (config->GetAllVars() > 0 || config->GetAllBlocks() > 0) ? config : nullptr;
}

// The rotation toward the parallax point: the yaw about y, then the elevation of the firing table.
Math::Matrix<3, float> parallaxRotation(double yaw, double pitch)
{
  // Two zero angles give the identity. getMuzzleState reads row 0 only, which is the unit
  // direction of the shot before scatter.
  const double cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
  Math::Matrix<3, float> m;
  const double rows[3][3] = {{cy * cp, sp, -sy * cp}, {-cy * sp, cp, sy * sp}, {sy, 0.0, cy}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      m.m[r][c] = float(rows[r][c]);
  return m;
}
} // namespace

// Each bulletconfig entry takes a slot, even one without a value, so m_BulletConfigs and
// m_KnownBullets keep the same length and shoot can use one index for both. The shell type comes
// from the last entry whose configuration holds something.
void STurretAmmunitionSet::read(CFGREADER* block, const Vec3d& parallax, CTurret* turret)
{
  IObjectWorld* world = turret ? turret->getWorld() : nullptr;
  for (int n = 1; const CFGVARIABLE* variable = block->GetVarN("bulletconfig", n); ++n)
  {
    m_BulletConfigs.emplace_back(variable->valueCount() > 0 ? variable->text(0) : "");
    if (const CFGREADER* config = bulletConfig(world, m_BulletConfigs.back()))
      m_iShellType = config->GetVarInt("shellType", 1);
  }
  m_KnownBullets.assign(m_BulletConfigs.size(), SKnownBullet());
  m_ParallaxConfigs = {block->GetVarString("ParallaxConfig", "")};
  m_iAmountRoundsWithOneTracer = block->GetVarInt("AmountRoundsWithOneTracer", 1);
  m_iMaxMisFiresInMagazine = block->GetVarInt("MaxMisFiresInMagazine", 0);
  m_iReservedMagazines = block->GetVarInt("ReservedMagazines", 0);
  m_iMaxReservedMagazines = block->GetVarInt("MaxReservedMagazines", 0);
  m_iRoundsInMagazine = block->GetVarInt("RoundsInMagazine", 100);
  m_iMaxRoundsInMagazine = block->HasVar("MaxRoundsInMagazine") ? block->GetVarInt("MaxRoundsInMagazine", 100)
                                                                  : m_iRoundsInMagazine;
  m_fGunSightTypeArgValue = block->GetVarFloat("GunSightTypeArgValue", -1.0f);
  m_ParallaxMatrix.set(1.0f);
  if (m_ParallaxConfigs[0].empty())
    return;
  const double yaw = -std::atan(parallax.z / parallax.x);
  double elevation = 0.0;
  auto table = std::make_unique<SFiringTable>();
  table->load(m_ParallaxConfigs[0].c_str());
  double time = 0.0;
  // A distance and height that the table cannot answer leave the gun without elevation, but the
  // yaw still applies. The table's angle is in degrees, hence the conversion below.
  if (!table->lookup(std::sqrt(parallax.x * parallax.x + parallax.z * parallax.z), parallax.y, elevation, time))
    elevation = 0.0;
  m_ParallaxMatrix = parallaxRotation(yaw, -elevation * M_PI / 180.0);
}

CTurretsMachineGun::CTurretsMachineGun() = default;
CTurretsMachineGun::~CTurretsMachineGun()
{
  // The gun model must not keep a pointer into a belt that goes first.
  if (m_pGunModel)
    m_pGunModel->unLoadAmmunitionBelt();
}

// The base class goes first because it stores the turret and the gun index that the band command
// and the damage group lookup need. Without a gun model init ends early: the times stay at zero
// and no band is written.
void CTurretsMachineGun::init(CFGREADER* block, CTurret* turret, std::int32_t index)
{
  CTurretsGun::init(block, turret, index);
  GunServices::initGunSettings(turret ? turret->getWorld() : nullptr, block, m_pGunModel);
  if (!m_pGunModel)
    return;
  m_iSavedBeltPosition = 0;
  readKeys(block);
  m_iBulletCycle = 0;
  double rate = m_pGunModel->getClaimedRateOfFire();
  if (rate < 1.0)
    rate = m_pGunModel->m_dShotAnimationPeriod;
  if (rate > 0.0)
  {
    m_fFireAnimationTime = float(m_pGunModel->m_dShotAnimationPeriod);
    m_fCockingTime = float(m_pGunModel->getPerformance().m_dAutoCockingTime);
    // Rounds per minute become seconds between shots: 600 gives 0.1.
    m_fShotInterval = float(60.0 / rate);
  }
  // The band starts at rest. Each gun has its own command number, 600 plus its index, so the guns
  // of one turret do not overwrite each other.
  if (turret)
    turret->setCommand(getBandCommand(), 0.0f, BAND_FLAGS);
  if (!m_pTerrainProbe)
  {
    m_pTerrainProbe = std::make_unique<TVK::CEarth_Terrain>();
    m_pTerrainProbe->init();
  }
}

void CTurretsMachineGun::readKeys(CFGREADER* block)
{
  m_iReservedMagazinesArg = block->GetVarInt("ReservedMagazinesArgIdx", 3);
  m_iCartridgesTotalArg = block->GetVarInt("CartridgesTotalArgIdx", 1);
  m_iMaxRoundsTotal = block->GetVarInt("MaxRoundsTotal", 1);
  m_fPoisoningForce = block->GetVarFloat("PoisoningForce", 0.0f);
  m_fParallaxDistance = block->GetVarFloat("ParallaxDistance", 150.0f);
  m_iGunSightTypeArg = block->GetVarInt("GunSightTypeArg", -1);
  m_bNeedChatMessages = block->GetVarBoolean("NeedChatMsgs", true);
  m_bShowAutoReloading = block->GetVarBoolean("ShowAutoReloading", false);
  // The six numbers are, in order: scatter when cold, scatter at full heat, share of muzzle speed
  // lost at full heat, heat added by a shot, cooling per second at rest, and cooling per second at
  // COOLING_SPEED or faster. With five values the last two are equal, so the speed has no effect
  // on cooling.
  if (const CFGVARIABLE* deviation = block->GetVar("Deviation", 5))
  {
    for (int i = 0; i < 5; ++i)
      m_Deviation[std::size_t(i)] = deviation->getFloat(i);
    m_Deviation[5] = deviation->valueCount() >= 6 ? deviation->getFloat(5) : deviation->getFloat(4);
  }
  float v[3];
  if (block->GetVarFloatVector("GunsightPosition", v, 3))
    m_GunsightPosition = {v[0], v[1], v[2]};
  if (block->GetVarFloatVector("BushCoord", v, 3))
    m_FlashPosition = {v[0], v[1], v[2]};
  if (block->GetVarFloatVector("BushSpeed", v, 3))
    m_FlashSpeed = {v[0], v[1], v[2]};
  if (block->HasVar("DGroup") && m_pTurret)
    m_pDamageGroup = m_pTurret->findGroupByName(block->GetVarString("DGroup", ""));
  m_sFlashConfig = std::string(block->GetVarString("BushConfig", "")).substr(0, 79);
}

TVK::CAmmunitionBelt* CTurretsMachineGun::getBelt(bool limited, std::int32_t set) const
{
  const CBelts& belts = limited ? m_LimitedBelts : m_UnlimitedBelts;
  return set >= 0 && set < std::int32_t(belts.size()) ? belts[std::size_t(set)].get() : nullptr;
}

TVK::CAmmunitionBelt* CTurretsMachineGun::selectedBelt(const CBelts& belts) const
{
  return m_iAmmunitionSetIndex < std::int32_t(belts.size()) ? belts[std::size_t(m_iAmmunitionSetIndex)].get() : nullptr;
}

std::int32_t CTurretsMachineGun::getBeltLength() const
{
  const CBelts& belts = activeBelts();
  return !belts.empty() && belts[0] ? belts[0]->getElementsCount() : 0;
}

// The limited count comes from the settings of set 0, whichever set is selected, and includes the
// magazine on the gun: 3 reserved magazines of 50 rounds give 200. It does not fall as rounds are
// fired.
std::int32_t CTurretsMachineGun::getRoundsCapacity() const
{
  if (m_bLimitedAmmo)
    return m_AmmunitionSets.empty()
             ? 0
             : (m_AmmunitionSets[0].m_iReservedMagazines + 1) * m_AmmunitionSets[0].m_iRoundsInMagazine;
  return !m_UnlimitedBelts.empty() && m_UnlimitedBelts[0] ? m_UnlimitedBelts[0]->getElementsCount() : 0;
}

// Replaces all sets and belts and selects set 0. The gun model lets go of its belt before the
// lists are cleared, since clearing destroys the belts. The result is true only when the first
// belt was built and the gun model took it.
bool CTurretsMachineGun::setAmmunition(CFGREADER* const* blocks, std::int32_t count)
{
  if (!m_pGunModel)
    return false;
  if (m_pGunModel->m_pAmmunitionBelt)
    m_pGunModel->unLoadAmmunitionBelt();
  m_LimitedBelts.clear();
  m_UnlimitedBelts.clear();
  m_AmmunitionSets.clear();
  // The vector from the muzzle to a point ParallaxDistance ahead of the gunsight. With the sight
  // at x = 0.5, the muzzle at x = 1.5 and a distance of 150, x is 149.
  const Vec3d parallax{double(m_GunsightPosition.x) + m_fParallaxDistance - m_Displacement.x,
                       double(m_GunsightPosition.y) - m_Displacement.y, double(m_GunsightPosition.z) - m_Displacement.z};
  for (std::int32_t i = 0; i < count; ++i)
    m_AmmunitionSets.emplace_back().read(blocks[i], parallax, m_pTurret);
  m_iAmmunitionSetIndex = 0;
  // Separate belts keep the limited count untouched while the gun fires unlimited rounds. A slot
  // is added even when buildBelt leaves it null, so a belt's index is also its set's index.
  for (const STurretAmmunitionSet& set : m_AmmunitionSets)
  {
    buildBelt(m_LimitedBelts.emplace_back(), set);
    buildBelt(m_UnlimitedBelts.emplace_back(), set);
  }
  m_iBulletCycle = 0;
  TVK::CAmmunitionBelt* belt = selectedBelt(activeBelts());
  return belt && m_pGunModel->loadAmmunitionBelt(belt, 0) >= 0;
}

void CTurretsMachineGun::buildBelt(std::unique_ptr<TVK::CAmmunitionBelt>& slot, const STurretAmmunitionSet& set)
{
  if (slot)
    return;
  double gauge = 0.0;
  IObjectWorld* world = m_pTurret ? m_pTurret->getWorld() : nullptr;
  for (const std::string& path : set.m_BulletConfigs)
  {
    const CFGREADER* config = bulletConfig(world, path);
    if (!config)
      continue;
    const double g = config->GetVarDouble("Gage", 0.0);
    if (gauge == 0.0)
      gauge = g;
    else if (std::fabs(gauge - g) > GAUGE_TOLERANCE)
      return;
  }
  GunServices::initGunAmmunitionBelt(gauge, set.m_iReservedMagazines, set.m_iRoundsInMagazine,
                                     set.m_iMaxMisFiresInMagazine, slot);
}

// Unloads the gun model only if it holds this very belt, so that dropping another set's belt does
// not disarm the gun.
void CTurretsMachineGun::deleteBelt(std::unique_ptr<TVK::CAmmunitionBelt>& slot)
{
  if (m_pGunModel && m_pGunModel->m_pAmmunitionBelt == slot.get())
    m_pGunModel->unLoadAmmunitionBelt();
  slot.reset();
}

// A spent belt is replaced, not filled up: the old one is unloaded and destroyed, and a new one is
// loaded from position 0. The caller must have checked m_pGunModel. If no belt can be built the
// gun stays unloaded.
void CTurretsMachineGun::refillUnlimited()
{
  if (m_iAmmunitionSetIndex >= std::int32_t(m_UnlimitedBelts.size()) ||
      m_iAmmunitionSetIndex >= std::int32_t(m_AmmunitionSets.size()))
    return;
  auto& slot = m_UnlimitedBelts[std::size_t(m_iAmmunitionSetIndex)];
  deleteBelt(slot);
  buildBelt(slot, m_AmmunitionSets[std::size_t(m_iAmmunitionSetIndex)]);
  if (slot)
    m_pGunModel->loadAmmunitionBelt(slot.get(), 0);
}

// The sign of the travel time carries the direction, positive to pull and negative to release.
// Both trigger methods drive the same command, so on a gun that answers both triggers the last
// call counts.
void CTurretsMachineGun::pullTrigger(bool on)
{
  if (m_pGunModel && m_bAnswersTrigger)
    m_pGunModel->setTriggerMoveTimeCommand(on ? TRIGGER_TRAVEL : -TRIGGER_TRAVEL);
}

void CTurretsMachineGun::pullSecondTrigger(bool on)
{
  if (m_pGunModel && m_bAnswersSecondTrigger)
    m_pGunModel->setTriggerMoveTimeCommand(on ? TRIGGER_TRAVEL : -TRIGGER_TRAVEL);
}

void CTurretsMachineGun::setSafetyLock(bool on)
{
  if (m_pGunModel)
    m_pGunModel->setSafetyLockMoveTimeCommand(on ? SAFETY_TRAVEL : -SAFETY_TRAVEL);
}

// When the gun holds another belt than the selected one, the belts are exchanged and nothing else
// happens. A limited belt resumes behind its spent rounds: with 200 elements and 150 left it loads
// at 50. An empty one is not loaded, which leaves the gun without a belt. When the right belt is
// already in, an idle gun with an empty unlimited belt gets a new one; otherwise the gun is told
// to cock.
void CTurretsMachineGun::reload()
{
  if (!m_pGunModel || activeBelts().empty())
    return;
  TVK::CAmmunitionBelt* active = selectedBelt(activeBelts());
  TVK::CAmmunitionBelt* loaded = m_pGunModel->m_pAmmunitionBelt;
  if (loaded != active)
  {
    if (loaded)
      m_pGunModel->unLoadAmmunitionBelt();
    if (!active)
      return;
    if (!m_bLimitedAmmo)
      m_pGunModel->loadAmmunitionBelt(active, 0);
    else if (active->getRoundsLeft() > 0)
      // Behind the spent cartridges.
      m_pGunModel->loadAmmunitionBelt(active, active->getElementsCount() - active->getRoundsLeft());
    return;
  }
  if (!m_bLimitedAmmo && m_pGunModel->getMode() == TVK::CGun::GUN_MODE_IDLE && remaining(loaded) == 0)
    return refillUnlimited();
  m_pGunModel->setCockingTimeCommand(0.0);
}

void CTurretsMachineGun::unloadCommand()
{
  if (!m_pGunModel)
    return;
  // An empty unlimited belt is renewed first, so that the reload that follows finds rounds.
  if (!m_bLimitedAmmo && remaining(m_pGunModel->m_pAmmunitionBelt) < 1)
    refillUnlimited();
  // The stand-in's magazine change is the gun's unload and reload of its feed.
  m_pGunModel->reLoadCommand();
}

void CTurretsMachineGun::setLimitedAmmo(bool on)
{
  if (on == m_bLimitedAmmo)
    return;
  // The position has to be read before the unloading below, because a gun without a belt counts as
  // position 0. Switching back to limited ammunition loads the limited belt at this same place.
  if (!on && m_pGunModel)
    m_iSavedBeltPosition = std::max(m_pGunModel->m_pAmmunitionBelt ? m_pGunModel->m_iAmmunitionBeltPosition : -1, 0);
  if (m_pGunModel)
    m_pGunModel->unLoadAmmunitionBelt();
  m_bLimitedAmmo = on;
  if (on)
  {
    if (m_pGunModel)
      if (TVK::CAmmunitionBelt* belt = selectedBelt(m_LimitedBelts))
        m_pGunModel->loadAmmunitionBelt(belt, m_iSavedBeltPosition);
    return;
  }
  if (m_UnlimitedBelts.empty() || m_iAmmunitionSetIndex >= std::int32_t(m_UnlimitedBelts.size()))
    return;
  auto& slot = m_UnlimitedBelts[std::size_t(m_iAmmunitionSetIndex)];
  if (!slot)
    return;
  // The unlimited belt may have been fired past the saved position on an earlier switch, and then
  // a new one is built. A plain reset is enough here, since the gun model was unloaded above and
  // points at no belt.
  if (slot->getCartridgeStatus(std::max(m_iSavedBeltPosition, 1)) < 2)
  {
    slot.reset();
    buildBelt(slot, m_AmmunitionSets[std::size_t(m_iAmmunitionSetIndex)]);
    if (!slot)
      return;
  }
  // Clears the elements from 1 up to the saved position, so that the unlimited belt goes on from
  // where the limited one stopped.
  for (std::int32_t i = 1; i < m_iSavedBeltPosition; ++i)
    slot->clearElement(i);
  if (m_pGunModel)
    m_pGunModel->loadAmmunitionBelt(slot.get(), m_iSavedBeltPosition);
}

void CTurretsMachineGun::selectAmmunitionSet(std::int32_t index)
{
  m_iAmmunitionSetIndex = std::max(index, 0);
  // Both lists are checked, not just the active one, so that the index still fits after
  // setLimitedAmmo changes the mode. An index past the end selects set 0.
  if (m_iAmmunitionSetIndex >= std::int32_t(m_LimitedBelts.size()) ||
      m_iAmmunitionSetIndex >= std::int32_t(m_UnlimitedBelts.size()))
    m_iAmmunitionSetIndex = 0;
  reload();
}

void CTurretsMachineGun::nextAmmunitionSet()
{
  const std::int32_t count = std::int32_t(activeBelts().size());
  if (count <= 1)
    return;
  // Wraps around: with three sets, 2 is followed by 0. With one set or none the method has already
  // returned, so it starts no reload.
  if (++m_iAmmunitionSetIndex >= count)
    m_iAmmunitionSetIndex = 0;
  reload();
}

// Can take rounds out of a limited belt but never puts fired ones back. With 100 elements and a
// fraction of 0.5, n is 101 * 0.5 + 0.5 = 51; if 20 are spent, elements 0 to 50 are cleared and
// the belt is loaded at 51. If 60 are spent, nothing is cleared and it goes back in at 60. The gun
// must not hold the belt while it is being changed.
void CTurretsMachineGun::setFillFraction(float fraction, std::int32_t set)
{
  if (!m_bLimitedAmmo || !m_pGunModel || set < 0 || set >= std::int32_t(m_LimitedBelts.size()))
    return;
  TVK::CAmmunitionBelt* belt = m_LimitedBelts[std::size_t(set)].get();
  if (!belt)
    return;
  const std::int32_t spent = getSpentRounds(set);
  const bool loaded = m_pGunModel->m_pAmmunitionBelt == belt;
  if (loaded)
    m_pGunModel->unLoadAmmunitionBelt();
  // clamp would pass a NaN on to the integer conversion, which is undefined for it, so a NaN
  // counts as an empty belt.
  const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  const std::int32_t elements = belt->getElementsCount();
  // Rounded up by one element; never past the belt's end.
  std::int32_t n = std::min(std::int32_t(float(elements + 1) * (1.0f - f) + 0.5f), elements);
  if (n > spent)
    for (std::int32_t i = 0; i < n; ++i)
      belt->clearElement(i);
  else
    n = spent;
  if (loaded)
    m_pGunModel->loadAmmunitionBelt(belt, n);
}

// A negative set means the selected one. The inexact count holds back ROUNDS_RESERVE and stops at
// 0, so it can report 0 while rounds are still left.
std::int32_t CTurretsMachineGun::getRounds(bool exact, std::int32_t set) const
{
  const std::int32_t s = set < 0 ? m_iAmmunitionSetIndex : set;
  if (s >= std::int32_t(m_AmmunitionSets.size()))
    return 0;
  const CBelts& belts = activeBelts();
  const std::int32_t rounds = s < std::int32_t(belts.size()) ? std::max(remaining(belts[std::size_t(s)].get()), 0) : 0;
  return exact ? rounds : std::max(rounds - ROUNDS_RESERVE, 0);
}

std::int32_t CTurretsMachineGun::getRoundsInMagazine(std::int32_t set) const
{
  return set >= 0 && set < std::int32_t(m_AmmunitionSets.size()) ? m_AmmunitionSets[std::size_t(set)].m_iRoundsInMagazine
                                                                  : 0;
}

bool CTurretsMachineGun::isMagazineEmpty() const
{
  const TVK::CAmmunitionBelt* belt = m_pGunModel ? m_pGunModel->m_pAmmunitionBelt : nullptr;
  return !belt || belt->getNumCartridgesInMagazine(m_pGunModel->m_iAmmunitionBeltPosition) < 1;
}

// Returns -1 without a gun model or for a set out of range, and 0 for a set whose belt could not
// be built. It looks at the limited belt even while the unlimited one is in use.
std::int32_t CTurretsMachineGun::getSpentRounds(std::int32_t set) const
{
  const TVK::CAmmunitionBelt* belt = m_pGunModel ? getBelt(true, set) : nullptr;
  if (!m_pGunModel || set < 0 || set >= std::int32_t(m_LimitedBelts.size()))
    return -1;
  return belt ? belt->getElementsCount() - belt->getRoundsLeft() : 0;
}

std::int32_t CTurretsMachineGun::getShellType(std::int32_t set) const
{
  const std::int32_t s = set < 0 ? m_iAmmunitionSetIndex : set;
  return s < std::int32_t(m_AmmunitionSets.size()) ? m_AmmunitionSets[std::size_t(s)].m_iShellType : 0;
}

float CTurretsMachineGun::getGunSightTypeArgValue() const
{
  return m_iAmmunitionSetIndex >= 0 && m_iAmmunitionSetIndex < std::int32_t(m_AmmunitionSets.size())
           ? m_AmmunitionSets[std::size_t(m_iAmmunitionSetIndex)].m_fGunSightTypeArgValue
           : -1.0f;
}

std::string CTurretsMachineGun::getBulletConfigName(std::int32_t set) const
{
  if (set < 0 || set >= std::int32_t(m_AmmunitionSets.size()) || m_AmmunitionSets[std::size_t(set)].m_BulletConfigs.empty())
    return {};
  return m_AmmunitionSets[std::size_t(set)].m_BulletConfigs[0];
}

std::string CTurretsMachineGun::getFirstBulletConfigName() const
{
  return getBulletConfigName(0);
}

std::string CTurretsMachineGun::getParallaxConfigName(std::int32_t set) const
{
  return set >= 0 && set < std::int32_t(m_AmmunitionSets.size()) ? m_AmmunitionSets[std::size_t(set)].m_ParallaxConfigs[0]
                                                                  : std::string();
}

// Zeroing the clock makes the next updateFireCycle shoot, as long as that call does not also see a
// changed band, which would set m_bFire anew. Whether the fire goes on after that shot depends on
// m_bRepeat, which is left as it was.
void CTurretsMachineGun::triggerShot()
{
  m_bFire = true;
  m_fCycleClock = 0.0f;
}

void CTurretsMachineGun::destroyGun(float amount)
{
  if (m_pGunModel)
    m_pGunModel->getPointerToDamageModel()->damage(amount);
}

void CTurretsMachineGun::restoreGun(float amount)
{
  if (m_pGunModel)
    m_pGunModel->getPointerToDamageModel()->repair(amount);
}

// The full repair first makes the amount count from an intact gun and not add to earlier damage.
void CTurretsMachineGun::setGunDamage(float amount)
{
  restoreGun(1.0f);
  destroyGun(amount);
}

// A damage group, when the gun has one, decides alone, and the gun model's own damage is then not
// reported.
float CTurretsMachineGun::getDamage() const
{
  if (m_pDamageGroup)
    return 1.0f - m_pDamageGroup->getLife();
  return m_pGunModel ? float(1.0 - m_pGunModel->getDamageModel().getLife()) : 0.0f;
}

// Counted in updates of the group's owner, not in seconds: a hit at update 500 is recent up to
// update 509. Without a damage group the answer is false.
bool CTurretsMachineGun::wasRecentlyHit() const
{
  constexpr std::int32_t RECENT_STEPS = 10;
  return m_pDamageGroup && m_pDamageGroup->m_pOwner &&
         m_pDamageGroup->m_pOwner->getUpdateCount() - m_pDamageGroup->m_iLastHitStep < RECENT_STEPS;
}

bool CTurretsMachineGun::isSafetyLockOn() const
{
  return m_pGunModel && m_pGunModel->getSafetyLockMoveTimeCommand() >= 0.0;
}

bool CTurretsMachineGun::isServicing() const
{
  if (!m_pGunModel)
    return false;
  return m_pGunModel->isMainManuallyCocking() || m_pGunModel->isReserveManuallyCocking() ||
         m_pGunModel->isReLoading() || (m_bShowAutoReloading && m_pGunModel->isAutoCocking());
}

bool CTurretsMachineGun::isReadyForFire() const
{
  return m_pGunModel && m_pGunModel->isReadyForFire();
}

float CTurretsMachineGun::getBarrelTemperature() const
{
  return m_pGunModel ? float(m_pGunModel->getBarrelTemperature()) : 0.0f;
}

// The same need as in isReloadNeeded, but reported only while the firing pin is at 0.5 or less or
// the gun is being cocked again.
bool CTurretsMachineGun::isReloadDue() const
{
  if (!m_pGunModel || !(m_pGunModel->getFiringPinPosition() <= 0.5 || m_pGunModel->isReCockingAnimation()))
    return false;
  return m_pGunModel->needReload() || m_pGunModel->getMode() >= 3;
}

bool CTurretsMachineGun::canReload() const
{
  return m_pGunModel && (m_pGunModel->getFiringPinPosition() <= 0.5 || m_pGunModel->isReCockingAnimation()) &&
         m_pGunModel->canReload();
}

bool CTurretsMachineGun::isReloadNeeded() const
{
  return m_pGunModel && (m_pGunModel->needReload() || m_pGunModel->getMode() > 2);
}

std::int32_t CTurretsMachineGun::getReleasedBullets()
{
  return m_pGunModel ? m_pGunModel->getReleasedBullets() : 0;
}

// A server's gun makes no sounds; the modes they would follow are answered.
bool CTurretsMachineGun::isSnappingSound() const
{
  return m_pGunModel && m_pGunModel->isSnapping();
}

bool CTurretsMachineGun::isMainCockingSound() const
{
  return m_pGunModel && m_pGunModel->isMainManuallyCocking();
}

bool CTurretsMachineGun::isLoadingAmmunitionSound() const
{
  return m_pGunModel && m_pGunModel->isReLoading();
}

bool CTurretsMachineGun::isUnLoadingAmmunitionSound() const
{
  return m_pGunModel && m_pGunModel->isReLoading();
}

// A misfire is tested first, so it gives false even with an empty belt. A gun that is busy but
// still has rounds also gives false.
bool CTurretsMachineGun::isReadyOrEmpty() const
{
  if (!m_pGunModel)
    return true;
  if (m_pGunModel->isMisfire())
    return false;
  if (m_pGunModel->isReadyForFire())
    return true;
  return remaining(m_pGunModel->m_pAmmunitionBelt) <= 0;
}

// The cooling rate goes in a straight line from standstill to COOLING_SPEED. With 0.1 and 0.3 per
// second as the two rates, a turret moving at 50 cools by 0.2 per second. The heat stops at 0, and
// shoot caps it at 1.
void CTurretsMachineGun::cool(float dt)
{
  const Vec3f v = m_pTurret ? m_pTurret->getWorldVelocity() : Vec3f{};
  const float s = std::clamp(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) / COOLING_SPEED, 0.0f, 1.0f);
  m_fHeat = std::max(m_fHeat - (m_Deviation[4] + (m_Deviation[5] - m_Deviation[4]) * s) * dt, 0.0f);
}

// Only the turret's direct parent is asked whether it is a flying carrier. On any other body the
// altitude is DEFAULT_ALTITUDE and the wind is the only air movement. The gun model receives the
// temperature and the dynamic pressure, half the density times the speed squared. It is used
// unchecked, so the caller has to make sure that it exists.
void CTurretsMachineGun::updateAirState()
{
  TVK::CAtmosphere* atmosphere = TVK::CAtmosphere::instance();
  if (!atmosphere || !m_pTurret)
    return;
  // A gun on an aircraft fires into the air the aircraft flies through.
  double altitude = DEFAULT_ALTITUDE;
  Vec3f airspeed{};
  if (const auto* aircraft = dynamic_cast<const ITurretCarrier*>(m_pTurret->getParentBody()))
  {
    altitude = aircraft->getTrueAltitude();
    aircraft->getTrueAirSpeed_wcs(airspeed);
  }
  TVK::SAirState air;
  atmosphere->calcAirState(altitude, air);
  const Vec3d at = m_pTurret->getWorldPosition();
  const double point[3] = {at.x, at.y, at.z};
  double wind[3] = {};
  atmosphere->getWind(point, false, 1.0, wind);
  const Vec3d v{wind[0] + airspeed.x, wind[1] + airspeed.y, wind[2] + airspeed.z};
  m_pGunModel->setAirState(air.m_dTemperature, 0.5 * air.m_dDensity * (v.x * v.x + v.y * v.y + v.z * v.z));
}

// Holds the firing state between two shots so that the band does not drop in a burst. The hold is
// whole seconds between shots or the shot animation period, whichever is longer: at 20 rounds a
// minute 3 seconds, at 600 the truncated 0 gives way to the period. The countdown ends at exactly
// 0, which publishBand tests for.
void CTurretsMachineGun::updateIndicator(float dt)
{
  if (m_fIndicatorHold > 0.0f)
    m_fIndicatorHold = std::max(m_fIndicatorHold - dt, 0.0f);
  if (!m_pGunModel || m_pGunModel->getReleasedBullets() == 0)
    return;
  const double rate = m_pGunModel->getClaimedRateOfFire();
  m_fIndicatorHold = rate > MIN_RATE ? std::max(std::trunc(float(60.0 / rate)), float(m_pGunModel->m_dShotAnimationPeriod))
                                     : QUIET_HOLD;
}

// Writes only when the firing state and the band disagree. A burst therefore keeps one value,
// which matters because each change restarts updateFireCycle and would add a shot. The random
// number is drawn on each call, written or not, so the world's sequence moves on by one every
// time.
void CTurretsMachineGun::publishBand()
{
  float band = 0.0f;
  m_pTurret->getCommand(getBandCommand(), &band);
  // The world's 15-bit C run-time sequence keeps q within 0 .. 0.1.
  const float q = float(m_pTurret->getWorld()->getCrtRandom().next()) * BAND_SPREAD;
  if (m_fIndicatorHold != 0.0f && band < FIRING_BAND)
    m_pTurret->setCommand(getBandCommand(), FIRING_BAND + q, BAND_FLAGS);
  else if (m_fIndicatorHold == 0.0f && band > TURRETS_MACHINE_GUN_IDLE_BAND)
    m_pTurret->setCommand(getBandCommand(), q, BAND_FLAGS);
}

// The order carries a shot through in one step: the gun model releases a bullet, the indicator
// sees it, the band goes out, the cycle shoots and the animation starts. Air state and loaders are
// set before the gun model steps, since it works with them. Without an atmosphere the gun model
// stands still, but the rest still runs.
void CTurretsMachineGun::simulate(float dt)
{
  if (!m_pTurret)
    return;
  if (m_pGunModel && TVK::CAtmosphere::instance())
  {
    updateAirState();
    updateLoaders(dt);
    m_pGunModel->simulation(dt);
  }
  cool(dt);
  updateIndicator(dt);
  publishBand();
  updateFireCycle(dt);
  updateAnimation(dt);
}

void CTurretsMachineGun::simulateImage(float dt)
{
  cool(dt);
  updateFireCycle(dt);
  updateAnimation(dt);
}

namespace
{
// A crew member at work: there, alive and awake.
bool isFit(const ICrewMember* crew)
{
  return crew && crew->getHealth() > 0.001f && crew->getLossOfConsciousness() < 1.0;
}
} // namespace

// Lets updateLoaders skip the search while the crew is complete. With fewer loaders than the
// highest number of seats seen it answers false, so a gap is searched again at each check. Ids are
// kept instead of pointers, because a loader's body may be gone by the next check.
bool CTurretsMachineGun::areLoadersStillThere()
{
  if (m_iLoadersFound == 0 || m_iLoadersFound < m_iMaxLoaderSeats)
    return false;
  IObjectWorld* world = m_pTurret->getWorld();
  CPhysicsBody* root = m_pTurret->getRootBody();
  for (std::int32_t i = 0; i < m_iLoadersFound && i < std::int32_t(MAX_LOADERS); ++i)
  {
    auto* body = dynamic_cast<CPhysicsBody*>(world->getObject(m_LoaderIds[std::size_t(i)]));
    const auto* crew = dynamic_cast<const ICrewMember*>(body);
    if (!body || !body->isEnabled() || !crew || !body->getParentBody() || body->getRootBody() != root ||
        crew->getHealth() < 0.001f || crew->getLossOfConsciousness() == 1.0)
      return false;
  }
  return true;
}

void CTurretsMachineGun::findLoaders()
{
  m_iLoadersFound = 0;
  std::int32_t seats = 0;
  for (const auto& child : m_pTurret->getRootBody()->getChildren())
  {
    auto* seat = dynamic_cast<CControlled*>(child.first);
    if (!seat || !dynamic_cast<CTurret*>(seat) || !seat->getConfig() ||
        !seat->getConfig()->GetVarBoolean("IsLoader", false))
      continue;
    ++seats;
    ICrewMember* crew = seat->getCrewMember();
    if (isFit(crew) && crew->getCrewBody())
      m_LoaderIds[std::size_t(m_iLoadersFound++)] = crew->getCrewBody()->getId();
    if (m_iLoadersFound == std::int32_t(MAX_LOADERS))
      break;
  }
  m_iLoaderSeats = seats;
  // The highest number of seats is never lowered, so a lost seat counts as a missing loader: two
  // seats at first and one manned seat now give 0.5. A vehicle that never had a loader seat counts
  // as complete.
  m_iMaxLoaderSeats = std::max(m_iMaxLoaderSeats, seats);
  m_fLoaderCompleteness = m_iMaxLoaderSeats > 0 ? float(m_iLoadersFound) / float(m_iMaxLoaderSeats) : 1.0f;
}

// The crew is checked once a second, as the search walks all children of the root body, but the
// gun model gets the last result on each step.
void CTurretsMachineGun::updateLoaders(float dt)
{
  if (!m_pGunModel->isNeedLoader())
    return;
  m_fLoaderCheckTimer -= dt;
  if (m_fLoaderCheckTimer <= 0.0f)
  {
    if (!areLoadersStillThere())
      findLoaders();
    m_fLoaderCheckTimer = 1.0f;
  }
  m_pGunModel->setCompletenessLoaders(m_fLoaderCompleteness);
}

// Gives the muzzle's world position and the bullet's velocity with the carrier's motion included.
// The scatter changes only the two side axes, never the part along the barrel. Without randomise
// it draws no random numbers, so such a call does not disturb the physics sequence.
void CTurretsMachineGun::getMuzzleState(bool randomise, double speed, Vec3d& position, Vec3d& velocity)
{
  float za = 0.0f;
  float zb = 0.0f;
  if (randomise)
  {
    IObjectWorld* world = m_pTurret ? m_pTurret->getWorld() : nullptr;
    MissionManagerSpace::MissionManager* manager = world ? world->getMissionManager() : nullptr;
    static MissionManagerSpace::CPhysicsRandom s_NoManagerRandom;
    MissionManagerSpace::CPhysicsRandom& random = manager ? manager->getPhysicsRandom() : s_NoManagerRandom;
    std::uint32_t state = random.get();
    zb = randomGaussianPair(state, za);
    // The state goes back so that the next shot continues the sequence and does not repeat this
    // scatter.
    random.set(state);
  }
  const Vec3f carrier = m_pCarrier ? m_pCarrier->getVelocity() : Vec3f{};
  // Heat widens the scatter and slows the bullet. At heat 0.5, scatters of 1 and 3 give 2, and a
  // loss of 0.1 turns a speed of 800 into 760.
  const double h = m_Deviation[0] + (m_Deviation[1] - m_Deviation[0]) * m_fHeat;
  const double w = (1.0 - double(m_fHeat) * m_Deviation[2]) * speed;
  Math::Matrix<3, float> parallax;
  parallax.set(1.0f);
  if (m_iAmmunitionSetIndex < std::int32_t(m_AmmunitionSets.size()))
    parallax = m_AmmunitionSets[std::size_t(m_iAmmunitionSetIndex)].m_ParallaxMatrix;
  const double l[3] = {parallax.m[0][0] * w, h * za - parallax.m[0][1] * w, h * zb - parallax.m[0][2] * w};
  const Vec3d r0 = rowOf(m_MountMatrix, 0), r1 = rowOf(m_MountMatrix, 1), r2 = rowOf(m_MountMatrix, 2);
  const Vec3d r3 = rowOf(m_MountMatrix, 3);
  velocity = {l[0] * r0.x + l[1] * r1.x + l[2] * r2.x + carrier.x, l[0] * r0.y + l[1] * r1.y + l[2] * r2.y + carrier.y,
              l[0] * r0.z + l[1] * r1.z + l[2] * r2.z + carrier.z};
  // The displacement is added here, so a mount matrix that already held it would count it twice.
  // Row 3 is the translation and therefore enters the position but not the velocity.
  const Vec3d& d = m_Displacement;
  position = {d.x * r0.x + d.y * r1.x + d.z * r2.x + r3.x, d.x * r0.y + d.y * r1.y + d.z * r2.y + r3.y,
              d.x * r0.z + d.y * r1.z + d.z * r2.z + r3.z};
}

// Reads speed and mass once for each slot and keeps them. The speed is stored without the gun's
// reducing coefficient, which can change and is applied by shoot at each shot.
const STurretAmmunitionSet::SKnownBullet* CTurretsMachineGun::knownBullet(STurretAmmunitionSet& set,
                                                                          std::int32_t slot)
{
  STurretAmmunitionSet::SKnownBullet& known = set.m_KnownBullets[std::size_t(slot)];
  if (known.m_bKnown)
    return &known;
  IObjectWorld* world = m_pTurret->getWorld();
  const std::string& path = set.m_BulletConfigs[std::size_t(slot)];
  // A missing configuration is looked up, and reported, at every shot.
  const CFGREADER* config = bulletConfig(world, path);
  if (!config)
    return nullptr;
  known.m_dSpeed = GunServices::readBulletSpeed(world, m_pGunModel ? m_pGunModel->m_sModelName : "", path.c_str());
  known.m_dMass = config->GetVarDouble("Mass", 0.0);
  known.m_bKnown = true;
  return &known;
}

// The result is kept even when the root is no solid, so the cast is not repeated for such a root
// either.
CSolidProperty* CTurretsMachineGun::solidOf(CPhysicsBody* root)
{
  // The cast costs about as much as the rest of the push; a root is seldom replaced, and a new one
  // where the old stood has a new id.
  if (root != m_pRecoilRoot || root->getId() != m_iRecoilRootId)
  {
    m_pRecoilRoot = root;
    m_iRecoilRootId = root->getId();
    m_pRecoilSolid = dynamic_cast<CSolidProperty*>(root);
  }
  return m_pRecoilSolid;
}

void CTurretsMachineGun::pushRecoil(CPhysicsBody* root, double m, const Vec3d& position, const Vec3d& velocity)
{
  // A massless round gives no push.
  if (!(m > 0.0))
    return;
  CSolidProperty* solid = solidOf(root);
  if (!solid)
    return;
  const double bodyMass = root->callGetMass();
  if (!(bodyMass > 0.0))
    return;
  root->unfreeze();
  // The reduced mass of round and body, which for a heavy body is close to the round's own. A
  // round of 0.1 on a body of 9.9 gives 0.099; at a speed of 800 the force over one step is 0.099
  // * 800 / 0.02 = 3960, against the flight direction.
  const double reduced = 1.0 / (1.0 / m + 1.0 / bodyMass);
  const double speed = length(velocity);
  // A zero velocity is passed through to avoid a division by zero, and the force is then zero too.
  const Vec3d along = speed > 0.0 ? Vec3d{velocity.x / speed, velocity.y / speed, velocity.z / speed} : velocity;
  const double f = -reduced * speed / STEP;
  const Vec3f force{float(f * along.x), float(f * along.y), float(f * along.z)};
  solid->addForceAtPoint(force, &position);
}

// The position is turned and moved by the mount matrix, while the speed is a direction and is only
// turned. Indexing from u.x relies on the three components lying next to each other. The caller
// must have checked m_pCarrier.
void CTurretsMachineGun::spawnFlash(const Vec3f& u)
{
  IObjectWorld* world = m_pCarrier->getWorld();
  if (!world)
    return;
  std::int32_t size = 0;
  SBatchObject* flash = m_FlashHandler.spawn(world, m_sFlashConfig.c_str(), 0, &size);
  if (!flash)
    return;
  const Matrix4d& m = m_MountMatrix;
  const Vec3d& p = m_FlashPosition;
  for (int c = 0; c < 3; ++c)
    flash->m_Position[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c] + double((&u.x)[c]) * STEP;
  const Vec3d& s = m_FlashSpeed;
  float d[3];
  for (int c = 0; c < 3; ++c)
    d[c] = float(s.x * m.m[0][c] + s.y * m.m[1][c] + s.z * m.m[2][c]);
  float scattered[3];
  scatterDirection(scattered, d, FLASH_SPREAD, world->getCrtRandom());
  setBatchVelocity(flash, size, scattered);
}

// Fires one round of the selected set. The early returns for a missing body, world or set leave
// the gun's state untouched, and heat is added only after them. The projectile record is taken
// before the recoil, so a round that cannot be spawned pushes nothing.
void CTurretsMachineGun::shoot(float leadTime)
{
  if (!m_pCarrier || !m_pTurret)
    return;
  IObjectWorld* world = m_pCarrier->getWorld();
  const bool replica = m_pTurret->isNetworkReplica();
  // The server replays a peer's gun for its state only; the peers make its projectiles.
  if (!world || (replica && world->getNetMode() == 1))
    return;
  if (m_iAmmunitionSetIndex >= std::int32_t(m_AmmunitionSets.size()))
    return;
  STurretAmmunitionSet& set = m_AmmunitionSets[std::size_t(m_iAmmunitionSetIndex)];
  // The slots are fired in turn, 0, 1, 2, 0 for three configurations. The check also catches an
  // index left over from a longer set after a change of sets.
  if (m_iBulletCycle >= std::int32_t(set.m_BulletConfigs.size()))
    m_iBulletCycle = 0;
  m_fHeat = std::min(m_fHeat + m_Deviation[3], 1.0f);
  if (set.m_BulletConfigs.empty())
    return;
  const std::string& path = set.m_BulletConfigs[std::size_t(m_iBulletCycle)];
  CKnownBatchHandler& handler = set.m_KnownBullets[std::size_t(m_iBulletCycle)].m_Handler;
  auto* bullet = static_cast<SBatchProjectileRecord*>(
    path.empty() ? nullptr : handler.spawn(world, path.c_str(), SBatchProjectileRecord::SIZE));
  // The slot still moves on, so one configuration that cannot be spawned does not block the
  // others.
  if (!bullet)
  {
    ++m_iBulletCycle;
    return;
  }
  const STurretAmmunitionSet::SKnownBullet* known = knownBullet(set, m_iBulletCycle);
  const char* gunName = m_pGunModel ? m_pGunModel->m_sModelName : "";
  // Without known values the speed is read directly for this shot and the mass below is taken as
  // 0, which means no recoil.
  const double speed = (known ? known->m_dSpeed : GunServices::readBulletSpeed(world, gunName, path.c_str())) *
                       (m_pGunModel ? m_pGunModel->getBulletSpeedReducingCoefficient() : 1.0);
  ++m_iBulletCycle;
  Vec3d p;
  Vec3d v;
  getMuzzleState(true, speed, p, v);
  if (leadTime != 0.0f)
    p = {p.x + v.x * leadTime, p.y + v.y * leadTime, p.z + v.z * leadTime};
  CPhysicsBody* root = m_pCarrier->getRootBody();
  // Only the machine that owns the root body pushes it, adds gun gas and raises its detection
  // level; on a replica these steps are skipped.
  const bool ownRoot = root && !root->isNetworkReplica();
  if (ownRoot)
  {
    pushRecoil(root, known ? known->m_dMass : 0.0, p, v);
    if (m_fPoisoningForce > 0.001f)
      if (auto* provider = dynamic_cast<COxygenProvider*>(root))
        provider->addGunGas(m_pTurret, m_fPoisoningForce);
  }
  bullet->m_iShooterRoot = m_pTurret->getId();
  const Vec3f u = m_pCarrier->getWorldVelocity();
  const double position[3] = {p.x + u.x * STEP, p.y + u.y * STEP, p.z + u.z * STEP};
  const float velocity[3] = {float(v.x), float(v.y), float(v.z)};
  setProjectileMotion(bullet, position, velocity);
  if (m_pTerrainProbe)
  {
    const double h = m_pTerrainProbe->getGeneralSurfaceHeight(position[0], position[2]);
    // The ground height is stored in half units, rounded, and limited to what 16 bits can hold:
    // 12.3 becomes 25.
    bullet->m_iLaunchGround = std::int16_t(std::clamp(std::trunc(2.0 * h + 0.5), -32768.0, 32767.0));
  }
  if (const auto* gunner = dynamic_cast<const CBot*>(m_pTurret->getCrewMember()); gunner && gunner->isControllerArtificial())
  {
    bullet->m_iOwner = m_pCarrier->getOriginatorId();
    bullet->setFlag(SBatchProjectileRecord::PF_NO_WIND);
  }
  if (replica)
    bullet->setFlag(SBatchProjectileRecord::PF_REPLICA_SHOT);
  else
    bullet->clearFlag(SBatchProjectileRecord::PF_REPLICA_SHOT);
  const std::int32_t k = set.m_iAmountRoundsWithOneTracer;
  if (k > 0)
    m_fTracerCounter += 1.0f / float(k);
  if (m_fTracerCounter >= 1.0f)
    m_fTracerCounter -= 1.0f;
  else
    bullet->setTracer(true);
  if (!m_sFlashConfig.empty())
    spawnFlash(u);
  if (ownRoot)
    if (CDamage* damage = root->getDamage())
      damage->setDetectionLevel(true);
}
} // namespace SimulationSystem
