#pragma once
// A physics body that a crew member can occupy and drive (aircraft, vehicles, ships, turrets and
// the crew places inside them): seats held by attached crew places, crew accelerations, control
// focus, cockpit arguments carried in commands 28000 + n, canopy and window states, cockpit
// effects and the crew-state stream of channel 7.
#include "interfaces/common/MemStream.h"
#include "objects/CrewMember.h"
#include "objects/GameObjectTypes.h"
#include "objects/HitDecals.h"
#include "objects/OxygenProvider.h"
#include "objects/PhysicsBody.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace inputinterface
{
class IControlValue;
class InputInterface;
}

namespace SimulationSystem
{
class CArmorBox;
class CTacticalCodeAnimator;

class CControlled : public CPhysicsBody, public CDecalsContainer, public virtual COxygenProvider
{
public:
  static constexpr std::int32_t CH_CREW_STATE = 7;
  static constexpr std::int32_t MSG_CREW_STATE = 2000;
  static constexpr std::int32_t MSG_CREW_ACCELERATION = 4000;
  // Mission message of a seat reply and its codes.
  static constexpr std::int32_t GMM_SEAT_REPLY = 46;
  enum ESeatReply : std::int32_t
  {
    SEAT_RESERVED = 0,
    SEAT_NOT_AVAILABLE = 3,
    SEAT_NO_PLACE = 4,
  };
  static constexpr std::int32_t SEAT_UPKEEP_STEPS = 10;
  static constexpr std::int32_t SEAT_RESERVATION_STEPS = 1000;
  static constexpr std::int32_t CREW_STATE_STEPS = 100;
  static constexpr std::int32_t CREW_ACCELERATION_START = 100;
  static constexpr int MAX_SEATS = 32;

  struct TCockpitArg
  {
    std::int16_t m_iId = 0;
    std::uint8_t m_Part = 0;
    std::uint8_t m_Applied = 0;
    std::int16_t m_iSource = -1;
    std::uint16_t m_uFlags = 0;
    float m_fValue = 0.0f;
    float m_fSpeed = 0.0f;
  };
  static_assert(sizeof(TCockpitArg) == 16);

  struct SSeat
  {
    std::int32_t m_iStamp = 0;
    std::int32_t m_iOccupant = -1;
  };

  // The reply record of a seat request (mission message 46, the code as its first parameter).
  struct SSeatReply
  {
    std::int32_t m_iPlaceHash = 0;
    std::int32_t m_iCountry = 0;
    std::int32_t m_iRequester = 0;
    std::int32_t m_iBody = 0;
    std::uint8_t m_Seat = 0;
  };
  // Four words and the seat byte, without the padding.
  static constexpr std::int32_t SEAT_REPLY_BYTES = 17;

  struct SEntrance
  {
    Mat3f m_Rotation = Mat3f::identity();
    Vec3f m_Position{};
    Vec3f m_JumpDir{};
    Vec3f m_SelectorDir{};
    std::uint8_t m_GroundAligned = 0;
    std::uint8_t m_FallOutPlace = 0;
  };

  CControlled(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType = GOT_NONE);
  ~CControlled() override;

  // The body's enabled byte, not the decals' switch.
  using CPhysicsBody::isEnabled;
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void initNetChannels() override;
  void setParent(CPhysicsBody* parent) override;
  void clearParent(CPhysicsBody* parent) override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void initNetState(SWorldState& state) override;
  void preProcessNetworkData(float step) override;
  void processNetPosition(SWorldState& state) override;
  void receiveNetArguments(CCommandMap& arguments) override;
  bool applyCollisionAnimation(CAnimCache& cache, Collision::CAnimatedObject* shape,
                               const CQuickVector<SAnimationVal>& list, bool onlyAttachSites) override;
  void receiveObjectMessage(std::int32_t sender, const SObjectMessage& message) override;
  void writeExtraState(CNetPacket* packet) override;
  void readExtraState(CNetPacket* packet) override;
  void onHierarchyChanged() override;
  bool attachChild(CPhysicsBody* child, std::int32_t site) override;
  void detachChild(CPhysicsBody* child) override;
  CDecalsContainer* getDecals() override { return this; }
  CTacticalCodeAnimator* getTacticalCodeAnimator() override { return m_pTacticalCodes.get(); }
  float getCanopyOpening() const override { return m_fCanopyState; }
  // Which of its crew poses the vehicle's crew takes; the character picks its animator by it.
  virtual std::int32_t getCrewPose() const { return 0; }
  bool getInputOwner() const override { return m_InputOwner != 0; }
  void sendInputFeedback(std::int32_t code, const void* data, std::int32_t size) override;

  // Added operations, in table order.
  // The value object the crew member's answering controller holds for this body at that id: the
  // player's device or the AI sets it. Null without one, and for a blocked control while outside.
  virtual const inputinterface::IControlValue* getInputControl(std::int32_t control) const;
  virtual void sendControlToCrew(std::int32_t kind, std::int32_t control, const void* value, std::size_t size);
  // Whether the crew member at the controls takes that control output; false with nobody there.
  virtual bool queryCrewControl(std::int32_t kind, std::int32_t id);
  virtual void writeCrewState(CMemStream& stream);
  virtual void readCrewState(CMemStream& stream);
  virtual void setupTelemetry(inputinterface::InputInterface* device);
  virtual void outputTelemetry() {}
  virtual void bindInputDevice(inputinterface::InputInterface* device);
  virtual void setDriveInput(std::int32_t input, float value) {}
  virtual bool switchCrewFocus(ICrewMember* target);
  // Seat ids into seats, at most capacity; the count.
  virtual int getAvailableSeats(std::int16_t* seats, int capacity) const;
  virtual bool activateController(std::int32_t kind) { return true; }
  virtual bool hasTransparentCockpit() const;
  // Whether a crew member in this seat may take the aiming posture.
  virtual bool allowsCrewAiming() const { return true; }
  virtual std::uint8_t getDLODNibbles() const;
  // The two "DLODArgs" ids (0 when not configured).
  std::int32_t getDLODArg(int index) const { return m_DLODArgs[index]; }
  virtual CPhysicsBody* getControlledObject() { return nullptr; }

  // Seats (ControlledSeats.cpp).
  void rebuildPlaceTable();
  // The mission's request of requester for a seat; the reply goes to the mission as message 46.
  bool takeSeat(std::int32_t requester, std::int16_t seat);
  void setSeatsLocked(bool locked);
  void sendSeatCrewState(std::int16_t seat, CPhysicsBody* body);
  bool findCrewInTree(CPhysicsBody* body);
  bool isWindowOpenByDefault() const { return m_WindowOpenByDefault != 0; }
  // The controllable bodies attached to this one, in the order they were attached.
  const std::vector<CControlled*>& getControlledChildren() const { return m_ControlledChildren; }
  // Index of the entrance for a direction in world axes, −1 when none fits.
  int findEntrance(const Vec3f& direction, std::uint8_t fallOut) const;
  const SEntrance& getEntrance(int index) const;
  float protectionAt(const Vec3d& point) const;
  const float* getClosedCockpitMin() const { return m_CockpitLimits[0]; }
  const float* getClosedCockpitMax() const { return m_CockpitLimits[1]; }
  const float* getOpenCockpitMin() const { return m_CockpitLimits[2]; }
  const float* getOpenCockpitMax() const { return m_CockpitLimits[3]; }
  void getCockpitBounds(float min[3], float max[3]) const;
  void collectCrew(std::vector<ICrewMember*>& crew, bool requireActive);

  // Cockpit arguments and crew state (CockpitArgs.cpp).
  void setCockpitArg(std::int32_t id, std::int32_t part, float value);
  bool setCommandByte(std::int32_t command, std::int32_t byte, float value, std::uint16_t flags);
  bool getCommandByte(std::int32_t command, std::int32_t byte, float* out) const;
  void setCommand25001(std::uint8_t value);
  bool isCommand25001Set() const;
  void setCanopyState(float value);
  void setWindowState(float value);
  float getCanopyState() const { return m_fCanopyState; }
  float getWindowState() const { return m_fWindowState; }
  void sendCrewState();
  void updateCockpitEffects();
  void refreshCockpitArgs(bool withChildren);

  ICrewMember* getCrewMember() const { return m_pCrew; }
  bool isCrewPlace() const { return m_CrewPlace != 0; }
  bool isEjectOnlyAfterPreviousGunner() const { return m_EjectOnlyAfterPreviousGunner != 0; }
  bool areSeatsLocked() const { return (m_SeatFlags & 1) != 0; }
  const std::map<std::int16_t, SSeat>& getSeats() const { return m_Seats; }
  const std::vector<SEntrance>& getEntrances() const { return m_Entrances; }
  const CQuickVectorMap<ICrewMember*, Vec3f, 3, 16, nullptr>& getCrewList() const { return m_CrewList; }
  const CQuickVectorMap<std::int32_t, TCockpitArg, 3, 16, nullptr>& getCockpitArgs() const { return m_CockpitArgs; }
  const std::vector<std::uint8_t>& getCockpitFlagTable(int thousand) const { return m_CommandFlags[thousand]; }
  bool isCanopyChanged() const { return m_CanopyChanged != 0; }
  bool isWindowChanged() const { return m_WindowChanged != 0; }
  float getDropsLevel() const { return m_fDrops; }
  float getHumidityLevel() const { return m_fHumidity; }
  float getFireLevel() const { return m_fFire; }
  const Vec3f& getCockpitFocusDirection() const { return m_FocusDirection; }
  float getCockpitFocusAngle() const { return m_fFocusAngle; }
  const CMemStream& getCrewStateStream() const { return m_CrewState; }
  bool isCrewStateValid() const { return m_CrewStateValid != 0; }
  float getCockpitSafetyRate() const { return m_fCockpitSafetyRate; }
  // A placement moves the body at once: the crew feels nothing until two steps have carried the
  // new motion.
  void restartCrewAccelerations();

private:
  void readConfiguration(CFGREADER* config);
  void readEntrances(CFGREADER* config);
  void readCockpitArgs(CFGREADER* config);
  void readEffectArgs(CFGREADER* config);
  void readBlockedControls(CFGREADER* config);
  void upkeepSeats();
  void refreshSeatCrewStates();
  void updateCrewAccelerations(float step);
  void resendCrewState();
  void applyCopyRule(SWorldState& state);
  CControlled* findPlaceAt(std::int32_t site, bool enabledOnly, const CPhysicsBody* except) const;
  std::int32_t siteOf(const CPhysicsBody* child) const;
  bool onCrewStatePacket(CNetPacket* packet);
  bool hasSiteSources() const;
  void appendLightArg(CQuickVector<SAnimationVal>& list, std::int32_t id, const float factors[3], float state,
                      float daylight) const;
  void registerScriptFunctions();
  bool scriptHasObserver() { return findCrewInTree(nullptr); }
  CGameObject* scriptGetBot();
  bool scriptCtrlDown(std::int32_t control);
  bool scriptCtrlPressed(std::int32_t control);
  float scriptCtrlAxis(std::int32_t control);

  // What a step reads first, together; the large tables after it.
  std::unique_ptr<CTacticalCodeAnimator> m_pTacticalCodes;
  ICrewMember* m_pCrew = nullptr;
  std::int32_t m_iDecalCountdown = -1;
  std::int32_t m_iCopyPosAttachId = -1;
  std::int32_t m_iDropsArg = 0;
  std::int32_t m_iHumidityArg = 0;
  std::int32_t m_iFireArg = 0;
  float m_fDrops = 0.0f;
  float m_fHumidity = 0.0f;
  float m_fFire = 0.0f;
  std::int32_t m_iCockpitLightArg = 0;
  std::int32_t m_iWindowLightArg = 0;
  std::int32_t m_iOpenCockpitArg = 0;
  std::int32_t m_iOpenWindowArg = 0;
  float m_fCanopyState = 1.0f;
  float m_fWindowState = 0.0f;
  // Whether the code animator has characters to show: without, its step does nothing, and the
  // step does not reach into it.
  std::uint8_t m_ShowsTacticalCodes = 0;
  std::uint8_t m_InputOwner = 0;
  std::uint8_t m_CrewPlace = 0;
  std::uint8_t m_WindowChanged = 0;
  std::uint8_t m_CanopyChanged = 0;
  std::uint8_t m_SetCockpitArgs = 0;
  std::uint8_t m_TransparentCockpit = 1;
  std::vector<std::uint8_t> m_CommandFlags[2];
  std::vector<std::int32_t> m_BlockedControls;
  struct SCockpitCacheEntry
  {
    std::int32_t m_iArgId = -1;
    std::int32_t m_iEntry = -1;
  };
  std::vector<SCockpitCacheEntry> m_CockpitCache;
  std::unique_ptr<CArmorBox> m_OpenBox;
  std::unique_ptr<CArmorBox> m_ClosedBox;
  std::vector<std::uint8_t> m_LastCrewState;
  // Closed, half-open, open.
  float m_CockpitLight[3] = {0.6f, 0.5f, 0.6f};
  float m_WindowLight[3] = {0.6f, 0.5f, 0.6f};
  std::uint8_t m_CrewStateValid = 0;
  CControlled* m_pControlledParent = nullptr;
  std::vector<CControlled*> m_ControlledChildren;
  std::uint8_t m_ToggleUserAI = 0;
  std::uint8_t m_CockpitArgsHaveSources = 0;
  std::uint8_t m_WindowOpenByDefault = 0;
  float m_fSphereHitProtection = 0.0f;
  float m_fCameraRestrict = 1.0f;
  std::uint8_t m_SeatFlags = 0;
  std::uint8_t m_RiverDrops = 1;
  std::uint8_t m_EjectOnlyAfterPreviousGunner = 1;
  float m_fCockpitSafetyRate = 1.0f;
  std::int32_t m_iCrewAccelerationStart = CREW_ACCELERATION_START;
  Vec3f m_LastVelocity{};
  Vec3f m_LastAngularVelocity{};
  Vec3f m_FocusDirection{};
  float m_fFocusAngle = 0.0f;
  float m_fFocusFifth = 0.4f;
  std::int32_t m_DLODArgs[2] = {0, 0};
  std::map<std::int16_t, SSeat> m_Seats;
  std::vector<SEntrance> m_Entrances;
  // Refreshed inside the const animation-state pass.
  mutable CQuickVectorMap<std::int32_t, TCockpitArg, 3, 16, nullptr> m_CockpitArgs;
  // The code's argument records, refreshed from the root's commands every step.
  CCommandMap m_CodeArgs;
  CQuickVectorMap<ICrewMember*, Vec3f, 3, 16, nullptr> m_CrewList;
  CMemStream m_CrewState;
  std::map<std::int16_t, CMemStream> m_SeatCrewStates;
  // Closed minimum, closed maximum, open minimum, open maximum.
  float m_CockpitLimits[4][3] = {{-1, -1, -1}, {1, 1, 1}, {-1, -1, -1}, {1, 1, 1}};
};
} // namespace SimulationSystem
