#pragma once
// A turret's machine gun: the flight model's gun built from its block and gun type as the
// aircraft's guns are, its ammunition sets with a limited and an unlimited belt each, heat and
// dispersion, the shots of the fire cycle, muzzle flash and loaders.
#include "effects/batch/BatchAllocator.h"
#include "turrets/TurretsGun.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace TVK
{
class CAmmunitionBelt;
class CEarth_Terrain;
} // namespace TVK

namespace SimulationSystem
{
class CSolidProperty;
struct SDamageGroup;

struct STurretAmmunitionSet
{
  std::vector<std::string> m_BulletConfigs;
  std::vector<std::string> m_ParallaxConfigs{std::string()};
  std::int32_t m_iAmountRoundsWithOneTracer = 1;
  std::int32_t m_iMaxMisFiresInMagazine = 0;
  std::int32_t m_iReservedMagazines = 0;
  std::int32_t m_iMaxReservedMagazines = 0;
  std::int32_t m_iRoundsInMagazine = 100;
  std::int32_t m_iMaxRoundsInMagazine = 100;
  Math::Matrix<3, float> m_ParallaxMatrix = Math::Matrix<3, float>().set(1.0f);
  float m_fGunSightTypeArgValue = -1.0f;
  std::int32_t m_iShellType = 1;
  // A bullet's muzzle speed for the gun and its mass, kept at its first shot, and its batch
  // handler; one per configuration.
  struct SKnownBullet
  {
    double m_dSpeed = 0.0;
    double m_dMass = 0.0;
    bool m_bKnown = false;
    CKnownBatchHandler m_Handler;
  };
  std::vector<SKnownBullet> m_KnownBullets;

  // An ammunition block; parallax: the point the sight looks at, in the gun's axes.
  void read(CFGREADER* block, const Vec3d& parallax, CTurret* turret);
};

class CTurretsMachineGun : public CTurretsGun
{
public:
  static constexpr std::int32_t ROUNDS_RESERVE = 20;
  static constexpr std::size_t MAX_LOADERS = 8;

  CTurretsMachineGun();
  ~CTurretsMachineGun() override;

  void init(CFGREADER* block, CTurret* turret, std::int32_t index) override;
  std::int32_t getBeltLength() const override;
  std::int32_t getRoundsCapacity() const override;
  void simulate(float dt) override;
  // The gunner's eye point in the gun's frame, the aim error's reference.
  const Vec3f& getGunsightPosition() const { return m_GunsightPosition; }
  void simulateImage(float dt) override;
  void pullTrigger(bool on) override;
  void pullSecondTrigger(bool on) override;
  void requestReload() override { m_bReloadRequested = true; }
  void reload() override;
  bool setAmmunition(CFGREADER* const* blocks, std::int32_t count) override;
  void unloadCommand() override;
  void triggerShot() override;
  void destroyGun(float amount) override;
  void restoreGun(float amount) override;
  void setGunDamage(float amount) override;
  float getDamage() const override;
  bool wasRecentlyHit() const override;
  const SDamageGroup* getDamageGroup() const override { return m_pDamageGroup; }
  void setLimitedAmmo(bool on) override;
  void setSafetyLock(bool on) override;
  bool isSafetyLockOn() const override;
  bool isServicing() const override;
  bool isReadyForFire() const override;
  float getBarrelTemperature() const override;
  bool isReloadDue() const override;
  bool needChatMessages() const override { return m_bNeedChatMessages; }
  bool canReload() const override;
  bool isReloadNeeded() const override;
  float getGunSightTypeArgValue() const override;
  std::int32_t getGunSightTypeArg() const override { return m_iGunSightTypeArg; }
  std::int32_t getRounds(bool exact, std::int32_t set) const override;
  std::int32_t getAmmunitionSetCount() const override { return std::int32_t(m_LimitedBelts.size()); }
  std::int32_t getAmmunitionSetIndex() const override { return m_iAmmunitionSetIndex; }
  std::int32_t getRoundsInMagazine(std::int32_t set) const override;
  bool isMagazineEmpty() const override;
  std::int32_t getSpentRounds(std::int32_t set) const override;
  std::int32_t getShellType(std::int32_t set) const override;
  void setFillFraction(float fraction, std::int32_t set) override;
  void selectAmmunitionSet(std::int32_t index) override;
  void nextAmmunitionSet() override;
  std::int32_t getReleasedBullets() override;
  bool isSnappingSound() const override;
  bool isMainCockingSound() const override;
  bool isLoadingAmmunitionSound() const override;
  bool isUnLoadingAmmunitionSound() const override;
  std::string getBulletConfigName(std::int32_t set) const override;
  std::string getFirstBulletConfigName() const override;
  std::string getParallaxConfigName(std::int32_t set) const override;
  float getHeat() const override { return m_fHeat; }
  bool isReadyOrEmpty() const override;
  void getMuzzleState(bool randomise, double speed, Vec3d& position, Vec3d& velocity) override;
  TVK::CGun* getGunModel() const override { return m_pGunModel.get(); }
  // The base arguments, then the gun model's on the owner (TurretAnimation.cpp).
  void getAnimationState(CPhysicsBody::CCommandMap& arguments) const override;

  const std::vector<STurretAmmunitionSet>& getAmmunitionSets() const { return m_AmmunitionSets; }
  TVK::CAmmunitionBelt* getBelt(bool limited, std::int32_t set) const;
  const std::array<float, 6>& getDeviation() const { return m_Deviation; }
  std::int32_t getBulletCycle() const { return m_iBulletCycle; }
  const std::string& getFlashConfig() const { return m_sFlashConfig; }
  float getLoaderCompleteness() const { return m_fLoaderCompleteness; }

protected:
  void shoot(float leadTime) override;

private:
  using CBelts = std::vector<std::unique_ptr<TVK::CAmmunitionBelt>>;

  void readKeys(CFGREADER* block);
  void cool(float dt);
  void updateAirState();
  void updateIndicator(float dt);
  void publishBand();
  void updateLoaders(float dt);
  // The loaders listed at the last check are all still at work.
  bool areLoadersStillThere();
  // The loader seats among the children of the turret's root and the fit loaders in them.
  void findLoaders();
  CBelts& activeBelts() { return m_bLimitedAmmo ? m_LimitedBelts : m_UnlimitedBelts; }
  const CBelts& activeBelts() const { return m_bLimitedAmmo ? m_LimitedBelts : m_UnlimitedBelts; }
  TVK::CAmmunitionBelt* selectedBelt(const CBelts& belts) const;
  // A fresh belt for the set in the slot when it holds none; the slot stays empty on a gauge clash.
  void buildBelt(std::unique_ptr<TVK::CAmmunitionBelt>& slot, const STurretAmmunitionSet& set);
  void deleteBelt(std::unique_ptr<TVK::CAmmunitionBelt>& slot);
  // The unlimited belt of the selected set built again and loaded from its start.
  void refillUnlimited();
  // The speed and mass of the set's bullet, kept once its configuration is found.
  const STurretAmmunitionSet::SKnownBullet* knownBullet(STurretAmmunitionSet& set, std::int32_t slot);
  void pushRecoil(CPhysicsBody* root, double bulletMass, const Vec3d& position, const Vec3d& velocity);
  // The root as a solid body, or null; cast once per root.
  CSolidProperty* solidOf(CPhysicsBody* root);
  void spawnFlash(const Vec3f& carrierVelocity);

  float m_fHeat = 0.0f;
  std::array<float, 6> m_Deviation{};
  float m_fParallaxDistance = 150.0f;
  std::unique_ptr<TVK::CEarth_Terrain> m_pTerrainProbe;
  std::int32_t m_iAmmunitionSetIndex = 0;
  CBelts m_LimitedBelts;
  CBelts m_UnlimitedBelts;
  std::unique_ptr<TVK::CGun> m_pGunModel;
  SDamageGroup* m_pDamageGroup = nullptr;
  std::int32_t m_iSavedBeltPosition = 0;
  std::int32_t m_iReservedMagazinesArg = 3;
  std::int32_t m_iCartridgesTotalArg = 1;
  std::int32_t m_iMaxRoundsTotal = 1;
  bool m_bShowAutoReloading = false;
  std::vector<STurretAmmunitionSet> m_AmmunitionSets;
  Vec3d m_FlashPosition{};
  Vec3d m_FlashSpeed{};
  std::string m_sFlashConfig;
  CKnownBatchHandler m_FlashHandler;
  CPhysicsBody* m_pRecoilRoot = nullptr;
  std::int32_t m_iRecoilRootId = -1;
  CSolidProperty* m_pRecoilSolid = nullptr;
  Vec3f m_GunsightPosition{};
  std::int32_t m_iBulletCycle = 0;
  float m_fTracerCounter = 0.0f;
  std::int32_t m_iGunSightTypeArg = -1;
  bool m_bNeedChatMessages = true;
  std::int32_t m_iLoadersFound = 8;
  std::array<std::int32_t, MAX_LOADERS> m_LoaderIds{-1, -1, -1, -1, -1, -1, -1, -1};
  float m_fLoaderCheckTimer = 0.0f;
  std::int32_t m_iLoaderSeats = 0;
  std::int32_t m_iMaxLoaderSeats = 0;
  float m_fLoaderCompleteness = 1.0f;
  float m_fPoisoningForce = 0.0f;
};
} // namespace SimulationSystem
