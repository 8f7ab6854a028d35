#pragma once
// The common base of every ground unit standing on or driving over the landscape: static guns
// and vehicles, carried vehicles, fortifications and, through the static vehicle, the moving
// vehicles and trains. Never created by itself; its subclasses give the object type.
#include "objects/Controlled.h"
#include "objects/DamageVehicleObj.h"
#include "objects/VehicleMaintenance.h"
#include "vehicles/CommObjProperties.h"
#include "vehicles/CrewEscape.h"
#include "vehicles/LandObjectConfig.h"
#include "vehicles/LandTerrain.h"
#include "vehicles/TurretParamProteries.h"

#include <map>
#include <string>
#include <vector>

namespace MissionManagerSpace
{
class DBLandscape;
}

namespace SimulationSystem
{
class CSpotlight;
class CVehicleTurret;

// Animation state of one turret fire argument.
struct SFireArgState
{
  float m_fValue = 0.0f;
  float m_fTime = 0.0f;
};

class CLandObject : public CControlled,
                    public CDamageVehicleObj,
                    public CCommObjProperties,
                    public CTurretParamProteries,
                    public CCrewEscape,
                    public CVehicleMaintenance
{
public:
  static constexpr std::int32_t SEASON_ARG = 3;

  CLandObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType);
  ~CLandObject() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void setEnabled(bool enabled) override;
  void initNetChannels() override;
  // A non-finite coordinate is refused with a log line and the object stays where it was.
  bool setPosition(double x, double y, double z) override;
  using CControlled::setPosition;
  // Seats the object on the surface and re-anchors its four probes there.
  void resetSurfaceProbes();
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState& state) override;
  void initSound() override;
  void prepareSoundArguments(float step) override;
  void preProcessNetworkData(float step) override;
  bool applyCollisionAnimation(CAnimCache& cache, Collision::CAnimatedObject* shape,
                               const CQuickVector<SAnimationVal>& list, bool onlyAttachSites) override;
  void receiveNetArguments(CCommandMap& arguments) override;
  bool attachChild(CPhysicsBody* child, std::int32_t site) override;
  void setOrientation(float a, float heading, float c) override;
  using CControlled::setOrientation;
  CDamage* getDamage() override { return static_cast<CDamageVehicleObj*>(this); }
  CVehicleMaintenance* getMaintenance() override { return this; }

  virtual void onImpact(float impulse, CPhysicsBody* source);
  virtual void checkDestroyed();
  virtual void updateRemovalTimer(float dt);
  virtual void appendDamageArgs(CQuickVector<SAnimationVal>& list) const;
  virtual void appendEffectFlagArgs(CQuickVector<SAnimationVal>& list) const;
  virtual void updateFireAndSmoke(float dt);
  virtual void burnDown(float dt);
  virtual bool isOtherTurretDeployed(const CVehicleTurret* turret) const;
  virtual void releaseTurretsAndChildren();
  virtual void runDropWaterScript(float height);
  virtual void runDropLandScript(float height);
  virtual void updateOrientation(float dt);
  virtual void updateSupportPoints(float dt);
  virtual void updateGroundContact(float dt);
  virtual void computeCorners(double out[4][3]) const;
  virtual void updateCorners();
  virtual float getGroundClearance() const;
  virtual void sampleSurfaceAsReplica(float dt);
  virtual void sinkStep(float dt);
  virtual void updateNearWater();
  virtual void reservedSlot() {}

  // The mission's AI level for the unit's gunner and every turret's bot.
  void setAILevel(std::uint8_t level) override;
  void getWeaponKinds(std::vector<SWeaponKind>& kinds) override;

  const SLandObjectConfig& getLandConfig() const { return m_Config; }
  const SLandEffects& getLandEffects() const { return m_Effects; }
  const SLandTerrain& getTerrain() const { return m_Terrain; }
  const std::vector<SWeaponKind>& getWeaponKindList() const { return m_WeaponKinds; }
  const std::map<std::int32_t, std::int32_t>& getGunSounds() const { return m_GunSounds; }
  const std::vector<CVehicleTurret*>& getTurrets() const { return m_Turrets; }
  const std::vector<CSpotlight*>& getSpotlights() const { return m_Spotlights; }
  MissionManagerSpace::DBLandscape* getLandscape() const { return m_pLandscape; }
  float getSeasonValue() const { return m_Effects.m_fSeasonValue; }
  // Kept with the state flags of moving vehicles.
  bool isParked() const { return m_bParked != 0; }
  void setParked(bool parked) { m_bParked = parked ? 1 : 0; }

protected:
  std::vector<CVehicleTurret*> m_Turrets;
  std::vector<CSpotlight*> m_Spotlights;
  std::vector<SWeaponKind> m_WeaponKinds;
  std::map<std::int32_t, SFireArgState> m_FireArgs;
  std::map<std::int32_t, std::int32_t> m_GunSounds;
  MissionManagerSpace::DBLandscape* m_pLandscape = nullptr;
  SLandTerrain m_Terrain;
  SLandObjectConfig m_Config;
  SLandEffects m_Effects;
  Vec3d m_Position{};
  Vec3d m_Velocity{};
  Mat4d m_Orientation = Mat4d::identity();
  Mat4d m_PreviousOrientation{};
  std::uint8_t m_bParked = 0;

private:
  void createDropObject(const std::string& script);
  double sampleProbe(SLandTerrain::EProbe probe, float dt, bool precise, float* plane);
  // The support height after the corners, the water and their side effects.
  double followCorners(double f);
  double checkWater(float dt, double f, double e, bool precise);
  void updateRoughness(bool wasGrounded);
  void land(float dt, double f, double e);
  void readSeason();
  void collectAttachedChildren();
  void readWeaponKinds(CFGREADER* config);
};
} // namespace SimulationSystem
