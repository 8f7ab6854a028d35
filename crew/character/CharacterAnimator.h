#pragma once
// Named keyframe animations played on animation channels: an animator is built from one animator
// configuration file (clip frame count and rate, "animation" blocks with their frame range, blend
// time, renames and follow-ups, "argalias" channels) and stepped once per step by its owner, which
// copies the argument records of the last step. A channel holds its current animation and, during
// a blend, the target it blends to; the blend reaches the clients as two more arguments.
#include "base/QuickVector.h"
#include "objects/AnimationVal.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class CFGREADER;

namespace SimulationSystem
{
class CCharacterAnimator
{
public:
  // Slots of getChannelAnimationName.
  static constexpr int SLOT_CURRENT = 0;
  static constexpr int SLOT_TARGET = 1;
  // Argument id offsets of a blend's target value and weight.
  static constexpr std::int32_t BLEND_TARGET_ARG = 65536;
  static constexpr std::int32_t BLEND_WEIGHT_ARG = 131072;
  static constexpr std::size_t MAX_RENAMES = 16;
  static constexpr std::size_t MAX_FOLLOW_UPS = 8;
  static constexpr std::int32_t EVENT_END = 1;

  struct SEndEvent
  {
    std::int32_t m_iKind = EVENT_END;
    std::string m_sName;
    std::int32_t m_iChannel = 0;
    std::int32_t m_iZero = 0;
  };
  using TArgumentList = CQuickVector<SAnimationVal>;

  // An unreadable file gives an animator without animations and channels.
  explicit CCharacterAnimator(const char* path);
  virtual ~CCharacterAnimator() = default;

  // Starts, or blends over blendScale times the animation's transition to, name on a channel.
  virtual void play(std::int32_t channel, const char* name, float blendScale);
  virtual void update(float dt);
  // The first range's duration, -1 for an unknown name or one without a range.
  virtual float getDuration(const char* name) const;
  virtual std::string getUserProp(const char* name) const;

  // Clock 0 and every channel (or every automatic one) inactive.
  void reset(bool automaticOnly);
  // The name of the current (slot 0) or target (slot 1) animation; empty when there is none.
  std::string getChannelAnimationName(std::int32_t channel, int slot) const;
  std::uint16_t getChannelCount() const { return std::uint16_t(m_Channels.size()); }
  // The id of the n-th channel in id order; nothing is written (false) when n is out of range.
  bool getChannelByIndex(std::size_t n, std::int32_t& id, bool& automatic) const;
  bool hasAnimations() const { return !m_Animations.empty(); }
  // Every animation's name, in no set order.
  std::vector<std::string> getAnimationNames() const;

  // The argument records and end events of the last update.
  const TArgumentList& getOutput() const { return m_Output; }
  const std::deque<SEndEvent>& getEvents() const { return m_Events; }

  // The low 32 bits of the FNV-1a 64 hash of the normalised "keyframes" path; 0 without one.
  std::uint32_t getKeyframesHash() const { return m_uKeyframesHash; }
  static std::uint32_t keyframesHash(const char* path);
  float getFrameCount() const { return m_fFrameCount; }
  float getFrameRate() const { return m_fFrameRate; }
  float getClock() const { return m_fClock; }

private:
  struct SRange
  {
    float m_fDuration;
    float m_fStart;
    float m_fEnd;
  };
  struct SFollowUp
  {
    std::string m_sName;
    std::uint8_t m_Weight;
  };
  struct SRename
  {
    std::uint32_t m_uSource;
    std::string m_sTarget;
  };
  struct SAnimation
  {
    std::string m_sName;
    std::string m_sUserProp;
    std::vector<SRange> m_Ranges;
    float m_fTransition = 1.0f;
    bool m_bLoop = false;
    std::vector<SFollowUp> m_FollowUps;
    std::vector<SRename> m_Renames;
    std::size_t m_uRenameLines = 0;
    bool m_bDefaultRename = false;
    std::string m_sDefaultRename;
  };
  struct SSlot
  {
    float m_fPhase = -1.0f;
    const SRange* m_pRange = nullptr;
    const SAnimation* m_pAnimation = nullptr;
    bool active() const { return m_fPhase >= 0.0f; }
    bool playing() const { return active() && m_pRange; }
    float value() const { return m_pRange->m_fStart + (m_pRange->m_fEnd - m_pRange->m_fStart) * m_fPhase; }
    void set(const SAnimation* animation);
    void clear() { *this = SSlot(); }
  };
  struct SChannel
  {
    bool m_bAutomatic = false;
    SSlot m_Current;
    SSlot m_Target;
    float m_fBlendDuration = 0.0f;
    float m_fBlendStart = 0.0f;
  };
  // The language library's string hash of the owners' builds: FNV-1a 64.
  struct SNameHash
  {
    std::size_t operator()(const std::string& name) const;
  };

  void readAnimation(const CFGREADER& block);
  void readRename(SAnimation& animation, const char* source, const char* target) const;
  static std::string renamed(const SAnimation& playing, std::string name);
  static void startSlot(SSlot& slot, const SSlot& current, const SAnimation* animation);
  void blendTo(SChannel& channel, const SAnimation* animation, float blend);
  void advance(float dt, SChannel& channel, float& weight) const;
  void wrap(std::int32_t id, SSlot& slot);
  void output(std::int32_t id, const SChannel& channel, float weight);
  const SAnimation* find(const std::string& name) const;

  std::uint32_t m_uKeyframesHash = 0;
  float m_fClock = 0.0f;
  float m_fFrameCount = 1.0f;
  float m_fFrameRate = 1.0f;
  std::unordered_map<std::string, SAnimation, SNameHash> m_Animations;
  std::map<std::int32_t, SChannel> m_Channels;
  TArgumentList m_Output;
  std::deque<SEndEvent> m_Events;
};
} // namespace SimulationSystem
