#pragma once
// A mission object that shows an animated model and plays sounds on command: it plays named
// animations through a character animator, glides to ordered positions and angles at ordered
// speeds and keeps the names of the animations that finished in the last step. Its model and
// sound names replicate on channel 2, the animation and sound triggers as body commands.
#include "objects/BodyNotification.h"
#include "objects/PhysicsBody.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SoundEngine
{
class ISoundObject;
}

namespace SimulationSystem
{
class CCharacterAnimator;

// An order of the mission to an animation operator, with the fields its command carries.
struct SAnimationOrder : SBodyNotification
{
  double m_Position[3] = {};
  float m_Angles[3] = {};
  // Command 11's target speed; command 17 carries a 16-bit one.
  float m_fSpeed = 0.0f;
  std::int16_t m_iSpeed = 0;
  std::string m_sName;
  std::uint8_t m_bIsFile = 0;
};

// Channel 2's record, sent whole.
struct SOperatorRecord
{
  std::int32_t m_iMarker = -1;
  char m_sModel[256] = {};
  std::uint8_t m_bIsFile = 0;
  char m_sSound[255] = {};
};
static_assert(sizeof(SOperatorRecord) == 516, "the record is sent byte for byte");

class CAnimationOperator : public CPhysicsBody
{
public:
  static constexpr int CH_NAMES = 2;
  static constexpr std::int32_t ANIMATION_TRIGGER = 1;
  static constexpr std::int32_t ANIMATION_ID = 2;
  static constexpr std::int32_t SOUND_TRIGGER = 5003;
  static constexpr std::int32_t SOUND_ID = 5004;
  static constexpr std::uint16_t COMMAND_FLAGS = 288;
  static constexpr std::int32_t ORDER_MOVE = 11;
  static constexpr std::int32_t ORDER_PLACE = 17;
  static constexpr std::int32_t ORDER_MODEL = 18;
  static constexpr std::int32_t ORDER_ANIMATION = 19;
  static constexpr std::int32_t ORDER_SOUND_CONFIG = 25;
  static constexpr std::int32_t ORDER_SOUND = 26;
  static constexpr const char* DEFAULT_SOUND_CONFIG = "LuaScripts/Default.cfg";
  static constexpr std::size_t MAX_VISUAL_NAME = 79;

  CAnimationOperator(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CAnimationOperator() override;

  // 15 bits of the FNV-1 hash of the lower-cased name.
  static std::int32_t nameId(const std::string& name);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void initNetChannels() override;
  bool setPosition(double x, double y, double z) override;
  void setOrientationAngles(float a1, float a2, float a3);
  void simulate(float step) override;
  void preProcessNetworkData(float step) override;
  void receiveNetArguments(CCommandMap& arguments) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState& state) override;
  void onCommandChanged(std::int32_t base, std::int32_t id, float value, float delta) override;

  // Only the first model and the first sound configuration act; each sends channel 2's record.
  void setModel(const std::string& name);
  void setSoundConfig(const std::string& name, bool isFile);
  // PLACEHOLDER: the orders come from the operator's command monitor, which waits for the mission's
  // command monitors to carry a command's fields; until then no mission command reaches it.
  void executeOrder(const SAnimationOrder& order);

  const std::vector<std::string>& getFinishedAnimations() const { return m_Finished; }
  const CCharacterAnimator* getAnimator() const { return m_pAnimator.get(); }
  const SOperatorRecord& getRecord() const { return m_Record; }
  const std::string& getModel() const { return m_sModel; }
  const std::string& getSoundConfig() const { return m_sSoundConfig; }
  const Vec3d& getCurrentPosition() const { return m_Position; }
  const double* getCurrentAngles() const { return m_Angles; }
  bool isMoving() const { return m_bMoving; }
  const std::vector<std::int32_t>& getQueuedAnimations() const { return m_QueuedAnimations; }

private:
  void startMove(const SAnimationOrder& order);
  void glide(float dt);
  void arrive();
  void stepAnimator(float dt);
  void playAnimation(const std::string& name);
  void setTrigger(std::int32_t idCommand, std::int32_t id, std::int32_t trigger);
  void sendRecord();
  bool onNamesPacket(CNetPacket* packet);

  std::string m_sModel;
  std::string m_sSoundConfig;
  bool m_bIsFile = false;
  bool m_bModelSet = false;
  bool m_bSoundSet = false;
  bool m_bPlaced = false;
  std::unique_ptr<CCharacterAnimator> m_pAnimator;
  SoundEngine::ISoundObject* m_pSoundObject = nullptr;
  std::map<std::int32_t, std::string> m_Animations;
  std::map<std::int32_t, std::string> m_Sounds;
  std::vector<std::int32_t> m_QueuedAnimations;
  std::vector<std::int32_t> m_QueuedSounds;
  std::vector<std::string> m_Finished;
  SOperatorRecord m_Record;

  Vec3d m_Position{0, 0, 0};
  double m_Angles[3] = {};
  double m_dSpeed = 0.0;
  double m_dAcceleration = 0.0;
  Vec3d m_Target{0, 0, 0};
  double m_TargetAngles[3] = {};
  double m_AngleRates[3] = {};
  bool m_bMoving = false;
};
} // namespace SimulationSystem
