#pragma once
// A gun mount read from its configuration: gunner positions with their movement axes, guns linked
// to the positions that fire them, hatch and window, sights, flares, sway generators, attack
// distances and the gunner's posture values the turret controllers read and set.
#include "interfaces/registry/CommonRecord.h"
#include "cameras/VisorCameraCarrier.h"
#include "crew/CrewEjector.h"
#include "crew/character/VisorController.h"
#include "effects/debris/TrashSpawner.h"
#include "objects/Controlled.h"
#include "objects/DamageGroups.h"
#include "objects/Deviator.h"
#include "objects/FlareStore.h"
#include "turrets/TurretGeometry.h"
#include "turrets/TurretsGun.h"
#include "vehicles/TankTurret.h"

#include <array>
#include <memory>
#include <map>
#include <vector>

namespace MissionManagerSpace
{
class CPhysicsRandom;
}

namespace SimulationSystem
{
class CTurret;
class CTurretRiffle;

// The mission's physics sequence, or a process-wide one without a mission.
MissionManagerSpace::CPhysicsRandom& physicsRandom(IObjectWorld* world);
// One aim drift value (0.002 .. 0.004) from the next state of the mission's physics sequence.
float drawAimDrift(MissionManagerSpace::CPhysicsRandom& random);

struct SGunAnimation
{
  std::int16_t m_FireArg = -1;
  std::int16_t m_CockingArg = -1;
};

// One movement axis of a gunner position; value and rest value are 0..1 over the sector.
class CTurretsAxis
{
public:
  explicit CTurretsAxis(CTurret* turret = nullptr);

  // A "Joint" block; localRotation is clear only for the first axis of a position of a turret
  // that turns itself with it.
  void read(CFGREADER* block, bool localRotation);
  // Rebuilds the frames for the present value.
  void setValue();
  // The frames' parts that do not turn: the point's offset, the fourth row and column.
  void layFrames();
  // The sine and cosine of the angle carried to a new angle: a short turn by the sum formulas,
  // anything else, and every so often, afresh.
  void turnTo(double angle);
  double angle() const { return m_dMin + (m_dMax - m_dMin) * m_dValue; }
  // The frame axis (0, 1 or 2) a direction lies along, its other two components 0; -1 for any other.
  static std::int32_t frameAxisOf(const Math::Vector<3, double>& axis);
  // Radians from the rest value.
  double offset() const { return (m_dMax - m_dMin) * (m_dValue - m_dRestValue); }
  bool hasPowerDrive() const { return m_bHaveHydraulicControl || m_bHaveElectroControl || m_bHaveSelfPowered; }
  // rad/s after the drive, damage, power and tilt of the turret.
  double getEffectiveSpeed() const;
  bool isManuallyDriven() const;
  bool isOverInclined() const;
  // Hysteresis of the hand drive: set below half the hand speed, cleared above it.
  void updateSlowFlag(float speed);
  // Moves the value by a clamped speed command over dt; false when it did not move.
  bool move(double command, float dt);

  Matrix4d m_LocalMatrix{};
  Matrix4d m_RotationMatrix{};
  Matrix4d m_WorldMatrix{};
  // The angle the frames stand for (rad), its sine and cosine, and the short turns since they were
  // last worked out afresh.
  double m_dFrameAngle = 0.0;
  double m_dFrameSin = 0.0;
  double m_dFrameCos = 1.0;
  std::int32_t m_iShortTurns = 0;
  // The last short turn and its sine and cosine.
  double m_dStepTurn = 0.0;
  double m_dStepSin = 0.0;
  double m_dStepCos = 1.0;
  // The last move's speed, the sector's width and the value per second of full command they give.
  double m_dStepSpeed = 0.0;
  double m_dStepRange = 0.0;
  double m_dValuePerShare = 0.0;
  double m_dMin = 0.0; // rad
  double m_dMax = 0.0; // rad
  double m_dSightMin = 0.0; // degrees
  double m_dSightMax = 0.0; // degrees
  double m_dValue = 0.0;
  double m_dAngularSpeed = 0.0; // rad per second
  double m_dManualAngularSpeed = 0.0;
  double m_dMaxInclineAngle = 0.0;
  double m_dPrecisionAngle = 0.0;
  std::int32_t m_iAnimationArgNum = 0;
  std::int32_t m_iAnimationArgComNum = 0;
  std::int32_t m_iControlAnimationArgNum = 0;
  std::int32_t m_iManualControlAnimationArgNum = 0;
  float m_fAnimationArgMin = 0.0f;
  float m_fAnimationArgMax = 0.0f;
  bool m_bIsCycled = false;
  bool m_bLocalRotation = true;
  bool m_bHasAimingStep = false;
  bool m_bNetworkSend = true;
  double m_dAimingStep = 5.0;
  double m_Point[4] = {0.0, 0.0, 0.0, 1.0};
  Math::Vector<3, double> m_Axis{0.0, 1.0, 0.0};
  // The frame axis (0, 1 or 2) m_Axis lies along, -1 for any other direction; set with m_Axis.
  std::int32_t m_iFrameAxis = 1;
  // 1 or 2; any other value is kept and gives the axis no movement sound.
  std::int32_t m_iSoundNumber = 1;
  double m_dRate = 0.0;
  double m_dRestValue = 0.0;
  std::int32_t m_iNextLinkedId = -1;
  std::int32_t m_iPrevLinkedId = -1;
  bool m_bLinkedAligned = false;
  bool m_bSlow = false;
  bool m_bDependFromPrevious = false;
  bool m_bHaveManualControl = true;
  bool m_bHaveElectroControl = false;
  bool m_bHaveHydraulicControl = false;
  bool m_bHaveSelfPowered = false;
  bool m_bGunMovement = false;
  bool m_bNoMoveFar = false;
  CTurret* m_pTurret;

  bool hasSound() const { return m_iSoundNumber == 1 || m_iSoundNumber == 2; }
  // The main, common and two control arguments (TurretAnimation.cpp).
  void getAnimationState(CPhysicsBody::CCommandMap& arguments) const;
};

class CTurretsPos
{
public:
  // The gunner figure's argument ids in their fixed order.
  enum EArg
  {
    ARG_SWITCH,
    ARG_ROTATION,
    ARG_DISPL_X,
    ARG_DISPL_Y,
    ARG_DISPL_Z,
    ARG_FIRST,
    ARG_SECOND,
    ARG_ROTATION_Z,
    ARG_COUNT
  };

  explicit CTurretsPos(CTurret* turret = nullptr) : m_pTurret(turret) {}

  // A "TurretsPos" block; localPosRot: the turret turns itself with the first axis.
  void read(CFGREADER* block, bool localPosRot);
  // Every axis within angle (rad) of its rest value.
  bool isAimSettled(float angle) const;
  // The gunner's stance point and forward direction (world) by sit amount and death fade; false
  // without axes or an attach joint among them (TurretPose.cpp).
  bool getBotStance(Math::Vector<3, double>& point, Math::Vector<3, double>& forward) const;
  // True without an aim sector; else whether the world direction lies in it.
  bool isInAimSector(const Math::Vector<3, double>& direction) const;
  // Speed commands into axis values, the matrix chain, the seat and the kept user direction.
  void update(float dt);
  void updateSeat(float dt);
  // The gunner figure's argument ids with their neutral values; the map is cleared first.
  void registerControlDefaults(std::map<std::int32_t, float>& defaults) const;
  // The axes' arguments, the position move and the seat (TurretAnimation.cpp).
  void getAnimationState(CPhysicsBody::CCommandMap& arguments) const;
  const Matrix4d& getWorldGunMatrix() const { return m_WorldGunMatrix; }
  const Matrix4d& getWorldMatrix() const { return m_WorldMatrix; }
  // Null for an index out of range.
  CTurretsAxis* getAxis(int index);
  // The kept user direction when the position keeps one and one is stored, else the default.
  const Math::Vector<3, double>& getAimDirection(std::uint8_t* kept) const;
  const std::array<std::int32_t, ARG_COUNT>& getArgIds() const { return m_ArgIds; }
  const Matrix4d& getLocalFrame() const { return m_LocalMatrix; }
  const Math::Vector<3, double>& getSightPosition() const { return m_SightPosition; }
  bool isStandingPos() const { return m_DefaultPos; }
  bool isSeatedPos() const { return m_IdlePos; }
  bool hasAimPoint() const { return m_bHasKeptDirection; }
  void setAimPoint(bool has) { m_bHasKeptDirection = has; }
  std::vector<CTurretsAxis>& getAxes() { return m_Axes; }
  const std::vector<CTurretsAxis>& getAxes() const { return m_Axes; }
  const std::vector<int>& getGuns() const { return m_Guns; }
  void addGun(int index) { m_Guns.push_back(index); }
  const std::vector<SGunAnimation>& getGunAnimations() const { return m_GunAnimations; }
  std::int32_t getBotAnimatorIndex() const { return m_iBotAnimatorIndex; }

  float m_CamDisplacement[3] = {};
  std::int16_t m_FireLightArg = 0;
  bool m_bHMDSingleEye = false;
  float m_fReloadDelay = 0.3f;
  // Switch, rotation, displacement x, y, z, first, second, rotation z.
  std::array<std::int32_t, ARG_COUNT> m_ArgIds{21000, 22001, 22006, 22007, 22005, 22002, 22003, 22012};
  float m_fBotRotationValueZ = 0.5f;
  std::int32_t m_iBotHeadVertAnimArg = 22011;
  std::int32_t m_iBotHeadHorizAnimArg = 22010;
  float m_fBotMaxFirstAngle = 0.0f; // rad
  float m_fBotMinFirstAngle = 0.0f;
  float m_fBotMaxSecondAngle = 0.0f;
  float m_fBotMinSecondAngle = 0.0f;
  float m_fFirstToSecondInterp = 1.0f;
  float m_fLastSitAmount = 0.0f;
  std::int32_t m_iSeatArg = -1;
  float m_fSeatValue = 1.0f; // 0 up at the gun, 1 down
  float m_fSeatRate = 0.0f;
  float m_fSeatUpTime = 1.0f;
  float m_fSeatDownTime = 2.0f;
  bool m_bLockTurretCamera = false;
  bool m_bLockVisorCamera = false;
  CTurret* m_pTurret;
  float m_AimSector[4] = {}; // rad
  Matrix4d m_LocalMatrix{};
  Matrix4d m_WorldMatrix = Matrix4d::identity();
  Matrix4d m_WorldGunMatrix = Matrix4d::identity();
  std::vector<CTurretsAxis> m_Axes;
  std::vector<double> m_SpeedCommands;
  std::vector<SGunAnimation> m_GunAnimations;
  std::int32_t m_iPosMoveArg = -1;
  float m_fBlend = 0.0f;
  std::int32_t m_BotJoints[3] = {-1, -1, -1}; // attach, first and second animation joints
  Math::Vector<3, double> m_Position{};
  float m_fTransitionStandPower = 1.0f;
  float m_fTransitionDeadPower = 1.0f;
  Math::Vector<3, double> m_RelativeBotStand{};
  Math::Vector<3, double> m_RelativeBotSit{};
  Math::Vector<3, double> m_RelativeBotDead{};
  Math::Vector<3, double> m_DefaultDirection{-1.0, 0.0, 0.0};
  Math::Vector<3, double> m_SightPosition{};
  bool m_DefaultPos = false;
  bool m_IdlePos = false;
  bool m_bKeepUserDirection = false;
  bool m_bHasKeptDirection = false;
  Math::Vector<3, double> m_KeptDirection{};
  bool m_bLocalGunner = false;
  std::int32_t m_iBotAnimatorIndex = 0;

private:
  void keepUserDirection();

  std::vector<int> m_Guns;
};

// The hatch (canopy) and the window of a turret; their motion belongs to the update.
struct STurretOpening
{
  CTurret* m_pOwner = nullptr;
  std::uint8_t m_OpenRequest = 0;
  bool m_bAuto = true;
  bool m_bFixed = false;
  float m_fValue = 1.0f;
  float m_fPreviousValue = 1.0f;
  float m_fTravelTime = 2.0f;
  std::int32_t m_iLockSoundMask = 9;
  // Hatch only.
  float m_fParentOpenValue = 0.95f;
  float m_fRemoveDelay = -1.0f;
  float m_fRemoveTimer = -1.0f;
  // Window only: the steps of the carrier after which an aligned window opens again, -1 at start.
  bool m_bOpenByDefault = false;
  std::int32_t m_iHoldTimer = -1;

  // The common keys: auto, time, lock sound mask, open by default and fixed, by their names.
  void read(CFGREADER* config, CTurret* owner, const char* const keys[5]);
};

// The owner and its traverse damage groups, null when the turret has none.
class CTurretMovementData
{
public:
  virtual ~CTurretMovementData() = default;

  // How fast an axis with these drives may turn (0..1) and whether at its hand speed.
  float getDriveFactor(bool hydraulic, bool electric, bool manual, bool selfPowered, bool gunMovement,
                       bool& useManualSpeed) const;
  // Main, turn and gun bytes (life, bit 7 recently hit) and the manual-drive direction flags of
  // the current position; false without one.
  bool packDriveState(std::uint8_t bytes[3], std::uint8_t& flags) const;
  bool isMainTurnIntact() const;
  bool isTurretTurnIntact() const;
  // The carrier's power bits (command 20011 of the parent), 0 without a parent.
  std::int32_t getPowerBits() const;
  bool hasParent() const;
  // Radians from upright.
  double getTilt() const;

  CTurret* m_pOwner = nullptr;
  SDamageGroup* m_pTurnMain = nullptr;
  SDamageGroup* m_pTurn = nullptr;
  SDamageGroup* m_pGunTurn = nullptr;
};

// The crew's radio goes through the mission, above the turrets: it installs the sender.
using TurretRadioSender = void (*)(IObjectWorld* world, const char* phrase, std::int32_t speaker);
void setTurretRadioSender(TurretRadioSender sender);
void sendTurretRadio(IObjectWorld* world, const char* phrase, std::int32_t speaker);

// Speaks the crew's radio phrases; a bit per phrase once said.
class CTurretRadioSpeaker
{
public:
  static constexpr std::uint64_t SAID_WOUNDED = 1u << 1;
  static constexpr std::uint64_t SAID_DAMAGED_GUN = 1u << 2;

  explicit CTurretRadioSpeaker(CTurret* turret) : m_pTurret(turret) {}
  virtual ~CTurretRadioSpeaker() = default;
  // Wounds and a damaged gun, each once in the turret's life.
  void update();

  std::uint64_t m_uSaid = 0;
  CTurret* m_pTurret;
};

struct STurretSight
{
  SDamageGroup* m_pGroup = nullptr;
  float m_fValue = 0.0f;
};

class CTurret : public CControlled,
                public CDamageGroups,
                public CTurretMovementData,
                public CVisorController,
                public CTrashSpawner,
                public CVisorCameraCarrier,
                public CCrewEjector,
                public ITankTurret
{
public:
  static constexpr int MAX_SIGHTS = 8;
  static constexpr std::size_t TARGETING_SCRIPT_SIZE = 2048;
  static constexpr std::size_t FLARE_PATH_SIZE = 80;
  // Published each step: the current position, the sit amount and the pending position.
  static constexpr std::int32_t COMMAND_POSITION = 20008;
  static constexpr std::int32_t COMMAND_SIT_AMOUNT = 20009;
  static constexpr std::int32_t COMMAND_PENDING_POSITION = 20010;
  static constexpr float AIM_DRIFT_PERIOD = 5.0f;
  static constexpr std::int32_t COMMAND_DAMAGE_SETTINGS = 2000;
  static constexpr std::int32_t COMMAND_PARENT_STATE = 20012;
  static constexpr std::size_t GUN_STATUS_BYTES = 48;
  static constexpr std::int32_t MAX_STATUS_GUNS = 8;
  static constexpr std::int32_t MAX_STATUS_SETS = 8;
  static constexpr std::size_t STATUS_REPORT_BYTES = 416;
  static constexpr std::int32_t OUT_STATUS_REPORT = 60;
  // The turret's info flags tell every machine about its gunner.
  static constexpr std::int32_t INFO_GUNNER_HUMAN = 0x1;
  static constexpr std::int32_t INFO_GUNNER_ALIVE = 0x8;

  // The oxygen provider is a virtual base: the most derived class builds the one there is.
  CTurret(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CTurret() override;

  // The body's step; the damage groups' own update stays reachable through CDamage.
  using CControlled::update;
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void simulate(float step) override;
  // The self-powered drive keeps running for a while after the gunner stops aiming.
  void updateSelfPowered(float dt);
  bool isSelfPoweredOn() const { return m_bPowered; }
  float getPowerTimer() const { return m_fPowerTimer; }
  float getPowerLevel() const { return m_fPowerLevel; }
  // The frame sector limits are read in: the attach site on the parent for a turret that turns
  // itself, else the turret's own.
  Matrix4d getFrameMatrix() const;
  // The position a pending change leads to, -1 when there is none.
  std::int32_t getTargetPos() const;
  float getPositionBlend() const { return m_fPositionBlend; }
  // Gun status records (GUN_STATUS_BYTES each) of the first guns, at most maxCount; their count.
  std::int32_t getGunStatus(std::uint8_t* records, std::int32_t maxCount);
  // Out-message 60 when the parent is controllable.
  void sendStatusReport();
  // The ammunition kinds of the turrets before this one on the root body.
  void countSiblingAmmunitionKinds();
  std::int32_t getAmmunitionKindOffset() const { return m_iAmmunitionKindOffset; }
  // The gunner is controlled on this machine.
  bool isGunnerLocal() const;
  // Stops every firing gun once for the present loss of the crew.
  void ceaseFireOnCrewLoss();
  // Renews the aim drift every 5 s from the mission's physics sequence.
  void updateAimDrift(float dt);
  std::int32_t getCrewPose() const override { return m_iBotAnimatorIndex; }
  CDamage* getDamage() override { return this; }

  // Network image, animation and sound arguments (TurretNetImage.cpp, TurretAnimation.cpp,
  // TurretSoundArgs.cpp).
  // A LocalPosRot turret's pose turned about its position's pivot, on the attach site.
  void initNetState(SWorldState& state) override;
  // Sway and flare store; on a replica the flare launches of command 2060.
  void preProcessNetworkData(float step) override;
  // A replica's position state, seats, guns, sounds and set selection from the owner's commands.
  void simulateNetImage(float step) override;
  // Status commands 0, 2, 3, 4, 5.. and 21.. of the current position's first four guns.
  void publishGunState();
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  // The guns' and positions' arguments through one map (current position last), then fire lights.
  void collectPositionAnimationState(CQuickVector<SAnimationVal>& list) const;
  void appendFireLightArgs(CQuickVector<SAnimationVal>& list) const;
  void receiveNetArguments(CCommandMap& arguments) override;
  void prepareSoundArguments(float step) override;
  void updateGunSounds(float dt);
  void updateHatchSounds();
  void updateWindowSounds();
  // Owner mode takes the axes' own rates; a replica the rifle's rates and the drive flags byte.
  void updateMovementSounds(float dt, bool ownerMode, std::uint8_t driveFlags, double yawRate, double pitchRate);
  std::int16_t getReceivedFlareCounter() const { return m_iReceivedFlareCounter; }
  // The last 2060 colour received (-1..8), -1 before one.
  std::int32_t getReceivedFlareColour() const { return m_iReceivedFlareColour; }
  std::int32_t getReceivedFlareLaunches() const { return m_iReceivedFlareLaunches; }
  float getFlareHatchValue() const { return m_fFlareHatchValue; }
  // The sway generators' outputs, -1..1: gun direction, side, the gunner's direction and side.
  float m_SwayValues[4] = {};

  // Hatch, window and flares (TurretHatch.cpp, TurretFlares.cpp); gunner pose, sway and sighting
  // (TurretPose.cpp).
  void updateHatch(float dt);
  void updateWindow(float dt);
  // The pre-eject hatch request, then the canopy and window openings the body publishes.
  void updateCanopyState();
  // The flare store's tick, the gunner's spent flares and the flare hatch.
  void updateFlares(float dt);
  void trackGunnerFlares();
  // A flare the gunner spent waits here until a launch succeeds.
  void updatePendingFlare(float dt);
  bool launchFlare(std::int32_t colour);
  std::int16_t getFlareCounter() const { return m_iFlareCounter; }
  std::int32_t getPendingFlareColour() const { return m_iPendingFlareColour; }
  void updateSway(float dt);
  // The gunner figure's arguments into the control defaults.
  void updateBotPose();
  void setGunSightAxes(float distance, float yaw);
  // The gunner's look direction, the aiming report (out-message 7) of a gunner controlled here and
  // the direct-control aim (TurretSighting.cpp).
  void updateSighting();
  const Vec3d& getHeadLookDirection() const { return m_HeadLookDirection; }
  // A player's gunner aiming along his view stores the view here, in world axes.
  void setHeadLookDirection(const Vec3d& direction) { m_HeadLookDirection = direction; }
  static constexpr std::int32_t COMMAND_FLARE_LAUNCHES = 20006;
  static constexpr std::int32_t OUT_AIMING_REPORT = 7;
  static constexpr std::int32_t CONTROL_DIRECT_AIM_SIDE = 347;
  static constexpr std::int32_t CONTROL_DIRECT_AIM_UP = 348;

  // Permissions, line of fire and attack distances (TurretPermissions.cpp).
  bool isAimingAllowed() const;
  // The seat's aiming permission is the turret's.
  bool allowsCrewAiming() const override { return isAimingAllowed(); }
  bool mustStopAiming() const;
  bool isTurretCameraDenied() const;
  // The current position may aim and fire now.
  bool isPositionReady();
  // Whether the current gun clears the parent; tested every 11th step, false before the first test.
  bool isLineOfFireClear();
  bool isVisorUsable();
  bool isSightUsable() const;
  float getAttackDistance(bool air, bool ground) const;
  const CTurretsPos* getCurrentPos() const;
  // As a tank's turret: the current position's forward axis and its aim, a kept one as a target.
  CTurret* getTurret() override { return this; }
  bool getGunAim(Vec3d& forward, Vec3d& aim, bool& target) const override;
  // Null out of range.
  CTurretsPos* getPos(int index);
  std::int32_t getPosCount() const { return std::int32_t(m_Positions.size()); }
  std::int32_t getPosGunCount() const;
  // False as soon as a gun of the position has at most minRounds rounds of limited ammunition.
  bool posGunsHaveRounds(std::int32_t minRounds, int posIndex);
  bool anyPosKeepsUserDirection() const;
  void clearAimPoints();
  bool isTurretCameraLocked() const;
  // 1-based among the attached turret cameras, 0 when the body is none of them.
  std::int32_t getTurretCameraIndex(const CPhysicsBody* body) const;

  // Enabling, sound variables and body links (TurretLinks.cpp, TurretSound.cpp).
  void setEnabled(bool enabled) override;
  void initSound() override;
  void setParent(CPhysicsBody* parent) override;
  void clearParent(CPhysicsBody* parent) override;
  bool attachChild(CPhysicsBody* child, std::int32_t site) override;
  void detachChild(CPhysicsBody* child) override;
  void onCommandChanged(std::int32_t base, std::int32_t id, float value, float delta) override;
  void receiveObjectMessage(std::int32_t sender, const SObjectMessage& message) override;
  CTurretRiffle* getRifle() const { return m_pRifle; }
  const std::vector<CPhysicsBody*>& getTurretCameras() const { return m_TurretCameras; }

  // Damage, crew state and crew services (TurretDamage.cpp, TurretCrewState.cpp).
  // MT_ARMOR, or MT_METAL on an aircraft; a damage group's material for the hit node wins; on an
  // aircraft its in-flight variant.
  std::int32_t getHitMaterial(const Collision::CConvex* part, const double point[3]) override;
  float evaluateHealth() override;
  // The groups take hits only with the damage mode set; else the plain damage, and no result.
  SHitResult processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                        const double point[3], const float normal[3], const float velocity[3],
                        std::int32_t key) override;
  void applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                      const Collision::CConvexInstance* convex, const double bodyPoint[3],
                      const float normal[3]) override;
  // The body's crew record, then the guns' damage and fills, the health and the gunner's rounds.
  void writeCrewState(CMemStream& stream) override;
  // A record that does not parse whole changes nothing; an owned turret takes none.
  void readCrewState(CMemStream& stream) override;
  // A replica reads the record its owner sent on the crew-state channel.
  bool parse(CNetPacket* packet) override;
  // The gas the crew breathes is the vehicle's; the turret adds its own guns' rates.
  float getPoisoningLevel() override;
  float getPoisoningRate() override;
  float getRecoveryRate() override;
  float getVentilation() override;
  int addGunGas(void* source, float amount) override;
  // The visor cameras run while the local gunner sits in with the canopy below 0.3 open.
  void updateVisorCameras();
  bool isVisorCameraBarred() const;
  bool isVisorCameraLocked() const;
  // A dead turret's children with common-object damage die with it, when the keys say so.
  void killChildrenOnDeath();

  // The turret's own operations, in table order.
  virtual void pullTrigger(bool pulled);
  virtual void pullSecondTrigger(bool pulled);
  virtual void reloadGuns();
  virtual void toggleSafetyLock();
  // -1 asks for the next position.
  virtual void requestPosition(std::int32_t index);
  virtual void selectNextGun();
  virtual void switchAmmunition();
  // The distance at which a target of the object type is attacked, by the type's class.
  virtual float getAttackDistanceForType(std::int32_t type) const;

  // Positions.
  CTurretsPos* getCurrentPos();
  // The gunner figure's argument id of the current position, 0 without positions.
  std::int32_t getPosBotArg(CTurretsPos::EArg arg);
  bool isHMDSingleEye();
  const std::vector<CTurretsPos>& getPositions() const { return m_Positions; }
  std::int32_t getCurrentPosIndex() const { return m_iCurrentPos; }
  std::int32_t getPendingPos() const { return m_iPendingPos; }
  bool hasStandingPos() const { return m_HasDefaultPos; }
  bool hasSeatedPos() const { return m_HasIdlePos; }
  bool isSeatedRequested() const { return m_GoIdleRequest; }
  bool isStandingRequested() const { return m_GoDefaultRequest; }
  void requestSeatedPos(bool request) { m_GoIdleRequest = request; }
  void requestStandingPos(bool request) { m_GoDefaultRequest = request; }
  bool anyPosHasAimPoint() const;
  const std::map<int, std::vector<std::int32_t>>& getPositionGuns() const { return m_PositionGuns; }

  // Guns.
  std::size_t getGunCount() const { return m_Guns.size(); }
  CTurretsGun* getGun(int index);
  // The index-th gun of the current position, or null.
  CTurretsGun* getPosGun(int index);
  void selectNextGunAll();
  std::int32_t getSelectedGun() const { return m_iSelectedGun; }
  void setSelectedGun(std::int32_t gun) { m_iSelectedGun = gun; }
  void setLimitAmmo(bool limited);
  // Every gun's ammunition sets from the turret's block "ammunition<n>"; false when it is missing.
  bool applyAmmunitionPreset(std::int32_t preset);
  // The crew's reload order for the selected gun (all guns when none is).
  void orderReload();
  void unloadPosGun(int index);
  bool isNeedToReArm();
  void updateReArm(float dt);
  bool isReArming() const { return m_bReArming; }
  std::int32_t getTurretType() const { return m_TurretType; }
  CTurretRadioSpeaker& getRadioSpeaker() { return m_RadioSpeaker; }
  bool posHasAmmo(std::int32_t set, bool exact);
  std::int32_t countRemainingRounds();
  std::int32_t getPosGunRounds(int index, std::int32_t set);
  float getPosMaxHeat();
  // The guns of the current position stepped on the owner, or replayed on a replica.
  void simulateGuns(float dt);
  // The parent's command naming the ammunition preset of its turrets; presets above the bound are
  // refused.
  static constexpr std::int32_t PRESET_COMMAND = 20007;
  static constexpr std::int32_t MAX_PRESET = 127;
  // A crew radio phrase said by the turret's crew member when he can speak.
  void speakForCrew(const char* phrase);
  bool isAutoRecharge() const { return m_AutoRecharge; }
  // The visor controller asks whether the visor is usable.
  bool isVisorActive() override { return isVisorUsable(); }
  bool isStopIfAimingProhibited() const { return m_StopIfAimingProhibited; }

  // Hatch and window.
  void setHatchOpen(bool open);
  void setWindowOpen(bool open);
  // Above half open.
  bool isHatchOpen() const { return m_Hatch.m_fValue > 0.5f; }
  // Above half open.
  bool isWindowOpen() const { return m_Window.m_fValue > 0.5f; }
  const STurretOpening& getHatch() const { return m_Hatch; }
  const STurretOpening& getWindow() const { return m_Window; }

  // Gunner.
  float getStandDuration() const { return m_fStandDuration; }
  float getSitDuration() const { return m_fSitDuration; }
  float getPreEjectDuration() const { return m_fPreEjectDuration; }
  float getSitAmount() const { return m_fSitAmount; }
  void setSitAmount(float amount) { m_fSitAmount = amount; }
  // 0 while the gunner is fit, rising to 1 once he is lost.
  float getGunnerDeathFade() const { return m_fGunnerDeathFade; }
  // The value stored for a control or argument id, 0 when none is.
  float getControlDefault(std::int32_t id) const;
  const Math::Matrix<4, float>& getCameraMatrix() const { return m_LocalSightMatrix; }

  // Sight, visor and aim.
  float getGunSightDistance() const { return m_fGunsightDistance; }
  float getGunSightYaw() const { return m_fGunsightYaw; }
  float getSightStartDistance() const { return m_GunSightAxisDefaults[0]; }
  float getSightStartYaw() const { return m_GunSightAxisDefaults[1]; }
  float getSightResetTime() const { return m_fSightReset; }
  void setSightResetTime(float seconds) { m_fSightReset = seconds; }
  std::uint8_t getVisorFlags() const { return m_VisorFlags; }
  float getVisorPitch() const { return m_fVisorPitch; }
  float getVisorYaw() const { return m_fVisorYaw; }
  // The direct aim, in the parent's frame.
  const Vec3f& getAimDirection() const { return m_DirectAimDirection; }
  // The direct aim in world axes, as the aiming takes it: turned with the parent.
  Vec3f getWorldAimDirection() const;
  // "directcontrol" and the setting input\turrets_dc.
  bool isDirectControlActive() const;
  // Steps an aim along the view is held; 0 holds none.
  std::int32_t getAimRefreshPeriod() const { return m_iDefaultTimeout; }

  // Configuration values the later steps use.
  const char* getTargetingScript() const { return m_TargetingScript.data(); }
  const char* getFlarePath() const { return m_FlarePath.data(); }
  float getAttackDistance() const { return m_fAttackDistance; }
  float getAttackDistanceGround() const { return m_fAttackDistanceGround; }
  float getAttackDistanceAir() const { return m_fAttackDistanceAir; }
  float getAimDrift(int i) const { return i == 0 ? m_fAimDriftPrevious : m_fAimDrift; }
  float getReArmRate() const { return m_fReArmRate; }
  float getFlareHatchTime() const { return m_fFlareHatchTime; }
  float getDirectAimSpeed() const { return m_fDirectAimSpeed; }
  const std::vector<std::array<float, 4>>& getSectorLimits() const { return m_SectorLimits; }
  const std::map<int, std::int32_t>& getAxisCommandMap(int i) const { return m_AxisCommandMaps[i]; }
  const STurretSight* getSights(int& count) const;
  bool hasSelfPowered() const { return m_HasSelfPowered; }
  // Steps left before the state flags clear after a human gunner left; -1 off.
  std::int32_t getStateFlagCountdown() const { return m_iStateFlagCountdown; }
  float getCollimatorHide() const { return m_fCollimatorHide; }
  bool isPositionChanging() const { return !m_bNoChangeInProgress; }
  SFlareStore* getFlareStore() const { return m_pFlareStore.get(); }
  SMoveDeviator* getMoveDeviator() const { return m_pMoveDeviator.get(); }
  SMoveDeviator* getBotMoveDeviator() const { return m_pBotMoveDeviator.get(); }
  bool scriptSpawnTrash(std::int32_t key) { return spawnByKey(key); }

private:
  void changePosition(float dt);
  void updatePositions(float dt);
  void updateGunStatusEvents();
  // The parent's command of the id into the turret's own; an absent one as 0 unless onlyPresent.
  void copyParentCommand(std::int32_t id, bool onlyPresent);
  void updateCrewLoss();
  // The gunner's alive and human bits in the turret's info flags.
  void publishGunnerInfo();
  void updateGunDamage();
  // Command 1 of a turret on a platform: the drive state every fifth step.
  void publishDriveState();
  void finishPositionChange();
  std::int32_t firstMarkedPos(bool idle) const;
  void readTurretKeys(CFGREADER* config);
  void readPositions(CFGREADER* config);
  void readGuns(CFGREADER* config);
  void readFlares(CFGREADER* config);
  void readDeviators(CFGREADER* config);
  void readAttackDistances(CFGREADER* config);
  void readSights(CFGREADER* config);
  void makeCurrent(std::int32_t index);

  std::int32_t m_iStateFlagCountdown = -1;
  Math::Matrix<4, float> m_LocalSightMatrix{};
  float m_fGunnerDeathFade = 0.0f;
  float m_fCollimatorHide = 1.0f;
  std::int32_t m_iColimatorHideArg = 0;
  std::int32_t m_iDamageArg = 0;
  bool m_bLocalPosRot = false;
  bool m_bDirectControl = false;
  float m_fMaxDamageArgValue = 1.0f;
  float m_AimAngleLimit[2] = {};
  float m_fAimAngleLimitInForce = 0.0f;
  mutable CCommonRecord<int> m_DirectControlSetting{"input\\turrets_dc", 0};
  CCommonRecord<float> m_AngleLimitSetting{"input\\turrets_angle_limit", 0.0f};
  STurretOpening m_Hatch;
  STurretOpening m_Window;
  std::unique_ptr<SMoveDeviator> m_pMoveDeviator;
  float m_SwayCoefficients[5] = {0.3f, 0.05f, 0.3f, 0.05f, 1.0f};
  std::unique_ptr<SMoveDeviator> m_pBotMoveDeviator;
  float m_BotSwayCoefficients[5] = {0.3f, 0.15f, 0.3f, 0.15f, 1.0f};
  float m_fGunsightDistance = 0.0f;
  float m_fGunsightYaw = 0.5f;
  std::int32_t m_iGunSightDistanceArg = 0;
  std::int32_t m_iGunSightYawArg = 0;
  float m_GunSightAxisDefaults[2] = {0.0f, 0.5f};
  Vec3f m_DirectAimDirection{1.0f, 0.0f, 0.0f};
  float m_fDirectAimPower = 3.0f;
  float m_fDirectAimSpeed = 0.1f;
  bool m_bDenyDisabledTurretCamera = false;
  std::int32_t m_iFlareHatchArg = 32;
  float m_fFlareHatchTime = 1.0f;
  Vec3f m_FlareDir{};
  Vec3f m_FlarePos{};
  std::array<char, FLARE_PATH_SIZE> m_FlarePath{};
  std::unique_ptr<SFlareStore> m_pFlareStore;
  bool m_bFlareDisabled = false;
  bool m_bTurnParentForAim = false;
  float m_fStandDuration = 1.0f;
  float m_fSitDuration = 1.0f;
  float m_fPreEjectDuration = 1.0f;
  CTurretRadioSpeaker m_RadioSpeaker{this};
  STurretSight m_Sights[MAX_SIGHTS];
  std::int8_t m_iSightCount = 0;
  float m_fAIStartAimErrModifier = 1.0f;
  float m_fAIAimDelayModifier = 1.0f;
  float m_fSitAmount = 1.0f;
  std::vector<CTurretsPos> m_Positions;
  std::vector<std::unique_ptr<CTurretsGun>> m_Guns;
  std::map<int, std::vector<std::int32_t>> m_PositionGuns;
  std::map<int, std::vector<SGunAnimation>> m_PositionGunAnimations;
  std::map<int, std::int32_t> m_AxisCommandMaps[3];
  std::vector<std::array<float, 4>> m_SectorLimits;
  bool m_bSwapSectorAxes = false;
  std::array<char, TARGETING_SCRIPT_SIZE> m_TargetingScript{};
  bool m_bFreezeOnReload = true;
  bool m_bAimingRay = false;
  bool m_bTurretPosWrap = true;
  float m_fPositionChangeTime = 1.0f;
  float m_fChangeProgress = 0.0f;
  float m_fChangeElapsed = 0.0f;
  float m_fPositionBlend = 0.0f;
  bool m_bPowered = false;
  bool m_bCrewLossHandled = false;
  std::int32_t m_iAmmunitionKindOffset = 0;
  std::array<std::uint8_t, GUN_STATUS_BYTES * MAX_STATUS_GUNS> m_PreviousGunStatus{};
  float m_fPowerTimer = 0.0f;
  float m_fPowerLevel = 0.0f;
  Math::Vector<3, double> m_SightPos{};
  std::int32_t m_iCurrentPos = 0;
  std::int32_t m_iSelectedGun = -1;
  std::int32_t m_iDefaultGun = -1;
  std::int32_t m_iBotAnimatorIndex = 0;
  bool m_HasDefaultPos = false;
  bool m_HasIdlePos = false;
  bool m_bKillChildObjectsOnParentDeath = false;
  std::int32_t m_iPendingPos = -1;
  bool m_GoIdleRequest = false;
  bool m_GoDefaultRequest = false;
  bool m_bNoChangeInProgress = true;
  bool m_AutoRecharge = false;
  bool m_NoAimingWhenOpened = false;
  bool m_NoAimingWhenClosed = false;
  bool m_StopIfAimingProhibited = false;
  bool m_NoAimIfGunsDamaged = false;
  float m_fReArmRate = 1.0f / 60.0f;
  bool m_HasSelfPowered = false;
  std::int32_t m_iSelfPoweredArg = -1;
  std::map<std::int32_t, float> m_ControlDefaults;
  float m_fAimDriftPrevious = 0.0f;
  float m_fAimDrift = 0.0f;
  float m_fAimDriftTimer = 0.0f;
  std::uint8_t m_TurretType = 0;
  float m_fAttackDistance = 2500.0f;
  float m_fAttackDistanceGround = 500.0f;
  float m_fAttackDistanceAir = 500.0f;
  float m_GunGasPoisoning[2] = {0.05f, 0.05f};
  // Steps an aim along the view is held; 0 (no hold) without "DefaultTimeout".
  std::int32_t m_iDefaultTimeout = 0;
  // The gun selection record's copy of the selected gun.
  std::int16_t m_iRecordSelectedGun = -1;
  float m_fReArmAccumulator = 0.0f;
  bool m_bReArming = false;
  std::uint8_t m_VisorFlags = 0;
  float m_fSightReset = 0.0f;
  float m_fVisorPitch = 0.0f;
  float m_fVisorYaw = 0.0f;

  // Network image and sounds.
  // Launches the flare of a received 2060 when its colour is one the store has.
  void launchReceivedFlare(std::int32_t colour);
  void publishSeatSounds();
  std::int16_t m_iReceivedFlareCounter = 0;
  std::int32_t m_iReceivedFlareColour = -1;
  std::int32_t m_iReceivedFlareLaunches = 0;
  double m_dPreviousRifleYaw = 0.0;
  double m_dPreviousRiflePitch = 0.0;
  std::int32_t m_iLastSoundPos = 0;
  float m_fFlareHatchValue = 0.0f;

  // Flares, sway and sighting.
  // One sway generator: deviator, coefficients (dir k, dir smoothing, side k, side smoothing,
  // priority speed), the kept velocity and the two outputs.
  void moveSway(float dt, SMoveDeviator* deviator, const float k[5], Vec3f& previous, float* out);
  std::int32_t m_iPendingFlareColour = -1;
  float m_fFlareDelay = 0.0f;
  float m_fFlareStep = 0.02f;
  std::int16_t m_iFlareCounter = 0;
  std::vector<std::int32_t> m_RememberedRounds;
  Vec3f m_PreviousVelocity{};
  Vec3f m_BotPreviousVelocity{};
  // Moves the direct aim by the inputs 347 and 348, halfway back toward the sight.
  void directControlStep(const Vec3d& sightForward);
  Vec3d m_HeadLookDirection{};

  // Permissions and links.
  // Silences every sound variable of the guns, axes, positions, hatch and window.
  void silenceSounds();
  std::vector<CPhysicsBody*> m_TurretCameras;
  CTurretRiffle* m_pRifle = nullptr;
  std::int32_t m_iLineOfFireTick = 0;
  bool m_bLineOfFireClear = false;
};

// The shell type of set (0..7) of a published gun (1..3, else 0) from a body's status commands;
// negative when the set has no rounds left, 0 for a set out of range.
std::int32_t getPublishedShellType(const CPhysicsBody* body, std::int32_t gun, std::int32_t set);

// An aircraft's gunner station; its own operations belong to the aircraft.
class CPlaneTurret : public CTurret
{
public:
  CPlaneTurret(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CTurret(gid, typeId, world) {}
};
} // namespace SimulationSystem
