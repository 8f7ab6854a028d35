/*
 * Plays named animations on numbered channels and turns them into argument values for a model. The
 * constructor reads the animations and channels from a config; after that, play picks what a
 * channel shows and update moves the automatic channels on. A channel has a current slot and,
 * during a blend, a target slot, with the blend timed on one clock shared by all channels. Slots
 * point into the animation table, so its entries must outlive them. Output and events are rebuilt
 * by each update and have to be read before the next.
 */
#include "crew/character/CharacterAnimator.h"

#include "interfaces/common/CfgPool.h"
#include "interfaces/common/TextHelpers.h"
#include "platform/CrtRandom.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

namespace SimulationSystem
{
namespace
{
constexpr std::size_t MAX_NAME = 31;
constexpr std::size_t MAX_SOURCE = 255;
// The position of a key in this list is its value in EAnimationKey, so the two must change
// together. The spelling is matched against the config, so a key spelled otherwise here would no
// longer be read.
const char* const KEYS = "range:2;rename:2;transistion;nextanimation;userprop";
enum EAnimationKey : char
{
  KEY_RANGE = 0,
  KEY_RENAME = 1,
  KEY_TRANSITION = 2,
  KEY_NEXT = 3,
  KEY_USERPROP = 4,
};

// FNV-1a in 64 bits: xor first, then multiply. The cast to unsigned char keeps characters from 128
// up from being sign-extended into the hash.
std::uint64_t fnv1a64(const std::string& text)
{
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text)
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

// Null reads as an empty text. The cut comes before the lowering, and longer names lose their tail
// without notice.
std::string lowered(const char* text, std::size_t limit)
{
  return lowerAscii(std::string(text ? text : "").substr(0, limit));
}
} // namespace

std::size_t CCharacterAnimator::SNameHash::operator()(const std::string& name) const
{
  return std::size_t(fnv1a64(name));
}

// Keeps the low 32 bits of the hash of the corrected path, or 0 without a path. Character owners
// and replicas compare this value to agree on an animator, so all peers must compute it alike.
std::uint32_t CCharacterAnimator::keyframesHash(const char* path)
{
  return path && *path ? std::uint32_t(fnv1a64(correctFileName(path))) : 0;
}

// Without a config the table stays empty, and play and update then return at once.
CCharacterAnimator::CCharacterAnimator(const char* path)
{
  m_Animations.max_load_factor(1.0f);
  m_Animations.rehash(8);
  CFGHandle config = CCFGPool::inst()->getConfig(path);
  if (!config.get())
    return;
  m_uKeyframesHash = keyframesHash(config->GetVarString("keyframes", ""));
  const float frames = config->GetVarFloat("framescount", 1.0f);
  const float rate = config->GetVarFloat("fps", 1.0f);
  // Both fall back to 1 and must be set before the blocks are read, because readAnimation divides
  // by them.
  m_fFrameCount = frames > 0.0f ? frames : 1.0f;
  m_fFrameRate = rate > 0.0f ? rate : 1.0f;
  for (int i = 0; i < config->GetAllBlocks(); ++i)
  {
    const CFGREADER* block = config->GetBlock(i);
    // The first block with a given name wins; later ones are not even read.
    if (lowerAscii(block->GetName()) == "animation" && !m_Animations.count(block->GetParam()))
      readAnimation(*block);
  }
  for (int i = 1; const CFGVARIABLE* alias = config->GetVarN("argalias", i); ++i)
  {
    if (alias->valueCount() < 2)
      continue;
    const std::int32_t id = alias->getInt(0);
    const bool automatic = alias->getInt(1) != 0;
    // The first alias for an id wins. An automatic channel starts "idle" at once, which works only
    // because the animations are already loaded.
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
  const SCFGList keys(KEYS);
  for (int i = 0; i < block.GetAllVars(); ++i)
  {
    const CFGVARIABLE* var = block.GetVar(i);
    switch (block.GetVarID(i, keys))
    {
    case KEY_RANGE:
    {
      const float first = float(var->getInt(0)), last = float(var->getInt(1));
      // A range written backwards lasts as long as the same range forwards.
      const float duration = std::fabs(last - first) / m_fFrameRate;
      // Frames 10 to 40 at 30 frames a second, out of 100, last 1 second and run from 0.1 to 0.4.
      // A range of a single frame gets a duration of 1, since advance divides by it.
      animation.m_Ranges.push_back({duration == 0.0f ? 1.0f : duration, first / m_fFrameCount, last / m_fFrameCount});
      break;
    }
    case KEY_RENAME:
      readRename(animation, var->text(0), var->text(1));
      break;
    case KEY_TRANSITION:
      animation.m_fTransition = var->getFloat(0);
      break;
    case KEY_NEXT:
      if (animation.m_FollowUps.size() < MAX_FOLLOW_UPS)
      {
        std::string name = lowered(var->text(0), MAX_NAME);
        // An animation loops if any follow-up that is kept names the animation itself.
        animation.m_bLoop |= name == animation.m_sName;
        // Without a second value the weight is 0, so wrap can reach that follow-up only if it is
        // the first in the list.
        const std::uint8_t weight = var->valueCount() >= 2 ? std::uint8_t(var->getInt(1)) : 0;
        animation.m_FollowUps.push_back({std::move(name), weight});
      }
      break;
    case KEY_USERPROP:
      animation.m_sUserProp = var->text(0);
      break;
    default:
      break;
    }
  }
  // Both arguments are passed by reference, and the pair builds its key first, so the name is
  // copied before the animation is moved from.
  m_Animations.emplace(animation.m_sName, std::move(animation));
}

// Lines with an empty source set the default target, the last such line winning, and they too
// count towards MAX_RENAMES. Other sources are lowered before hashing because play lowers its
// request before renamed hashes it.
void CCharacterAnimator::readRename(SAnimation& animation, const char* source, const char* target) const
{
  if (animation.m_uRenameLines >= MAX_RENAMES)
    return;
  ++animation.m_uRenameLines;
  if (!source || !*source)
  {
    animation.m_bDefaultRename = true;
    animation.m_sDefaultRename = lowerAscii(target ? target : "");
    return;
  }
  animation.m_Renames.push_back(
    {std::uint32_t(fnv1a64(lowered(source, MAX_SOURCE))), lowered(target, MAX_NAME)});
}

const CCharacterAnimator::SAnimation* CCharacterAnimator::find(const std::string& name) const
{
  auto found = m_Animations.find(name);
  return found == m_Animations.end() ? nullptr : &found->second;
}

// Leaves the phase alone, which lets wrap pass the remainder on to a follow-up. The first range is
// the one played, and without ranges the pointer is null.
void CCharacterAnimator::SSlot::set(const SAnimation* animation)
{
  m_pAnimation = animation;
  m_pRange = animation->m_Ranges.empty() ? nullptr : &animation->m_Ranges.front();
}

// While an animation plays, a request for one of its rename sources plays the rename's target.
std::string CCharacterAnimator::renamed(const SAnimation& playing, std::string name)
{
  // The first matching source wins. With a default rename, every other request becomes the default
  // target, so the requested name itself is no longer reachable while this animation plays.
  const std::uint32_t hash = std::uint32_t(fnv1a64(name));
  for (const SRename& rename : playing.m_Renames)
    if (rename.m_uSource == hash)
      return rename.m_sTarget;
  return playing.m_bDefaultRename ? playing.m_sDefaultRename : name;
}

void CCharacterAnimator::startSlot(SSlot& slot, const SSlot& current, const SAnimation* animation)
{
  // One looping animation takes over from another without a jump.
  const bool carry = current.m_pAnimation && animation->m_bLoop && current.m_pAnimation->m_bLoop;
  // play passes the same slot as both arguments, so the old animation has to be looked at before
  // set replaces it.
  slot.m_fPhase = carry ? std::max(current.m_fPhase, 0.0f) : 0.0f;
  slot.set(animation);
}

// The request is lowered, renamed by what is playing and then looked up. An unknown channel or
// animation leaves everything as it was.
void CCharacterAnimator::play(std::int32_t id, const char* name, float blendScale)
{
  if (m_Animations.empty())
    return;
  auto found = m_Channels.find(id);
  std::string wanted = lowerAscii(name ? name : "");
  if (found == m_Channels.end())
    return;
  SChannel& channel = found->second;
  // During a blend the target counts as what is playing, for the renames and for the check against
  // starting the same animation again.
  const SSlot& playing = channel.m_Target.active() ? channel.m_Target : channel.m_Current;
  if (playing.m_pAnimation)
    wanted = renamed(*playing.m_pAnimation, std::move(wanted));
  const SAnimation* animation = wanted.empty() ? nullptr : find(wanted);
  // An animation without a range has nothing to play.
  if (!animation || animation->m_Ranges.empty())
    return;
  if (playing.m_pAnimation == animation && playing.active())
    return;
  const float blend = blendScale * animation->m_fTransition;
  // With no blend time, or nothing to blend from, the animation starts at once and any running
  // target is dropped.
  if (blend == 0.0f || !channel.m_Current.active())
  {
    channel.m_Target.clear();
    startSlot(channel.m_Current, channel.m_Current, animation);
    return;
  }
  blendTo(channel, animation, blend);
}

void CCharacterAnimator::blendTo(SChannel& channel, const SAnimation* animation, float blend)
{
  if (channel.m_Current.m_pAnimation == animation)
  {
    // Back to where the blend came from: the way back takes as long as the way out took.
    std::swap(channel.m_Current, channel.m_Target);
    // For a blend of 1 second that is 0.3 in, the start moves to 0.7 ago. After the swap the
    // weight is 0.7, which is the same mix as before, and 0.3 seconds remain.
    channel.m_fBlendStart = m_fClock - (channel.m_fBlendDuration - (m_fClock - channel.m_fBlendStart));
    return;
  }
  // Past half way the old target becomes the start of the new blend; before that it is overwritten
  // and the blend starts from the old current slot. With a blend of 0.4 the line lies at 0.2.
  if (channel.m_Target.active() && channel.m_fBlendStart + 0.5f * channel.m_fBlendDuration < m_fClock)
  {
    channel.m_Current = channel.m_Target;
    channel.m_Target.clear();
  }
  channel.m_fBlendDuration = blend;
  channel.m_fBlendStart = m_fClock;
  startSlot(channel.m_Target, channel.m_Current, animation);
}

void CCharacterAnimator::wrap(std::int32_t id, SSlot& slot)
{
  if (slot.m_fPhase <= 1.0f || !slot.m_pAnimation)
    return;
  const SAnimation& animation = *slot.m_pAnimation;
  slot.m_fPhase = animation.m_bLoop ? slot.m_fPhase - std::trunc(slot.m_fPhase) : 0.0f;
  const auto& next = animation.m_FollowUps;
  if (next.empty())
    return;
  m_Events.push_back({EVENT_END, animation.m_sName, id, 0});
  std::size_t chosen = 0;
  if (next.size() > 1)
  {
    // Weights act as percentages, tried from the last follow-up down to the second, and the first
    // gets the rest. With weights 30 for the second and 20 for the third, rolls 1 to 20 pick the
    // third, 21 to 50 the second, and any other roll the first.
    const auto roll = std::int8_t(std::trunc(float(crtRand()) * 100.0f / 32767.0f));
    int sum = 0;
    for (std::size_t n = next.size() - 1; n >= 1 && chosen == 0; --n)
    {
      if (sum < roll && roll <= sum + next[n].m_Weight)
        chosen = n;
      sum += next[n].m_Weight;
    }
  }
  // If the follow-up is unknown, the slot keeps its animation and the wrapped phase.
  if (const SAnimation* follow = find(next[chosen].m_sName))
    slot.set(follow);
}

// Needs a current slot with a range, which update checks beforehand. When the weight reaches 1 the
// target becomes the current slot, phase included, and moves on alone from this same step.
void CCharacterAnimator::advance(float dt, SChannel& channel, float& weight) const
{
  SSlot& current = channel.m_Current;
  SSlot& target = channel.m_Target;
  weight = 0.0f;
  if (target.playing())
  {
    // A blend begun at clock 2.0 with duration 0.5 has weight 0.4 at 2.2. A duration of 0 counts
    // as finished, which also avoids the division.
    weight = channel.m_fBlendDuration == 0.0f ? 1.0f : (m_fClock - channel.m_fBlendStart) / channel.m_fBlendDuration;
    if (weight >= 1.0f)
    {
      current = target;
      target.clear();
    }
  }
  if (!target.playing())
  {
    current.m_fPhase += dt / current.m_pRange->m_fDuration;
    return;
  }
  // With follow-ups on either side each slot keeps its own pace, because wrap may send them on to
  // different animations.
  if (!current.m_pAnimation->m_FollowUps.empty() || !target.m_pAnimation->m_FollowUps.empty())
  {
    current.m_fPhase += dt / current.m_pRange->m_fDuration;
    target.m_fPhase += dt / target.m_pRange->m_fDuration;
    return;
  }
  // Both in step while the speed blends from one to the other.
  const float from = current.m_pRange->m_fDuration, to = target.m_pRange->m_fDuration;
  // The shared step uses a duration between the two: 1 and 2 at weight 0.5 advance by dt / 1.5.
  current.m_fPhase = target.m_fPhase = current.m_fPhase + dt / (from + (to - from) * weight);
}

// The target value and the weight appear under offset ids, and only while a blend runs. Channel
// ids must not coincide with another channel's offset ids.
void CCharacterAnimator::output(std::int32_t id, const SChannel& channel, float weight)
{
  SAnimationVal argument;
  argument.m_iId = id;
  argument.setValue(channel.m_Current.value());
  m_Output.push_back(argument);
  if (!channel.m_Target.active() || !channel.m_Target.m_pRange)
    return;
  argument.m_iId = id + BLEND_TARGET_ARG;
  argument.setValue(channel.m_Target.value());
  m_Output.push_back(argument);
  argument.m_iId = id + BLEND_WEIGHT_ARG;
  argument.setValue(weight);
  m_Output.push_back(argument);
}

void CCharacterAnimator::update(float dt)
{
  if (m_Animations.empty())
    return;
  // The clock moves first, since advance measures the blend weight against it.
  m_fClock += dt;
  m_Output.clear();
  m_Events.clear();
  for (auto& [id, channel] : m_Channels)
  {
    // A channel that is not automatic can be given an animation by play, but it is neither
    // advanced nor output here.
    if (!channel.m_bAutomatic || !channel.m_Current.playing())
      continue;
    float weight = 0.0f;
    advance(dt, channel, weight);
    wrap(id, channel.m_Current);
    wrap(id, channel.m_Target);
    // A follow-up without a range leaves nothing to show.
    if (channel.m_Current.m_pRange)
      output(id, channel, weight);
  }
}

// Gives -1 for an unknown name or one without a range. The name is looked up as given, without the
// lowering that play does.
float CCharacterAnimator::getDuration(const char* name) const
{
  const SAnimation* animation = find(name ? name : "");
  return animation && !animation->m_Ranges.empty() ? animation->m_Ranges.front().m_fDuration : -1.0f;
}

std::string CCharacterAnimator::getUserProp(const char* name) const
{
  const SAnimation* animation = find(name ? name : "");
  return animation ? animation->m_sUserProp : std::string();
}

// Keeps the animations, the channel ids and their automatic flags. Cleared channels stay empty, as
// "idle" is not started again here, so play has to be called afterwards.
void CCharacterAnimator::reset(bool automaticOnly)
{
  m_fClock = 0.0f;
  for (auto& [id, channel] : m_Channels)
    if (!automaticOnly || channel.m_bAutomatic)
      channel = SChannel{channel.m_bAutomatic, {}, {}, 0.0f, 0.0f};
}

std::string CCharacterAnimator::getChannelAnimationName(std::int32_t id, int slot) const
{
  auto found = m_Channels.find(id);
  if (found == m_Channels.end())
    return {};
  // Any slot value other than SLOT_TARGET reads the current slot.
  const SSlot& chosen = slot == SLOT_TARGET ? found->second.m_Target : found->second.m_Current;
  return chosen.active() && chosen.m_pAnimation ? chosen.m_pAnimation->m_sName : std::string();
}

// Counts in the order of the channel map. Past the end it returns false and leaves both outputs
// untouched.
bool CCharacterAnimator::getChannelByIndex(std::size_t n, std::int32_t& id, bool& automatic) const
{
  if (n >= m_Channels.size())
    return false;
  auto it = std::next(m_Channels.begin(), std::ptrdiff_t(n));
  id = it->first;
  automatic = it->second.m_bAutomatic;
  return true;
}

// The names come in the order of the hash table, so callers that need a fixed order must sort
// them.
std::vector<std::string> CCharacterAnimator::getAnimationNames() const
{
  std::vector<std::string> names;
  for (const auto& entry : m_Animations)
    names.push_back(entry.first);
  return names;
}
} // namespace SimulationSystem
