/*
 * Plays named animations on numbered channels, blending from one to the next and moving on to
 * follow-ups when one ends. The constructor reads the animations first and then the channels,
 * since an automatic channel starts its idle animation at once. play only sets up a channel's
 * current and target slots; update moves the shared clock, advances the phases, finishes blends
 * and lets wrap pick what follows. A phase runs from 0 to 1 over an animation's first range, and a
 * negative phase marks an empty slot.
 */
#include "crew/CharacterAnimator.h"

#include "interfaces/common/CfgPool.h"
#include "interfaces/common/TextHelpers.h"
#include "platform/CrtRandom.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>

namespace SimulationSystem
{
namespace
{
std::string lowered(const char* text)
{
  return lowerAscii(text ? text : "");
}

constexpr std::size_t MAX_FOLLOW_UPS = 8;
constexpr std::size_t MAX_NAME = 31;
} // namespace

std::uint32_t CCharacterAnimator::pathHash(const char* path)
{
  std::uint64_t hash = 14695981039346656037ull;
  for (const char* c = path ? path : ""; *c; ++c)
  {
    // Case and separator are evened out first, so "a/B" and "A\b" give the same hash. The unsigned
    // cast is needed because tolower is undefined for negative char values.
    const char normal = *c == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(*c)));
    hash = (hash ^ static_cast<unsigned char>(normal)) * 1099511628211ull;
  }
  return std::uint32_t(hash);
}

CCharacterAnimator::CCharacterAnimator(const char* path) : m_uKeyframesHash(pathHash(path))
{
  CFGHandle config = CCFGPool::inst()->getConfig(path);
  if (!config.get())
    return;
  const float frames = config->GetVarFloat("framescount", 1.0f);
  const float rate = config->GetVarFloat("fps", 1.0f);
  // Both values are divisors in readAnimation, so zero or negative ones are replaced by 1.
  m_fFrameCount = frames > 0.0f ? frames : 1.0f;
  m_fFrameRate = rate > 0.0f ? rate : 1.0f;
  for (int i = 0; i < config->GetAllBlocks(); ++i)
  {
    const CFGREADER* block = config->GetBlock(i);
    // The first block with a given name wins; later ones are skipped.
    if (lowered(block->GetName()) == "animation" && !m_Animations.count(block->GetParam()))
      readAnimation(*block);
  }
  for (int i = 1; const CFGVARIABLE* alias = config->GetVarN("argalias", i); ++i)
  {
    if (alias->valueCount() < 2)
      continue;
    const std::int32_t id = alias->getInt(0);
    const bool automatic = alias->getInt(1) != 0;
    // A repeated id keeps its first channel, and the repeat does not restart it.
    if (!m_Channels.emplace(id, SChannel{automatic, {}, {}, 0.0f, 0.0f}).second)
      continue;
    if (automatic)
      play(id, "idle", 0.0f);
  }
}

void CCharacterAnimator::readAnimation(const CFGREADER& block)
{
  SAnimation animation;
  animation.m_sName = block.GetParam();
  for (int i = 0; i < block.GetAllVars(); ++i)
  {
    const CFGVARIABLE* var = block.GetVar(i);
    const std::string key = lowered(var->name());
    if (key == "range" && var->valueCount() >= 2)
    {
      const float first = float(var->getInt(0)), last = float(var->getInt(1));
      const float duration = (last - first) / m_fFrameRate;
      // With 30 fps and 100 frames, the range 0 to 60 lasts 2 seconds and spans 0 to 0.6. A range
      // of a single frame gets duration 1, because update divides by it.
      animation.m_Ranges.push_back({duration == 0.0f ? 1.0f : duration, first / m_fFrameCount, last / m_fFrameCount});
    }
    else if (key == "transistion" && var->valueCount() >= 1)
      animation.m_fTransition = var->getFloat(0);
    else if (key == "nextanimation" && var->valueCount() >= 1 && animation.m_FollowUps.size() < MAX_FOLLOW_UPS)
    {
      std::string name = lowered(var->text(0)).substr(0, MAX_NAME);
      // An animation that names itself as a follow-up counts as looping. The comparison uses the
      // lowered name, cut to 31 characters.
      animation.m_bLoop |= name == animation.m_sName;
      const std::uint8_t weight = var->valueCount() >= 2 ? std::uint8_t(var->getInt(1)) : 0;
      animation.m_FollowUps.push_back({std::move(name), weight});
    }
  }
  m_Animations.emplace(animation.m_sName, std::move(animation));
}

// Slots keep the returned pointer. It stays valid because unordered_map does not move its elements
// and animations are added only during construction.
const CCharacterAnimator::SAnimation* CCharacterAnimator::find(const std::string& name) const
{
  auto found = m_Animations.find(name);
  return found == m_Animations.end() ? nullptr : &found->second;
}

// slot and current may be the same object, as in play, so the carry decision is made before slot
// is written.
void CCharacterAnimator::startSlot(SSlot& slot, const SSlot& current, const SAnimation* animation)
{
  // One looping animation takes over from another without a jump.
  const bool carry = current.m_pAnimation && animation->m_bLoop && current.m_pAnimation->m_bLoop;
  slot.m_fPhase = carry ? std::max(current.m_fPhase, 0.0f) : 0.0f;
  slot.m_pAnimation = animation;
}

void CCharacterAnimator::play(std::int32_t track, const char* name, float blendScale)
{
  if (m_Animations.empty())
    return;
  auto found = m_Channels.find(track);
  if (found == m_Channels.end())
    return;
  SChannel& channel = found->second;
  const SAnimation* animation = find(lowered(name));
  if (!animation)
    return;
  // The newest request counts: the target during a blend, otherwise the current animation. Asking
  // for it again changes nothing, so play can be called on every step.
  const SSlot& playing = channel.m_Target.active() ? channel.m_Target : channel.m_Current;
  if (playing.m_pAnimation == animation && playing.active())
    return;
  const float blend = blendScale * animation->m_fTransition;
  if (blend == 0.0f || !channel.m_Current.active())
  {
    channel.m_Target.clear();
    startSlot(channel.m_Current, channel.m_Current, animation);
    return;
  }
  // Getting here with the current animation means a blend away from it is under way, as the
  // earlier test has already returned otherwise.
  if (channel.m_Current.m_pAnimation == animation)
  {
    // Back to where the blend came from: the way back takes as long as the way out took.
    std::swap(channel.m_Current, channel.m_Target);
    // With a blend of 1 second, turning back after 0.3 puts the start 0.7 in the past, so the
    // weight resumes at 0.7 and 0.3 seconds remain.
    channel.m_fBlendStart = m_fClock - (channel.m_fBlendDuration - (m_fClock - channel.m_fBlendStart));
    return;
  }
  // A third animation interrupts the blend. Past the halfway point the target becomes the base of
  // the new blend; up to it, the target is dropped and the old current stays.
  if (channel.m_Target.active() && channel.m_fBlendStart + 0.5f * channel.m_fBlendDuration < m_fClock)
  {
    channel.m_Current = channel.m_Target;
    channel.m_Target.clear();
  }
  channel.m_fBlendDuration = blend;
  channel.m_fBlendStart = m_fClock;
  startSlot(channel.m_Target, channel.m_Current, animation);
}

void CCharacterAnimator::wrap(SSlot& slot)
{
  if (slot.m_fPhase <= 1.0f || !slot.m_pAnimation)
    return;
  const SAnimation& animation = *slot.m_pAnimation;
  // A loop keeps the overshoot, so 1.25 becomes 0.25 and no time is lost; other animations restart
  // at 0.
  slot.m_fPhase = animation.m_bLoop ? slot.m_fPhase - std::trunc(slot.m_fPhase) : 0.0f;
  const auto& next = animation.m_FollowUps;
  if (next.empty())
    return;
  std::size_t chosen = 0;
  if (next.size() > 1)
  {
    const auto roll = std::int8_t(std::trunc(float(crtRand()) * 100.0f / 32767.0f));
    int sum = 0;
    // Weights are laid end to end from the last entry down, and entry 0 takes whatever is left,
    // its own weight unread. With weights 30 and 20 for entries 1 and 2, rolls 1 to 20 choose
    // entry 2, 21 to 50 entry 1, and the others entry 0.
    for (std::size_t n = next.size() - 1; n >= 1 && chosen == 0; --n)
    {
      if (sum < roll && roll <= sum + next[n].m_Weight)
        chosen = n;
      sum += next[n].m_Weight;
    }
  }
  // An unknown follow-up leaves the present animation in place, to run again.
  if (const SAnimation* follow = find(next[chosen].m_sName))
    slot.m_pAnimation = follow;
}

void CCharacterAnimator::update(float dt)
{
  if (m_Animations.empty())
    return;
  m_fClock += dt;
  for (auto& [id, channel] : m_Channels)
  {
    SSlot& current = channel.m_Current;
    SSlot& target = channel.m_Target;
    // playing also guarantees a range, which duration needs. Channels that are not automatic are
    // not advanced here.
    if (!channel.m_bAutomatic || !current.playing())
      continue;
    float weight = 0.0f;
    if (target.playing())
    {
      weight = channel.m_fBlendDuration == 0.0f ? 1.0f : (m_fClock - channel.m_fBlendStart) / channel.m_fBlendDuration;
      if (weight >= 1.0f)
      {
        current = target;
        target.clear();
      }
    }
    // Tested again because a finished blend has just cleared the target; the new current animation
    // then advances alone.
    if (target.playing())
    {
      // With follow-ups, either slot may change animation in wrap, so each keeps its own phase.
      // Without them both share one: durations 2 and 1 at weight 0.5 advance as if the length were
      // 1.5.
      if (!current.m_pAnimation->m_FollowUps.empty() || !target.m_pAnimation->m_FollowUps.empty())
      {
        current.m_fPhase += dt / current.duration();
        target.m_fPhase += dt / target.duration();
      }
      else
        // Both in step while the speed blends from one to the other.
        current.m_fPhase = target.m_fPhase =
          current.m_fPhase + dt / (current.duration() + (target.duration() - current.duration()) * weight);
    }
    else
      current.m_fPhase += dt / current.duration();
    wrap(current);
    wrap(target);
  }
}

float CCharacterAnimator::getDuration(const char* name) const
{
  // The name is matched as given, without lowering. An animation that has no range also yields -1.
  const SAnimation* animation = find(name ? name : "");
  return animation && !animation->m_Ranges.empty() ? animation->m_Ranges.front().m_fDuration : -1.0f;
}

std::string CCharacterAnimator::getTrackAnimationName(std::int32_t track, int layer) const
{
  auto found = m_Channels.find(track);
  if (found == m_Channels.end())
    return {};
  const SSlot& slot = layer == LAYER_QUEUED ? found->second.m_Target : found->second.m_Current;
  return slot.active() && slot.m_pAnimation ? slot.m_pAnimation->m_sName : std::string();
}

bool CCharacterAnimator::getChannelByIndex(std::size_t n, std::int32_t& id, bool& automatic) const
{
  if (n >= m_Channels.size())
    return false;
  // Map iterators step one at a time, so the cost grows with n. On failure the output arguments
  // stay untouched.
  auto it = std::next(m_Channels.begin(), std::ptrdiff_t(n));
  id = it->first;
  automatic = it->second.m_bAutomatic;
  return true;
}
} // namespace SimulationSystem
