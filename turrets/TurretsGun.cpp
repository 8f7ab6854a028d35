/*
 * Turns the trigger band, one number read from the turret, into shots and animation values.
 * updateFireCycle watches the band for changes and calls the virtual shoot, which is empty in the
 * base class. Each shot picks an animation variant and restarts the clock that updateAnimation
 * reads, so updateFireCycle has to come first for a shot to show in the same step. The shot flag
 * stays up until takeShotFlag or stopFiring clears it.
 */
#include "turrets/TurretsGun.h"

#include "turrets/Turret.h"

#include "collision/AnimatedObject.h"
#include "collision/AnimatedObjectTemplate.h"
#include "collision/Convex.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Gun.h"
#include "objects/CrewMember.h"
#include "platform/CrtRandom.h"

#include <cmath>
#include <cstdlib>

namespace SimulationSystem
{
namespace
{
constexpr float SINGLE_SHOT_BAND = 0.5f;
constexpr float IDLE_BAND = 0.1f;
constexpr float CYCLE_SLACK = 0.0001f;
constexpr float VARIANT_MARGIN = 0.001f;
constexpr float NO_LOADER_PAUSE = 0.1f;
constexpr float TURRETS_GUN_MIN_DURATION = 1e-6f;
constexpr float COCKED_VALUE = 0.9999f;

// Any missing link, from the turret down to the named node, ends in -1, the same value
// m_iConvexNode holds by default.
std::int32_t findNode(CTurret* turret, const std::string& name)
{
  const Collision::CAnimatedObject* shape = turret ? turret->getMainShape() : nullptr;
  const Collision::CAnimatedObjectTemplate* objectTemplate = shape ? shape->getTemplate() : nullptr;
  const Collision::CConvex* node = objectTemplate ? objectTemplate->findNode(name) : nullptr;
  return node ? node->getIndex() : -1;
}
} // namespace

void CTurretsGun::init(CFGREADER* block, CTurret* turret, std::int32_t index)
{
  m_MountMatrix.set(1.0);
  m_pTurret = turret;
  m_iGunIndex = index;
  if (block)
  {
    float displacement[3];
    if (block->GetVarFloatVector("Displacement", displacement, 3))
      m_Displacement = {displacement[0], displacement[1], displacement[2]};
    m_iAnimationCount = block->GetVarInt("NumOfAnimations", 4);
    // The sound tables have ten rows; any other number is silent.
    m_iSoundNumber = block->GetVarInt("SoundNumber", 1);
    if (m_iSoundNumber < 0 || m_iSoundNumber > 9)
      m_iSoundNumber = 0;
    m_sConvexName = block->GetVarString("Convex", "");
    if (!m_sConvexName.empty())
      m_iConvexNode = findNode(turret, m_sConvexName);
    m_fDamageProp = block->GetVarFloat("DamageProp", 0.0f);
    m_bUnloadIfSwitched = block->GetVarBoolean("unloadIfSwitched", false);
    m_bAnswersTrigger = block->GetVarBoolean("AC", true);
    m_bAnswersSecondTrigger = block->GetVarBoolean("MG", false);
  }
  m_iAnimationIndex = 1;
  m_fFireValue = m_fCockingValue = m_fFireProgress = m_fCockingProgress = 0.0f;
  m_fAnimationClock = m_fCycleClock = m_fIndicatorHold = m_fLastBand = 0.0f;
  m_bAnimating = m_bFire = m_bRepeat = m_bShotFlag = m_bReloadRequested = false;
}

Matrix4d CTurretsGun::getMountMatrix() const
{
  Matrix4d out;
  out.set(1.0);
  out.m[3][0] = m_Displacement.x;
  out.m[3][1] = m_Displacement.y;
  out.m[3][2] = m_Displacement.z;
  return out;
}

bool CTurretsGun::hasMoreRoundsThan(std::int32_t n, std::int32_t set) const
{
  return !isLimitedAmmo() || getRounds(true, set) > n;
}

void CTurretsGun::setAnimationArgs(std::uint32_t pair)
{
  // A pair of 0x00020001 gives fire argument 1 and cocking argument 2; a half of 0xFFFF becomes -1
  // through the signed cast.
  m_iFireArg = std::int16_t(pair & 0xFFFFu);
  m_iCockingArg = std::int16_t(pair >> 16);
}

bool CTurretsGun::takeShotFlag()
{
  const bool flag = m_bShotFlag;
  m_bShotFlag = false;
  return flag;
}

// m_fLastBand stays as it is, so an unchanged band does not start the fire again.
void CTurretsGun::stopFiring()
{
  m_bShotFlag = false;
  m_bFire = false;
}

float CTurretsGun::readBand() const
{
  float band = 0.0f;
  if (m_pTurret)
    m_pTurret->getCommand(getBandCommand(), &band);
  return band;
}

void CTurretsGun::updateFireCycle(float dt)
{
  const float band = readBand();
  // Any change of the band, even a tiny one, restarts the cycle and so fires in this same step. A
  // writer must hold the value steady during a burst. A band of 0.35 repeats, 0.8 gives one shot
  // and 0.05 stops.
  if (band != m_fLastBand)
  {
    m_bFire = band > IDLE_BAND;
    m_bRepeat = band > IDLE_BAND && band <= SINGLE_SHOT_BAND;
    m_fLastBand = band;
    m_fCycleClock = 0.0f;
  }
  if (!m_bFire)
    return;
  if (m_fCycleClock >= m_fShotInterval + CYCLE_SLACK)
    m_fCycleClock = 0.0f;
  if (m_fCycleClock == 0.0f)
  {
    shoot(0.0f);
    std::int32_t variant = 1;
    CCrtRandom& random = m_pTurret->getWorld()->getCrtRandom();
    // A variant never follows itself, and with a single one the loop could not end. Taking 0.1 off
    // the count keeps the top draw in range: with 4 variants floor(3.9) + 1 is 4, not 5.
    if (m_iAnimationCount > 1)
      do
        variant = std::int32_t(std::floor(float(random.next()) / float(CRT_RAND_MAX) *
                                          (float(m_iAnimationCount) - 0.1f))) + 1;
      while (variant == m_iAnimationIndex);
    m_iAnimationIndex = variant;
    m_fAnimationClock = 0.0f;
    m_bAnimating = true;
    m_bShotFlag = true;
  }
  if (m_bRepeat)
    m_fCycleClock += dt;
  else
    m_bFire = false;
}

bool CTurretsGun::isAnimationHeld() const
{
  const ICrewMember* crew = m_pTurret ? m_pTurret->getCrewMember() : nullptr;
  return !crew || crew->getHealth() <= 0.001f || crew->getLossOfConsciousness() >= 1.0;
}

void CTurretsGun::updateAnimation(float dt)
{
  m_fFireValue = m_fCockingValue = m_fFireProgress = m_fCockingProgress = 0.0f;
  const TVK::CGun* gun = getGunModel();
  const float d1 = m_fFireAnimationTime;
  const float d2 = m_fCockingTime;
  const float pause = gun ? float(gun->getCockingArgPausePhase()) : NO_LOADER_PAUSE;
  const float tp = pause * d2;
  float te = d2;
  float tq = tp;
  bool loaderWait = false;
  // Missing loaders stretch the cocking by a pause at tp. With d2 = 2, tp = 0.5 and extra = 2, the
  // motion stands from 0.5 to 2.5 and ends at te = 4; at t = 3 it has reached 1.0, half way.
  if (gun && gun->isNeedLoader() && gun->getCompletenessLoaders() < 1.0)
  {
    const float extra = float(gun->getCockingPauseIfNoLoader() * (1.0 - gun->getCompletenessLoaders()));
    tq = tp + extra;
    te = d2 + extra;
    loaderWait = true;
  }
  if (!m_bAnimating)
    return;
  const float t = m_fAnimationClock;
  if ((t >= d1 && t >= te) || (d1 < TURRETS_GUN_MIN_DURATION && d2 < TURRETS_GUN_MIN_DURATION))
  {
    m_bAnimating = false;
    return;
  }
  const float count = float(m_iAnimationCount);
  // The variants share the range 0 to 1, with a margin so that neighbours do not touch: variant 2
  // of 4 runs from 0.251 to 0.499.
  const float hi = float(m_iAnimationIndex) / count - VARIANT_MARGIN;
  const float lo = float(m_iAnimationIndex - 1) / count + VARIANT_MARGIN;
  if (t >= d1)
  {
    m_fFireValue = hi;
    m_fFireProgress = 1.0f;
  }
  else
  {
    m_fFireProgress = t / d1;
    m_fFireValue = lo + (hi - lo) * m_fFireProgress;
  }
  if (t >= te)
  {
    m_fCockingValue = COCKED_VALUE;
    m_fCockingProgress = 1.0f;
  }
  else
  {
    float tc = t;
    if (loaderWait && t > tp)
      tc = t < tq ? tp : t - tq + tp;
    m_fCockingProgress = d2 > 0.0f ? tc / d2 : 1.0f;
    m_fCockingValue = m_fCockingProgress * 0.9998f + 0.0001f;
  }
  // The clock moves after the values are set, so a shot's first step shows t = 0.
  if (!(loaderWait && isAnimationHeld()))
    m_fAnimationClock += dt;
}
} // namespace SimulationSystem
