#pragma once
// The aircraft world object: the flight model, its pilot and the aircraft's own state wrapped in
// the controlled-body chain. A locally simulated aircraft owns its flight model from initTVK on;
// a network image gets its own on its first preprocessing step.
#include "aircraft/animation/CockpitSmoothing.h"
#include "aircraft/animation/CockpitRows.h"
#include "aircraft/animation/DamageLatches.h"
#include "aircraft/animation/CommandHints.h"
#include "aircraft/animation/DrawArgumentReads.h"
#include "aircraft/controls/PilotControlsState.h"
#include "aircraft/object/AeroplaneFragment.h"
#include "aircraft/object/PlaneRecords.h"
#include "aircraft/object/CrewComfort.h"
#include "aircraft/object/PlaneStepState.h"
#include "aircraft/systems/MaintenanceState.h"
#include "aircraft/network/NetImageState.h"
#include "aircraft/systems/CockpitIndicators.h"
#include "aircraft/systems/GunFiringState.h"
#include "aircraft/systems/OrdnanceRelease.h"
#include "aircraft/systems/PlanePartProtection.h"
#include "aircraft/technochat/TechnoChat.h"
#include "aircraft/technochat/TechnoChatHints.h"
#include "aircraft/technochat/TechnoChatTips.h"
#include "aircraft/parts/PartCollisionsInfo.h"
#include "aircraft/effects/PlaneEffectsState.h"
#include "aircraft/sound/PlaneSoundState.h"
#include "crew/bot/CrewComfort.h"
#include "effects/batch/AirscrewCarrier.h"
#include "effects/ordnance/DropTankCarrier.h"
#include "mission/ReportedCraft.h"
#include "objects/Controlled.h"
#include "objects/AircraftRole.h"
#include "objects/Damage.h"
#include "objects/TacticalCodeAnimator.h"
#include "objects/TrueAltitude.h"
#include "objects/Engageable.h"
#include "turrets/GunServices.h"
#include "turrets/TurretCarrier.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TVK
{
class CAeroplane;
class CPilot;
class CDynamicBody;
class CEarth_Terrain;
class CTerrainPoint;
class IAtmosphere;
class CItem;
struct SDebris;
struct SUnitPart;
struct SDirectHitToArmored;
struct SExplosionHitToArmored;
struct SCarriagePerformance;
class CGun;
class CAmmunitionBelt;
class CVector3D;
class CPipelineSystem;
class CAnimatedRotationObject;
struct BulletParameters;
class CGearPost;
class CShake;
class CControlSystem;
} // namespace TVK

namespace inputinterface
{
class InputInterface;
class ITelemetry;
} // namespace inputinterface

namespace Collision
{
class CConvex;
class CConvexInstance;
}

namespace SimulationSystem
{
class CArgumentAppender;
class IMissionHost;
class CPilotControls;
struct SBatchProjectileRecord;
struct SFragmentInitData;
struct SFlareStore;
struct SMoveDeviator;
struct SAirWashHeading;
struct SProjectileHit;
struct SNetEffectsPass;

// The angle between unit vectors a and b (radians), negative when (a × b) · axis is positive.
double signedAngleBetweenVectors(const Vec3f& a, const Vec3f& b, const Vec3f& axis);

// An additional element of the flight model as a configuration block describes it.
struct SAdditionalElementRecord
{
  std::int32_t m_iPart = -1;
  double m_Position[3] = {};
  double m_dMass = 0.0;
  double m_dCxaS = 0.0;
};

class CPlane : public CControlled, public CDamage, public CTacticalCodeAnimator, public IAircraftReports,
               public IMissionAircraft, public ICrewComfort, public ITurretCarrier, public IDropTankCarrier,
               public IAirscrewCarrier, public ITrueAltitude, public IAircraftRole, public IEngageable
{
public:
  static constexpr int MAX_GUNS = 12;
  static constexpr int MAX_BOMB_HOLDERS = 100;
  static constexpr int MAX_PAYLOADS = 128;
  static constexpr int MAX_ITEMS = 200;
  static constexpr int MAX_WHEELS = 4;
  static constexpr int MAX_ENGINES = 4;
  static constexpr int AIR_WASHES = 4;
  static constexpr int REPAIR_STAGES = 15;
  static constexpr int PATH_TEXT = 80;
  // Plane type whose cockpit lights the gunner's signals, and the one with cabin oxygen.
  static constexpr int GUNNER_SIGNAL_TYPE = 27;
  static constexpr int CABIN_OXYGEN_TYPE = 71;
  static constexpr std::int32_t CMD_ENGINE_STATE = 2001;
  static constexpr std::int32_t CMD_CABIN_OXYGEN = 2009;
  static constexpr const char* AI_FOLDER = "LuaScripts\\AI\\";
  static constexpr const char* UNKNOWN_CLASS = "unknown";

  // The process's propeller-blur calculator (aircraft/animation/PropBlurCalculator.h).
  class CPropBlurCalculator_forVR;

  CPlane(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CPlane() override;

  // Inherited slots.
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  // The release; a second call frees nothing more.
  bool deinit() override;
  void initNetChannels() override { initNetwork(); }
  void simulate(float step) override;
  void getWorldState(SWorldState& state) override;
  void preProcessNetworkData(float step) override;
  void receiveNetArguments(CCommandMap& arguments) override;
  void onCommandChanged(std::int32_t base, std::int32_t id, float value, float delta) override;
  void receiveObjectMessage(std::int32_t sender, const SObjectMessage& message) override;
  bool attachChild(CPhysicsBody* child, std::int32_t site) override;
  // A pilot bot leaving the aircraft is remembered for the removal check.
  void detachChild(CPhysicsBody* child) override;
  CDamage* getDamage() override { return this; }
  std::uint32_t filterMaintenance(std::uint32_t mask) override;
  float getPoisoningLevel() override;
  float getPoisoningRate() override;
  float getRecoveryRate() override;

  // The aircraft's own slots.
  bool initTVK() override;
  // The pipeline fuel system of a "FUEL_SYSTEM" block (initTVK builds it); without the block, or
  // when it fails, the flight model keeps its classic fuel system.
  void initFuelSystem();
  void setSpecialFlag(bool engageable) override { m_bEngageable = engageable; }
  bool getSpecialFlag() const override { return m_bEngageable; }
  bool isEngageable() const override { return m_bEngageable; }
  std::int32_t setOptionsDamageable(float value) override;
  std::int32_t setMissionManagerDamageable(float value) override;
  std::int32_t setOptionsVulnerable(float value) override;
  std::int32_t setMissionManagerVulnerable(float value) override;
  virtual void reservedSlot() {}
  void applyMissionRecord(const SMissionAircraftRecord& record) override;
  void applySpawnSettings(const SAircraftSpawnSettings& settings) override;

  // Mission.
  void setStartMode(std::int32_t mode) override { m_startMode = mode; }
  void setMissionAngles(float a, float b, float c) override;
  // The crew bot, the instruments' ammunition, fuel, payload and weapon modes; no group place
  // until the command monitors hold groups.
  void readCraft(SCraftReading& reading) const override;
  bool isAirborne() const override { return m_bAirborne; }
  void setAirborne(bool airborne) override { m_bAirborne = airborne; }
  float getTrueAltitude() const override;
  std::int32_t getHitMaterial(const Collision::CConvex* part, const double point[3]) override;

  // "plane_class", or "unknown" with a report.
  const char* getClassName() const;
  // The one block of that name in the configuration, else null.
  CFGREADER* getPointerToBlock(const char* name) const;
  void initAdditionalElement(CFGREADER* block, SAdditionalElementRecord& record);
  void initContentType();
  void attachObject(CPhysicsBody* child, std::int32_t site) { attachChild(child, site); }
  void onCockpitEvent(std::int32_t sender, const SObjectMessage& message) { receiveObjectMessage(sender, message); }
  // The cabin's oxygen (type 71 only), 0..1.
  float getCabinOxygen();

  // The owner's step (PlaneStep.cpp) and the flight-model sub-steps (PlaneSubSteps.cpp).
  void TVKObjectSimulate(double dt);
  // Places the body and the flight model at the world position (y up) by the start mode.
  bool setPosition(double x, double y, double z) override;
  // The fragments' init data with the aircraft's current identity, owner and engines.
  SFragmentInitData* prepareFragmentsInitData();
  // Crew comfort (PlaneComfort.cpp).
  void updateCrewComfort(double dt);
  void updateSirens(double dt);
  void updateGoggles(double dt);
  void updateOxygenMask(double dt);
  void updateBlinker(double dt);
  void radioEquipmentSimulate();
  void switchPropPitchModeHandler(std::int32_t control);
  void startStopEnginesHandler(std::int32_t control);

  // Options of the mission and the spawn request (PlaneOptions.cpp).
  static constexpr int ASSIST_OPTIONS = 10;
  void setFuelCapacity(float fraction) override;
  // The payload-set flag.
  bool setPayloadVariant(std::int32_t variant) override;
  // Gun convergence, metres, within 50..1000.
  void setParallaxDistance(double distance);
  void setUnlimAmmo(bool unlimited) override;
  void setUnlimFuel(bool unlimited);
  // The filled share of the fuel capacity, 0..1, and the time until the fuel has leaked out (0
  // without a leak), of whichever fuel system the aircraft flies on (aircraft/systems/fuel).
  float getFuelCapacity() const;
  double getFuelLeakRemainingTime() const;
  void setHotEngine(bool hot) { m_bHotEngine = hot; }
  void setNoMisfire(bool noMisfire) { m_Options.m_bNoMisfire = noMisfire; }
  void setSimpleDevices(bool simple) { m_Options.m_bSimpleDevices = simple; }
  void setPhysicsRealism(bool noMoment);
  // One of the ten assistance options; a true value also sets its pilot byte.
  void setAssistOption(int option, bool value);
  void setPilotFlag0(bool on) { setPilotSwitch(0, on); }
  void setPilotFlag1(bool on) { setPilotSwitch(1, on); }
  void setPilotFlag2(bool on) { setPilotSwitch(2, on); }
  void setPilotFlag3(bool on) { setPilotSwitch(3, on); }
  void setPilotFlag4(bool on) { setPilotSwitch(4, on); }
  void setPilotFlag5(bool on) { setPilotSwitch(5, on); }
  void setPilotFlag6(bool on) { setPilotSwitch(6, on); }
  void setPilotFlag7(bool on) { setPilotSwitch(7, on); }
  void setPilotFlag8(bool on) { setPilotSwitch(8, on); }
  void setPilotFlag9(bool on) { setPilotSwitch(9, on); }
  void setPilotFlag10(bool on) { setPilotSwitch(10, on); }
  void setPilotFlag11(bool on) { setPilotSwitch(11, on); }
  void setPilotFlag12(bool on) { setPilotSwitch(12, on); }
  void setPilotFlag13(bool on) { setPilotSwitch(13, on); }
  void setPilotFlag14(bool on) { setPilotSwitch(14, on); }
  void setPilotFlag15(bool on) { setPilotSwitch(15, on); }
  void setPilotFlag16(bool on) { setPilotSwitch(16, on); }
  void setPilotFlag17(bool on) { setPilotSwitch(17, on); }
  // Kept, and given to the flight model's fuel system (classic or pipeline).
  void setEngineNegativeUse(bool on);
  void setAimingHelp(bool on) { m_Options.m_bAimingHelp = on; }
  void setCourseWeaponsAimingHelp(bool on) { m_Options.m_bCourseWeaponsAimingHelp = on; }
  void setAutopilotAllowed(bool allowed) { m_bAutopilotAllowed = allowed; }
  void setRouteTime(float time) { m_Options.m_fRouteTime = time; }
  void setAiRTBDecision(bool decision) { m_bAiRTBDecision = decision; }
  bool getAiRTBDecision() const { return m_bAiRTBDecision; }
  void setOrdnanceControlEnabled(bool enabled) { m_bOrdnanceControlEnabled = enabled; }
  bool isOrdnanceControlEnabled() const { return m_bOrdnanceControlEnabled; }
  // A non-finite fuse is refused with a report.
  void setBombFuse(float fuse);
  void setCallSign(std::int32_t sign, std::int32_t number)
  {
    m_Options.m_iCallSign = sign;
    m_Options.m_iCallNumber = number;
  }
  // The fitted weapon modes; an owner marks their guns and publishes the mask (command 20013).
  void setWeaponMods(std::int32_t mask) override;
  // Into the override map and the flight model's draw arguments.
  void setAnimationArg(std::int32_t id, float value) override;
  void setDeleteAfterDeath(bool remove) { m_bDeleteAfterDeath = remove; }
  double getDamageable() const { return m_dDamageable[2]; }
  double getVulnerable() const override { return m_dVulnerable[2]; }
  // A drop tank's store joins the fuel pipeline's tank of its holder; it leaves it with the fuel
  // still in it. Flight-model result codes.
  TVK::RESULT attachDropFuelTank(int holder);
  TVK::RESULT dropFuelTank(int holder);
  float getFuelEffectIntensity(std::int32_t effect) const override;

  // Queries of the configuration.
  TVK::CAeroplane* getAeroplane() const override { return m_pAeroplane; }
  TVK::CPilot* getPilot() const { return m_pPilot; }
  TVK::CDynamicBody* getBody() const { return m_pBody; }
  int getPlaneType() const { return m_planeType; }
  // Airscrew strikes (aircraft/systems/PlaneAirscrewStrikes.cpp): the engine (1..4) whose airscrew
  // the convex is, 0 for none; the airscrew of engine n; an airscrew striking at a relative speed.
  static int airscrewNumberOfConvex(const char* name);
  static bool isLowAirscrewThresholdType(int type);
  TVK::CAirscrew* getPointerToAirscrew(int n) override;
  int airscrewOfPart(const Collision::CConvex* part) const override;
  // This aircraft's part struck by an airscrew: the part is rammed by the airscrew's arc.
  TVK::RESULT collisionByAirscrew(const Collision::CConvex* part, const TVK::CAirscrew* airscrew) override;
  // The same on a given item, without an aircraft (a fragment's).
  static TVK::RESULT collisionByAirscrewItem(TVK::CItem* item, int sub, bool hasSub, const TVK::CAirscrew* airscrew);
  TVK::RESULT damageAirscrew(int n, double speed, double coefficient) override;
  static TVK::RESULT damageAirscrewOfEngine(int type, TVK::CEngine* engine, TVK::CAirscrew* airscrew, double speed,
                                            double coefficient);
  // A part of this aircraft touching another body (aircraft/systems/PlaneBodyContact.cpp): airscrew
  // strikes either way, then a penalty force with friction and a sticking anchor on the item. The
  // force and moment are written into the record; a record that carries them is applied again.
  // False when the part is not in the collision map.
  bool processBodyContact(SBodyContact& contact);
  // The world's pair step hands its own records, so the response it writes reaches the mirror.
  bool handleContact(const SBodyContact& contact, int count) override;
  // The step's ground check after the flight model's (aircraft/systems/PlaneGroundContact.cpp): the
  // airborne bit, the smoothed vertical speed and, every 0.2 s, dust, spray and the crash fire.
  void checkGroundCollision(double dt);
  // A damaged aircraft's contact force is scaled by its life (0..1) over its first 20 s of flight,
  // blending to the full force at 30 s.
  static double contactLifeScale(double life, double inFlight);
  int getContentType() const { return m_contentType; }
  int getEnginesCount() const { return m_nEngines; }
  // The engine slot 1..the engine count holds an engine (quietly false outside).
  bool hasEngine(int engine) const
  {
    return engine >= 1 && engine <= m_nEngines && engine <= MAX_ENGINES && m_Engines[engine - 1].m_pEngine;
  }
  // The network image's propeller speed of engine 1 .. the engine count, signed by its turn; else 0.
  double getNetImageAirscrewRPM(int engine) const override;
  // What a hit on a convex strikes, from the collision map: true with its value when it is a
  // part; false with the no-part value, and false with item −1 (reported) when it is not mapped.
  bool getPlanePart(const char* convexName, SPlanePartValue& value) const;
  bool getPlanePart(const Collision::CConvex* part, SPlanePartValue& value) const;
  bool getPlanePart(const Collision::CConvexInstance* part, SPlanePartValue& value) const;
  const CCollisionMap& getCollisionMap() const { return m_CollisionMap; }
  // An impulse (N s, world axes) at a world point on an item, kept until the next flight-model step.
  TVK::RESULT addExternalForce(int item, const double point[3], const double impulse[3]) override;
  // The workers, on any set of records and sums (fragments keep their own).
  static TVK::RESULT addExternalForce(SPartCollisionsInfo* infos, const TVK::CAeroplane* aeroplane, int item,
                                      const double point[3], const double impulse[3], double& forceSum,
                                      double& momentSum);
  static TVK::RESULT addExternalMoment(SPartCollisionsInfo* infos, int item, const double impulse[3], double& momentSum);
  // Hands what was gathered to the items as forces and moments over the stored step length.
  void setExternalForcesAndMoments();
  const SPartCollisionsInfo& getPartCollisionsInfo(int item) const { return m_PartCollisions[std::size_t(item)]; }
  // An explosion reaching one hit convex: the blast wave, and the blast and fragment damage to the
  // item behind the convex and to the systems.
  void applyExplosion(const SExplosionInfo* explosion, const double centre[3], std::int32_t attacker,
                      const Collision::CConvexInstance* convex, const double point[3], const float normal[3]) override;
  // Counts a blast whose centre differs from the last one counted (the first counts 0).
  void setLastBlastPoint(const double centre[3]) override;
  std::int32_t getBlastHitCounter() const override { return m_iBlastHitCounter; }
  // A systems hit tearing an access door open with the probability: the argument opens, the
  // leaf flies off as debris. 0 done, 5 nothing to do, 22 no debris.
  TVK::RESULT accessDoorDamage(std::int32_t argument, double probability);
  // Zeroes the pitch and roll force-feedback outputs when one was sent.
  void FFB_reset();
  // Once a step of an owned aircraft: the pilot's controls to the flight-model pilot.
  void pilotControlsStep(double dt);
  // Parts of the pilot controls step (aircraft/controls/PlanePilotControls.cpp): they take the
  // pilot's controls the step found once for all its parts; the flight controls can find them too.
  void flightControlsStep(double dt);
  void flightControlsStep(double dt, const CPilotControls& controls);
  void fuelControlsStep(const CPilotControls& controls);
  void gunnerOrdersStep(const CPilotControls& controls);
  // The altimeter set to the nearest airfield not of an enemy country, 0 without one.
  void altimeterControlFindAirfield();
  void FOR_TEST_switchDMAnimationTestMode(const CPilotControls& controls);
  // Writes an axis control of the pilot's (through its source where it has one).
  void setControlValueDouble(std::int32_t control, double value);
  // The stick's force feedback (aircraft/controls/PlaneForceFeedback.cpp).
  void FFB_update(double dt);
  void FFB_updatePitchAxis(TVK::CShake& shake);
  void FFB_updateRollAxis(TVK::CShake& shake);
  void FFB_addWheelsRollShake(TVK::CShake& shake);
  void FFB_addTerrainCollisionShake(TVK::CShake& shake);
  void FFB_updateAxis(int axis, TVK::CShake& shake);
  // True without a pilot-worked bomb door, else while any door stands open at all.
  bool areBombDoorsOpen() const;
  double getBreakUpSound() const { return m_dBreakUpSound; }
  // The part's protection against a blast from the direction (null: its direct-hit armour).
  float getPlanePartProtection(const char* convexName, const double direction[3]) const;
  // Hands a hit that reached a part to the on-board systems (aircraft/systems/PlaneSystemHits.cpp):
  // 0 when a stage took it (8 an engine), 5 when none did, else a report's code.
  TVK::RESULT hitSystems(std::int32_t attacker, const TVK::SUnitPart& part, const TVK::SDirectHitToArmored* direct,
                         const TVK::SExplosionHitToArmored* explosion);
  // The liquid systems' stages (aircraft/systems/PlaneLiquidHits.cpp). Exactly one record is
  // expected; both or none are reported.
  std::uint32_t calcNumHitHoles(const TVK::SDirectHitToArmored* direct, const TVK::SExplosionHitToArmored* explosion);
  // Of one hole, in the flight model's leak unit.
  double calcHitHoleLeak(const TVK::SDirectHitToArmored* direct, const TVK::SExplosionHitToArmored* explosion);
  TVK::RESULT hitEngines(const char* part, const TVK::SDirectHitToArmored* direct,
                         const TVK::SExplosionHitToArmored* explosion);
  TVK::RESULT hitFuelSystem(std::int32_t attacker, const char* part, const TVK::SDirectHitToArmored* direct,
                            const TVK::SExplosionHitToArmored* explosion);
  // 1 as a fire starts, falling to 0 after 3 s of burning.
  double getFireDurationFactor() const { return fireDurationFactor(m_dBurningTime); }
  static double fireDurationFactor(double burningTime);
  // A projectile on a hit convex: the component's own hit, then the push and the damage to the
  // part's item and the systems; the projectile is read from the factory's catalogue only.
  SHitResult processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part, const double point[3],
                        const float normal[3], const float velocity[3], std::int32_t key) override;
  // 1 intact .. 0 destroyed; 0 stays.
  float evaluateHealth() override;
  std::uint8_t getDamageMode() override;
  // The destroy order: the children's, then the aircraft reported killed when it was alive.
  bool killWithChildren() override;
  // The mission's damage command: 1 minor, 2 major, 3 kill (the tanks explode).
  void setMissionDamageLevel(int level);
  bool isOnFire() const { return m_bOnFire; }
  const TVK::IAtmosphere* getAtmosphere() const override { return m_pAtmosphere; }
  // Explodes the fuel tanks once.
  void explosionFuelTanks(std::int32_t attacker);
  // The whole aircraft's explosion, once: debris, fireballs in the air, the detonation (owner only).
  void explosionAirplane(std::int32_t attacker);
  // The explosion's timer: noticed, made a step later, the aircraft hidden 0.1 s after.
  void updateExplosion(double step);
  // One fuel-tank explosion of the charge (kg TNT) at the world point (raised to the ground).
  void spawnFuelTankExplosion(double point[3], float charge, std::int32_t attacker);
  void explosionPositionCorrection(double point[3]);
  void stopAllEffects();
  // After the explosion: the stores and the attached children leave the world; an own aircraft
  // hides its flight model.
  void removeWreck();
  bool isExploded() const { return m_bExploded; }
  bool areTanksExploded() const { return m_bTanksExploded; }
  std::int32_t getStartMode() const { return m_startMode; }
  float getInitialSpeedInAir() const { return m_fInitialSpeedInAir; }
  bool isDeleteAfterDeath() const { return m_bDeleteAfterDeath; }
  double getExplosionTime() const { return m_dExplosionTime; }
  double getEmergencyLife() const { return m_dEmergencyLife; }
  double getSubStep() const { return m_dSubStep; }
  bool isHotEngine() const { return m_bHotEngine; }
  bool isAutopilotAllowed() const { return m_bAutopilotAllowed; }
  const bool* getAssistOptions() const { return m_abAssistOptions; }
  const float* getMissionAngles() const { return m_missionAngles; }
  bool hasTerrain() const { return m_pTerrain && m_pAimingTerrain && m_pTerrainPoint; }
  const SAeroplaneFragment& getFragmentState() const { return m_fragmentState; }
  const SPlaneGun& getGun(int index) const { return m_Guns[index]; }
  const SPlaneWheel& getWheel(int index) const { return m_Wheels[index]; }
  const SBombHolder& getBombHolder(int index) const { return m_BombHolders[index]; }
  // A store still hangs on a holder (the flight model's instruments may say so first).
  bool hasOrdnanceAboard() const;
  const SAmmunitionRecord& getAmmunition(int index) const { return m_Ammunition[index]; }
  const CBombDoor& getBombDoors() const { return m_BombDoors; }
  // Ordnance holders, bomb doors and their release (aircraft/systems/PlaneOrdnance*.cpp).
  // Holder loops stop at the first holder that does not exist.
  bool isHolderBlocked(int holder) const;
  int getBombDoorCount() const { return m_BombDoors.getCount(); }
  void payloadSimulate(double dt);
  // Drop predictions of a loaded holder (aircraft/systems/PlaneBombPrediction.cpp): the impact of
  // the real release, and the bomb sight's line for its altitude (m), indicated speed, wind
  // direction off the heading (rad) and wind speed.
  void calcBombTargeting(SBombHolder& holder, double dt);
  // The first rocket holder's impact point (aircraft/animation/PlaneRocketTargeting.cpp): a new
  // prediction every 0.2 to 0.26 s, gliding in between.
  void calcRocketTargeting(SBombHolder& holder, double dt);
  void calcBombSightLine(SBombHolder& holder, double dt, float altitude, float speed, float windDirection,
                         float windSpeed);
  // The first bomb holder's sight line of this payload step, from the start of free flight.
  bool isBombSightValid() const { return m_bBombSightValid; }
  const double* getBombSightLine() const { return m_BombSightLine; }
  void bombsControl();
  void bombsControl(const CPilotControls& controls);
  void rocketsControl();
  void rocketsControl(const CPilotControls& controls);
  void bombsThrowSimulation(double dt);
  void rocketsLaunchSimulation(double dt);
  // Mode 0 the salvo size of the instruments, 1 two, else one.
  void throwBombs(int mode);
  void launchRockets(int mode);
  // holder −1: every holder.
  void releaseHolder(int holder, float delay, bool includeContainers);
  void launchRocketHolder(int holder, float delay);
  bool canUnloadCargo() const;
  void updatePilotControlMode(double dt);
  // One pass of the technical chat with the step time gathered since the last; the step's
  // technochat runs it at most eight times a second.
  void technochatPass(double passTime);
  // The controller received a take-off order: the tips start the take-off checklist.
  void setTakeOffOrder() { m_Tips.setTakeOffOrder(); }
  // An order the tips have not yet taken.
  bool isTakeOffOrdered() const { return m_Tips.isTakeOffOrder(); }
  // The gunner-order buttons' codes 10000..10009 to the turret controllers of the gunners aboard.
  void sendGunnerOrder(std::int32_t code);
  const SOrdnanceRelease& getOrdnanceRelease() const { return m_Release; }
  const IEAC_controllersBank& getControllersBank() const { return m_ControllersBank; }
  IEAC_controllersBank& getControllersBank() { return m_ControllersBank; }
  // Engine command controls (aircraft/systems/PlaneEngineControls.cpp): the step's pass over the
  // engine buttons and levers, run by the control step with a flight-model pilot.
  void multiEnginesControl(double dt);
  void multiEnginesControl(double dt, const CPilotControls& controls);
  void checkEnginesStartUpStatus();
  void checkInputAxesSettings();
  void interconnectSwitchesControl();
  // The direction (−1, 0, +1) to every engine that takes part.
  void setPropsPitchDirectControl(int direction);
  void setOilRadiatorsDirectControl(int direction);
  void setWaterRadiatorsDirectControl(int direction);
  // False, reported, for a number outside 1..the engine count.
  bool isEngineExist(int engine) const;
  // A movement value, a second value and −1 to the response curve of the control's axis.
  void setControlValue(std::int32_t control, double movement, double second, double third);
  // 0 idle, 1 starting, 2 started and waiting for its levers.
  std::uint8_t getEngineStartUpStatus(int index) const { return m_EngineStartUp[index]; }
  // The aircraft's record of engine slot index 0..3.
  const SPlaneEngine& getEngineRecord(int index) const { return m_Engines[index]; }
  // The pilot's controls of the step by control id (aircraft/systems/PlaneControlValues.cpp): a
  // button's state byte, an axis value, and what two buttons ask together (EControlPair); 0
  // where the id holds no such control.
  std::uint8_t getControlValueByte(std::int32_t control) const;
  double getControlValueDouble(std::int32_t control) const;
  std::int32_t getControlPairState(std::int32_t first, std::int32_t second) const;
  const SEngineAngles& getEngineAngles(int index) const { return m_EngineAngles[index]; }
  // Engine slot index 0..3's air-wash record (aircraft/systems/PlaneEngineSlots.cpp).
  const CEngineAirWash& getEngineAirWash(int index) const { return m_EngineAirWash[index]; }
  // The piston engines' rotation phases, at min(rpm, 500) / 120 revolutions a second.
  void advanceEnginePhases(double dt);
  // Engine 1..the engine count's two rotation angles and timers; a stopped engine raises an event
  // when an angle wraps after more than 0.2 s.
  void advanceEngineRotationEvents(int engine, double dt);
  // The engine slots refreshed from the flight model, each existing engine's trail effects made.
  void checkEnginesExist();
  // Each step: the air washes laid on the ground under the engines (none without a batch factory).
  void setEnginesAirWashData(double dt);
  // The true airspeed and wind component 1 m behind engine 1..the engine count's airscrew disc
  // (1 m ahead of a jet's).
  std::int32_t calcEngineTrueAirSpeedAndWindComponent(int engine, double& tas, double& wind) const;
  const std::vector<std::array<float, 4>>& getSectorLimits() const { return m_SectorLimits; }
  const CPerformanceTable& getMaxAltTAS() const { return m_MaxAltTAS; }
  const CPerformanceTable& getClimbTime() const { return m_ClimbTime; }
  const CPerformanceTable& getTurnTimeAlt() const { return m_TurnTimeAlt; }
  const CPerformanceTable& getTurnOptimalCAS() const { return m_TurnOptimalCAS; }
  float getMaxClimbCAS() const { return m_fMaxClimbCAS; }
  float getMaxClimbRate() const { return m_fMaxClimbRate; }
  float getMaxAltitude() const { return m_fMaxAltitude; }
  float getCruiseFuelRate() const { return m_fCruiseFuelRate; }
  std::int32_t getPriorityType() const override { return m_iPriorityType; }
  float getMinCruiseCAS() const { return m_fMinCruiseCAS; }
  float getRepairStageTime(int stage) const { return m_RepairStageTimes[stage]; }
  float getRepairTime() const { return m_fRepairTime; }
  float getReFuelFlow() const { return m_fReFuelFlow; }
  float getBombHolderReArmTime() const { return m_fBombHolderReArmTime; }
  // The rearm phase: turrets rearm while it is the turrets' stage.
  std::uint8_t getReArmStage() const override { return m_Maintenance.m_RearmPhase; }
  void removeCanopy() override;
  std::int32_t getPayloadVariant() const { return m_iPayloadVariant; }
  float getParallaxDistance() const { return m_fParallaxDistance; }
  std::uint32_t getRequestedMaintenance() const { return m_Maintenance.m_uRequestedMaintenance; }
  // Service states: 0 not offered, 1 the engines forbid it, 2 waiting for the pilot's request,
  // 3 active, 4 not needed or done.
  std::uint8_t getRefuelState() const { return m_Maintenance.m_RefuelState; }
  std::uint8_t getRearmState() const { return m_Maintenance.m_RearmState; }
  std::uint8_t getRepairState() const { return m_Maintenance.m_RepairState; }
  bool isRefuelRequested() const { return m_Maintenance.m_bRefuelRequested; }
  bool isRearmRequested() const { return m_Maintenance.m_bRearmRequested; }
  // Maintenance (aircraft/systems/PlaneMaintenance.cpp): 0 while a word is offered, 5 without one.
  std::int32_t updateMaintenanceStatus(double dt);
  bool checkConditionsForMaintain();
  // On the ground for 5 s and at 50 or less: the aircraft looks for service.
  bool needSeekForMaintain();
  bool canReceiveMaintenance() override { return needSeekForMaintain(); }
  TVK::RESULT reFuel(double rate, double dt);
  // Rearming (aircraft/systems/PlaneReArm.cpp): 0 when the gun or holder needs rearming, 5 when
  // not, else the reported fault's code.
  TVK::RESULT isGunNeedToReArm(int gun);
  TVK::RESULT isBombHolderNeedToReArm(int holder);
  bool isTurretNeedToReArm();
  TVK::RESULT reArm(double rate, double dt);
  TVK::RESULT gunUnLoading(int gun);
  std::int32_t getRearmIndex() const { return m_Maintenance.m_iRearmIndex; }
  // Guns left in service go idle again, so a later rearm can cock and reload them.
  void clearRearmProgress();
  bool needRearm();
  // Repair needs (aircraft/systems/PlaneRepairNeeds.cpp); parts count from 0, engines from 1.
  bool isNeedToRepair();
  bool isNeedToRepairAirframe();
  bool isNeedToRepairAirframeItem(int item);
  bool isNeedToRepairSkin();
  bool isNeedToRepairSkinItem(int item);
  bool isNeedToRepairEngine(int engine);
  bool isNeedToRepairProp(int engine);
  bool isNeedToRepairOilSystem(int engine);
  bool isNeedToRepairCoolingSystem(int engine);
  bool isNeedToWarmingOilSystem(int engine);
  bool isNeedToWarmingCoolingSystem(int engine);
  bool isNeedToRepairFuelSystem();
  bool isNeedToRepairGun(int gun);
  bool isNeedToRepairControlSystem();
  bool isNeedToRepairLandingGear();
  bool isNeedToRepairOxygenSystem();
  // The pipeline's tanks, or the classic tank slots holding a tank.
  int getFuelTankCount();
  // Repair (aircraft/systems/PlaneRepair.cpp): one step of the phase list at the rate.
  TVK::RESULT rePair(double rate, double dt);
  void resetRepair();
  std::uint8_t getRepairPhase() const { return m_Maintenance.m_RepairPhase; }
  std::int32_t getRepairIndex() const { return m_Maintenance.m_iRepairIndex; }
  const SMoveDeviator* getSnowTrail() const { return m_pSnowTrail.get(); }
  const SFlareStore* getFlareStore() const { return m_pFlareStore.get(); }
  bool isFlareDisabled() const { return m_bFlareDisabled; }
  bool isKeepNetworkImages() const { return m_bKeepNetworkImages; }
  std::int32_t getBannerAttachId() const { return m_iBannerAttachId; }
  const std::string& getFlarePath() const { return m_sFlarePath; }
  const std::string& getFuelTankExplosionPath(bool fastOrHigh) const
  {
    return fastOrHigh ? m_sFuelTankExplosionFast : m_sFuelTankExplosionSlow;
  }
  float getFlightLimit(int index) const { return m_FlightLimits[index]; }
  float getSeatBackAngle() const override { return m_fSeatBackAngle; }
  bool isAntiGSuitSupported() const override { return m_bAntiGSuitSupport; }
  // No aircraft here keeps its pilot from straining against a sustained load.
  std::int32_t getBreathingMode() const override { return 0; }
  std::int32_t getMinCAS() const { return m_iMinCAS; }
  std::int32_t getMaxCAS() const { return m_iMaxCAS; }
  double getFlightModelTime() const { return m_dFlightModelTime; }
  bool isPlayerAboard() const { return m_bPlayerAboard; }
  bool isWrecked() const { return m_bWrecked; }
  bool isGogglesOn() const { return m_Comfort.isGogglesOn(); }
  bool isOxygenMaskOn() const { return m_Comfort.isOxygenMaskOn(); }
  bool isBlinkerOn() const { return m_Comfort.isBlinkerOn(); }
  double getAntiGSuitPressure() const override { return m_Comfort.getAntiGSuitPressure(); }
  double getCabinOxygenLevel() const { return m_Comfort.getCabinOxygenLevel(); }
  const SPlaneOptions& getOptions() const { return m_Options; }
  const SCargoState& getCargoState() const { return m_Cargo; }
  const SFuelTankRecord& getFuelTankRecord(int index) const { return m_FuelTanks[index]; }
  // The classic fuel system's tank slots; the first five carry effect identifiers.
  static constexpr int CLASSIC_TANK_SLOTS = 10;
  static constexpr int CLASSIC_TANK_IDS_SLOTS = 5;
  const SClassicTankSlot& getClassicTankSlot(int slot) const { return m_ClassicTanks[slot]; }
  // A mirrored aircraft's tank effects by animation argument, from its "FUEL_SYSTEM".
  const std::map<std::int32_t, STankEffect>& getTankEffects() const { return m_TankEffects; }
  // A "TANK" block's leak and fire entries into the tank effects, read under the "FUEL_SYSTEM"
  // block the caller opened (aircraft/systems/fuel/PlaneNetTank.cpp).
  TVK::RESULT initNetTank(const CFGREADER& block, bool includeDocking);
  // The oil and water radiator slots (aircraft/systems/PlaneRadiators.cpp).
  static constexpr int RADIATOR_SLOTS = 8;
  const SPlaneRadiator& getOilRadiator(int slot) const { return m_OilRadiators[slot]; }
  const SPlaneRadiator& getWaterRadiator(int slot) const { return m_WaterRadiators[slot]; }
  // The type's radiator table, applied once per aircraft; the configuration is only checked for
  // presence.
  void initOilRadiators(CFGREADER* config);
  void initWaterRadiators(CFGREADER* config);
  // Every engine's oil above 40 °C; false without engines.
  bool isOilTemperatureReadyForTakeOff() const;
  // The largest-magnitude pitch and roll stick forces since the controls step last took them.
  double getFFBPeak(int axis) const { return m_dFFBPeaks[axis]; }
  bool isEngineRunning(int index) const { return m_abEngineRunning[index]; }

  // Air data (aircraft/queries). A network image answers from its world matrix, the velocities it
  // received and the shared atmosphere, an owned aircraft from its flight model. Speeds in m/s.
  float getTAS() const;
  float getEAS() const;
  void getTrueAirSpeed_wcs(Vec3f& out) const override;
  void getTrueAirSpeed_ocs(Vec3f& out) const;
  void getEquivalentAirSpeed_wcs(Vec3f& out) const;
  // The true airspeed of an equivalent one at an altitude (g_DeadSeaLevel..11000 m), else 0.
  double calcTAS(double altitude, double eas) const;
  // The true airspeed at an own-axis point of the airframe and the wind's component along it.
  std::int32_t calcTrueAirSpeedAndWindComponent(const double point_ocs[3], double& tas, double& wind) const;
  float getWind() const;
  void getWindSpeed_wcs(Vec3f& out) const;
  void getWindSpeed_ocs(Vec3f& out) const;
  // Degrees: 0 for air from the nose, positive for air moving towards +z.
  float getRelativeWindDirection() const;
  // The relative wind folded into −90..90 degrees.
  float getCrosswindAngle() const;

  // Altitude, attitude and motion; angles in degrees.
  float getTrueAltitudeAt(const Vec3f& point) const;
  float getRollDeg() const;
  float getYawDeg() const;
  float getRollRateDeg() const;
  float getYawRateDeg() const;
  using CPhysicsBody::getVelocity;
  void getVelocity(Vec3f& out) const;
  void getVelocity_ocs(Vec3f& out) const;
  float getSignedForwardAngle() const;

  // Frame transforms; false, writing nothing, for a null argument or an owned aircraft without
  // its dynamic body.
  bool calcPosition_wcsByPosition_ocs(const double point[3], double out[3]) const;
  bool calcVector3D_wcsByVector3D_ocs(const double vector[3], double out[3]) const;
  bool calcVector3D_ocsByVector3D_wcsDouble(const double vector[3], double out[3]) const;
  bool calcVector3D_ocsByVector3D_wcs(const float vector[3], float out[3]) const;

  // Performance tables at an altitude, metres.
  float getClimbTimeAtAltitude(float altitude) const;
  float getOptimalTurnCASAtAltitude(float altitude) const;

  // The hit-material code of a struck convex: 0, or 6 and 7 (9 and 10 in flight).
  std::int32_t getSurfaceType(const Collision::CConvex* part) const;
  // Codes 5..7 and 8..10 turned to the aircraft's flight state.
  std::int32_t getFlightStateDamageType(std::int32_t code) const override;
  // The flight model's model name; the class name, reported, without a flight model.
  const char* getModelName() const override;

  // Landing gear (aircraft/animation).
  std::uint32_t getWheelsCount() const { return m_nWheels; }
  bool isPlaneType100() const { return m_bPlaneType100; }
  bool areBombHoldersEmpty() const;

  // ---- Engine, pilot, ordnance and gun queries (aircraft/queries). Engines count from 1; an
  // index out of range or a missing flight-model object gives the neutral value. ----
  float getEngineParameter(int engine) const;
  // −1 out of range.
  int getEngineOnFlag(int engine) const;
  unsigned getEngineStartMode(int engine) const;
  bool getEngineAECSFlag(int engine) const;
  double getEngineThrottle(int engine) const;
  // The flaps' position, 0..1.
  double getControlSystemState() const;
  char getFlapsCommand() const;
  char getFlapsPositionCommand() const;
  bool getAirBrakesCommand() const;
  bool getTailWheelLockCommand() const;
  bool getAeroplaneFlagA() const;
  std::uint8_t getPilotFlag0() const { return pilotSwitch(0); }
  std::uint8_t getPilotFlag1() const { return pilotSwitch(1); }
  std::uint8_t getPilotFlag2() const { return pilotSwitch(2); }
  std::uint8_t getPilotFlag3() const { return pilotSwitch(3); }
  std::uint8_t getPilotFlag4() const { return pilotSwitch(4); }
  std::uint8_t getPilotFlag5() const { return pilotSwitch(5); }
  std::uint8_t getPilotFlag6() const { return pilotSwitch(6); }
  std::uint8_t getPilotFlag7() const { return pilotSwitch(7); }
  std::uint8_t getPilotFlag8() const { return pilotSwitch(8); }
  std::uint8_t getPilotFlag9() const { return pilotSwitch(9); }
  std::uint8_t getPilotFlag10() const { return pilotSwitch(10); }
  std::uint8_t getPilotFlag11() const { return pilotSwitch(11); }
  std::uint8_t getPilotFlag15() const { return pilotSwitch(15); }
  std::uint8_t getPilotFlag16() const { return pilotSwitch(16); }
  std::uint8_t getPilotFlag17() const { return pilotSwitch(17); }
  // Stores still hanging on the holders that hold one: bombs and units of other stores; rockets.
  unsigned getAttachedOrdnanceTotal() const;
  unsigned countAttachedOrdnance() const;
  bool hasParachuteCargo() const;
  // The first holder with a valid impact prediction (with rocketsOnly: of a rocket or of no
  // store): its point and flight time. False while ordnance control is off.
  bool findActiveOrdnanceRecord(double point[3], double& value, bool rocketsOnly) const;
  // The main gun's lead against a target (see calcGunFiringSolution in aircraft/queries).
  bool calcGunFiringSolution(float maxDistance, double aim[3], double muzzleVelocity[3], const double target[3],
                             const double targetVelocity[3], const void* unused, double& time,
                             const float shooterVelocity[3]);
  struct SShotParameters
  {
    double m_Position[3] = {};
    double m_Velocity[3] = {};
  };
  SShotParameters getMainGunShotParameters();
  bool calcMainGunBulletFlightTime(float distance, double& time, double& speed);
  // A bullet's world velocity from the gun coordinate index at the speed; its world start point
  // into position when given.
  void calcGunMuzzleVelocity(double velocity[3], int coordinate, float speed, double position[3]) const;
  int getTotalGunRounds() const;
  double getAntiGSuitEffect() const { return m_bAntiGSuitSupport ? m_Comfort.getAntiGSuitPressure() : 0.0; }
  std::uint8_t getReFuelState() const { return m_Maintenance.m_RefuelState; }
  std::uint8_t getReArmState() const { return m_Maintenance.m_RearmState; }
  std::uint8_t getRePairState() const { return m_Maintenance.m_RepairState; }
  // 0 for an effect id the pipeline's effect map lacks.
  float getFuelSystemEffectIntensity(std::int32_t effect) const;
  // Queues a configuration path of an object to attach at the site (the mission's turret
  // modifications); a null or empty text changes nothing.
  void setIndexedText(std::int32_t site, const char* text) override;
  const std::map<std::int32_t, std::string>& getPendingAttachments() const { return m_PendingAttachments; }

private:
  std::uint8_t pilotSwitch(int index) const;
  // The walk over the holders' hanging stores: each child at a holder's site that is not released.
  template <class F>
  void forEachHangingStore(F&& visit) const;
  // Slot gun's world muzzle point and bullet velocity and its bullet of the ammunition type,
  // after the shot checks; false when one fails.
  bool gunShotFrom(int gun, std::int32_t ammunition, TVK::BulletParameters& parameters, double position[3],
                   double velocity[3]);
  // The bullet of the ammunition type's slot and its speed from the gun, read from the
  // configuration once while the same gun shoots it: the AI asks every step.
  struct SAimBullet
  {
    int m_iGun = -1;
    std::int32_t m_iAmmunition = -1;
    int m_iBullet = -1;
    std::unique_ptr<TVK::BulletParameters> m_pParameters;
    double m_dSpeed = 0.0;
  };
  const TVK::BulletParameters* aimBullet(int gun, std::int32_t ammunition, int bullet, double& speed);
  SAimBullet m_AimBullet;
  std::map<std::int32_t, std::string> m_PendingAttachments;

public:
  // ---- end ----

  // ---- Start-up steps and head shake (aircraft/object/PlaneStartup.cpp). ----
  static constexpr int STARTUP_LAST_UPDATE = 151;
  static constexpr std::size_t STARTUP_TEXT = 128;
  // 0..1; a level outside is reported and held at the nearer end.
  void setHeadShake(double level) override;
  double getHeadShake() const { return m_dHeadShake; }
  // A WWI aircraft's banner configuration for the info flags and banner settings; empty for none
  // (and, reported, for a path that does not fit).
  static std::string bannerPath(int contentType, std::int32_t infoFlags, std::int8_t number, bool advanced);

private:
  void runStartupSteps();
  void createBanner();
  void createPendingAttachments();
  void sendStartupCraftReport();
  double m_dHeadShake = 0.0;

public:
  // ---- end ----

  // ---- Telemetry (aircraft/network/PlaneTelemetry.cpp): the description records and the
  // per-step channels for the input library's telemetry sink, when it offers one. ----
  static constexpr int MAX_TELEMETRY_UNITS = 4;
  void setupTelemetry(inputinterface::InputInterface* device) override;
  void outputTelemetry() override;
  bool isTelemetrySet() const { return m_bTelemetrySet; }
  // An engine's vibration (frequency, amplitude): its running vibration by rpm plus the shake of
  // its damage; a rotor maximum of 0 or less gives the damage shake 5 Hz.
  static TVK::CShake engineVibration(int planeType, double rpm, bool running, double damageMagnitude,
                                     double rotorMaxRPM);

private:
  // The landing-gear posts whose parts still exist, at most MAX_TELEMETRY_UNITS; their count.
  int telemetryGearPosts(TVK::CGearPost* posts[], const char* method) const;
  void describeEngines(inputinterface::ITelemetry& sink);
  void describeGuns(inputinterface::ITelemetry& sink);
  void describeGearPosts(inputinterface::ITelemetry& sink);
  int telemetryEngineCount(const char* method) const;

public:
  // ---- end ----

  // ---- Animation state (aircraft/animation). ----
  // The step's argument list; also refreshes the cockpit arguments, the gun animation, the
  // published commands 2001 and 2057 and the damage-state latches.
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  // Appends only 0 <= value <= 1 (NaN dropped quietly); a null list is reported.
  static void animationArg_push_back(CQuickVector<SAnimationVal>* list, std::int32_t id, float value,
                                     std::uint16_t flags);
  static void animationArg_push_back(CQuickVector<SAnimationVal>& list, std::int32_t id, float value,
                                     std::uint16_t flags)
  {
    animationArg_push_back(&list, id, value, flags);
  }
  static void rotationAnimationArgs_push_back(CQuickVector<SAnimationVal>* list,
                                              const TVK::CAnimatedRotationObject* rotor);
  // The exterior shape of a record (the aircraft's own or a broken-off fragment's) appended to its
  // list, by the content type of its flight model; reads nothing of the aircraft but the record.
  static void exteriorShapeAnimation(SAeroplaneFragment& fragment);
  static void exteriorShapeAnimation_WW1(SAeroplaneFragment& fragment);
  static void exteriorShapeAnimation_WW2(SAeroplaneFragment& fragment);
  // The 14139 + 100k value of a mixture: 0, 0.2, 0.4, 0.6 or 0.8.
  static double mixtureStep(double mixture);
  // Command 2001's canopy bits (0x200 open, 0x400 closed) to set and to clear for a position.
  static void canopyBits(double position, std::uint32_t& set, std::uint32_t& clear);
  double getOilFilm() const { return m_dOilFilm; }
  double getWheelRoll(int wheel) const { return m_WheelRoll[wheel]; }
  double getAverageGroundSpeed() const { return m_dAverageGroundSpeed; }
  float getGroundTrail() const { return m_fGroundTrail; }
  void setCustomPhoto(bool photo) { m_bCustomPhoto = photo; }
  bool isCustomPhoto() const { return m_bCustomPhoto; }

private:
  void fillAnimationState(CQuickVector<SAnimationVal>& list);
  void leadingArguments(CQuickVector<SAnimationVal>& list);
  void lightsAnimation(CArgumentAppender& out) const;
  void engineArgsAnimation(CArgumentAppender& out) const;
  void oilFilmAnimation(CArgumentAppender& out);
  double oilFilmSpeedFactor() const;
  void oilFilmSources(double& face, double& film) const;
  double pilotFacing() const;
  void wheelsAnimation(CArgumentAppender& out);
  void sidePairAnimation(CArgumentAppender& out) const;
  void pilotFigureAnimation(CQuickVector<SAnimationVal>& list) const;
  void fillExteriorRecord(CQuickVector<SAnimationVal>& list);
  void payloadArgsAnimation();
  void trailingArguments(CQuickVector<SAnimationVal>& list);
  void dlodAnimation(CArgumentAppender& out) const;
  double getMaxSmokeValue() const;
  void handGunAnimation(CArgumentAppender& out) const;
  // The oil film on the windscreen, 0..1; the repair clears it.
  double m_dOilFilm = 0.0;
  double m_WheelRoll[MAX_WHEELS] = {};
  double m_dAverageGroundSpeed = 0.0;
  // Kept by setGroundTrail, published as command 2057.
  float m_fGroundTrail = 0.0f;
  bool m_bCustomPhoto = false;

public:
  // ---- end ----

  // Channel 31, flares and the network image (aircraft/network).
  // The controlled body's channels, then channel 31.
  void initNetwork();
  // Channel 31's handler: false, changing nothing, on an owner or before the guns are set up.
  bool receiveShotCounters(CNetPacket* packet);
  // The owner's counters from the guns' firing states (MAX_GUNS of them) over dt seconds.
  void countShots(const bool* firing, double dt);
  // The owner's channel-31 packet when a counter moved (once per step, after the guns).
  void sendShotCounters();
  bool launchFlare(double step, std::int32_t colour);
  // The sound-variable commands at their first values; their flags only when new.
  void resetNetArguments();
  static void applyNetArgumentFlag(CCommandMap& arguments, std::int32_t id, bool on, float floor);
  // Writes an argument (created when missing) with its value, flags and a zero word.
  static void writeNetArgument(CCommandMap& arguments, std::int32_t id, float value, std::uint16_t flags);
  std::int32_t setNetAeroplanePositionAndOrientation();
  std::int32_t smoothNetEngineParameter(int engine, int index, double& value);
  void setNetSound(CCommandMap& arguments);
  void temporaryHideNetworkPlane(CCommandMap& arguments);
  void trimVisualImages();
  // The image's gun slots from the owner's weapon modes, without flight-model guns.
  void initNetGuns();
  void initNetGun(CFGREADER* block);
  // The image's replay of its guns each step, while it is not hidden.
  void simulateNetImage(float step) override;
  void netGunsSimulate(double dt);
  const SNetImageState& getNetImage() const { return m_Net; }
  std::uint8_t getShotCounter(int index) const { return m_ShotCounters[index]; }
  bool areShotCountersChanged() const { return m_bShotCountersChanged; }

  // Guns and their ammunition (aircraft/systems). Results are the flight model's: 0 done, 5
  // nothing to do, else the level of the report.
  static constexpr int MAX_GUN_AMMUNITIONS = 16;
  static constexpr double DEFAULT_BULLET_SPEED = GunServices::DEFAULT_BULLET_SPEED;
  // The gun slots of the fitted weapon modes, once.
  void initGuns();
  // After the mission set the weapon modes, the payload and the ammunition options.
  void initGunsAndAmmunition() override;
  // The gun services the turrets share (turrets/GunServices.h).
  static void initGunSettings(IObjectWorld* owner, CFGREADER* block, std::unique_ptr<TVK::CGun>& gun)
  {
    GunServices::initGunSettings(owner, block, gun);
  }
  static void initGunAmmunitionBelt(double caliber, int reservedMagazines, int roundsInMagazine,
                                    int misFiresInMagazine, std::unique_ptr<TVK::CAmmunitionBelt>& belt)
  {
    GunServices::initGunAmmunitionBelt(caliber, reservedMagazines, roundsInMagazine, misFiresInMagazine, belt);
  }
  static double readBulletSpeed(IObjectWorld* owner, const char* gunName, const char* bulletPath)
  {
    return GunServices::readBulletSpeed(owner, gunName, bulletPath);
  }
  // Aims the fixed guns at the convergence point once per payload and distance.
  TVK::RESULT initGunsParallax();
  TVK::RESULT initGunAmmunition(int gun, std::unique_ptr<TVK::CAmmunitionBelt>& belt);
  TVK::RESULT setAmmunitionMass(int gun, bool loaded);
  TVK::RESULT releaseRoundMass(int gun);
  TVK::RESULT increaseBulletsCounter(int gun);
  // Both belts of a gun, and the one of the ammunition mode loaded at the belt position.
  TVK::RESULT gunLoading(int gun, int position);
  void gunLoadingAllGuns();
  bool areGunsInitialised() const { return m_bGunsInitialised; }
  bool isGunsVisualize() const { return m_bGunsVisualize; }
  std::int32_t getPlaneModArg() const { return m_iPlaneModArg; }
  const SGunAmmunition& getGunAmmunition(int index) const { return m_GunAmmunitions[index]; }
  // Firing (aircraft/systems/PlaneGunFiring.cpp): the pilot's gun controls, the service and
  // trigger commands before each flight-model sub-step, and what the guns released after it.
  void gunsMove();
  void gunsMove(const CPilotControls& controls);
  void gunFireControl(int gun);
  bool isGunFireCommand(int gun) const;
  void gunCocking(int gun);
  void gunCockingCommand(int gun);
  void gunsControl(double subStep);
  // Carriage movements: the owner publishes its commands (2044), an image follows them.
  void gunsMoving(double subStep);
  void gunsShooting(double dt);
  TVK::RESULT gunShot(int gun, double dt);
  TVK::RESULT ejectCartridgeCase(int gun, bool releaseMass);
  void gunFlashAnimationsSimulate(double dt);
  const SGunFiringState& getGunFiring() const { return m_GunFiring; }
  bool isUnlimitedAmmo() const { return m_Options.m_bUnlimAmmo; }
  // The collision map's lookup by name for any map (fragments keep their own copy): false for
  // the no-part value; the not-found value, reported, for a name the map lacks.
  static bool getPlanePartByConvexName(const char* modelName, const CCollisionMap& map, const char* name,
                                       SPlanePartValue& value);
  static bool getPlanePartOfConvex(const char* modelName, const CCollisionMap& map, const Collision::CConvex* convex,
                                   SPlanePartValue& value);

  // Flight limits and engine temperature limits of the configuration, in table order.
  enum EFlightLimit
  {
    FL_DANGER_AOA,
    FL_CRITICAL_AOA,
    FL_MAX_NY,
    FL_DANGER_MACH,
    FL_DANGER_V,
    FL_MAX_GEAR_V,
    FL_MAX_FLAP_V,
    FL_TAKEOFF_V,
    FL_CLIMB_V,
    FL_DESCEND_V,
    FL_MIN_V,
    FL_OIL_MAX_T,
    FL_WATER_MAX_T,
    FL_CYLINDER_HEAD_MAX_T,
    FL_EXHAUST_MAX_T,
    FL_COUNT
  };

private:
  // Steps of the owner's step (PlaneStep.cpp).
  bool checkPointers() const;
  bool removalDue();
  // The item exists flags again, then the engines and guns that exist.
  void refreshItems();
  void unloadCargoStep(double dt);
  void setUnmaskLevel();
  void updateEmergencyLife();
  void updateInfoFlags();
  void drawDebugForms();
  void playerStep(double dt);
  // Flight-model sub-steps (PlaneSubSteps.cpp).
  void chooseSubStep(double dt);
  void upkeepPilot();
  void dynamicsSimulation(double subStep);
  void fuelTanksCatchFire();
  void placeOnGround(const double position[3], int mode);
  // The body's world states and matrix set to the flight model's pose.
  void takeFlightModelPose();
  bool isFuelTanksFire();
  // The engine exists and its control unit, or all of them, is selected.
  bool isEngineSelected(int engine) const;
  // The cockpit's radio-ambient flag with a radio volume above 0.
  bool isRadioAudible() const;
  bool isGroupLeader() const;
  bool hasSharedGroup() const;
  // The pilot bot in the first seat, or null.
  ICrewMember* getPilotBot() const { return getCrewMember(); }
  // The crash fire's chance (0..1 of damageable) for an impact (aircraft/systems/PlaneGroundContact.cpp).
  double crashFireChance() const;
  double engineFireLevelsSum() const;
  // The holders' steps (aircraft/systems/PlaneOrdnance.cpp).
  void updateJammedDoors();
  void hideStoresBehindDoors();
  void checkHolderLost(SBombHolder& holder);
  // A child store at the attach site still hangs there (not yet in free flight).
  bool hasAttachedStoreAt(std::int32_t site) const;
  // The store leaves the world and the holder is empty.
  void removeHolderStore(SBombHolder& holder);
  void reloadHolder(int index, double dt);
  void loadHolder(int index);
  void pushReleasedStore(SBombHolder& holder, double dt);
  // A door the store pushes open: to the push fraction, or fully.
  void pushDoorOpen(int door, float fraction, bool full);
  void pushAlongRack(SBombHolder& holder, float range, float fraction, double dt);
  void releaseToFreeFlight(SBombHolder& holder, float range);
  // Where a holder's store starts its free flight and what pushes it there.
  struct SDropStart;
  SDropStart dropStart(const SBombHolder& holder);
  // Both predictions of the first bomb holder, its sight line made the aircraft's.
  void predictBombDrop(SBombHolder& holder, double dt);
  // The roll about a hanging store's axis from the rows of its world frame: its right axis'
  // height, past a half turn when it is upside down.
  static float hangingRoll(const float orientation[3][3]);
  // The release steps (aircraft/systems/PlaneOrdnanceRelease.cpp).
  bool isHolderReleasable(int holder) const;
  // Opens its door when it must and answers the door's remaining open time.
  float openDoorForRelease(int holder);
  bool releaseIfEligible(int holder, float stagger, bool includeContainers);
  bool launchIfReady(int holder);
  void markReleased(SBombHolder& holder, CAttachedObject* store, float delay, bool ownSound);
  void emptyRacks();
  void detachLostHolders();
  bool runSalvoQueue(SReleaseQueue& queue, bool rockets, double dt);
  void runClusterSequences(double dt);
  void continueCluster(int holder);
  void runSeries(SReleaseQueue& queue, bool rockets, double dt);
  // false when the series must wait.
  bool handleSeriesEntry(int entry, int holder, bool rockets, bool positiveInterval);
  void releaseTypeExtras(int holder);
  void launchTypeExtras(int holder);
  bool hasSmokeGenerator() const;
  int salvoSize(int mode, bool rockets);
  // Fragments of parts that broke off (PlaneFragments.cpp).
  SFragmentInitData* createAeroplaneFragmentsInitData();
  bool createAeroplaneFragments(TVK::CAeroplane* aeroplane, SFragmentInitData* data);
  void createFragment(SFragmentInitData& data, const TVK::SDebris& debris);
  void checkGunsExist();
  void checkPayLoad();
  // The pipeline of a drop-tank operation on a holder; the reported failure without one or out of range.
  TVK::RESULT dropTankPipeline(int holder, const char* method, TVK::CPipelineSystem*& pipeline) const;
  bool isCargoUnloadingCondition();
  void enginesAnimation(double dt);
  double getFuelFireDuration() const;
  void technochat(double dt);
  // The parts of a technical-chat pass (aircraft/technochat/), in their order; the engine-start
  // hint of one engine (its start mode and animation step) and the tips with the pass's time.
  void technochatEngines();
  void technochatEngineFamilies();
  void technochatRadiators(std::uint32_t features);
  void technochatDamageModes();
  void technochatReports();
  void technochatAirframe();
  void technochatFlaps(const TVK::CControlSystem& controls);
  void technochatAirBrakes(const TVK::CControlSystem& controls);
  void technochatControlDamage(const TVK::CControlSystem& controls);
  void technochatInstruments();
  void technochatMaintenance();
  void technochatSystems();
  void technochatGuns();
  void technochatGunsight();
  // Fuel % and litres of the pipeline or classic system; false (reported) without either.
  bool technochatFuel(int& percent, int& litres);
  void technochatEngineCondition();
  void technochatStartHint(int engine, unsigned startMode, unsigned animationStep);
  void tipsInTechnochat(double passTime);
  void gatherTipsInput(STipsInput& in, STipsSettings& settings);
  void gatherTipsEngine(int engine, STipsInput& in);
  void setupPlaneTelemetry();
  // Parts of the gun firing (PlaneGunFiring.cpp).
  void gunsServiceStep(double dt);
  void gunFireControl(const CPilotControls& controls, int gun);
  // Whether the slot's own button or one of its weapon groups holds it firing.
  bool hasFireCommand(const SPlaneGun& gun) const;
  void weaponGroupButtons(double dt, const bool (&exists)[SGunFiringState::GROUPS]);
  void gunTriggers(double dt);
  TVK::RESULT checkShotGun(int gun, const char* method, const char* call, std::int32_t& ammunition) const;
  TVK::RESULT checkGunPart(int gun, const char* method, const char* call, std::int32_t part) const;
  bool initNetGunPosition(int index, const TVK::SCarriagePerformance& carriage);
  void readNetGunType(int index, const char* type);
  static void refreshGunPosition(SPlaneGun& gun);
  void applyRecoil(int gun, const char* path, const SPlaneGun::SBullet* known, const TVK::CVector3D& point,
                   const TVK::CVector3D& launch);
  void pushRecoil(int gun, double mass, const TVK::CVector3D& point, const TVK::CVector3D& launch);
  // The shot's rate (rounds a minute), speed and spread in command 2045 + gun for the images.
  void publishShot(int gun, double rate, double speed, double angle);
  // An owner's carriage movement commands (bits of the slots with carriages) in command 2044.
  void publishCarriageCommands(std::uint32_t carriages, std::uint32_t commands);
  // The speed and mass of a bullet of the gun's ammunition set, or null while its configuration is missing.
  SPlaneGun::SBullet* knownBullet(SPlaneGun& gun, std::int32_t ammunition, int slot, const char* path) const;
  // A projectile record of the bullet's batch handler: through the handler kept with the bullet,
  // else found by path (and kept); null when the world refuses.
  SBatchProjectileRecord* spawnBullet(IObjectWorld* world, SPlaneGun::SBullet* known, const char* path);
  // The guns' names or the ammunition sets changed: the bullets are read again at the next shot.
  void forgetKnownBullets();
  static void startMuzzleFlash(SPlaneGun& gun);
  static void updateEjectionData(SPlaneGun& gun);
  bool isCaseInView(const TVK::CVector3D& point) const;
  void explosionStep(double subStep);
  // Parts of the engine command pass, reading the pilot's controls once found.
  void automationButtons(const CPilotControls& controls);
  void selectionButtons(const CPilotControls& controls);
  void engineSwitchButtons(const CPilotControls& controls);
  void engineDeviceButtons(const CPilotControls& controls);
  void propellerButtons(const CPilotControls& controls);
  void radiatorButtons(const CPilotControls& controls);
  void interconnectSwitches(const CPilotControls& controls);
  void leversToPilot();
  // Whether an engine that takes part is running, on ignition or starting.
  bool isAnySelectedEngineActive() const;
  // Runs action(engine) for every engine that takes part.
  template <class F>
  void forSelectedEngines(F&& action) const;
  void reportMultiEnginesAssert(int line) const;
  bool checkReasonToPutOnProtectiveGlasses();
  bool isOxygenSupplied();
  void gunsSwitchUnLimitedAmmo();
  // Guns (aircraft/systems).
  void initGun(CFGREADER* block);
  void readWeaponMode(CFGREADER* mode);
  void readGunBlock(CFGREADER* block, SPlaneGun& gun, TVK::SCarriagePerformance& carriage);
  void readGunPositions(CFGREADER* block, SPlaneGun& gun);
  void readSynchronizer(CFGREADER* block, TVK::CGun& gun);
  void readAmmunitionPlace(CFGREADER* block, SPlaneGun& gun);
  void checkGunSlots();
  // The model name the part lookup reports with: the class name, unreported, without a flight model.
  const char* lookupModelName() const;
  // The gun's ammunition index in the current payload variant (−1: none).
  std::int32_t gunAmmunitionIndex(int gun) const;
  TVK::RESULT reportGunIndex(int line, const char* method, int gun) const;
  TVK::RESULT reportAmmunitionIndex(int line, const char* method, int gun, std::int32_t index) const;
  // The ammunition part of a gun that takes mass: 0, 5 when it is lost, else the report's level.
  TVK::RESULT checkAmmunitionPart(int line, const char* method, int gun, bool lostReported) const;
  TVK::RESULT addAmmunitionMass(int gun, double mass);
  void buildGunBelts(int gun);
  // The caliber of an ammunition's bullets; false when two differ.
  bool ammunitionCaliber(const SGunAmmunition& ammunition, double& caliber) const;
  void readGunAmmunition(CFGREADER* block);
  void setPilotSwitch(int index, bool value);
  std::int32_t setDamageOption(double& slot, float value, bool vulnerable, const char* method);
  // "The pointer to the Airplane is NULL!" with the class name, at level 16.
  void reportNoAeroplane(int line, const char* method) const;
  // Network image steps (aircraft/network).
  bool createNetAeroplane();
  void initNetFuelSystem();
  void netPlayerAboard();
  void netGogglesAndMask(double dt);
  void netWheels(double dt);
  void reproduceFlare(double step);
  void netDamageState(CCommandMap& arguments);
  void netGroundAndRadio();
  void netEngines(CCommandMap& arguments);
  void netEngine(CCommandMap& arguments, int engine);
  void netLatchedArguments(CCommandMap& arguments);
  void setGearAnimation(CCommandMap& arguments);
  void netCanopy(CCommandMap& arguments);
  void netBombDoorsAndIgnoreFlag(CCommandMap& arguments);
  void netWheelRollAndSpray(CCommandMap& arguments);
  void netTrailingSmoke();
  void netGunMounts(CCommandMap& arguments);
  void netSidePair(CCommandMap& arguments);
  // The image's effect arguments (aircraft/network/PlaneNetEffects.cpp).
  void netSmokeGenerators();
  void netSirens(CCommandMap& arguments);
  void netEffects(CCommandMap& arguments);
  void netPipelineEffects(CCommandMap& arguments, SNetEffectsPass& pass, bool fire);
  void netTankEffects(CCommandMap& arguments, SNetEffectsPass& pass, bool fire);
  void netEngineFires(CCommandMap& arguments, SNetEffectsPass& pass);
  void netEngineSmoke(CCommandMap& arguments, SNetEffectsPass& pass);
  void netRadiators(CCommandMap& arguments, SNetEffectsPass& pass, bool oil);
  void netDlodAndEnginePhases(CCommandMap& arguments);
  double netEffectsTas(SNetEffectsPass& pass) const;
  double netEngineTas(SNetEffectsPass& pass, int engine, double* wind) const;
  double netLeakFactor(SNetEffectsPass& pass) const;
  void netStarter(int engine);
  void netTurbojetStall(int engine);
  // A received float command; 0 when missing or not finite.
  float netFloat(std::int32_t id) const;
  std::uint32_t netBits(std::int32_t id) const;
  void resetEffects();
  // The wheel's ground contact from its contact point C and axis U (aircraft frame): the ground
  // normal N (world) and C's velocity V (aircraft frame); false when refused.
  bool checkWheelContact(int wheel, const double C[3], const double U[3], double N[3], double V[3]);
  bool wheelGroundHeight(SPlaneWheel& wheel, const double W[3], const double V[3], double N[3], double& G);
  void markWeaponModeGuns(std::uint32_t mask);
  void setEnginesCondensationTrailsData(double dt);
  void setGroundTrail(double dt);
  void netEngineSoundState();
  void netEngineCycleEvents(int engine, double dt);

  // Configuration steps (PlaneConfig.cpp).
  void readAIFile();
  void readPerformance(CFGREADER* block, bool networkImage);
  void readPlacementKeys(CFGREADER* config);
  void readLimits(CFGREADER* config);
  void readRepairTimes(CFGREADER* config);
  void createTerrains();
  void readFlares(CFGREADER* config);
  // Engines of the plane type and their sound commands.
  void initEnginespData();
  void createEngineSoundCommands(int engine);
  // Payload and guns (PlanePayload.cpp).
  void resetAmmunition();
  void readGunPoints(CFGREADER* config);
  void readBombHolders(CFGREADER* config);
  void readBombHolder(CFGREADER* block, SBombHolder& holder);
  void readAmmunition(CFGREADER* config);
  void readAmmunitionBlock(CFGREADER* block, SAmmunitionRecord& record);
  void readBombDoors(CFGREADER* config);
  void readSectorLimits(CFGREADER* config);
  void initCockpit();
  bool createCockpitElement(const CFGVARIABLE& variable, int type);
  // Every variable named in the list with exactly its count of values; faults reported.
  bool checkBlockVars(CFGREADER* block, const SCFGList& names, const std::string& errorText) const;
  // The on-board systems' parts of init and initTVK (PlaneSystems.cpp).
  TVK::RESULT initCollisionMap();
  void initEnginesAirWashData();
  void initClassicFuelTanks();
  void initWheels();
  void initGunAmmunitions();
  void initSirens();
  // One internal block of "FUEL_SYSTEM" in the builder's pass (1 or 2); number counts from 1.
  TVK::RESULT buildFuelSystemBlock(TVK::CPipelineSystem& system, const CFGREADER& block, int number, int pass);
  void initControlSystemLinksDM();
  void initPlanePartsProtection();
  void bindInterlockController();
  bool initInstrument(CFGREADER* block);
  void createEngineTrailsEffects(int engine, const CBatchFactory* factory);
  // Engine slot j's air wash laid on the ground under it, its strength and heading set.
  void placeAirWash(int j, SBatchFreeEffectRecord& effect, SAirWashHeading& heading);
  void deleteEngineTrailsEffects(int engine);
  void deleteAllEnginesTrailsEffects();
  void stopSmokeGeneratorEffects();
  // The world's batch factory, null on a world without effects.
  const CBatchFactory* getBatchFactory() const;
  // The engine or part a repair query names, its range reported under the query's name.
  TVK::CEngine* repairEngine(const char* name, int engine);
  const TVK::CItem* repairItem(const char* name, int item, int first);
  int repairItemCount() const;
  // A repair phase's items: whether one needs work, and the work for its progress v.
  bool repairItemNeeds(std::uint8_t phase, int item);
  void repairItemWork(std::uint8_t phase, int item, double v);
  // The flight model's oxygen flow, l/min; 0 without an oxygen system.
  float getOxygenFlow() const;
  // Reports a text that does not fit; true when it fits.
  bool fitsText(const char* key, const char* text, std::size_t limit) const;
  const char* fileName() const;
  // Frees the owned objects, each pointer cleared after its object goes.
  void releaseOwned();
  // A blast's strike on the item behind a convex; the unit part gets the item, part and name.
  bool applyProjectileHit(std::int32_t attacker, const Collision::CConvex* part, const double point[3],
                          const SProjectileHit& hit, std::int32_t key);
  void damageHitPart(std::int32_t attacker, const char* name, const SPlanePartValue& value, const SProjectileHit& hit,
                     float speed, std::int32_t key);
  void spawnBulletTrash(const double point[3], const Vec3f& velocity);
  void advanceBulletTrashTimer(double step);
  // Sparks of an airscrew strike at the point: the velocity plus the kick of the striker's engine's
  // turn, paced with the bullet debris.
  void spawnStrikeSparks(const double point[3], const CPlane& striker, int engine, const Vec3f& velocity);
  // The steps of a fresh contact record: the strikes, the penalty force and moment, the anchor.
  void strikeWithAirscrews(SBodyContact& contact, const Collision::CConvexInstance* otherPart, double speed);
  void computeContactResponse(SBodyContact& contact, const Collision::CConvexInstance* otherPart, int item,
                              TVK::CVector3D& force, TVK::CVector3D& moment);
  void holdByAnchor(const SBodyContact& contact, const Collision::CConvexInstance* otherPart, int item, double speed,
                    double normal, TVK::CVector3D& force, TVK::CVector3D& moment);
  double explosionGround(const double position[3], bool& found);
  int explosionKind(double explosion[3], double ground, double& elevation) const;
  void spawnFireballs(IObjectWorld& world, const double at[3], const float velocity[3]);
  void strikeItem(const Collision::CConvexInstance* convex, const TVK::SExplosionHitToArmored& hit,
                  TVK::SUnitPart& unit);
  // The hits (1 for a direct hit, the fragment hits of an explosion) and the energy through the
  // armour a systems hit brings, of both records together.
  static void hitStrength(const TVK::SDirectHitToArmored* direct, const TVK::SExplosionHitToArmored* explosion,
                          std::uint32_t& hits, double& energy);
  // Stages of the systems hit; a radiator stage answers −1 when no radiator took the hit.
  TVK::RESULT reportHitRecords(int line, const char* method, const TVK::SDirectHitToArmored* direct,
                               const TVK::SExplosionHitToArmored* explosion) const;
  int hitRadiators(const char* part, std::uint32_t hits, double energy, const TVK::SDirectHitToArmored* direct,
                   const TVK::SExplosionHitToArmored* explosion, bool oil);
  TVK::RESULT hitInjectionTank(const char* part, std::uint32_t hits, double energy);
  void hitGuns(const char* part, double energy);
  void knockOffStores(const char* part);
  void knockOffStore(SBombHolder& holder);
  int hitAmmunitionBox(std::int32_t attacker, const char* part, double energy);
  TVK::RESULT explodeAmmunitionBox(std::int32_t attacker, int gun, double share);
  void hitInstruments(const char* part, double energy);
  void hitAccessPanels(const char* part);
  void hitOxygen(const char* part, std::uint32_t hits, double energy);
  TVK::RESULT hitTurboSuperchargers(const char* part, double energy);
  // The item of a part's convex name, −1 when the map lacks it.
  std::int32_t findPartIndex(const char* convex) const;
  // The convex of that name in the main collision bounds, or null.
  const void* findMainConvex(const char* name) const;
  // The owned aircraft's flight-model frame transforms (null body: report G, false).
  bool checkTransformArguments(const void* in, const void* out, const char* method) const;
  bool reportDynamicBody(int line, const char* method) const;
  void queryWind(const double point[3], bool gusts, double out[3]) const;
  double densityAt(double altitude) const;

  TVK::CAeroplane* m_pAeroplane = nullptr;
  TVK::CPilot* m_pPilot = nullptr;
  TVK::CDynamicBody* m_pBody = nullptr;
  TVK::CEarth_Terrain* m_pTerrain = nullptr;
  TVK::CEarth_Terrain* m_pAimingTerrain = nullptr;
  TVK::CTerrainPoint* m_pTerrainPoint = nullptr;
  const TVK::IAtmosphere* m_pAtmosphere = nullptr;
  int m_planeType = 0;
  int m_contentType = 0;
  unsigned m_nItems = 0;
  TVK::CItem* const* m_ppItems = nullptr;
  bool m_abItemExists[MAX_ITEMS] = {};
  int m_nEngines = 0;
  SPlaneEngine m_Engines[MAX_ENGINES];
  bool m_abEngineRunning[MAX_ENGINES] = {};
  // The first engine's ignition mode, kept for plane type 69's sounds and images.
  std::int32_t m_iIgnitionMode = 0;
  bool m_bPlayerAboard = false;
  std::int32_t m_startMode = 0;
  bool m_bAirborne = false;
  bool m_bDeleteAfterDeath = true;
  double m_dExplosionTime = 0.0;
  double m_dHidePeriodAfterExplosion = 0.0;
  bool m_bWrecked = false;
  double m_dSubStep = 0.0;
  double m_dFlightModelTime = 0.0;
  // The ground check: the flight-model body's smoothed vertical speed (m/s) and the time since
  // the last impact emitter, which comes at most once an interval.
  static constexpr double GROUND_CHECK_INTERVAL = 0.2;
  double m_dSmoothedVerticalSpeed = 0.0;
  double m_dGroundCheckTimer = GROUND_CHECK_INTERVAL;
  double m_dTimeSums[2] = {};
  double m_dEAS = 0.0;
  double m_dEmergencyLife = 0.0;
  bool m_bShotFired = false;
  bool m_bOnFire = false;
  std::map<std::string, SPlanePartProtection, std::less<>> m_PartProtection;
  double m_dHealth = 1.0;
  // Taken off the flight model's life when above 0.
  double m_dLifeOffset = -1.0;
  // 0 or more lets the next bullet-fragment effect out.
  double m_dBulletTrashTimer = 0.0;
  bool m_bExploded = false;
  bool m_bTanksExploded = false;
  // Seconds a fire has been on board (the effects pass keeps it).
  double m_dBurningTime = 0.0;
  std::array<double, 3> m_ExplosionVelocity = {};
  bool m_bShotCountersChanged = false;
  bool m_bHotEngine = false;
  bool m_abAssistOptions[ASSIST_OPTIONS] = {};
  float m_missionAngles[3] = {};
  float m_fInitialSpeedInAir = 0.0f;
  bool m_bEngageable = false;
  bool m_bAutopilotAllowed = false;
  CDepartedPilot m_DepartedPilot;
  // The per-step flag of the pilot-presence step, read by the input-axis check.
  bool m_bPilotPresenceChecked = false;
  std::int32_t m_iInfoFlagsCounter = 0;
  CCrewComfort m_Comfort;
  double m_dFFBPeaks[2] = {};
  double m_dTelemetryTimer = 0.0;
  bool m_bTelemetrySet = false;
  SCargoState m_Cargo;
  SFuelTankRecord m_FuelTanks[SAeroplaneFragment::FUEL_TANKS];
  SClassicTankSlot m_ClassicTanks[CLASSIC_TANK_SLOTS];
  std::map<std::int32_t, STankEffect> m_TankEffects;
  SPlaneRadiator m_OilRadiators[RADIATOR_SLOTS];
  SPlaneRadiator m_WaterRadiators[RADIATOR_SLOTS];
  static constexpr int SHOT_COUNTERS = 1 + MAX_GUNS;
  std::uint8_t m_ShotCounters[SHOT_COUNTERS] = {};
  SNetImageState m_Net;
  CCollisionMap m_CollisionMap;
  std::array<SPartCollisionsInfo, SPartCollisionsInfo::MAX_ITEMS> m_PartCollisions{};
  double m_dForceMagnitudeSum = 0.0;
  double m_dMomentMagnitudeSum = 0.0;
  std::int32_t m_iBlastHitCounter = -1;
  // The break-up sound the sound step samples every check interval, and its timer.
  static constexpr double BREAK_UP_CHECK_INTERVAL = 0.2;
  double m_dBreakUpSound = 0.0;
  double m_dBreakUpTimer = 0.0;
  // Set by the pitch and roll force-feedback updates; their stored values (force, stiffness).
  std::uint8_t m_bFFBPending = 0;
  double m_dFFBPitch[2] = {};
  double m_dFFBRoll[2] = {};
  double m_LastBlastPoint[3] = {};
  SPlaneOptions m_Options;
  struct SFragmentsInitData;
  std::unique_ptr<SFragmentsInitData> m_pFragmentsInitData;
  SAeroplaneFragment m_fragmentState;

  // Configuration.
  std::string m_sPlaneClass;
  bool m_bKeepNetworkImages = false;
  std::int32_t m_iBannerAttachId = 100;
  bool m_bAiRTBDecision = false;
  std::unique_ptr<SMoveDeviator> m_pSnowTrail;
  float m_FlareDir[3] = {0.0f, 1.0f, 0.0f};
  float m_FlarePos[3] = {};
  float m_FTCoord[3] = {};
  std::string m_sFlarePath;
  // The configuration of the fragments its parts become.
  std::string m_sFragmentPath;
  std::string m_sFuelTankExplosionFast;
  std::string m_sFuelTankExplosionSlow;
  std::unique_ptr<SFlareStore> m_pFlareStore;
  bool m_bFlareDisabled = false;
  std::int32_t m_iMinCAS = 100;
  std::int32_t m_iMaxCAS = 500;
  std::int32_t m_iCustomPhotoArg = -1;
  std::int32_t m_iAmmunitionArg = -1;
  float m_fSeatBackAngle = 0.0f;
  bool m_bAntiGSuitSupport = false;
  float m_GunsightPosition[3] = {};
  float m_fReFuelFlow = 1.0f;
  float m_fBombHolderReArmTime = 30.0f;
  float m_fRepairTime = 300.0f;
  float m_RepairStageTimes[REPAIR_STAGES] = {};
  float m_FlightLimits[FL_COUNT] = {};
  float m_fMinVDeltaFlaps = 0.0f;
  bool m_bIsTakeOffFlaps = false;
  bool m_bIsLeftPedal = false;
  float m_fSmoothControlFactor = 0.0f;
  // Banner number (signed: −2 the default banner, 1 and more a banner file) and advanced-banner flag.
  std::uint8_t m_BannerSettings[2] = {254, 100};
  bool m_bOrdnanceControlEnabled = false;
  // Options, mission and effective values of damageable and vulnerable.
  double m_dDamageable[3] = {};
  double m_dVulnerable[3] = {};

  // The AI file.
  float m_fMaxClimbCAS = 270.0f;
  float m_fMaxClimbRate = 5.0f;
  float m_fMaxAltitude = 9999.0f;
  float m_fCruiseFuelRate = 1.0f;
  std::int32_t m_iPriorityType = 0;
  float m_fMinCruiseCAS = 270.0f;
  CPerformanceTable m_MaxAltTAS;
  CPerformanceTable m_ClimbTime;
  CPerformanceTable m_TurnTimeAlt;
  CPerformanceTable m_TurnOptimalCAS;

  // Payload and guns.
  SPlaneGun m_Guns[MAX_GUNS];
  // One past the last slot given a carriage or a gun (slots only gain them): the animation step's
  // walk over the slots stops there.
  int m_iFittedGunSlots = 0;
  // The slot was given a carriage or a gun.
  void noteFittedGunSlot(int index) { m_iFittedGunSlots = std::max(m_iFittedGunSlots, index + 1); }
  SGunAmmunition m_GunAmmunitions[MAX_GUN_AMMUNITIONS];
  bool m_bGunsInitialised = false;
  SGunFiringState m_GunFiring;
  bool m_bGunsVisualize = false;
  std::int32_t m_iPlaneModArg = 0;
  // Set when the flight model's parts changed; the guns' existence check clears it.
  bool m_bPartsCheckPending = false;
  SBombHolder m_BombHolders[MAX_BOMB_HOLDERS];
  SAmmunitionRecord m_Ammunition[MAX_PAYLOADS];
  CBombDoor m_BombDoors;
  bool m_bBombSightValid = false;
  double m_BombSightLine[3] = {};
  SOrdnanceRelease m_Release;
  std::vector<std::array<float, 4>> m_SectorLimits;
  std::int32_t m_iPayloadVariant = 0;
  bool m_bPayloadSet = false;
  float m_fParallaxDistance = 150.0f;

  // Engines, wheels and controls.
  IEAC_controllersBank m_ControllersBank;
  std::uint8_t m_EngineStartUp[MAX_ENGINES] = {};
  bool m_bInputAxesSettingsDone = false;
  SEngineAngles m_EngineAngles[MAX_ENGINES];
  CEngineAirWash m_EngineAirWash[AIR_WASHES];
  float m_AirWash[AIR_WASHES] = {};
  std::uint32_t m_nWheels = 0;
  SPlaneWheel m_Wheels[MAX_WHEELS];
  bool m_bPlaneType100 = false;
  SForceFeedbackState m_FFB;
  CTechnoChat m_TechnoChat;
  CStartHints m_StartHints;
  CTechnoChatTips m_Tips;
  SDamageTestState m_DamageTest;
  // The world's batch allocator, looked up at the first need: an aircraft keeps its world.
  mutable const IBatchAllocator* m_pBatchAllocator = nullptr;
  mutable bool m_bBatchAllocatorLooked = false;

  SMaintenanceState m_Maintenance;

  // Wall-clock start times (seconds) of force feedback and the technical chat.
  double m_dStartTimes[2] = {};

  // ---- Cockpit arguments and damage-state latches (aircraft/animation). ----
  void cockpitAnimationFirst(CQuickVector<SAnimationVal>& list);
  void cockpitAnimationSecond(CQuickVector<SAnimationVal>& list);
  void damageStateLatches(CQuickVector<SAnimationVal>& list);
  // The smoothing's share per step of "SmoothControlFactor": 1 (no lag) up to one step.
  double cockpitSmoothingRate() const;
  void smoothCockpitControls(double alpha);
  // Lists the draw arguments the cockpit tables read, once for the aircraft's engine count.
  void listCockpitReads();
  void engineGaugesAnimation(double alpha);
  void engineControlsAnimation();
  void cockpitClockAnimation();
  float bombDoorLamp() const;
  SCockpitSmoothing m_CockpitSmoothing;
  SCommandHints m_CommandHints;
  // The draw arguments the cockpit tables copy (first pass, engine gauges, engine controls, second
  // pass), for the engine count they were listed for.
  CDrawArgumentReads m_CockpitReads[4];
  // Their tables' rows as written, once the groups' entries are known.
  CCockpitRows m_CockpitRows[4];
  int m_iCockpitReadEngines = -1;
  // The damage latches' reads, for the era they were listed for, and the latches a step goes through.
  CDamageLatches m_DamageLatches;
  // The world the clock last asked for its mission host, and the answer: the cast costs more than the clock.
  const IObjectWorld* m_pClockWorld = nullptr;
  IMissionHost* m_pClockHost = nullptr;
  // ---- end ----

  // ---- Gunsight, aiming help, weapon indicators, control links, force feedback, goggles, oxygen
  // and cockpit vibration (aircraft/systems). ----
public:
  // The pilot-control step's gunsight buttons and axes; the presets of the range and base axes.
  void gunsightControl();
  void gunsightControl(const CPilotControls& controls);
  void reSetGunsightControl(bool reset, bool visor);
  const SAimingHelpRecord& getAimingHelpRecord() const { return m_AimingHelp; }
  // Each step with a player aboard; the command monitor reads the record.
  void aimingHelper();
  // The guns' and stores' data for the flight model's instruments: each step and at loading.
  void setWeaponInfoToAeroplaneInstruments();
  // The commanded-direction control writes its look-at point here.
  SAimingHelpRecord& getAimingHelpRecord() { return m_AimingHelp; }
  // Cockpit animation of the guns' counters and lamps; 0 or the reported code.
  std::int32_t gunBulletsDigitsCountersSimulate(int gun);
  std::int32_t cylindricalAmmoCounterAnimation(int gun, int argIndex, int counterSize);
  void gunReadyLampAnimation(int gun, int argIndex);
  void gunCockingLampAnimation(int gun, int argIndex);
  const SGunLamps& getGunLamps(int gun) const { return m_GunLamps[gun]; }
  // The force-feedback update period, read once per process from the settings store.
  static bool initFFB_updateRealTimePeriod();
  static double getFFB_updateRealTimePeriod();
  // The terrain shake's load and speed factors; false (both 0) without a positive mass.
  bool calcGLoadFactorAndSpeedFactor(double force, double speed, double fullLoadSpeed, double fullFactorSpeed,
                                     double loadLimit, double& load, double& speedFactor) const;
  float getOxygenSupply() override;
  void cockpitShakeSimulate(double dt);
  const SCockpitShake& getCockpitShake() const { return m_CockpitShake; }
  // The bombs and containers the instruments count on the holders.
  std::int32_t getInstrumentBombs() const { return m_iInstrumentBombs; }
  std::int32_t getInstrumentContainers() const { return m_iContainers; }

private:
  void gunsightButtons(const CPilotControls& controls);
  bool findAimingTarget(double& distance, CPhysicsBody*& target) const;
  bool solveGunAim(int gun, CPhysicsBody& target);
  void readControlLinksBlock(CFGREADER* block);
  void readControlSurfaceLinks(CFGREADER* block, int surface);
  void countGunsForInstruments();
  void countOrdnanceForInstruments();
  SAimingHelpRecord m_AimingHelp;
  SGunLamps m_GunLamps[MAX_GUNS];
  SCockpitShake m_CockpitShake;
  // The instruments' ordnance lists: holder index and its loaded flag; the bomb list's count is
  // negative until the first walk.
  std::vector<std::array<std::int32_t, 2>> m_BombList;
  std::vector<std::array<std::int32_t, 2>> m_RocketList;
  bool m_bOrdnanceListed = false;
  std::int32_t m_iContainers = 0;
  std::int32_t m_iInstrumentBombs = 0;
  // ---- end ----

  // ---- Gun and ammunition-counter animation (aircraft/animation/PlaneGunAnimation.cpp,
  // PlaneGunCounters.cpp). ----
public:
  // The animation state's gun step: every slot's arguments and the cockpit's counters.
  void gunsAnimation(CQuickVector<SAnimationVal>& list);

private:
  void gunArguments(CQuickVector<SAnimationVal>& list, int gun);
  void magazineArgument(CQuickVector<SAnimationVal>& list, int gun);
  void gunCounters(int gun);
  void cylindricalCounters(int gun, std::uint32_t mask);
  void cockingLamps(int gun, std::uint32_t mask);
  void readyLamps(int gun, std::uint32_t mask);
  void digitCounters(int gun, std::uint32_t mask);
  void gunCounterExtras(int gun, std::uint32_t mask);
  // Set by the digit counters of the types that light a lamp for it.
  bool m_LowAmmunition[MAX_GUNS] = {};
  // ---- end ----

  // ---- Flight and cockpit command controls (aircraft/systems/PlaneCommandControls.cpp) and the
  // state queries, flags and hooks (aircraft/systems/PlaneSystemQueries.cpp).
public:
  // Commanded-direction look-ahead, metres.
  static constexpr double LOOK_AT_DISTANCE = 5000.0;
  void gearFlapsAndBrakesControl();
  void gearFlapsAndBrakesControl(const CPilotControls& controls);
  void lightsControl();
  void lightsControl(const CPilotControls& controls);
  void adjustableStabilizerControl();
  void adjustableStabilizerControl(const CPilotControls& controls);
  // The trim axes take the trimmers' positions when forced or when a trimmer reset moved them.
  void checkReSetTrimmersControl(bool force);
  void checkReSetTrimmersControl(bool force, const CPilotControls& controls);
  void reSetAdjustableStabilizerControl();
  // Nobody flies the aircraft: triggers, releases and external forces go, trims and levers follow
  // the flight model.
  void releaseControls();
  // True while the pilot flies towards an attached target or the mouse-control camera's direction.
  bool commandedDirectionControl();
  void resetExternalForcesAndMoments();

  void getForwardDirection(Vec3f& out) const;
  void getHorizontalForwardDirection(Vec3f& out) const;
  float getPitchDeg() const;
  float getPitchRateDeg() const;
  // False when the world direction lies strictly inside a blind sector; true without sectors.
  bool isOutsideSectorLimits(const Vec3f& direction) const;
  bool getGearDownCommand() const;
  bool getOpenCanopyCommand() const;
  // The landing-lights (B) and navigation-lights (C) states.
  bool getAeroplaneFlagB() const;
  bool getAeroplaneFlagC() const;
  float getTurnOptimalCASAtAltitude(float altitude) const { return getOptimalTurnCASAtAltitude(altitude); }
  bool checkPriorityType() const { return m_iPriorityType < 3; }
  bool isPriorityType3or4() const { return m_iPriorityType == 3 || m_iPriorityType == 4; }
  float getRouteTime() const { return m_Options.m_fRouteTime; }
  // The store on the holder the cockpit instruments select, or null.
  CAttachedObject* getCurrentInstrumentRecord() const;
  // −1 for a colour above 4, 0 without a flare store.
  std::int32_t getFlareCount(std::int32_t colour) const;
  bool isEngineBurning(int engine) const;
  double getMaxFireAnimationValue() const;
  double getMaxEngineEffectValue() const;
  bool hasEmergency() const;
  bool getAuxFlag() const { return m_bPlayerAboard; }
  // The cockpit's gunsight mode; 0 without a flight model.
  std::uint8_t getGunsightMode() const;
  bool isGunSafetyLockMoving() const;
  bool hasCrewWithArmorArg();
  void setCrewArmorRequest(bool request) { m_bCrewArmorRequest = request; }
  bool isCrewArmorOn() const { return m_bCrewArmorOn; }
  // Command 20012 bit 2 once the request has held (or gone) for 3 s.
  void updateCrewArmor(double dt);
  // A null record or a clear flag clears the direction.
  void setAttachedTarget(bool attached, const double* direction);
  bool hasAttachedTarget() const { return m_bAttachedTarget; }
  // Kept, replicated as command 20013 and given to the flight model.
  void setWeaponMode(std::int32_t mode);
  std::int32_t getWeaponMode() const { return m_iWeaponMode; }

private:
  // Sends the azimuth and elevation of a world direction as the commanded yaw and pitch; a zero,
  // NaN or dead-ahead direction sends nothing. False for a zero or NaN direction.
  bool commandDirection(const double direction[3]);
  // LEAST (waits for the world's mouse-control flag; the operator's aim direction is ready): no
  // world holds the flag, so false without a direction.
  bool mouseControlDirection(double direction[3]) const;
  bool m_bAttachedTarget = false;
  double m_AttachedTargetDirection[3] = {};
  std::int32_t m_iWeaponMode = 0;
  bool m_bCrewArmorRequest = false;
  bool m_bCrewArmorOn = false;
  SWearTimer m_CrewArmor;
  // −1 not asked yet, else 0 or 1.
  std::int8_t m_iCrewWithArmorArg = -1;
  // The control step released the controls and nobody has flown the aircraft since.
  bool m_bControlsReleased = false;
  // ---- end ----

  // ---- Sounds (aircraft/sound): the step's collection and the sound variables. ----
public:
  // The step's collection of the sound state (the owner's step runs it after the effects pass).
  void setSound(double dt);
  void prepareSoundArguments(float step) override;
  // Every sound variable at its reset value (not 5004, 5147 or 5148), 5353 last.
  void allSoundsMute();
  std::int32_t setEnginesSound();
  // Sound variable id := value (flags 0), found through its hint.
  void setSoundVariable(std::int32_t id, float value);
  std::int32_t setShootingExternalSound();
  std::int32_t setShootingInternalSound();
  const SPlaneSoundRecord& getSoundRecord() const { return m_Sound; }

private:
  void collectFlightSounds(double dt);
  void collectGearSounds();
  void collectDamageSounds();
  void collectCockpitSounds();
  void collectEngineSounds(int engine, double dt);
  void engineControlSounds(int engine, double dt);
  bool controlChanged(int engine, int control, double value);
  void airflowSoundVariables(float step);
  void flightSoundVariables();
  void gunSoundVariables();
  void systemSoundVariables(float step);
  void engineSoundVariables(int engine, double rpmScale, double rpmLimit, double propLimit);
  void muteEngineSounds();
  double totalFuelFireIntensity() const;
  SPlaneSoundRecord m_Sound;
  // ---- end ----

  // ---- Engine, fuel-system, trail and smoke-generator effects (aircraft/effects). ----
public:
  // The step's effects pass (the owner's step runs it before the sounds).
  void fuelSystemEffects(double dt);
  // The engine smoke's shown value for its intensity and airflow; 0.
  static std::int32_t engineSmokeSimulation(bool airborne, double tas, double wind, double intensity, double& value,
                                            double dt);
  const SPlaneEffectsState& getEffectsState() const { return m_Effects; }
  // The loaded smoke-generator holders, found once; with their trails made, each one's command
  // state (2062..2067).
  void calcSmokeGeneratorBombholderlData();
  // The generators' trails at the level: made only in the first 3 s of life, placed behind their
  // holders while the flags say on.
  void createSmokeGeneratorTrailsEffects(float level, const bool active[3], const std::int32_t holders[3]);
  // A holder index 0..99 whose holder carries a smoke generator of kind 1..6.
  bool isSmokeGeneratorHolder(std::int32_t holder) const;

private:
  void shareEffectIds();
  void smokeGeneratorLevel(double dt);
  double contrailFactor(double dt);
  void groundTrailSurface();
  void placeGroundTrail();
  // Lets the ground trail go when one is held (the aircraft's release).
  void releaseGroundTrail();
  void enginesEffects(double dt);
  void radiatorEffects(bool airborne, bool oil, double dt);
  double calcFireOffRate() const;
  void oldFuelSystemEffects(double dt);
  void newFuelSystemEffects();
  double calcSideSlipRate() const;
  void updateFireConsequences(double dt);
  void checkFuelTanksExplosions();
  SPlaneEffectsState m_Effects;
  // ---- end ----
};
} // namespace SimulationSystem
