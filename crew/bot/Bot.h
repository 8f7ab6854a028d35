#pragma once
// The human figure as a world object: health and death, physiology, the controllers that drive it,
// the seat it occupies, its posture, its own motion while it is not seated, and its head. Vehicles
// read and drive their crew through it (ICrewMember).
#include "crew/bot/BotPhysiology.h"
#include "objects/Controlled.h"
#include "objects/DamageObject.h"
#include "objects/GameObjectTypes.h"

#include <map>
#include <string>
#include <vector>

namespace inputinterface
{
class IControlValue;
struct SControlData;
}

namespace SimulationSystem
{
class ICrewHead;
struct SBotDesc;

class CBot : public CControlled, public CDamageCommObj, public CBotPhysiology, public ICrewMember
{
public:
  static constexpr float MASS = 70.0f;
  // Of the tumbling figure about any axis.
  static constexpr float TUMBLING_INERTIA = MASS * 0.25083333f;
  static constexpr float MIN_SAFE_ACCELERATION = 385.0f;
  static constexpr float DEAD_BELOW = 0.01f;
  static constexpr std::int32_t LOCAL_HUMAN_SEAT = 0x1;
  static constexpr std::int32_t INFO_LOGGED = 0x1;
  static constexpr std::int32_t INFO_CAMERA_HIDDEN = 0x10;
  // Controller kinds of activateController.
  static constexpr std::int32_t CONTROLLER_HUMAN = 0;
  static constexpr std::int32_t CONTROLLER_AI = 1;
  // Out-message of the status report: health and two zero floats.
  static constexpr std::int32_t SOUT_BOT_STATUS = 19;
  static constexpr std::int32_t STATUS_REPORT_BYTES = 12;
  static constexpr std::int32_t NETFLAG_CLOSED_COCKPIT = 0x400;
  static constexpr std::int32_t GMM_CREW_SEAT = 54;
  static constexpr std::int32_t CREW_SWITCH_COMMAND = 2000;
  static constexpr std::int32_t CREW_FINISHED_COMMAND = 25003;
  static constexpr std::int32_t SNAP_PARAM_FREE = 0x30000;
  // The input buffer's parameter of the head's lean-out limits, shares of the cockpit box.
  static constexpr std::int32_t HEAD_LIMITS_PARAM = 0x40000;
  static constexpr const char* EMPTY_BOT_CONFIG = "data\\LuaScripts\\WorldObjects\\emptybot.txt";

  // Posture states.
  enum EBotState : std::int32_t
  {
    BS_STANDING = 0,
    BS_STANDING_INSIDE = 1,
    BS_SEATED = 2,
    BS_KNOCKED_OUT = 3,
    BS_LOOKOUT = 4,
    BS_LOW = 5,
    BS_LYING = 6,
    BS_FALLING = 7,
    BS_LEAVING = 8,
    BS_IDLE = 9,
    BS_PARACHUTE = 10,
    BS_CRAWL_FORWARD = 11,
    BS_CRAWL_BACKWARD = 12,
    BS_PRONE_TURN_LEFT = 15,
    BS_PRONE_TURN_RIGHT = 16,
    BS_LOW_FORWARD = 17,
    BS_LOW_BACKWARD = 18,
    BS_RUN_FORWARD = 23,
    BS_WALK_FORWARD = 27,
    BS_WALK_BACKWARD = 28,
    BS_TURN_LEFT = 31,
    BS_TURN_RIGHT = 32,
  };
  // Classes of the posture states.
  enum EStateClass : std::int32_t
  {
    SC_NONE = 0,
    SC_PRONE = 1,
    SC_LOW = 2,
    SC_UPRIGHT = 3,
  };
  // Controls the bot reads of its controller.
  enum EBotControl : std::int32_t
  {
    BC_AIMING = 258,
    BC_HEAD_TRANS_X = 276,
    BC_HEAD_TRANS_Y = 277,
    BC_HEAD_TRANS_Z = 278,
    BC_HEAD_YAW = 279,
    BC_HEAD_PITCH = 280,
    BC_HEAD_ROLL = 281,
    BC_HEAD_ZOOM = 282,
    BC_DOWN_DOWN = 287,
    BC_DOWN_UP = 288,
    BC_LIE = 289,
    BC_RUN = 290,
    BC_STAND_INSIDE = 291,
    BC_GO_FORWARD = 292,
    BC_GO_BACKWARD = 293,
    BC_GO_LEFT_STRAFE = 294,
    BC_GO_RIGHT_STRAFE = 295,
    BC_GO_LEFT = 296,
    BC_GO_RIGHT = 297,
  };
  // The walking controls of one step.
  struct SWalkControls
  {
    bool m_bForward = false;
    bool m_bBackward = false;
    bool m_bLeftStrafe = false;
    bool m_bRightStrafe = false;
    bool m_bTurnLeft = false;
    bool m_bTurnRight = false;
    bool m_bRun = false;
  };

  CBot(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType = GOT_BOT);
  ~CBot() override;

  // The world's step; the damage part's update runs inside the bot's own step.
  using CControlled::update;
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  // The body's and the damage part's removal in one.
  bool deinit() override;
  void setStateFlag(std::uint8_t flag) override;
  void setEnabled(bool enabled) override;
  void initNetChannels() override;
  bool setPosition(double x, double y, double z) override;
  void setParent(CPhysicsBody* parent) override;
  void clearParent(CPhysicsBody* parent) override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState& state) override;
  void initNetState(SWorldState& state) override;
  void initSound() override;
  void preProcessNetworkData(float step) override;
  void receiveNetArguments(CCommandMap& arguments) override;
  void receiveObjectMessage(std::int32_t sender, const SObjectMessage& message) override;
  bool handleContact(const SBodyContact& contact, int count) override;
  bool attachChild(CPhysicsBody* child, std::int32_t site) override;
  void detachChild(CPhysicsBody* child) override;
  void notifyChildren(const SBodyNotification* notification) override;
  void setInitialVelocity(const Vec3f& velocity) override { m_Velocity = velocity; }
  void getContactCoefficients(float* out) const override;
  CDamage* getDamage() override { return this; }

  // The damage part.
  SHitResult processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                        const double point[3], const float normal[3], const float velocity[3],
                        std::int32_t key) override;
  void applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                      const Collision::CConvexInstance* convex, const double bodyPoint[3],
                      const float normal[3]) override;
  bool killWithChildren() override;

  // Added operations, in table order.
  virtual void updateMotion(float dt);
  virtual void updateHead(std::int32_t controlType, float dt);
  // False when the state is the current one.
  virtual bool setState(std::int32_t state, std::int32_t variant = 0);
  virtual void updateDeathState();
  virtual void setKilled(bool dead);
  virtual void burn(float dt);
  virtual void setKnockedOut(bool knockedOut);
  virtual bool isControllerArtificial() const;
  // Appends the controller and binds it to the bot.
  virtual void addController(CController* controller);
  // Unbinds it and takes it off the list (order kept), deactivating it first when it is current;
  // one that is not on the list is left alone.
  virtual void removeController(CController* controller);
  // Gives every controller the type, then activates one of the current one's kind, else the other.
  virtual bool selectControllerForType(std::int32_t type);
  // Makes current the first controller with that artificial flag (CONTROLLER_AI or
  // CONTROLLER_HUMAN) that drives the seat vehicle's type (0 without a seat); false when none does.
  bool activateController(std::int32_t artificial) override;
  virtual bool deactivateController();
  virtual void releaseController(CController* controller) { removeController(controller); }
  // The current controller's control value object; none without one or while knocked out.
  virtual inputinterface::IControlValue* getControl(std::int32_t type, std::int32_t id) const;
  virtual bool sendControlValue(std::int32_t type, std::int32_t id, const inputinterface::SControlData& value);
  virtual bool getControlValue(std::int32_t type, std::int32_t id, inputinterface::SControlData& value) const;
  virtual bool reservedQuery1() { return true; }
  virtual bool reservedQuery2() { return true; }
  virtual void setHumanControlled(bool human);
  virtual void applyBotDesc(const SBotDesc* desc) {}

  // ICrewMember.
  CControlled* getCrewBody() override { return this; }
  float getHealth() const override { return m_fHealth; }
  double getLossOfConsciousness() const override { return CBotPhysiology::getLossOfConsciousness(); }
  void reduceHealth(float amount) override;
  bool isHumanControlled() const override { return (m_LocalFlags & LOCAL_HUMAN_SEAT) != 0; }
  bool hasControllerFor(std::int32_t objectKind) const override { return true; }
  // Kind 1 a 16-byte record (an axis's double, a stick output's four floats), any other kind a button.
  void controlInput(std::int32_t kind, std::int32_t control, const void* value, std::size_t size) override;
  // A player's stick takes the force-feedback outputs (controls 4 and 5); nothing else does.
  static constexpr std::int32_t FFB_PITCH_OUTPUT = 4;
  static constexpr std::int32_t FFB_ROLL_OUTPUT = 5;
  bool controlQuery(std::int32_t kind, std::int32_t id, CControlled* body) override;
  const SCrewControl* getControlValue(std::int32_t control) const override;
  bool isOutside() const override { return m_iState == BS_STANDING_INSIDE || m_iState == BS_LOOKOUT; }
  bool hasHead() const override { return m_pHead != nullptr; }
  float getSafeAcceleration() const override { return m_fSafeAcceleration; }
  void detachController(CController* controller) override { removeController(controller); }
  void takePlayerInput() override;

  // The body's script table with "thisptr" a "CBot".
  static const CClassTable& scriptTable();

  // Health below 0.01; a replica reads the published health first.
  bool isDead();
  bool isAiming() const { return m_Aiming != 0; }
  void setAiming(bool aiming) { m_Aiming = aiming ? 1 : 0; }
  void setAILevel(std::uint8_t level);
  // In body axes, in units of g; the second is the vertical load.
  const double* getAccelerationVector() const { return m_AccelerationG; }
  const double* getAngularRateVector() const { return m_AngularRate; }
  float getExcessOverload() const;
  float getAirPressure() const;
  float getDynamicPressure() const;
  void setHeadShown(bool shown) { m_HeadShown = shown ? 1 : 0; }
  bool isHeadShown() const { return m_HeadShown != 0; }
  void setLookDirection(const Vec3f& direction);
  void setSightDirection(const Vec3f& world, float cone);
  bool hasHumanControllerFor(std::int32_t type) const;
  void setExposureLevel(float level);
  float getExposureLevel() const { return m_fExposure; }
  void setIdentityText(const char* text);
  const char* getIdentityText() const { return m_IdentityText; }
  // Answers whether the attempt failed.
  bool tryAttachToNearbyBody();
  void applyWalkControls(const SWalkControls& controls);
  // Faces the bot along a heading at once (radians, as the walking turns count it).
  void setHeading(float heading);
  void saveHeadPosition();
  // Hands the motion platform the body's motion since the last call; a server has none, so only
  // the position is remembered.
  void updateMotionOutput(const Vec3d& previous);
  bool isLeaving() const { return m_iState == BS_LEAVING; }
  float getSeatCanopyOpening() const;
  // The overload rule with an acceleration magnitude, m/s².
  void applyOverload(float acceleration);
  // The file the control snaps load from: the name after the last slash with ".svc" for its
  // extension.
  static std::string snapFileName(const char* configPath);
  static std::int32_t getStateClass(std::int32_t state);

  std::int32_t getState() const { return m_iState; }
  std::int32_t getStateVariant() const { return m_iStateVariant; }
  CController* getCurrentController() const { return m_pCurrentController; }
  CController* getAnsweringController() const override
  {
    return m_iState == BS_KNOCKED_OUT ? nullptr : m_pCurrentController;
  }
  const std::vector<CController*>& getControllers() const { return m_Controllers; }
  CControlled* getSeat() const { return m_pSeat; }
  CPhysicsBody* getHeadBody() const { return m_pHeadBody; }
  // A replica's head angles as the owner sent them (radians).
  float getReplicaHeadYaw() const { return m_fReplicaYaw; }
  float getReplicaHeadPitch() const { return m_fReplicaPitch; }
  ICrewHead* getHead() const { return m_pHead; }
  float getDamageHealth() const { return m_fHealth; }
  std::int32_t getSubType() const { return m_iSubType; }
  float getFootLength() const { return m_fFootLength; }
  float getDeadlyAcceleration() const { return m_fDeadlyAcceleration; }
  float getImpulseMinimum() const { return m_fImpulseMinimum; }
  float getAccelerationMagnitude() const { return m_fAcceleration; }
  const Vec3d& getOwnPosition() const { return m_Position; }
  const Vec3f& getOwnVelocity() const { return m_Velocity; }
  const Vec3f& getLookDirection() const { return m_LookDirection; }
  // The look input of the step (yaw, pitch, roll).
  const float* getHeadInput() const { return m_HeadInput; }
  const Vec3f& getSightDirection() const { return m_SightDirection; }
  float getHeading() const { return m_fHeading; }
  bool isTumbling() const { return m_Tumbling != 0; }
  bool hasSplashed() const { return m_Splashed != 0; }
  float getUnderwaterTime() const { return m_fUnderwaterTime; }
  std::int32_t getDestroyCountdown() const { return m_iDestroyCountdown; }
  const std::string& getHeadPrefix() const { return m_sHeadPrefix; }
  // The configuration's "NetworkEnabled": whether the bot opens its channels.
  bool isNetworkEnabledSetting() const { return m_NetworkEnabled != 0; }
  // The seat's two vibration inputs (0 felt in the seat, 1 shaking the view), three amplitudes and
  // frequencies each, as the vehicle sets them every step.
  struct SVibration
  {
    float m_Amplitudes[3] = {};
    float m_Frequencies[3] = {};
  };
  static constexpr int VIBRATION_INPUTS = 2;
  void setVibration(int input, const float amplitudes[3], const float frequencies[3]);
  const SVibration& getVibration(int input) const { return m_Vibration[input]; }

protected:
  // A replica takes the flag its owner publishes.
  void setTumbling(bool tumbling) { m_Tumbling = tumbling ? 1 : 0; }
  // The free motion a bail-out and a parachute drive: own position, rotations and velocities.
  Vec3d& motionPosition() { return m_Position; }
  Quatf& motionHeading() { return m_Heading; }
  Quatf& motionTilt() { return m_Tilt; }
  Vec3f& motionVelocity() { return m_Velocity; }
  Vec3f& motionSpin() { return m_AngularVelocity; }
  // The acceleration felt, world axes, gravity included on y.
  const Vec3f& getFeltAcceleration() const { return m_AccelerationVector; }
  // Stops walking: no target speed or heading.
  void stopWalking()
  {
    m_WalkVelocity[0] = m_WalkVelocity[1] = m_WalkVelocity[2] = 0.0;
    m_fHeading = 0.0f;
  }

  std::int32_t m_iState = BS_STANDING;
  std::int32_t m_iStateVariant = 0;
  CControlled* m_pSeat = nullptr;
  // The body at the top of the tree, as a vehicle: asked every step.
  TCastCache<CControlled, CPhysicsBody> m_RootCast;

private:
  void readMotionKeys(CFGREADER* config);
  void readHeadZone(CFGREADER* config);
  void createControllers(CFGREADER* config);
  SArmorSet swapArmor(const SArmorSet& set);
  void applyVehicleSwitches();
  void updateDestroyCountdown();
  void reportStatus(float dt);
  void updateNetworkFlag();
  void runControls(float dt);
  void runFreeControls();
  void updateSeatPosture();
  void loadControlSnaps();
  void takeLookDirectionFromSeat();
  // updateMotion's parts.
  void measureAcceleration(float dt);
  void checkHeadCover(float dt);
  void moveOnGround(double ground, const Vec3f& normal);
  void moveInAir(float dt, double ground, const Vec3f& normal);
  void landOrFall(double ground);
  void tumble(float dt);
  void rightTilt(float dt);
  // The head's parts (BotLook.cpp).
  float smoothingGain(float zoom) const;
  float leanOutFactor() const;
  void updateHeadLimits();
  void sightLimitInputs(const Vec3f& look, float angle, float edge, float& yaw, float& pitch) const;
  void holdLookInSight(std::int32_t controlType, float k);
  void smoothHeadAngles(float k);
  void placeHead();
  Mat4d ownMatrix() const;

  // What every step reads, together after the state and seat above: the head, the current
  // controller, the flags, the timers, the measured motion and the status report.
  ICrewHead* m_pHead = nullptr;
  CPhysicsBody* m_pHeadBody = nullptr;
  CController* m_pCurrentController = nullptr;
  float m_fLastCanopy = 0.0f;
  float m_fLastStep = 0.0f;
  // Flags.
  std::uint8_t m_Aiming = 0;
  std::uint8_t m_HeadShown = 0;
  std::uint8_t m_Dead = 0;
  std::uint8_t m_NetworkEnabled = 1;
  std::uint8_t m_CanLookout = 0;
  std::uint8_t m_Splashed = 0;
  std::uint8_t m_Tumbling = 0;
  std::uint8_t m_HadParent = 0;
  std::uint8_t m_LastFocus = 0;
  // Timers.
  std::int32_t m_iDestroyCountdown = -1;
  std::int32_t m_iDestroyDelay = 750;
  // Status report.
  float m_fReportedHealth = 0.0f;
  float m_fReportTimer = 0.0f;
  // Head angles and their argument ids: every step's argument output reads them.
  float m_fHeadPitch = 0.0f;
  float m_fHeadYaw = 0.0f;
  std::int32_t m_iHeadPitchArg = 1;
  std::int32_t m_iHeadYawArg = 2;
  // Measured motion.
  Vec3f m_Velocity{};
  Vec3f m_PreviousVelocity{};
  Vec3f m_AccelerationVector{};
  float m_fAcceleration = 0.0f;
  double m_AccelerationG[3] = {};
  double m_AngularRate[3] = {};
  Vec3d m_LastOutputPosition{};
  // Controllers.
  std::vector<CController*> m_Controllers;
  std::map<std::int32_t, SCrewControl> m_Controls;
  // Timers of the free bot.
  float m_fUnderwaterTime = 0.0f;
  std::int32_t m_iFreeSteps = 0;
  std::int32_t m_iLastBumpStep = -100;
  // Motion of the free bot.
  Vec3d m_Position{};
  Quatf m_Heading;
  Quatf m_Tilt;
  Vec3f m_AngularVelocity{};
  double m_WalkVelocity[3] = {};
  Vec3f m_WalkImpulse{};
  float m_fHeading = 0.0f;
  // Overload filter.
  float m_fFilteredAcceleration = 0.0f;
  std::int32_t m_iOverloadStep = -10;
  // Head.
  float m_NeckPitch[2] = {-0.52f, 0.52f};
  float m_NeckYaw[2] = {-1.4f, 1.4f};
  float m_NeckRoll[2] = {-1.4f, 1.4f};
  float m_fHeadRoll = 0.0f;
  float m_HeadInput[3] = {};
  Vec3f m_HeadOffset{};
  // The head's box in the cockpit (low and high corners) and the canopy and lean-out factor it
  // was made for.
  float m_HeadLimits[2][3] = {};
  float m_fLimitCanopy = -1.0f;
  float m_fLimitFactor = -1.0f;
  float m_HeadTranslation[3] = {};
  float m_fZoom = 0.0f;
  float m_fReplicaYaw = 0.0f;
  float m_fReplicaPitch = 0.0f;
  Vec3f m_SightDirection{};
  float m_fSightCone = 3.14159265f;
  Vec3f m_LookDirection{1.0f, 0.0f, 0.0f};
  float m_fLookYaw = 0.0f;
  float m_fLookPitch = 0.0f;
  // Configuration.
  std::int32_t m_iHmdRestricted = 1;
  float m_fHeadSmooth = 0.5f;
  float m_fImpulseToDestroy = 120.0f;
  float m_fImpulseMinimum = 30.0f;
  float m_WalkSpeed[2] = {1.0f, -1.0f};
  float m_RunSpeed[2] = {2.0f, -1.0f};
  float m_CrawlSpeed[2] = {0.5f, -0.5f};
  float m_WalkAccel[2] = {0.2f, 0.2f};
  float m_RunAccel[2] = {0.2f, 0.2f};
  float m_fBurnLifeReduce = 0.01f;
  std::int32_t m_iSubType = 0;
  float m_fFootLength = 0.8f;
  std::uint8_t m_AutoGunCamera = 0;
  float m_fStabFallK = 2.0f;
  float m_fSafeAcceleration = MIN_SAFE_ACCELERATION;
  float m_fDeadlyAcceleration = 830.0f;
  std::uint32_t m_uSurfaceFlags = 1;
  std::string m_sSplashConfig;
  // Head hit zone and the saved sets.
  std::string m_sHeadPrefix;
  SArmorSet m_HeadArmor;
  SArmorSet m_HeadBlastArmor;
  SArmorSet m_BodyBlastArmor;
  SArmorSet m_SavedArmor;
  float m_fExposure = 0.0f;
  char m_IdentityText[128] = {};
  SVibration m_Vibration[VIBRATION_INPUTS];
};
} // namespace SimulationSystem
