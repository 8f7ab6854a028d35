#pragma once
// The animated human figure: the bot with what is seen of it. Animators chosen by the kind of
// vehicle it sits in, the animation of each motion state, clothing variants, hand guns, hand
// signals and the eject request. It replicates its state word and animator in commands 0 and 1
// and its animation events and hand signals on channel 6.
#include "crew/HandGun.h"
#include "crew/bot/Bot.h"
#include "objects/ParachuteHook.h"
#include "objects/WindForce.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CNetPacket;

namespace SimulationSystem
{
class CCharacterAnimator;
class CHandGun;
struct SFlareStore;

class CBotCharacter : public CBot, public CParachuteHook, public CWindForce
{
public:
  // Canopy opening from which a gun may be drawn and fired in the hands.
  static constexpr float OPEN_CANOPY = 0.95f;
  // Canopy opening from which an eject request goes ahead.
  static constexpr float EJECT_CANOPY = 0.99f;
  static constexpr std::int32_t CH_EVENTS = 6;
  static constexpr std::int32_t CMD_STATE = 0;
  static constexpr std::int32_t CMD_ANIMATOR = 1;
  static constexpr std::int32_t SIGNAL_NONE = 3;
  static constexpr int SOUND_TOGGLES = 24;
  static constexpr std::int32_t AIMING_STATE = 33;
  static constexpr std::uint16_t IA_BLENDINGANIM = 0x200;
  static constexpr const char* KEY_LIST = "cloth:4;animator;gun;replicatedarg:2;ejectdelay:2";
  // Animator entries for object type numbers from here on are dropped.
  static constexpr std::int32_t MAX_ANIMATOR_TYPE = 55;
  static constexpr std::size_t MAX_EVENT_NAME = 255;
  // The weapon-state message to the player's client: name[64], content id, index, capacity,
  // rounds, delegated byte, 3 zero bytes.
  static constexpr std::int32_t MSG_WEAPON_STATE = 56;
  static constexpr std::int32_t WEAPON_STATE_SIZE = 84;
  static constexpr std::size_t WEAPON_NAME_SIZE = 64;
  // Control value of the health notices.
  static constexpr std::int32_t CONTROL_HEALTH_MESSAGE = 696;

  struct SClothVariant
  {
    std::string m_sName;
    float m_fValue = 0.0f;
  };
  struct SCloth
  {
    std::int32_t m_iArgument = 0;
    std::uint16_t m_uSelected = 0;
    std::vector<SClothVariant> m_Variants;
  };
  struct SAnimatorEntry
  {
    std::int32_t m_iObjectType = 0;
    std::int32_t m_iDelay = 0;
    std::unique_ptr<CCharacterAnimator> m_pAnimator;
  };
  struct SReplicatedArg
  {
    std::int32_t m_iArgument = 0;
    // Where the vehicle's list had the argument last time; a cache only.
    mutable std::int32_t m_iIndex = -1;
    float m_fValue = 0.0f;
    bool m_bCopyLookout = true;
    bool m_bCopyDead = false;
  };
  struct SEjectDelay
  {
    float m_fDelay = 0.0f;
    float m_fExponent = 0.0f;
  };

  CBotCharacter(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CBotCharacter() override;
  // The world's step; the wind force's update runs inside the descent.
  using CBot::update;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void setStateFlag(std::uint8_t flag) override;
  void initNetChannels() override;
  void setParent(CPhysicsBody* parent) override;
  void clearParent(CPhysicsBody* parent) override;
  void simulate(float step) override;
  void preProcessNetworkData(float step) override;
  bool setState(std::int32_t state, std::int32_t variant = 0) override;
  void setKilled(bool dead) override;
  void applyBotDesc(const SBotDesc* desc) override;
  virtual void sendAnimationEvents();

  // The animation of a state and variant; "" for states without one.
  std::string getStateAnimationName(std::int32_t state, std::int32_t variant) const;
  static std::string stateAnimationName(std::int32_t state, std::int32_t variant, bool tumbling);
  void applyState(std::int32_t state, std::int32_t variant);
  // A negative channel plays on every automatic channel.
  void playAnimation(const char* name, std::int32_t channel, float speed);
  void chooseAnimator(std::int32_t objectType, bool immediate);
  void switchAnimator(SAnimatorEntry* entry, bool immediate);
  void toggleSoundVariable(int index);
  void setAnimationVariant(std::int32_t clothId, std::int32_t variant);
  void setReplicatedAnimation(std::int32_t channel, const char* name);
  float getAnimationDuration(const char* name) const;
  bool isLeavingSeat() const { return m_iState == BS_LEAVING || m_iEjectCountdown > 0; }
  // The bail-out: the consent, a leave through one of the vehicle's entrances (immediate: no
  // consent, no delay, the fall-out entrances first), the glide to the entrance and the release.
  bool canBailOut() override;
  bool startLeave(bool immediate);
  void updateLeave();
  bool finishLeave();
  // The parachute: its opening once the delay is past and the fall slow enough, and the descent.
  void updateParachuteOpening();
  void updateParachuteDescent(float dt);
  Vec3d getHookPoint() const override;
  Vec3d getSlingsAttachPoint() const { return getHookPoint(); }
  std::int32_t getLeaveEnd() const { return m_iLeaveEnd; }
  bool isImmediateLeave() const { return m_bImmediateLeave; }
  bool isGroundAlignedLeave() const { return m_bGroundAlignedLeave; }
  std::int32_t getSelectedEjectDelay() const { return m_iSelectedEjectDelay; }
  std::int32_t getParachuteOpenStep() const { return m_iParachuteOpenStep; }
  std::int32_t getParachuteDelay() const { return m_iParachuteDelay; }
  float getCanopyTime() const { return m_fCanopyTime; }

  // Draws gun i (-1 puts the drawn one away); whether the selection changed.
  bool selectHandGun(int index);
  // The drawn gun and its index, or null and -1.
  CHandGun* getCurrentHandGun() const;
  std::int16_t getCurrentWeaponIndex() const { return std::int16_t(m_iCurrentGun); }
  std::size_t getHandGunCount() const { return m_Guns.size(); }
  CHandGun* getHandGun(std::size_t index) const { return index < m_Guns.size() ? m_Guns[index].get() : nullptr; }
  // The drawn gun is used through the vehicle and not shown in the hand.
  bool isWeaponDelegated() const { return m_bDelegated; }
  bool isGunInClosedCockpit() const { return m_bGunInClosedCockpit; }
  bool isGunAlwaysDelegated() const { return m_bGunAlwaysDelegated; }
  // The player's gun controls: drawing, putting away, firing.
  void updateHandGunInput(float dt);
  void tryFireHandGun(float dt, int index);
  void fireHandGun(float dt, int index, bool local, bool replay, bool real);
  std::int16_t getShotCounter() const { return m_iShotCounter; }

  // Ammunition of the first clips, for the vehicle's image and the rearm.
  std::size_t getAmmoStoreCount() const { return m_Guns.size(); }
  // Inline: the aircraft's pilot figure reads them every step.
  std::int32_t getAmmoRounds(int index) const
  {
    const CHandGun* gun = index >= 0 ? getHandGun(std::size_t(index)) : nullptr;
    return gun ? gun->getRoundsHeld(0) : 0;
  }
  std::int32_t getAmmoCapacity(int index) const
  {
    const CHandGun* gun = index >= 0 ? getHandGun(std::size_t(index)) : nullptr;
    return gun ? gun->getAmmunition(0) : 0;
  }
  void setAmmoRounds(int index, std::int32_t rounds);
  bool needsRearm() const;
  bool hasArmorArg() const { return m_iArmorArg != 0; }
  float getRearmProgress() const { return m_fRearmProgress; }

  // Gear levels and the scarf, once a step.
  void updateFaceGear();
  void updateArmorLevel();
  void updateHealthMessage();
  void updateScarf(float dt);
  float getGogglesLevel() const { return m_fGoggles; }
  float getMaskLevel() const { return m_fMask; }
  float getArmorLevel() const { return m_fArmor; }
  float getScarfPhase() const { return m_fScarfPhase; }
  const float* getScarf() const { return m_Scarf; }

  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void receiveNetArguments(CCommandMap& arguments) override;

  CCharacterAnimator* getAnimator() const { return m_pAnimator; }
  const std::vector<SAnimatorEntry>& getAnimatorEntries() const { return m_Animators; }
  const std::map<std::uint16_t, SCloth>& getClothes() const { return m_Clothes; }
  const std::map<std::int32_t, SReplicatedArg>& getReplicatedArgs() const { return m_ReplicatedArgs; }
  const std::vector<SEjectDelay>& getEjectDelays() const { return m_EjectDelays; }
  const std::vector<std::uint16_t>& getGunSlots() const { return m_GunSlots; }
  const SFlareStore* getFlareStore() const { return m_pFlareStore.get(); }
  std::int32_t getEjectCountdown() const { return m_iEjectCountdown; }
  std::int32_t getEjectTryTimeout() const { return m_iEjectTryTimeout; }
  std::uint16_t getWeaponMask() const { return m_uWeaponMask; }
  std::int32_t getSignal() const { return m_iSignal; }
  std::int32_t getAimingLevel() const { return m_iAimingLevel; }
  float getJumpRandomK() const { return m_fJumpRandomK; }
  float getRearmRate() const { return m_fRearmRate; }
  bool isHeavyGunner() const { return m_bHeavyGunner; }

private:
  void readKeys(CFGREADER* config);
  void readLists(CFGREADER* config);
  void addCloth(const CFGVARIABLE& line);
  void addAnimator(const CFGVARIABLE& line);
  void addGun(const CFGVARIABLE& line);
  void addReplicatedArg(const CFGVARIABLE& line);
  void publishState(std::int32_t state, std::int32_t variant);
  std::int32_t animatorHash() const;
  CControlled* crewVehicle() const;
  void updateSeatedControls(std::int32_t type);
  void updateEjectRequest(std::int32_t type);
  void updateAiming();
  void updateCamera();
  void updateAnimatorChoice();
  void updateHandGuns(float dt);
  void decodeShot(float dt);
  void putAwayHandGun();
  void postWeaponState();
  void updateRearm(float dt);
  void updateDelegation();
  CControlled* controllableParent() const;
  bool gunMayFire(const CHandGun& gun) const;
  void appendReplicatedArgs(CQuickVector<SAnimationVal>& list, std::uint16_t mask) const;
  bool replicatedArgFrom(const SReplicatedArg& arg, SAnimationVal& value, std::uint16_t mask) const;
  void updateDirt(float dt);
  bool onEventsPacket(CNetPacket* packet);
  // The entrance of the leave in progress; null without a vehicle.
  const CControlled::SEntrance* leaveEntrance() const;

  // Configuration.
  std::int32_t m_iDirtArg = 333;
  std::int32_t m_iFaceArg = 0;
  float m_fFacePhase = 0.0f;
  std::int32_t m_iHealthMessage = 0;
  bool m_bEjectWithoutCanopy = false;
  std::int32_t m_iGogglesArg = 24;
  std::int32_t m_iOxygenMaskArg = 25;
  std::int32_t m_iArmorArg = 0;
  bool m_bGunInClosedCockpit = false;
  bool m_bGunAlwaysDelegated = false;
  std::int32_t m_iParachuteDelay = 150;
  float m_fMaxParachuteSpeed = 70.0f;
  float m_fMinEjectAlt = 10.0f;
  std::int32_t m_iEjectTryTimeout = 400;
  std::int32_t m_ScarfArgs[4] = {10, 11, 12, 13};
  std::int32_t m_iGunVisArg = 0;
  std::unique_ptr<SFlareStore> m_pFlareStore;
  bool m_bHeavyGunner = false;
  float m_fJumpRandomK = 1.0f;
  float m_fRearmRate = 1.0f / 60.0f;
  // Lists.
  std::map<std::uint16_t, SCloth> m_Clothes;
  std::vector<SAnimatorEntry> m_Animators;
  std::vector<std::unique_ptr<CHandGun>> m_Guns;
  std::vector<std::uint16_t> m_GunSlots;
  std::map<std::int32_t, SReplicatedArg> m_ReplicatedArgs;
  std::vector<SEjectDelay> m_EjectDelays;
  std::int32_t m_iSelectedEjectDelay = -1;
  // Run-time state.
  CCharacterAnimator* m_pAnimator = nullptr;
  SAnimatorEntry* m_pPendingAnimator = nullptr;
  std::int32_t m_iPendingStep = 0;
  std::int32_t m_iCrewPose = 0;
  int m_iCurrentGun = -1;
  bool m_bWeaponStateChanged = false;
  bool m_bDelegated = false;
  std::int16_t m_iShotCounter = 0;
  std::int16_t m_iLastShotDigit = 0;
  float m_fRearmProgress = 0.0f;
  float m_fGoggles = 0.0f;
  float m_fMask = 0.0f;
  std::uint8_t m_GogglesTarget = 0;
  std::uint8_t m_MaskTarget = 0;
  float m_fArmor = 0.0f;
  float m_fLastHealth = 1.0f;
  float m_Scarf[3] = {0.0f, -1.0f, 0.0f};
  float m_fScarfPhase = 0.0f;
  std::uint16_t m_uWeaponMask = 0xFFFF;
  std::int32_t m_iAimingLevel = -1;
  std::int32_t m_iAimingStep = 0;
  std::uint8_t m_SoundToggles[SOUND_TOGGLES] = {};
  std::int32_t m_iSignal = SIGNAL_NONE;
  std::map<std::int32_t, std::string> m_Events;
  std::int32_t m_iEjectCountdown = 0;
  // The bail-out and the parachute.
  std::int32_t m_iLeaveEnd = 0;
  bool m_bImmediateLeave = false;
  bool m_bGroundAlignedLeave = false;
  std::int32_t m_iParachuteOpenStep = 0;
  float m_fCanopyTime = 0.0f;
  float m_fDirt = 0.0f;
  float m_fLastStep = 0.0f;
};
} // namespace SimulationSystem
