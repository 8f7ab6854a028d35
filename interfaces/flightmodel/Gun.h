#pragma once
// A gun of the flight model: safety lock and trigger travel, cocking, reloading and magazine
// changes, the feed from its belt with misfires, the rate of fire and barrel heating that lowers
// the rate, slows the bullets, widens the dispersion and at last jams the gun. The caller steps it
// in sub-steps and then takes what it released (bullets, whole rounds, cases).
#include "interfaces/flightmodel/DamageModel.h"
#include "interfaces/flightmodel/GunDrawAnimation.h"
#include "interfaces/flightmodel/GunPerformance.h"
#include "interfaces/flightmodel/Result.h"
#include "interfaces/flightmodel/Synchronizer.h"

#include <memory>
#include <vector>

namespace TVK
{
class CAmmunitionBelt;

class CGun
{
public:
  enum EGunMode : int
  {
    GUN_MODE_IDLE = 0,
    GUN_MODE_SNAPPING = 1,
    GUN_MODE_AUTO_COCKING = 2,
    GUN_MODE_MAIN_MANUAL_COCKING = 3,
    GUN_MODE_RESERVE_MANUAL_COCKING = 4,
    GUN_MODE_RELOADING = 5,
  };
  // The gun's animation arguments, in the order of the performance's argument indexes.
  enum EGunArgument : int
  {
    GUN_ARG_SAFETY_LOCK = 0,
    GUN_ARG_TRIGGER,
    GUN_ARG_FIRING_PIN,
    GUN_ARG_AMMUNITION_MOVING,
    GUN_ARG_ROUNDS_IN_MAGAZINE,
    GUN_ARG_HIDE_AMMUNITION,
    GUN_ARG_RELOADING,
    GUN_ARG_AZIMUTH_DEVIATION,
    GUN_ARG_ELEVATION_DEVIATION,
    GUN_ARGS_COUNT
  };
  struct SArgument
  {
    int m_iIdx = -1;
    double m_dValue = 0.0;
  };
  // Still air at sea level.
  static constexpr double AMBIENT_TEMPERATURE = 288.15;
  // Seconds of full overheat that burn a barrel's whole life.
  static constexpr double BARREL_BURN_TIME = 20.0;

  CGun();
  ~CGun();
  CGun(const CGun&) = delete;
  CGun& operator=(const CGun&) = delete;

  // The second and third arguments are accepted for the callers (0, false). A rate below 1
  // round a minute is refused.
  RESULT init(const SGunPerformance& performance, int, bool);
  const SGunPerformance& getPerformance() const { return m_Performance; }

  // Travel commands: the time across the whole travel, positive towards fire (trigger) or towards
  // locked (safety lock), negative back; 0 stops it.
  void setTriggerMoveTimeCommand(double time) { m_dTriggerCommand = time; }
  double getTriggerMoveTimeCommand() const { return m_dTriggerCommand; }
  void setSafetyLockMoveTimeCommand(double time) { m_dSafetyLockCommand = time; }
  double getSafetyLockMoveTimeCommand() const { return m_dSafetyLockCommand; }
  double getTriggerPosition() const { return m_dTrigger; }
  double getSafetyLockPosition() const { return m_dSafetyLock; }
  bool isFireLocked() const;

  // Starts a manual cocking (the reserve method in reserve reload mode); a misfired round leaves
  // whole. Nothing while a service runs.
  RESULT setCockingTimeCommand(double time);
  void setReserveReLoadMode(bool reserve) { m_bReserveReLoadMode = reserve; }
  bool getReserveReLoadMode() const { return m_bReserveReLoadMode; }
  // Changes the magazine: past the separator at the feed, then cocked. RESULT_NOTHING_TO_DO when
  // the magazine is not finished or no magazine follows.
  RESULT reLoadCommand();

  // The gun feeds from belt (owned by the caller) starting at element position; it is left
  // uncocked. Negative for a position out of the belt.
  RESULT loadAmmunitionBelt(CAmmunitionBelt* belt, int position);
  RESULT unLoadAmmunitionBelt();

  // Loaders: the share (0..1) of the loaders the gun needs that are at work.
  void setCompletenessLoaders(double share);
  double getCompletenessLoaders() const { return m_dLoaders; }
  bool isNeedLoader() const { return m_Performance.m_bLoadersRequired; }
  double getCockingPauseIfNoLoader() const { return m_Performance.m_dCockingPauseIfNoLoader; }
  double getCockingArgPausePhase() const { return m_Performance.m_dCockingArgPausePhase; }

  // The air the barrel cools in: temperature (K) and dynamic pressure (Pa).
  void setAirState(double temperature, double dynamicPressure);

  RESULT createSynchronizer();
  CSynchronizer* getPointerToSynchronizer() { return m_pSynchronizer.get(); }
  // The gun owns the animation; negative for null.
  RESULT addGunDrawAnimation(CGunDrawAnimation* animation);
  std::vector<CGunDrawAnimation*> getPointersToGunDrawAnimations() const;
  // The same without building a list, for per-step readers.
  int getGunDrawAnimationsCount() const { return int(m_Animations.size()); }
  const CGunDrawAnimation* getGunDrawAnimation(int index) const { return m_Animations[index].get(); }

  // One sub-step.
  RESULT simulation(double dt);
  // What left the gun since the last call of each, the count then cleared.
  int getReleasedBullets();
  int getReleasedCartridges();
  int getReleasedCartridgeCases();

  int getMode() const { return m_iMode; }
  bool isSnapping() const { return m_iMode == GUN_MODE_SNAPPING; }
  bool isAutoCocking() const { return m_iMode == GUN_MODE_AUTO_COCKING; }
  bool isMainManuallyCocking() const { return m_iMode == GUN_MODE_MAIN_MANUAL_COCKING; }
  bool isReserveManuallyCocking() const { return m_iMode == GUN_MODE_RESERVE_MANUAL_COCKING; }
  bool isReLoading() const { return m_iMode == GUN_MODE_RELOADING; }
  bool isReCockingAnimation() const { return isMainManuallyCocking() || isReserveManuallyCocking(); }
  bool isMisfire() const { return m_bMisfire; }
  bool isCocked() const { return m_bCocked; }
  bool isJammed() const { return m_bJammed; }
  // Cocked on a round, no service running, not jammed nor destroyed.
  bool isReadyForFire() const;
  // The feed stands at a separator or past the last round with rounds further on.
  bool isMagazineFinished() const;
  bool needReload() const { return isMagazineFinished(); }
  bool canReload() const;
  // 1 cocked, 0 forward; along the service's keys while one runs.
  double getFiringPinPosition() const;
  // Progress 0..1 of the running service.
  double getServiceProgress() const;

  // Rounds per minute now and as the type claims.
  double getRateOfFire() const;
  double getClaimedRateOfFire() const { return m_Performance.m_iShotRate; }
  double getBarrelTemperature() const { return m_dTemperature; }
  // 0 below the heating threshold .. 1 at the jam.
  double getBarrelOverheatRate() const;
  double getBulletDispertionAngle() const;
  double getBulletSpeedReducingCoefficient() const;
  void getCartridgeCasesEjectionData(double position[3], double speed[3]) const;
  // Rounds in the current magazine over maxRounds (0..1); maxRounds ≤ 0 gives 0.
  double getCartridgesInMagazineArg(int maxRounds, int rounds) const;
  // 1 while no round is in sight of the feed.
  double getHideAmmunitionArg() const;

  CDamageModel* getPointerToDamageModel() { return &m_Damage; }
  const CDamageModel& getDamageModel() const { return m_Damage; }

  // Sounds are the client's: neutral values on a server.
  double getShotSoundVolume() const { return 0.0; }
  int getShotSoundType() const { return m_Performance.m_iShotSoundType; }
  int getGunSoundsIdx() const { return m_Performance.m_iGunSoundsIdx; }
  // The gun's handling and shot events as its services and shots run.
  bool isUnLoadingAmmunitionSound() const { return false; }
  bool isLoadingAmmunitionSound() const { return isReLoading(); }
  bool isMainCockingSound() const { return isMainManuallyCocking(); }
  bool isReserveCockingSound() const { return isReserveManuallyCocking(); }
  bool isSnappingSound() const { return isSnapping(); }
  // Seconds since the last shot, and whether that shot's sound still runs.
  double getShotTimer() const { return m_dSinceShot; }
  bool isShotSound() const { return m_dSinceShot < m_dShotAnimationPeriod; }

  // Read directly by the aircraft and turrets.
  CAmmunitionBelt* m_pAmmunitionBelt = nullptr;
  int m_iAmmunitionBeltPosition = 0;
  bool m_bFiring = false;
  // The type cocks before it reloads.
  bool m_bCockBeforeReload = false;
  bool m_bElectroTrigger = false;
  SArgument m_Arguments[GUN_ARGS_COUNT];
  // Barrel deviation angles of a movable gun, radians.
  double m_dAzimuthDeviation = 0.0;
  double m_dElevationDeviation = 0.0;
  double m_dShotAnimationPeriod = 0.05;
  char m_sModelName[128] = {};

private:
  void moveControls(double dt);
  void runService(double dt);
  void finishService();
  void coolBarrel(double dt);
  void fire(double dt);
  bool roundAtFeed() const;
  // Takes the round at the feed out: true for a good one, false for a misfire.
  bool shoot();
  void ejectWhole();
  void updateArguments();

  SGunPerformance m_Performance;
  CDamageModel m_Damage;
  std::unique_ptr<CSynchronizer> m_pSynchronizer;
  std::vector<std::unique_ptr<CGunDrawAnimation>> m_Animations;
  double m_dTriggerCommand = 0.0;
  double m_dSafetyLockCommand = 0.0;
  double m_dTrigger = 0.0;
  double m_dSafetyLock = 0.0;
  bool m_bReserveReLoadMode = false;
  int m_iMode = GUN_MODE_IDLE;
  double m_dServiceTime = 0.0;
  double m_dServiceDuration = 0.0;
  bool m_bCocked = false;
  bool m_bMisfire = false;
  bool m_bJammed = false;
  double m_dShotClock = 0.0;
  double m_dSinceShot = 1e9;
  double m_dLoaders = 1.0;
  double m_dTemperature = AMBIENT_TEMPERATURE;
  double m_dAirTemperature = AMBIENT_TEMPERATURE;
  double m_dDynamicPressure = 0.0;
  int m_iReleasedBullets = 0;
  int m_iReleasedCartridges = 0;
  int m_iReleasedCases = 0;
  const CAmmunitionBelt* m_pCountedBelt = nullptr;
  int m_iCountedPosition = -1;
};
} // namespace TVK
