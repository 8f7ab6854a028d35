#pragma once
// A gun of a turret as every machine sees it: its mount, the trigger band that the owner publishes
// and every copy replays as a fire cycle, and the fire and cocking animation values. The machine
// gun (TurretsMachineGun.h) adds the flight model's gun and its ammunition.
#include "objects/PhysicsBody.h"
#include "objects/WorldState.h"
#include "turrets/TurretGeometry.h"

#include <cstdint>
#include <string>

class CFGREADER;

namespace TVK
{
class CGun;
}

namespace SimulationSystem
{
class CTurret;
class CPhysicsBody;
struct SDamageGroup;

class CTurretsGun
{
public:
  // The trigger band: body command 600 + gun index, written with this flag word.
  static constexpr std::int32_t BAND_COMMAND = 600;
  static constexpr std::uint16_t BAND_FLAGS = 0x102;

  virtual ~CTurretsGun() = default;
  // The gun block of the turret; index is the number of guns before it.
  virtual void init(CFGREADER* block, CTurret* turret, std::int32_t index);
  // The fire, cocking and gunsight-type arguments (TurretAnimation.cpp).
  virtual void getAnimationState(CPhysicsBody::CCommandMap& arguments) const;
  virtual std::int32_t getBeltLength() const { return 0; }
  virtual std::int32_t getRoundsCapacity() const { return 0; }
  // Identity rotation, the muzzle displacement as translation.
  virtual Matrix4d getMountMatrix() const;
  virtual void setMountMatrix(const Matrix4d& matrix) { m_MountMatrix = matrix; }
  virtual void setCarrier(CPhysicsBody* body) { m_pCarrier = body; }
  virtual void simulate(float /*dt*/) {}
  virtual void simulateImage(float /*dt*/) {}
  virtual void pullTrigger(bool /*on*/) {}
  virtual void pullSecondTrigger(bool /*on*/) {}
  virtual void requestReload() {}
  virtual void reload() {}
  virtual bool setAmmunition(CFGREADER* const* /*blocks*/, std::int32_t /*count*/) { return false; }
  virtual void unloadCommand() {}
  virtual void triggerShot() {}
  virtual void destroyGun(float /*amount*/) {}
  virtual void restoreGun(float /*amount*/) {}
  virtual void setGunDamage(float /*amount*/) {}
  // 1 destroyed.
  virtual float getDamage() const { return 0.0f; }
  // The damage group that destroys and restores the gun, null without one.
  virtual const SDamageGroup* getDamageGroup() const { return nullptr; }
  virtual bool wasRecentlyHit() const { return false; }
  virtual bool isLimitedAmmo() const { return m_bLimitedAmmo; }
  virtual void setLimitedAmmo(bool on) { m_bLimitedAmmo = on; }
  virtual bool hasMoreRoundsThan(std::int32_t n, std::int32_t set) const;
  virtual void setSafetyLock(bool /*on*/) {}
  virtual bool isSafetyLockOn() const { return true; }
  virtual bool isServicing() const { return false; }
  virtual bool isReadyForFire() const { return false; }
  virtual float getBarrelTemperature() const { return 0.0f; }
  virtual bool isReloadDue() const { return false; }
  virtual bool needChatMessages() const { return true; }
  virtual bool canReload() const { return false; }
  virtual bool isReloadNeeded() const { return false; }
  virtual float getGunSightTypeArgValue() const { return -1.0f; }
  virtual std::int32_t getGunSightTypeArg() const { return -1; }
  // A negative set is the selected one; exact false keeps a reserve back.
  virtual std::int32_t getRounds(bool /*exact*/, std::int32_t /*set*/) const { return 0; }
  virtual std::int32_t getAmmunitionSetCount() const { return 0; }
  virtual std::int32_t getAmmunitionSetIndex() const { return 0; }
  virtual std::int32_t getRoundsInMagazine(std::int32_t /*set*/) const { return 0; }
  virtual bool isMagazineEmpty() const { return true; }
  virtual std::int32_t getSpentRounds(std::int32_t /*set*/) const { return 0; }
  virtual std::int32_t getShellType(std::int32_t /*set*/) const { return 0; }
  virtual void setFillFraction(float /*fraction*/, std::int32_t /*set*/) {}
  virtual void selectAmmunitionSet(std::int32_t /*index*/) {}
  virtual void nextAmmunitionSet() {}
  // Low half the fire argument, high half the cocking argument.
  virtual void setAnimationArgs(std::uint32_t pair);
  virtual std::int32_t getReleasedBullets() { return 0; }
  virtual std::int32_t getSoundNumber() const { return m_iSoundNumber; }
  virtual bool isSnappingSound() const { return false; }
  virtual bool isMainCockingSound() const { return false; }
  virtual bool isLoadingAmmunitionSound() const { return false; }
  virtual bool isUnLoadingAmmunitionSound() const { return false; }
  virtual bool takeShotFlag();
  virtual bool isFiring() const { return m_bFire; }
  virtual void stopFiring();
  virtual float getShotSoundValue() const { return 3.0f; }
  virtual std::string getBulletConfigName(std::int32_t /*set*/) const { return {}; }
  virtual std::string getFirstBulletConfigName() const { return {}; }
  virtual std::string getParallaxConfigName(std::int32_t /*set*/) const { return {}; }
  virtual float getHeat() const { return 0.0f; }
  virtual bool isReadyOrEmpty() const { return true; }
  // Muzzle point and velocity in world axes at the muzzle speed.
  virtual void getMuzzleState(bool /*randomise*/, double /*speed*/, Vec3d& /*position*/, Vec3d& /*velocity*/) {}
  virtual TVK::CGun* getGunModel() const { return nullptr; }
  virtual bool isUnloadIfSwitched() const { return m_bUnloadIfSwitched; }

  // The band read from the turret, stepped into shots; then the animation values.
  void updateFireCycle(float dt);
  void updateAnimation(float dt);

  CTurret* getTurret() const { return m_pTurret; }
  std::int32_t getIndex() const { return m_iGunIndex; }
  std::int32_t getBandCommand() const { return BAND_COMMAND + m_iGunIndex; }
  std::int32_t getConvexNode() const { return m_iConvexNode; }
  bool isReloadRequested() const { return m_bReloadRequested; }
  void clearReloadRequest() { m_bReloadRequested = false; }
  float getShotInterval() const { return m_fShotInterval; }
  float getIndicatorHold() const { return m_fIndicatorHold; }
  std::int32_t getAnimationIndex() const { return m_iAnimationIndex; }
  float getFireValue() const { return m_fFireValue; }
  float getCockingValue() const { return m_fCockingValue; }
  float getFireProgress() const { return m_fFireProgress; }
  void resetAnimationValues() { m_fFireValue = m_fCockingValue = 0.0f; }
  bool answersTrigger() const { return m_bAnswersTrigger; }
  bool answersSecondTrigger() const { return m_bAnswersSecondTrigger; }

protected:
  // One shot of the fire cycle; lead time in seconds.
  virtual void shoot(float /*leadTime*/) {}
  float readBand() const;
  // The loaders are short and the gunner cannot make up for them: the animation stands.
  bool isAnimationHeld() const;

  Matrix4d m_MountMatrix{};
  Vec3d m_Displacement{};
  std::int16_t m_iFireArg = 0;
  std::int16_t m_iCockingArg = 0;
  float m_fFireValue = 0.0f;
  float m_fCockingValue = 0.0f;
  float m_fFireProgress = 0.0f;
  float m_fCockingProgress = 0.0f;
  std::int32_t m_iAnimationCount = 4;
  std::int32_t m_iAnimationIndex = 1;
  float m_fFireAnimationTime = 0.0f;
  float m_fCockingTime = 0.0f;
  float m_fAnimationClock = 0.0f;
  bool m_bAnimating = false;
  float m_fIndicatorHold = 0.0f;
  bool m_bFire = false;
  bool m_bRepeat = false;
  float m_fCycleClock = 0.0f;
  float m_fShotInterval = 0.0f;
  float m_fLastBand = 0.0f;
  bool m_bLimitedAmmo = false;
  bool m_bReloadRequested = false;
  CPhysicsBody* m_pCarrier = nullptr;
  CTurret* m_pTurret = nullptr;
  std::string m_sConvexName;
  std::int32_t m_iConvexNode = -1;
  float m_fDamageProp = 0.0f;
  std::int32_t m_iGunIndex = -1;
  std::int32_t m_iSoundNumber = 1;
  bool m_bShotFlag = false;
  bool m_bUnloadIfSwitched = false;
  bool m_bAnswersTrigger = true;
  bool m_bAnswersSecondTrigger = false;
};
} // namespace SimulationSystem
