#pragma once
// Named keyframe animations played on animation channels (tracks): an animator is built from one
// animator configuration file (clip frame count and rate, "animation" blocks with their frame
// range, blend time and follow-ups, "argalias" channels) and stepped once per step by its owner.
// A channel holds its current animation and, during a blend, the one it blends to (the queued
// one). Renames, user properties and the argument output list come with the full character.
#include <cstdint>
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
  // Layers of getTrackAnimationName.
  static constexpr int LAYER_CURRENT = 0;
  static constexpr int LAYER_QUEUED = 1;

  // An unreadable file gives an animator without animations and channels.
  explicit CCharacterAnimator(const char* path);
  virtual ~CCharacterAnimator() = default;

  // Starts, or blends over blendScale times the animation's transition to, name on a channel.
  virtual void play(std::int32_t track, const char* name, float blendScale);
  virtual void update(float dt);
  // The first range's duration, -1 for an unknown name.
  virtual float getDuration(const char* name) const;

  // The name of the current (layer 0) or queued (layer 1) animation; empty when there is none.
  std::string getTrackAnimationName(std::int32_t track, int layer) const;
  std::size_t getChannelCount() const { return m_Channels.size(); }
  // The id of the n-th channel in id order; false when n is out of range.
  bool getChannelByIndex(std::size_t n, std::int32_t& id, bool& automatic) const;
  bool hasAnimations() const { return !m_Animations.empty(); }
  // The animator's identity on the network: the low 32 bits of the FNV-1a 64 hash of its file's
  // path, lower-cased with backslash separators.
  // PLACEHOLDER: the path's hash until the whole animator brings the hash of its keyframes.
  std::uint32_t getKeyframesHash() const { return m_uKeyframesHash; }
  static std::uint32_t pathHash(const char* path);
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
  struct SAnimation
  {
    std::string m_sName;
    std::vector<SRange> m_Ranges;
    float m_fTransition = 1.0f;
    bool m_bLoop = false;
    std::vector<SFollowUp> m_FollowUps;
  };
  struct SSlot
  {
    float m_fPhase = -1.0f;
    const SAnimation* m_pAnimation = nullptr;
    bool active() const { return m_fPhase >= 0.0f; }
    bool playing() const { return active() && m_pAnimation && !m_pAnimation->m_Ranges.empty(); }
    float duration() const { return m_pAnimation->m_Ranges.front().m_fDuration; }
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

  void readAnimation(const CFGREADER& block);
  static void startSlot(SSlot& slot, const SSlot& current, const SAnimation* animation);
  void wrap(SSlot& slot);
  const SAnimation* find(const std::string& name) const;

  std::uint32_t m_uKeyframesHash = 0;
  float m_fClock = 0.0f;
  float m_fFrameCount = 1.0f;
  float m_fFrameRate = 1.0f;
  std::unordered_map<std::string, SAnimation> m_Animations;
  std::map<std::int32_t, SChannel> m_Channels;
};
} // namespace SimulationSystem
