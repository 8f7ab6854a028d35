#pragma once
// Base of every physical world object: transform and world matrix, three rotating snapshots of
// its physical state, a parent with children at attach sites, commands, animation arguments,
// and for replicas the intake that smooths the owner's states.
#include "base/QuickVector.h"
#include "base/QuickVectorMap.h"
#include "interfaces/math/Matrix.h"
#include "objects/AnimationVal.h"
#include "objects/AttachSite.h"
#include "objects/BodyContact.h"
#include "objects/BodyScriptTypes.h"
#include "objects/GridBlock.h"
#include "objects/NetIntake.h"
#include "objects/NetSimulated.h"
#include "objects/VisualImage.h"
#include "objects/WorldState.h"

#include <cstdarg>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Collision
{
class CConvex;
class CAnimatedObject;
} // namespace Collision

namespace SoundEngine
{
class ISoundObject;
class ISoundManager;
} // namespace SoundEngine

class CNetPacket;

namespace SimulationSystem
{
class CCommandMonitor;
class CDamage;
class CDecalsContainer;
class CTacticalCodeAnimator;
class CVehicleMaintenance;
struct SMissionCommand;
struct SObjectMessage;
struct SScriptEvent;
// What a body passes down to its attached children; the classes that send one define it.
struct SBodyNotification;

// Per-argument record of m_SmoothedArgs: sent values on an owner, smoothed values on a replica.
struct SSmoothedArg
{
  SAnimationVal m_Val;
  std::int32_t m_iSendStep = 0;
};

// Bounded printf into a 128-character buffer: the length, or −1 when it failed or did not fit
// (the buffer then holds the text cut to 127 characters).
int formatString128(char (&buffer)[128], const char* format, ...) __attribute__((format(printf, 2, 3)));

class CPhysicsBody : public CNetSimulated
{
public:
  using CCommandMap = CQuickVectorMap<std::int32_t, SAnimationVal, 3, 16, nullptr>;
  using CArgIndexMap = CQuickVectorMap<std::int32_t, std::int16_t, 3, 16, nullptr>;
  using CChildMap = std::map<CPhysicsBody*, SAttachInfo>;
  using Mat4d = Math::Matrix<4, double>;
  using Mat3f = Math::Matrix<3, float>;

  // dispatchCommandChanges covers ids base .. base + COMMAND_RANGE − 1.
  static constexpr std::int32_t COMMAND_RANGE = 5000;
  // Sound variable n is command SOUND_COMMAND_BASE + n, n = 1 .. 4999.
  static constexpr std::int32_t SOUND_COMMAND_BASE = 5000;
  // Commands of the cockpit arguments: id n is COCKPIT_COMMAND_BASE + n, n = 0 .. 1999.
  static constexpr std::int32_t COCKPIT_COMMAND_BASE = 28000;
  static constexpr std::int32_t COCKPIT_ARG_LIMIT = 2000;
  // Entries a peer's packets may add to a replica's command table: the cockpit's range and
  // twice as many again for the body's own.
  static constexpr int MAX_REPLICA_TABLE = 3 * COCKPIT_ARG_LIMIT;
  static constexpr std::int32_t MISSION_COMMAND_ENABLE = 37;
  static constexpr std::int32_t MISSION_COMMAND_DISABLE = 38;
  // Rest test: this many still samples in a row make a body rest.
  static constexpr std::int16_t REST_SAMPLES = 50;
  static constexpr float REST_SPEED = 0.5f; // m/s
  static constexpr float REST_SPIN = 0.3f;  // rad/s
  static constexpr float SMOOTHED_SPEED_START = 100.0f;
  // The attach site a state of a body without a parent names.
  static constexpr std::int32_t NO_PARENT_SITE = 255;
  // The settle counter of an argument id a replica has not seen yet: apply whatever comes.
  static constexpr std::uint8_t m_uDefaultStateCnt = 255;

  CPhysicsBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType);
  ~CPhysicsBody() override;

  CPhysicsBody(const CPhysicsBody&) = delete;
  CPhysicsBody& operator=(const CPhysicsBody&) = delete;

  // What the world's grid and contact cache read of a body.
  SGridBlock& getStateBlock() { return m_GridEntry; }
  bool hasNoPhysics() const { return m_NoPhysics != 0; }
  bool isCarriedInside() const { return m_CarriedInside != 0; }

  // Attach objects whose configurations attach further objects stop at this depth.
  static constexpr int MAX_ATTACH_DEPTH = 16;
  static constexpr std::size_t HANDLER_TEXT = 256;

  // Life cycle. init reads the body's configuration (BodyConfig.cpp).
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  // False when the id is taken.
  bool addVisualImage(std::int32_t id, const char* fileName, std::uint8_t parameter, std::uint8_t option);
  // The site of an "attach" block and the object created at it, or null.
  CPhysicsBody* loadAttachSite(CFGREADER* block, const SObjectAttr* attr);
  // Runs the "OnInitSound" handler once the body has its sound script.
  virtual void initSound();
  // The first "%s" becomes the running mission's season code ("wi" or "su"; "su" for any other).
  void substituteSeason(char* fileName) const;
  static std::uint16_t imageAttrBits(const char* name);
  // Releases links, shapes, parent, sound and children (BodyUpdate.cpp).
  bool deinit() override;
  void setName(const char* name) override;
  void setMissionObjectName(const char* name);
  const std::string& getFullName() const { return m_FullName; }
  // A change goes out in the next info packet.
  virtual void setSkin(const char* name);
  const std::string& getSkin() const { return m_Skin; }
  // Passes a notification down to every attached child.
  virtual void notifyChildren(const SBodyNotification* notification);
  // 0 selects the default pose.
  virtual void setCollisionAnimation(std::int32_t id);
  // Passed to every child; shows image 2 instead of image 1 while set.
  virtual void setInheritedState(std::uint8_t state);
  void applyStateAtRoot(std::uint8_t state) { getRootBody()->setInheritedState(state); }
  // The old flags; a change goes out in the next info packet.
  virtual std::int32_t setInfoFlags(std::int32_t flags);
  virtual void setLocalFlags(std::int32_t flags) { m_LocalFlags = flags; }
  // Collision animation (BodyAnimation.cpp): per argument of the list, the convexes it drives.
  struct SAnimCacheEntry
  {
    std::int16_t m_iConvex = 0;
    std::uint8_t m_AttachSite = 0;
    std::uint8_t m_SubIndex = 0;
    float m_fLast = -1000000.0f; // the first application always happens
  };
  struct SAnimCacheRecord
  {
    std::uint16_t m_Id = 0;
    std::uint8_t m_AnyAttachSite = 0;
    std::vector<SAnimCacheEntry> m_Entries; // at most MAX_ANIM_CONVEXES
  };
  using CAnimCache = std::vector<SAnimCacheRecord>;
  static constexpr int MAX_ANIM_CONVEXES = 32;
  // Whether anything moved.
  virtual bool applyCollisionAnimation(CAnimCache& cache, Collision::CAnimatedObject* shape,
                                       const CQuickVector<SAnimationVal>& list, bool onlyAttachSites);
  bool applyCollisionAnimationList(const CQuickVector<SAnimationVal>& list, bool onlyAttachSites)
  {
    return applyCollisionAnimation(m_MainAnimCache, m_MainShape, list, onlyAttachSites);
  }
  void updateAttachSiteTransforms();
  bool hasAttachSiteBelow(const Collision::CConvex* node) const;
  // Wakes the body and the bodies resting on it.
  virtual void unfreeze();
  // A contact of the world's contact pass with another body, for the rest test; the weight is the
  // sum of the impulses of the pair's contacts.
  virtual void recordCollisionWith(const SBodyContact& contact, float totalWeight);
  // An aircraft's airscrew strikes the body at the contact; whether the body answers the strike.
  virtual bool collisionByAirscrew(const SBodyContact& contact) { return false; }
  // Owner step hook: the "OnSimulate" handler and the ageing of the contact records.
  virtual void simulate(float step);
  // Replica step hooks: before the received state is taken, and after it.
  virtual void preProcessNetworkData(float step);
  virtual void simulateNetImage(float step) {}
  virtual void prepareSoundArguments(float step) {}
  // The replica's intake of the received position, and of the received arguments, each step.
  virtual void processNetPosition(SWorldState& state);
  virtual void receiveNetArguments(CCommandMap& arguments);

  // Replication (BodyReplication.cpp; arguments and commands in BodyArgReplication.cpp). The
  // channel numbers; the order initNetChannels opens them in is the protocol.
  enum EBodyChannel
  {
    CH_OBJECT_MESSAGE = 16,
    CH_ARGUMENTS = 19,
    CH_POSITION = 20,
    CH_ARGUMENT_STATES = 21,
    CH_COMMANDS = 22,
    CH_COMMAND_STATES = 23,
    CH_INFO = 24,
  };
  // A replica that heard nothing for longer than this many seconds is inactive.
  static constexpr double NET_SILENCE_LIMIT = 8.0;
  void initNetChannels() override;
  // The owner's packets of the frame; nothing in a single world, nor before the object is attached
  // to the network.
  virtual void sendNetworkState(float dt);
  // The smoothed motion the position packet carries starts again from the body's motion: for
  // writers that ran in no frame for a while.
  void restartSentMotion();
  virtual void writePositionPacket(SWorldState& state);
  virtual void writeInfoPacket();
  virtual void writeAnimationPacket(const CQuickVector<SAnimationVal>& list);
  virtual void writeCommandPacket(const CCommandMap& commands);
  // Bytes of a subclass after the info packet's own.
  virtual void writeExtraState(CNetPacket* packet) {}
  virtual void readExtraState(CNetPacket* packet) {}
  bool onPositionPacket(CNetPacket* packet);
  bool onInfoPacket(CNetPacket* packet);
  // A peer's packet with a NaN or infinity is dropped whole, the refusal logged per sender.
  void refuseNonFinite(CNetPacket* packet, std::int32_t channel);
  void refuseTableGrowth(std::int32_t sender, const char* table);
  bool onAnimationPacket(CNetPacket* packet);
  bool onAnimationStatesPacket(CNetPacket* packet);
  bool onCommandPacket(CNetPacket* packet);
  bool onCommandStatesPacket(CNetPacket* packet);
  // Channel 16, on the sender's replica: a message for a body owned here.
  virtual bool onPacket(CNetPacket* packet);
  // Its creator, or the owner of the body it hangs on (a place in a seat of that peer's craft).
  bool isSentBy(int sender) const override;
  // To target at once when it is owned here, else to its owner's peer.
  void sendObjectMessage(CPhysicsBody* target, const SObjectMessage& message);
  // The base hands the message to the command monitor.
  virtual void receiveObjectMessage(std::int32_t sender, const SObjectMessage& message);
  const std::string& getMissionObjectName() const { return m_MissionName; }

  // Contact seen lately with another body: bit 0 from below (normal y < 0), bit 1 otherwise,
  // each held for CONTACT_STEPS simulate calls.
  struct SContactRecord
  {
    std::uint8_t m_Flags = 0;
    std::uint8_t m_Countdown[2] = {0, 0};
  };
  static constexpr std::uint8_t CONTACT_STEPS = 10;
  static constexpr int FREEZE_CHECK_STEPS = 5;
  static constexpr std::int16_t BLOCKED_REST_COUNT = 25;
  const std::map<std::int32_t, SContactRecord>& getContacts() const { return m_Contacts; }
  const std::set<CPhysicsBody*>& getFrozenAgainst() const { return m_FrozenAgainst; }
  const std::set<CPhysicsBody*>& getFrozenBy() const { return m_FrozenBy; }
  // Appends an animation argument that goes out with this step's animation state.
  void addOwnArgument(std::int32_t id, float value, std::uint16_t flags);
  const CQuickVector<SAnimationVal>& getOwnArgs() const { return m_OwnArgs; }
  bool isFrozen() const { return m_Frozen != 0; }
  void setStateFlag(std::uint8_t flag) override;
  void setEnabled(bool enabled) override;
  void setNetworkReplica() override;
  // Does nothing before init succeeded.
  void update(double dt) override;
  // This frame's step was taken by the body's own class in a world pass of its kind, not by
  // update: the generic walks leave it.
  bool isSteppedAlone() const { return m_SteppedAlone != 0; }
  // isEnabled from the body's own first line where it can: a plain root is enabled, as disabling
  // ends plain flight.
  bool isEnabledFast() const { return m_PlainRoot != 0 || isEnabled(); }
  // The post-step of such a root without children: its world matrix is its local one.
  void propagateAlone()
  {
    // A plain root has no children: its map is not read.
    if (m_pLocalMatrixFrom && (m_PlainRoot || m_Children.empty()))
      m_pWorldMatrixFrom = m_pLocalMatrixFrom;
    else
      propagateWorldMatrix(nullptr);
  }
  // Subclasses fill the state of the step; the base leaves it.
  virtual void getWorldState(SWorldState& state) {}
  virtual void setInitialVelocity(const Vec3f& velocity) {}
  // The position of the mission object that placed the body.
  virtual void setMissionPosition(const float position[3]) {}
  // The placing mission object's orientation angles (the second the heading); bodies that place
  // themselves from it keep them.
  virtual void setOrientation(float a, float b, float c, float d) {}
  // Solid bodies shift their position by the vector.
  virtual void translate(const Vec3f& offset) {}
  // Which list of the world frame steps the body: 2 is one by one on the simulation thread.
  virtual int getUpdateClass() const { return 2; }
  bool isInitialised() const { return m_Initialised != 0; }

  // The replicated position hooks of the network object.
  bool takePosition(double& x, double& y, double& z) override;
  // Placement of an unattached body: every state and the world matrix take it.
  bool setPosition(double x, double y, double z) override;
  virtual void setOrientation(float a, float b, float c);

  // Hierarchy.
  // A parent in the inherited state passes it on.
  virtual void setParent(CPhysicsBody* parent);
  virtual void clearParent(CPhysicsBody* parent);
  // False when the body has no site of that id.
  virtual bool attachChild(CPhysicsBody* child, std::int32_t site);
  virtual void detachChild(CPhysicsBody* child);
  virtual void onHierarchyChanged() {}
  // Adds a site; false (nothing changes) when the id is taken.
  bool insertAttachSite(const SAttachSite& site);
  SAttachSite* findAttachSite(std::int32_t id);
  SAttachInfo* findChildLink(const CPhysicsBody* child);
  // The parent's link to this body, null without one.
  const SAttachInfo* findParentLink() const;
  SAttachSite* getAttachSiteOfChild(const CPhysicsBody* child);
  CPhysicsBody* getRootBody();
  CPhysicsBody* getParentBody() const { return m_Parent; }
  const CChildMap& getChildren() const { return m_Children; }

  // Commands (BodyCommands.cpp).
  virtual bool getCommandRaw(std::int32_t id, std::int32_t& out) const;
  // The previous value's bits, or the insert position for a new id.
  virtual std::uint32_t setCommand(std::int32_t id, float value, std::uint16_t flags);
  virtual bool getCommand(std::int32_t id, float* out) const;
  virtual bool isCommandChanged(std::int32_t id) const;
  virtual void dispatchCommandChanges(std::int32_t base);
  virtual void onCommandChanged(std::int32_t base, std::int32_t id, float value, float delta);
  virtual void updateSoundVars(float step);
  virtual void onMissionCommand(std::int32_t code, const SMissionCommand* record);
  virtual void removeCommandMonitor(CCommandMonitor* monitor);
  bool getCommandValue(std::int32_t id, std::int32_t* out) const;
  std::uint32_t setCommandI(std::int32_t id, std::uint32_t value, std::uint16_t flags);
  std::uint32_t setCommandBits(std::int32_t id, std::uint32_t setBits, std::uint32_t clearBits, std::uint16_t flags);
  // Counts the cockpit commands set through setCommandI or received: a step that left cockpit
  // entries as it wants them may leave them alone while the count stays.
  std::uint32_t getCockpitCommandWrites() const { return m_uCockpitCommandWrites; }
  CCommandMap& getCommands() { return m_Commands; }
  const CCommandMap& getCommands() const { return m_Commands; }
  void setCommandMonitor(CCommandMonitor* monitor) { m_CommandMonitor = monitor; }
  CCommandMonitor* getCommandMonitor() const { return m_CommandMonitor; }
  void setSound(SoundEngine::ISoundObject* sound) { m_Sound = sound; }
  SoundEngine::ISoundObject* getSound() const { return m_Sound; }
  bool hasInheritedState() const { return m_InheritedState != 0; }
  // Passes the world matrix to the body's sound object once the body has been stepped.
  virtual void updateSoundPosition();

  // Collision queries (BodyQueries.cpp). Index 0 is the main shape, 1 the hit shape.
  // The push of an extruding body that closes on this one at 30 m/s or more: a hundredth of the
  // relative velocity.
  static constexpr float PUSH_SPEED_SQUARED = 900.0f;
  static constexpr float PUSH_SCALE = 0.01f;
  static constexpr int PAIR_CONTACTS = 8;

  // Bodies whose extent is not their shape's (a projectile's path, a rope's span) answer their own.
  virtual float getShapeRadius(int index) const;
  virtual Vec3f getShapeCenter(int index) const;
  float getCollisionRadius() const;
  Collision::CAnimatedObject* getMainCollisionBounds() const { return m_MainShape; }
  Collision::CAnimatedObject* getActiveCollisionBounds() const { return m_HitShape ? m_HitShape : m_MainShape; }
  // World position of getShapeCenter, computed once per step.
  const Vec3d& getWorldPointCached(int index);
  Vec3f getPushAway(const CPhysicsBody& other) const;
  virtual std::uint16_t intersectRay(const Vec3d& start, const Vec3d& end, SBodyContact* results,
                                     std::int16_t capacity, std::int8_t side);
  virtual std::uint16_t collideWithBody(CPhysicsBody* other, SBodyContact* results, std::uint16_t capacity);
  // Adds this body's contacts with other's attached children, named as contacts with other (no
  // part), after the filled records; the new count.
  int collideWithChildrenOf(CPhysicsBody* other, SBodyContact* results, int filled, std::uint16_t capacity);
  // The deepest contact of one of this body's instances with one of other's, seen from this body
  // (its own point velocity left zero); false when they do not meet.
  static bool pairContact(Collision::CConvexInstance& mine, Collision::CConvexInstance& theirs,
                          const CPhysicsBody& other, SBodyContact& record);
  virtual std::int16_t intersectSphere(const Vec3d& centre, float radius, SBodyContact* results,
                                       std::int16_t capacity);
  // Moves the shapes to the world matrix once per state; reference: the extrusion of the main shape.
  virtual void syncCollisionShapes(const Vec3d* point, float radius, const Vec3f* reference);
  void setCarriedInside(bool inside) { m_CarriedInside = inside ? 1 : 0; }
  // Radius of a shape with the attached children in it; a body without parent only on its
  // collision steps. Nothing for a body without a main shape: the world's walk skips those.
  virtual void updateBoundingRadius(int shape);
  bool isCollisionStep() const
  {
    return m_CollisionPeriod >= 1 && (m_CollisionPhase + m_UpdateCount) % m_CollisionPeriod == 0;
  }

  // Kinematics (BodyKinematics.cpp). Inline: the world turns every body's states at every frame.
  void rotateWorldStates()
  {
    if (!isEnabledFast())
      return;
    ++m_StateCounter;
    SWorldState* written = m_WriteState;
    m_WriteState = m_PreviousState;
    m_PreviousState = m_CurrentState;
    m_CurrentState = written;
  }
  // The owner's state of a step; a body may leave its orientation to the first reader
  // (deferOrientation), and then the matrices built from it.
  virtual void getStepWorldState(SWorldState& state) { getWorldState(state); }
  // The same for the step's arguments (deferArguments), into the emptied list of the state.
  virtual void getStepAnimationState(SWorldState& state) const { getAnimationState(state.m_Animation); }
  void buildWorldMatrix(SWorldState& state, Mat4d& out);
  // The same with the link to the parent already found (null: none).
  void buildWorldMatrix(SWorldState& state, Mat4d& out, const SAttachInfo* link);
  void propagateWorldMatrix(const Mat4d* parentWorld);
  virtual Vec3d getWorldPosition() const { return getWorldMatrix().getRow3(3); }
  virtual Vec3f getVelocity() const;
  virtual Vec3f getAngularVelocity() const;
  virtual Vec3f getModelVelocity() const;
  virtual Vec3f getModelAngularVelocity() const;
  virtual Vec3f getCenterOfMass() const;
  virtual Vec3f getInertia() const;
  virtual float getMass() const;
  // Velocity of a world point of the body (its centre of mass when null), world axes.
  Vec3f getPointVelocity(const Vec3d* point) const;
  Vec3f getWorldVelocity() const;
  Vec3f getLocalPointVelocity(const Vec3d* localPoint) const;
  Vec3f getTotalAngularVelocity() const;
  // getWorldVelocity and getTotalAngularVelocity in one walk up the parents.
  void getWorldMotion(Vec3f& velocity, Vec3f& spin) const;
  const Mat3f& getWorldInverseInertia();
  virtual bool updateSmoothedSpeed();
  virtual void getAnimationState(CQuickVector<SAnimationVal>& list) const;
  virtual void initNetState(SWorldState& state);
  void takeNetState();
  void extrapolateNetState(SWorldState& out);
  void smoothArguments(SWorldState& state);
  static std::uint32_t packArgument(const SAnimationVal& value);
  const SAnimationVal* findArgument(std::int32_t id);
  float getNetDelay() const;
  std::int32_t getEstimatedOwnerTick(bool withDelay) const;
  // The owner's tick as the newest packet puts it, for stamping hits on a replica.
  std::int32_t getLatestOwnerTick(bool withDelay) const;

  // Damage family hooks. The damage component and the decal container of the classes that carry
  // them (null without). Controlled bodies answer the canopy opening 0..1 (negative: not a
  // controlled body), whether the local input device drives them, and pass it feedback.
  virtual CDamage* getDamage() { return nullptr; }
  // The maintenance a provider (a vehicle, an airfield) offers, or null.
  virtual CVehicleMaintenance* getMaintenance() { return nullptr; }
  virtual CDecalsContainer* getDecals() { return nullptr; }
  // The animator of a body that shows a tactical code (controlled bodies), or null.
  virtual CTacticalCodeAnimator* getTacticalCodeAnimator() { return nullptr; }
  virtual float getCanopyOpening() const { return -1.0f; }
  virtual bool getInputOwner() const { return false; }
  virtual void sendInputFeedback(std::int32_t event, const void* data, std::int32_t size) {}
  // An unattached body hands a script event to the mission; an attached one drops it.
  void reportToMission(std::int32_t sender, const SScriptEvent& event);
  // Whether command 25001 (burning) is set and not 0.
  bool testCommand25001() const;

  // Small accessors.
  virtual bool isNetworkActive() const { return isNetworkReplica() ? m_NetworkActive != 0 : true; }
  bool callIsNetworkActive() const { return isNetworkActive(); }
  void setNetworkActive(bool active) { m_NetworkActive = active ? 1 : 0; }
  void requestNetUpdate();
  bool isInfoUpdateDue() const { return m_InfoUpdate != 0; }
  // A contact of the world's pair test (count of the pair's contacts); true wakes the body.
  virtual bool handleContact(const SBodyContact& contact, int count) { return false; }
  virtual bool collidesAsReplica() const { return false; }
  // Friction and restitution.
  virtual void getContactCoefficients(float* out) const;
  // The pair of a contact on one of the body's parts; the plain pair unless a class says otherwise.
  virtual void getContactCoefficients(const Collision::CConvexInstance* part, const SBodyContact& contact,
                                      float* out) const
  {
    getContactCoefficients(out);
  }
  virtual void setKeyframeGroup(std::int32_t group) { m_KfGroup = group; }
  virtual std::int32_t getInfoFlags() const { return m_InfoFlags; }
  virtual std::int32_t getLocalFlags() const { return m_LocalFlags; }
  // A state's orientation or arguments left for the first reader are built here (settleState).
  SWorldState* getPhysModel(bool previous = false) const
  {
    SWorldState* state = previous ? m_PreviousState : m_CurrentState;
    if (m_DeferredParts)
      settleState(*state);
    return state;
  }
  // A hint that a track recorder reads the body soon: the lines of the fields it reads, the
  // state pointer among them (the state itself needs that pointer first).
  void prefetchRecorded() const
  {
    for (const void* field : {static_cast<const void*>(this), static_cast<const void*>(&m_InfoFlags),
                              static_cast<const void*>(&m_CollisionAnimId), static_cast<const void*>(&m_CurrentState),
                              static_cast<const void*>(&m_Commands), static_cast<const void*>(&m_NetworkActive),
                              static_cast<const void*>(&m_UpdateCount), static_cast<const void*>(&m_BoundingRadius),
                              static_cast<const void*>(&m_Parent)})
      __builtin_prefetch(field);
  }
  SWorldState* getWriteState() const
  {
    if (m_DeferredParts)
      settleState(*m_WriteState);
    return m_WriteState;
  }
  // A matrix left for its first reader is built from its state here. The world is read on the
  // simulation thread, or by others only while it waits: the first read cannot race another.
  const Mat4d& getWorldMatrix() const
  {
    if (m_pWorldMatrixFrom)
      settleMatrix(m_pWorldMatrixFrom, m_WorldMatrix);
    return m_WorldMatrix;
  }
  const Mat4d& getLocalMatrix() const
  {
    if (m_pLocalMatrixFrom)
      settleMatrix(m_pLocalMatrixFrom, m_LocalMatrix);
    return m_LocalMatrix;
  }
  void setLocalMatrix(const Mat4d& matrix)
  {
    m_pLocalMatrixFrom = nullptr;
    m_LocalMatrix = matrix;
  }
  std::int32_t getCollisionAnimation() const { return m_CollisionAnimId; }
  std::int32_t getKeyframeGroup() const { return m_KfGroup; }
  std::int32_t getGameObjectType() const { return m_ObjectKind; }
  std::int32_t getOriginatorId() const { return m_OriginatorId; }
  void setOriginatorId(std::int32_t id) { m_OriginatorId = id; }
  std::int32_t getControlState() const { return m_ControlState; }
  // A change goes out in the next info packet.
  void setControlState(std::int32_t state);
  void setObjectKindWord(std::int32_t kind);
  void setNetSpinSmooth(float smooth) { m_NetSpinSmooth = smooth; }
  // Limited to 0..1; NaN counts as 0.
  void setRotPredict(float predict);
  void setCloseSphere(std::int32_t packed) { m_CloseSphere = packed; }
  std::int32_t getContactMask() const { return m_ContactMask; }
  std::int32_t getCloseSphere() const { return m_CloseSphere; }
  bool getCollideChildren() const { return m_CollideChildren != 0; }
  std::int32_t getUpdateCount() const override { return m_UpdateCount; }
  std::int32_t getStateCounter() const { return m_StateCounter; }
  std::int16_t getRestCount() const { return m_RestCount; }
  float getSmoothedSpeed() const { return m_SmoothedSpeed; }
  SNetIntake& getIntake() { return m_Intake; }
  CCommandMap& getReceivedArgs() { return m_ReceivedArgs; }
  const CQuickVector<SSmoothedArg>& getSmoothedArgs() const { return m_SmoothedArgs; }
  Collision::CConvex* getConvex() const { return m_Convex; }
  Collision::CAnimatedObject* getMainShape() const { return m_MainShape; }
  Collision::CAnimatedObject* getHitShape() const { return m_HitShape; }
  const std::map<std::int32_t, SVisualImage>& getVisualImages() const { return m_VisualImages; }
  const std::map<std::int32_t, SAttachSite>& getAttachSites() const { return m_AttachSites; }
  const std::string& getSoundScript() const { return m_SoundScript; }
  std::uint16_t getImageAttrs() const { return m_ImageAttrs; }
  bool getExtrudeCollisions() const { return m_ExtrudeCollisions != 0; }
  float getVisualRadius() const { return m_VisualRadius; }
  float getRotPredict() const { return m_RotPredict; }
  float getNetSpinSmooth() const { return m_NetSpinSmooth; }
  float getConvexAnimThreshold() const { return m_ConvexAnimThreshold; }
  std::int32_t getCollisionPeriod() const { return m_CollisionPeriod; }
  std::int32_t getCollisionPhase() const { return m_CollisionPhase; }
  std::int32_t getSendPeriod() const { return m_SendPeriod; }
  std::int32_t getSendPeriodNow() const { return m_SendPeriodNow; }
  std::int32_t getAttachedSendPeriod() const { return m_AttachedSendPeriod; }
  float callGetMass() const { return CPhysicsBody::getMass(); }
  Vec3f callGetInertia() const { return CPhysicsBody::getInertia(); }
  Vec3f callGetAngularState() const { return CPhysicsBody::getCenterOfMass(); }

protected:
  void settlePose(SWorldState& state) const;
  void settleArguments(SWorldState& state) const;
  void settleState(SWorldState& state) const;
  void settleMatrix(SWorldState*& from, Mat4d& out) const;
  // Before a step rewrites the write state, and after it has (BodyStepInline.h). The first
  // answers the slot of the write state.
  int forgetWriteState();
  void buildLocalMatrix(const SAttachInfo* link);
  // The frame of a step a class takes itself for a root without children, owned here, with no
  // handler, shape or contacts: update's opening, and its closing once the class has written the
  // write state.
  // The opening answers the slot of the write state.
  int openAloneStep(double dt);
  void closeAloneStep(int slot);
  // After an owned body's simulate, on either path: the rest test, the sounds and the handlers of
  // changed commands.
  void afterOwnSimulate(float step);
  // The rest test runs at every FREEZE_CHECK_STEPS-th step. Written out, since the compiler keeps
  // a remainder where it can reuse it: the count is a multiple of 5 exactly when its product by
  // the inverse of 5 modulo 2^32 lies within ±(2^31 − 1) / 5.
  bool isRestTestStep() const
  {
    static_assert(FREEZE_CHECK_STEPS == 5);
    return std::uint32_t(m_UpdateCount) * 0xCCCCCCCDu + 0x19999999u <= 0x33333332u;
  }
  // afterOwnSimulate past the rest test.
  void afterRestTest(float step);
  // The collision animation of a step; on collision steps the hit shape too.
  void applyCollisionStep(bool collisionStep);
  // Freezes or wakes the body on the rest test's answer.
  void decideFreezing(bool resting);
  void changeFreezing(bool resting);
  // The rest test's smoothing of the speed of the velocity given and of the spin; true once the
  // body has rested long enough.
  bool smoothRestSpeed(const Vec3f& velocity, const Vec3f& spin);
  // The spin the current state shows (an owner's getAngularVelocity).
  Vec3f getStateSpin() const { return m_CurrentState ? m_CurrentState->m_AngularVelocity : Vec3f{}; }
  void freezeAgainstContacts();
  // Leaves the frozen links both ways, waking the bodies that rest on this one.
  void releaseFrozenLinks();
  void releaseShapes();
  // Starts loading what the writers of a send step read.
  void prefetchSendStep(const SWorldState& state) const;
  // The orientation of the state of the slot is built by buildDeferredOrientation when it is
  // first read.
  void deferOrientation(int slot) { m_DeferredParts |= std::uint8_t(1u << slot); }
  virtual void buildDeferredOrientation(SWorldState& state) const {}
  // Its arguments are appended by buildDeferredArguments when they are first read.
  void deferArguments(int slot) const { m_DeferredParts |= std::uint8_t(8u << slot); }
  virtual void buildDeferredArguments(SWorldState& state) const {}
  // Which of m_WorldStates the state is.
  int stateSlot(const SWorldState& state) const { return int(&state - m_WorldStates); }
  std::uint8_t poseBit(const SWorldState& state) const { return std::uint8_t(1u << stateSlot(state)); }
  std::uint8_t argumentsBit(const SWorldState& state) const { return std::uint8_t(8u << stateSlot(state)); }
  // Whether the part was still left for a reader; it no longer is.
  bool takeDeferred(std::uint8_t bit) const
  {
    if (!(m_DeferredParts & bit))
      return false;
    m_DeferredParts &= std::uint8_t(~bit);
    return true;
  }
  // Builds everything still left for a reader.
  void settleAllPoses() const;
  // Runs a handler with the step as its one argument.
  void runStepHandler(std::int32_t handler, float step);
  // The velocity of a world point (the centre of mass when null) and, when asked, the total spin.
  void getPointMotion(const Vec3d* point, Vec3f& velocity, Vec3f* spin) const;

  // What scripts reach of every body in its own context (BodyScript.cpp).
  static const CClassTable& scriptTable();
  // Index of a function of the object script, −1 without one.
  std::int32_t findScriptHandler(const char* name, std::int32_t parameters) const;
  // Calls a handler (id, text of HANDLER_TEXT characters) that may rewrite the text; false when
  // the script has no such handler or the call failed.
  bool callTextHandler(const char* handler, std::int32_t id, char (&text)[HANDLER_TEXT]);
  void readCollisionShapes(CFGREADER* config);
  void readNetworkKeys(CFGREADER* config);
  void createCommandMonitor(CFGREADER* config);
  CPhysicsBody* createAttachObject(std::int32_t site, CFGREADER* block, const SObjectAttr* attr);

  // World services: the world's clock, step, sound manager and peer pings (seconds; index −1 is
  // this peer).
  double getWorldTime() const;
  double getStepLength() const;
  SoundEngine::ISoundManager* getSoundManager() const;
  float getClientPing(int index) const;

  // What every step reads of a body, on two lines instead of one line each kilobytes apart: a
  // world of hundreds of free stores keeps its whole step in the second-level cache only so.
  // The first line, with the base's enabled note in front, is all the world's walks after the
  // step read of a store.
  //
  // Kept by a class that steps the body alone: set once its check found the body a plain root
  // (owned, enabled, without parent, children, handler, shape or contacts), cleared by whatever
  // could end that: a parent, a child, a contact, a shape, disabling, becoming a replica, init
  // and deinit. Cleared, the class checks again.
  std::uint8_t m_PlainRoot = 0;
  std::uint8_t m_SteppedAlone = 0;
  // Per state a bit for an orientation still to be built (poseBit) and one for its arguments
  // (argumentsBit).
  mutable std::uint8_t m_DeferredParts = 0;
  std::int32_t m_StateCounter = 0;
  SWorldState* m_WriteState = &m_WorldStates[0];
  SWorldState* m_CurrentState = &m_WorldStates[1];
  SWorldState* m_PreviousState = &m_WorldStates[2];
  // The second line: the states the matrices are still to be built from (null: built), and the
  // rest of what a step reads, up to the count of the commands.
  mutable SWorldState* m_pWorldMatrixFrom = nullptr;
  mutable SWorldState* m_pLocalMatrixFrom = nullptr;
  SoundEngine::ISoundObject* m_Sound = nullptr;
  double m_TimeSum = 0.0;
  std::int32_t m_UpdateCount = 0;
  std::int32_t m_CollisionAnimId = DEFAULT_COLLISION_ANIM;
  CCommandMap m_Commands;
  CQuickVector<SAnimationVal> m_OwnArgs;
  CChildMap m_Children;
  CPhysicsBody* m_Parent = nullptr;
  std::uint8_t m_NoPhysics = 0;
  std::uint8_t m_Frozen = 0;
  std::uint8_t m_InheritedState = 0;
  std::uint8_t m_Initialised = 0;
  std::uint8_t m_CarriedInside = 0;
  std::uint8_t m_CollideChildren = 0;
  std::uint8_t m_NetworkActive = 0;
  std::uint8_t m_InfoUpdate = 1;
  // The link in the parent's children that attachChild made, and that parent: a step of an
  // attached body finds its link without searching the parent's map.
  SAttachInfo* m_pParentLink = nullptr;
  CPhysicsBody* m_pLinkedParent = nullptr;
  // That link's site in the parent and its id: sites are never removed, so the step reads
  // neither the parent's site map nor the link.
  SAttachSite* m_pParentSite = nullptr;
  std::int32_t m_iParentSiteId = 0;
  Collision::CAnimatedObject* m_MainShape = nullptr;
  Collision::CAnimatedObject* m_HitShape = nullptr;
  std::int32_t m_InfoFlags = 0;
  std::int32_t m_LocalFlags = 0;
  std::int32_t m_OriginatorId;
  std::int32_t m_CollisionPeriod = 0;
  std::int32_t m_CollisionPhase = 0;
  std::int32_t m_OnSimulate = -1;
  std::int32_t m_OnNetworkUpdate = -1;
  float m_NetSpinSmooth = 0.5f;
  std::int32_t m_SendPeriod = 10;
  std::int32_t m_SendPeriodNow = 10;
  std::int32_t m_AttachedSendPeriod = 25;
  std::int32_t m_ArgPeriods[4] = {5, 10, 25, 50};
  std::int32_t m_ArgStatePeriod = 0;
  std::int32_t m_ArgStateStamp = 0;
  std::int32_t m_CmdStatePeriod = 0;
  std::int32_t m_CmdStateStamp = 0;
  Vec3f m_LastSentCenterOfMass{};
  Vec3d m_LastSentPosition{};
  // Read by every step of the body and of its children, and by the position writer.
  mutable Mat4d m_WorldMatrix = Mat4d::identity();
  mutable Mat4d m_LocalMatrix = Mat4d::identity();
  std::map<std::int32_t, SContactRecord> m_Contacts;
  CQuickVector<SSmoothedArg> m_SmoothedArgs;
  CQuickVector<SAnimationVal> m_SentCommands;
  SNetIntake m_Intake;
  SWorldState m_WorldStates[3];

  std::int32_t m_LastArgIndex = -1;
  float m_RotPredict = 0.0f;
  float m_VisualRadius = 0.5f;
  std::int32_t m_KfGroup = 0;
  std::uint32_t m_uCockpitCommandWrites = 0;
  std::uint16_t m_ImageAttrs = 0;
  std::int32_t m_ObjectKind = -1;
  float m_ConvexAnimThreshold = 0.001f;

  float m_SmoothedSpeed = SMOOTHED_SPEED_START;
  Vec3f m_SmoothedSpin{};
  std::int16_t m_RestCount = 0;
  std::int32_t m_InertiaStamp = -1;
  Mat3f m_BodyInverseInertia{};
  Mat3f m_WorldInertia{};
  CCommandMonitor* m_CommandMonitor = nullptr;

  CCommandMap m_ReceivedArgs;
  CQuickVector<std::uint32_t> m_ReceivedArgWords;
  std::int32_t m_OnInitSound = -1;
  CArgIndexMap m_ArgIndex;

  std::int32_t m_ControlState = -98;
  std::int32_t m_ContactMask = 16;

  Collision::CConvex* m_Convex;
  std::int32_t m_ShapeSyncStamp = -1;
  float m_BoundingRadius[2] = {-1.0f, -1.0f};
  std::int32_t m_CloseSphere = 0;
  std::uint8_t m_ExtrudeCollisions = 0;
  SGridBlock m_GridEntry;

  std::map<std::int32_t, SAttachSite> m_AttachSites;
  std::map<std::int32_t, SVisualImage> m_VisualImages;
  CAnimCache m_MainAnimCache;
  CAnimCache m_HitAnimCache;
  std::string m_MissionName;
  std::string m_Skin;
  std::string m_FullName;
  std::set<CPhysicsBody*> m_FrozenAgainst;
  std::set<CPhysicsBody*> m_FrozenBy;
  Vec3d m_ShapeCentres[2] = {};
  std::int32_t m_ShapeCentreStamps[2] = {-1, -1};
  std::string m_SoundScript;

  // Replication state: what a replica received of the owner's info, and the last settle
  // counter applied per argument id.
  Vec3f m_ReceivedCenterOfMass{};
  Vec3f m_ReceivedInertia{};
  float m_fReceivedMass = 0.0f;
  CQuickVectorMap<std::uint16_t, std::uint8_t, 3, 16, nullptr> m_StateCounters;
};
} // namespace SimulationSystem
