/*
 * Steps one gun through time: simulation moves the safety lock and trigger, advances a running
 * cocking or reload, fires the shots that fall due, cools the barrel and last refreshes the
 * animation arguments. The order matters, because a service that ends in a step leaves the gun
 * ready to fire in that same step, and the arguments show the step's final state. The commands
 * only set targets or start a service, and the steps carry them out. The mode, the feed position
 * on the belt, the cocked, misfire and jam flags and the barrel temperature link the stages. The
 * belt is borrowed, so it must stay alive until it is unloaded or replaced.
 */
#include "interfaces/flightmodel/Gun.h"

#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace TVK
{
namespace
{
// Share of the span covered above a threshold: value 650, from 600, span 200 gives 0.25. A span of
// zero or less gives 0 however high the value is, which also avoids the division.
double ramp(double value, double from, double span)
{
  return span > 0.0 ? std::clamp((value - from) / span, 0.0, 1.0) : 0.0;
}

// Moves position towards 1 (time > 0) or 0 (time < 0), the whole travel in |time| seconds.
double travel(double position, double time, double dt, double limit)
{
  // Zero means stop, and leaving here keeps the division below from dividing by zero.
  if (time == 0.0)
    return position;
  const double target = time > 0.0 ? limit : 0.0;
  // With dt 0.01 and time 0.2 the position moves 0.05 a step. The min and max below stop it
  // exactly on the target, and a position above the limit is brought down to it.
  const double step = dt / std::abs(time);
  return position < target ? std::min(target, position + step) : std::max(target, position - step);
}
} // namespace

CGun::CGun() = default;
CGun::~CGun() = default;

RESULT CGun::init(const SGunPerformance& performance, int, bool)
{
  // Checked before anything is copied, so a refused call leaves the gun as it was. A rate of at
  // least 1 also keeps the shot interval in fire finite.
  if (performance.m_iShotRate < 1)
    return -CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CGun::init",
                                     "Shot rate must be positive! ShotRate = %i\nGun model name: \"%s\"",
                                     performance.m_iShotRate, performance.m_sModelName);
  m_Performance = performance;
  m_Performance.m_sModelName[sizeof(m_Performance.m_sModelName) - 1] = '\0';
  std::memcpy(m_sModelName, m_Performance.m_sModelName, sizeof(m_sModelName));
  m_bCockBeforeReload = performance.m_bCockBeforeReload;
  m_dShotAnimationPeriod = performance.m_dShotAnimationPeriod;
  // The order must match EGunArgument, because the loop below pairs indexes and arguments by
  // position alone.
  const int indexes[GUN_ARGS_COUNT] = {
    performance.m_iSafetyLockPositionArgIdx, performance.m_iTriggerPositionArgIdx,
    performance.m_iFiringPinPositionArgIdx,  performance.m_iAmmunitionMovingArgIdx,
    performance.m_iRoundsInMagazineArgIdx,   performance.m_iHideAmmunitionArgIdx,
    performance.m_iReLoadingArgIdx,          performance.m_iAzimuthDeviationArgIdx,
    performance.m_iElevationDeviationArgIdx};
  for (int i = 0; i < GUN_ARGS_COUNT; ++i)
    m_Arguments[i] = SArgument{indexes[i], 0.0};
  // The gun starts unlocked and with its barrel at the last air temperature set.
  m_dSafetyLock = performance.m_dFireUnLockedSafetyLockPosition;
  m_dTemperature = m_dAirTemperature;
  return RESULT_OK;
}

// The lock counts as closed when it is nearer its locked end than its unlocked one; halfway counts
// as open. With locked at 1 and unlocked at 0, a position of 0.6 is locked.
bool CGun::isFireLocked() const
{
  const SGunPerformance& p = m_Performance;
  return std::abs(m_dSafetyLock - p.m_dFireLockedSafetyLockPosition) <
         std::abs(m_dSafetyLock - p.m_dFireUnLockedSafetyLockPosition);
}

// The time passed in is not used: the duration comes from the performance data of the main or
// reserve method.
RESULT CGun::setCockingTimeCommand(double)
{
  if (m_iMode != GUN_MODE_IDLE || m_Damage.isDestroyed())
    return RESULT_NOTHING_TO_DO;
  const SGunPerformance& p = m_Performance;
  m_iMode = m_bReserveReLoadMode ? GUN_MODE_RESERVE_MANUAL_COCKING : GUN_MODE_MAIN_MANUAL_COCKING;
  m_dServiceDuration = m_bReserveReLoadMode ? p.m_dReserveManuallyCockingTime : p.m_dMainManuallyCockingTime;
  // The pause grows with the share of loaders missing: a 2 s pause with half of them at work adds
  // 1 s.
  if (isNeedLoader())
    m_dServiceDuration += p.m_dCockingPauseIfNoLoader * (1.0 - m_dLoaders);
  m_dServiceTime = 0.0;
  m_bFiring = false;
  return RESULT_OK;
}

RESULT CGun::reLoadCommand()
{
  // Without a belt isMagazineFinished is false, so this test refuses that case too.
  if (m_iMode != GUN_MODE_IDLE || !isMagazineFinished())
    return RESULT_NOTHING_TO_DO;
  const double* stages = m_Performance.m_ReLoadingStagesTime;
  m_iMode = GUN_MODE_RELOADING;
  // A negative stage counts as zero and cannot shorten the others: 1, -1, 2 and 0 make 3 s.
  m_dServiceDuration = std::max(0.0, stages[0]) + std::max(0.0, stages[1]) + std::max(0.0, stages[2]) +
                       std::max(0.0, stages[3]);
  m_dServiceTime = 0.0;
  m_bFiring = false;
  return RESULT_OK;
}

RESULT CGun::loadAmmunitionBelt(CAmmunitionBelt* belt, int position)
{
  if (!belt)
    return -CDebugInfo::errorMessage(RESULT_MISSING_OBJECT, 1, 1, __LINE__, "TVK::CGun::loadAmmunitionBelt",
                                     "The pointer to the AmmunitionBelt is NULL!\nGun model name: \"%s\"", m_sModelName);
  // A position equal to the element count is accepted and puts the feed just past the last
  // element.
  if (position < 0 || position > belt->getElementsCount())
    return -CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "TVK::CGun::loadAmmunitionBelt",
                                     "Belt position is out of range: [0...%i]!\nposition = %i\nGun model name: \"%s\"",
                                     belt->getElementsCount(), position, m_sModelName);
  m_pAmmunitionBelt = belt;
  // Forgetting the counted belt makes updateArguments count again, even if the same belt is loaded
  // at the same position.
  m_pCountedBelt = nullptr;
  m_iAmmunitionBeltPosition = position;
  m_bCocked = false;
  m_bMisfire = false;
  m_bFiring = false;
  return RESULT_OK;
}

RESULT CGun::unLoadAmmunitionBelt()
{
  // A running service is not cancelled by unloading; finishService copes with a missing belt and
  // leaves the gun uncocked.
  if (!m_pAmmunitionBelt)
    return RESULT_NOTHING_TO_DO;
  m_pAmmunitionBelt = nullptr;
  m_pCountedBelt = nullptr;
  m_iAmmunitionBeltPosition = 0;
  m_bCocked = false;
  m_bMisfire = false;
  m_bFiring = false;
  return RESULT_OK;
}

void CGun::setCompletenessLoaders(double share)
{
  // The clamp keeps the missing share between 0 and 1, so the pause added to cocking cannot turn
  // negative.
  m_dLoaders = std::clamp(share, 0.0, 1.0);
}

void CGun::setAirState(double temperature, double dynamicPressure)
{
  m_dAirTemperature = temperature;
  m_dDynamicPressure = std::max(0.0, dynamicPressure);
}

RESULT CGun::createSynchronizer()
{
  // An existing synchroniser is kept, so pointers already handed out stay valid.
  if (m_pSynchronizer)
    return RESULT_NOTHING_TO_DO;
  m_pSynchronizer = std::make_unique<CSynchronizer>();
  return RESULT_OK;
}

RESULT CGun::addGunDrawAnimation(CGunDrawAnimation* animation)
{
  if (!animation)
    return -CDebugInfo::errorMessage(RESULT_MISSING_OBJECT, 1, 1, __LINE__, "TVK::CGun::addGunDrawAnimation",
                                     "The pointer to the GunDrawAnimation is NULL!");
  m_Animations.emplace_back(animation);
  return RESULT_OK;
}

std::vector<CGunDrawAnimation*> CGun::getPointersToGunDrawAnimations() const
{
  std::vector<CGunDrawAnimation*> out;
  for (const auto& a : m_Animations)
    out.push_back(a.get());
  return out;
}

int CGun::getReleasedBullets()
{
  return std::exchange(m_iReleasedBullets, 0);
}

int CGun::getReleasedCartridges()
{
  return std::exchange(m_iReleasedCartridges, 0);
}

int CGun::getReleasedCartridgeCases()
{
  return std::exchange(m_iReleasedCases, 0);
}

// No belt counts as no round. fire and shoot depend on this: they reach the belt only after
// isReadyForFire has passed.
bool CGun::roundAtFeed() const
{
  return m_pAmmunitionBelt &&
         m_pAmmunitionBelt->getCartridgeStatus(m_iAmmunitionBeltPosition) == CAmmunitionBelt::STATUS_ROUND;
}

bool CGun::isReadyForFire() const
{
  return m_bCocked && !m_bMisfire && !m_bJammed && m_iMode == GUN_MODE_IDLE && !m_Damage.isDestroyed() &&
         roundAtFeed();
}

bool CGun::isMagazineFinished() const
{
  if (!m_pAmmunitionBelt || roundAtFeed())
    return false;
  // The search starts one element on, as the element at the feed is already known not to be a
  // round.
  return m_pAmmunitionBelt->getRoundsLeft(m_iAmmunitionBeltPosition + 1) > 0;
}

bool CGun::canReload() const
{
  return !m_Damage.isDestroyed() && (getFiringPinPosition() <= 0.5 || isReCockingAnimation()) &&
         m_iMode == GUN_MODE_IDLE && m_pAmmunitionBelt && m_pAmmunitionBelt->getRoundsLeft(m_iAmmunitionBeltPosition) > 0;
}

double CGun::getServiceProgress() const
{
  if (m_iMode == GUN_MODE_IDLE)
    return 0.0;
  // A service with no duration reads as complete, so it ends on its first step.
  return m_dServiceDuration > 0.0 ? std::min(1.0, m_dServiceTime / m_dServiceDuration) : 1.0;
}

double CGun::getFiringPinPosition() const
{
  if (m_iMode == GUN_MODE_MAIN_MANUAL_COCKING || m_iMode == GUN_MODE_RESERVE_MANUAL_COCKING)
  {
    // Row 1 holds the start and end keys of main cocking, row 2 those of the reserve method. Equal
    // keys give plain progress; keys 0.2 and 0.6 at half progress give 0.4.
    const double* keys = m_Performance.m_FiringPinPositionKeys[m_iMode == GUN_MODE_MAIN_MANUAL_COCKING ? 1 : 2];
    const double progress = getServiceProgress();
    return keys[0] == keys[1] ? progress : keys[0] + (keys[1] - keys[0]) * progress;
  }
  return m_bCocked ? 1.0 : 0.0;
}

// Heating starts at data[1] and is full data[3] degrees above it. A threshold of zero or less
// turns overheating off, and with it the jam, the barrel burn and the slower fire.
double CGun::getBarrelOverheatRate() const
{
  const double* data = m_Performance.m_BulletSpeedReducingData;
  return data[1] > 0.0 ? ramp(m_dTemperature, data[1], data[3]) : 0.0;
}

// The factor is the share of the rate left at full overheat: 600 rounds a minute, factor 0.5 and
// overheat 0.4 give 480. A factor of zero or less leaves the rate unchanged.
double CGun::getRateOfFire() const
{
  const double factor = m_Performance.m_BulletSpeedReducingData[4];
  const double rate = m_Performance.m_iShotRate;
  return factor > 0.0 ? rate * (1.0 - (1.0 - factor) * getBarrelOverheatRate()) : rate;
}

// Widens from data[0] to data[1] as the barrel heats from data[2] through the next data[3]
// degrees.
double CGun::getBulletDispertionAngle() const
{
  const double* data = m_Performance.m_BulletDispertionAngleData;
  return data[0] + (data[1] - data[0]) * ramp(m_dTemperature, data[2], data[3]);
}

// Shares its start temperature with the overheat rate but has its own span, data[2]. With a floor
// of 0.9, start 600 and span 200, a barrel at 700 gives 0.95.
double CGun::getBulletSpeedReducingCoefficient() const
{
  const double* data = m_Performance.m_BulletSpeedReducingData;
  if (data[0] <= 0.0 || data[1] <= 0.0)
    return 1.0;
  return 1.0 - (1.0 - data[0]) * ramp(m_dTemperature, data[1], data[2]);
}

void CGun::getCartridgeCasesEjectionData(double position[3], double speed[3]) const
{
  std::copy_n(m_Performance.m_CartridgeCasesEjectionPosition, 3, position);
  std::copy_n(m_Performance.m_CartridgeCasesEjectionSpeed, 3, speed);
}

double CGun::getCartridgesInMagazineArg(int maxRounds, int rounds) const
{
  if (maxRounds <= 0 || !m_pAmmunitionBelt)
    return 0.0;
  // The caller's rounds cap the belt's count: 40 on the belt, rounds 30 and maxRounds 50 give 0.6.
  const int left = std::min(m_pAmmunitionBelt->getNumCartridgesInMagazine(m_iAmmunitionBeltPosition), std::max(rounds, 0));
  return std::clamp(double(left) / maxRounds, 0.0, 1.0);
}

double CGun::getHideAmmunitionArg() const
{
  return roundAtFeed() ? 0.0 : 1.0;
}

RESULT CGun::simulation(double dt)
{
  // Written as a negation so that a NaN step is refused along with zero and negative ones.
  if (!(dt > 0.0))
    return RESULT_NOTHING_TO_DO;
  moveControls(dt);
  runService(dt);
  fire(dt);
  coolBarrel(dt);
  // Added after fire, so a shot of this step is already dt old when updateArguments reads it.
  m_dSinceShot += dt;
  updateArguments();
  return RESULT_OK;
}

void CGun::moveControls(double dt)
{
  const SGunPerformance& p = m_Performance;
  // A positive command heads for the locked position, a negative one for the unlocked, and zero
  // holds the lock where it is.
  const double lockTarget = m_dSafetyLockCommand > 0.0   ? p.m_dFireLockedSafetyLockPosition
                            : m_dSafetyLockCommand < 0.0 ? p.m_dFireUnLockedSafetyLockPosition
                                                         : m_dSafetyLock;
  const double lockStep = m_dSafetyLockCommand != 0.0 ? dt / std::abs(m_dSafetyLockCommand) : 0.0;
  m_dSafetyLock += std::clamp(lockTarget - m_dSafetyLock, -lockStep, lockStep);
  // Taken after the lock has moved, since the lock decides how far the trigger may go.
  const double limit = isFireLocked() ? p.m_dFireLockedMaxTriggerPosition : 1.0;
  // An electric trigger jumps straight to its end; otherwise it travels at the commanded speed.
  m_dTrigger = m_bElectroTrigger && m_dTriggerCommand != 0.0 ? (m_dTriggerCommand > 0.0 ? limit : 0.0)
                                                             : travel(m_dTrigger, m_dTriggerCommand, dt, limit);
  // A lock that closes on a pulled trigger pushes it back to the limit, even with no trigger
  // command.
  m_dTrigger = std::min(m_dTrigger, limit);
}

void CGun::runService(double dt)
{
  if (m_iMode == GUN_MODE_IDLE)
    return;
  m_dServiceTime += dt;
  const double progress = getServiceProgress();
  // Animations get the final progress of 1 before finishService returns the gun to idle.
  for (const auto& a : m_Animations)
    a->simulate(m_iMode, progress);
  if (progress >= 1.0)
    finishService();
}

// Only an element really taken from the belt counts as released, but the feed moves on either way.
void CGun::ejectWhole()
{
  if (m_pAmmunitionBelt && m_pAmmunitionBelt->takeElement(m_iAmmunitionBeltPosition))
    ++m_iReleasedCartridges;
  ++m_iAmmunitionBeltPosition;
}

void CGun::finishService()
{
  const int mode = std::exchange(m_iMode, GUN_MODE_IDLE);
  if (mode == GUN_MODE_RELOADING)
  {
    // Past the separator and any gap to the next magazine's first round.
    while (m_pAmmunitionBelt && m_iAmmunitionBeltPosition < m_pAmmunitionBelt->getElementsCount() && !roundAtFeed())
      m_pAmmunitionBelt->takeElement(m_iAmmunitionBeltPosition++);
  }
  else if (m_bMisfire || m_bCocked)
    ejectWhole();
  // Either service clears a misfire. A jam goes only if the barrel has cooled below full overheat
  // by then; otherwise another service is needed.
  m_bMisfire = false;
  if (getBarrelOverheatRate() < 1.0)
    m_bJammed = false;
  // Cocking and reloading both end cocked if a round stands at the feed.
  m_bCocked = roundAtFeed();
}

// Call only after isReadyForFire, as the belt is used without a null test.
bool CGun::shoot()
{
  if (m_pAmmunitionBelt->isMisfire(m_iAmmunitionBeltPosition))
  {
    // The dud stays at the feed and the flag blocks firing until a service throws it out.
    m_bMisfire = true;
    return false;
  }
  m_pAmmunitionBelt->takeElement(m_iAmmunitionBeltPosition++);
  ++m_iReleasedBullets;
  ++m_iReleasedCases;
  m_dTemperature += m_Performance.m_dBarrelTemperatureIncreasePerShot;
  m_dSinceShot = 0.0;
  // The recoil cocks the next round when there is one.
  m_bCocked = roundAtFeed();
  return true;
}

void CGun::fire(double dt)
{
  const bool pulled = !isFireLocked() && m_dTrigger >= m_Performance.m_dFireTriggerPosition;
  if (!pulled || !isReadyForFire())
  {
    // Ending the burst here makes the next pull open with a shot.
    m_bFiring = false;
    return;
  }
  // Seconds between shots, 0.1 at 600 rounds a minute, held for the whole step although its shots
  // heat the barrel.
  const double interval = 60.0 / getRateOfFire();
  // A new burst starts with a shot.
  m_dShotClock = m_bFiring ? m_dShotClock + dt : interval;
  m_bFiring = true;
  // One step can fire several shots: at an interval of 0.1 a clock of 0.25 fires two and carries
  // 0.05 over.
  while (m_dShotClock >= interval && isReadyForFire())
  {
    if (m_pSynchronizer && !m_pSynchronizer->isShotAllowed())
      break;
    if (!shoot())
      break;
    m_dShotClock -= interval;
    // The jam also ends this loop, through isReadyForFire.
    if (getBarrelOverheatRate() >= 1.0)
      m_bJammed = true;
  }
  // A shot held by the synchroniser goes at the next open moment, not in a heap after it.
  m_dShotClock = std::min(m_dShotClock, interval);
  // Drops at once on a misfire, a jam or the last round, not a step later.
  m_bFiring = isReadyForFire();
}

void CGun::coolBarrel(double dt)
{
  const SGunPerformance& p = m_Performance;
  const double* c = p.m_BarrelTemperatureDecreaseCorrectionData;
  const double airflow = c[2] > 0.0 ? std::min(1.0, m_dDynamicPressure / c[2]) : 0.0;
  // With c of 1, 2 and 5000, a pressure of 2500 gives an airflow of 0.5 and doubles the cooling. A
  // c[0] of zero or less counts as 1.
  const double k = p.m_dBarrelTemperatureDecreaseCoefficient * ((c[0] > 0.0 ? c[0] : 1.0) + c[1] * airflow);
  // The exponential form closes on the air temperature without overshooting it, however long the
  // step, as long as k is not negative.
  m_dTemperature = m_dAirTemperature + (m_dTemperature - m_dAirTemperature) * std::exp(-k * dt);
  const double overheat = getBarrelOverheatRate();
  // Burn grows with overheat and time: 4 s at an overheat of 0.5 passes 0.1 in all to the damage
  // model.
  if (overheat > 0.0)
    m_Damage.damage(overheat * dt / BARREL_BURN_TIME);
}

void CGun::updateArguments()
{
  const double snap = m_dShotAnimationPeriod > 0.0 ? std::min(1.0, m_dSinceShot / m_dShotAnimationPeriod) : 1.0;
  // Skipped while a service runs, so the shot animation does not override the pose runService has
  // just set.
  if (m_iMode == GUN_MODE_IDLE && snap < 1.0)
    for (const auto& a : m_Animations)
      a->simulate(GUN_MODE_SNAPPING, snap);
  m_Arguments[GUN_ARG_SAFETY_LOCK].m_dValue = m_dSafetyLock;
  m_Arguments[GUN_ARG_TRIGGER].m_dValue = m_dTrigger;
  m_Arguments[GUN_ARG_FIRING_PIN].m_dValue = getFiringPinPosition();
  // Runs from 0 towards 1 after a shot, then rests at 0.
  m_Arguments[GUN_ARG_AMMUNITION_MOVING].m_dValue = snap < 1.0 ? snap : 0.0;
  // The magazine's count changes only as the feed moves.
  if (m_pAmmunitionBelt != m_pCountedBelt || m_iAmmunitionBeltPosition != m_iCountedPosition)
  {
    m_pCountedBelt = m_pAmmunitionBelt;
    m_iCountedPosition = m_iAmmunitionBeltPosition;
    // Given in hundredths: 35 rounds read 0.35, and 100 or more read 1.
    m_Arguments[GUN_ARG_ROUNDS_IN_MAGAZINE].m_dValue =
      m_pAmmunitionBelt ? std::min(1.0, 0.01 * m_pAmmunitionBelt->getNumCartridgesInMagazine(m_iAmmunitionBeltPosition))
                        : 0.0;
  }
  m_Arguments[GUN_ARG_HIDE_AMMUNITION].m_dValue = getHideAmmunitionArg();
  m_Arguments[GUN_ARG_RELOADING].m_dValue = m_iMode == GUN_MODE_RELOADING ? getServiceProgress() : 0.0;
  m_Arguments[GUN_ARG_AZIMUTH_DEVIATION].m_dValue = m_dAzimuthDeviation;
  m_Arguments[GUN_ARG_ELEVATION_DEVIATION].m_dValue = m_dElevationDeviation;
}
} // namespace TVK
