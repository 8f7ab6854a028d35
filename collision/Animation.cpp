/*
 * Turns config blocks into per-node animations and works out a node's pose from its argument
 * values. CAnimation::load makes a CCAnim for each newly named object block, which reads its
 * channel keys and then its keyframed tracks; bindNodes afterwards lines the results up with a
 * template's node order. At run time evaluate combines the tracks into a state's translation,
 * rotation and visibility, while mapChannel separately converts an argument for a yaw, pitch, roll
 * or visibility channel.
 */
#include "collision/Animation.h"

#include "collision/AnimatedObjectTemplate.h"
#include "collision/Convex.h"
#include "collision/NameKey.h"
#include "interfaces/common/CfgReader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numbers>

namespace Collision
{
namespace
{
constexpr float DEGREES = std::numbers::pi_v<float> / 180.0f;
const char* const CHANNEL_KEYS[4] = {"yawanim", "pitchanim", "rollanim", "visanim"};
const char* const RANGE_KEYS[3] = {"yawrange", "pitchrange", "rollrange"};
const char* const ARG_RANGE_KEYS[3] = {"yawanimrange", "pitchanimrange", "rollanimrange"};

bool isBlock(const CFGREADER* block, const char* kind)
{
  return block && strcasecmp(block->GetName(), kind) == 0;
}
} // namespace

bool isConvexStateActive(const SAnimationState& state)
{
  return state.m_bVisible && state.m_Channels[CCAnim::CHANNEL_VISIBILITY] < 0.95f;
}

const CCAnim& CCAnim::empty()
{
  static const CCAnim s_Empty;
  return s_Empty;
}

void CCAnim::load(const CFGREADER& block, const CFGREADER* companion)
{
  readChannels(block);
  for (int i = 0; i < block.GetAllBlocks(); ++i)
  {
    const CFGREADER* arg = block.GetBlock(i);
    if (isBlock(arg, "arg"))
      readTrack(*arg, companion);
  }
  if (m_bAngleAnimated)
    for (int argument : m_ChannelArgs)
      if (argument >= 0)
        m_ArgumentSet.insert(argument, 1);
}

void CCAnim::readChannels(const CFGREADER& block)
{
  for (int c = 0; c < 4; ++c)
  {
    const CFGVARIABLE* key = block.GetVar(CHANNEL_KEYS[c]);
    if (!key)
      continue;
    int argument = key->getInt();
    if (argument >= 0)
    {
      m_ChannelArgs[c] = argument;
      m_bAngleAnimated = true;
      // Visibility has no ranges: its argument interval stays 0 to 1, and RANGE_KEYS has three
      // entries, which index 3 would overrun.
      if (c == CHANNEL_VISIBILITY)
        continue;
      float range[2];
      if (block.GetVarFloatVector(RANGE_KEYS[c], range, 2))
      {
        m_AngleSpan[c] = (range[1] - range[0]) * DEGREES;
        m_AngleStart[c] = range[0] * DEGREES;
      }
      float argRange[2];
      if (block.GetVarFloatVector(ARG_RANGE_KEYS[c], argRange, 2))
      {
        m_ArgLow[c] = argRange[0];
        m_ArgHigh[c] = argRange[1];
      }
    }
    // The lowest integer has no negation: such a line is refused like a missing one.
    else if (c == CHANNEL_VISIBILITY && argument != std::numeric_limits<int>::min())
    {
      // Inverted visibility; the flag is set too, so that the argument gets bound at all.
      m_ChannelArgs[c] = -argument;
      // For visanim -5, argument 5 is bound and the channel becomes 1 - x. Since 1 means hidden,
      // the node is absent at 0 and present at 1.
      m_VisScale = -1.0f;
      m_VisOffset = 1.0f;
      m_bAngleAnimated = true;
    }
  }
}

void CCAnim::readTrack(const CFGREADER& arg, const CFGREADER* companion)
{
  STrack track;
  track.m_iArgument = std::atoi(arg.GetParam());
  auto order = std::int16_t(arg.GetVarInt("order", 0));
  bool hides = false;
  for (int i = 0; i < arg.GetAllBlocks(); ++i)
  {
    const CFGREADER* key = arg.GetBlock(i);
    if (!isBlock(key, "key"))
      continue;
    SKeyframe frame;
    frame.m_fTime = key->GetVarFloat("time", 0.0f);
    float values[4];
    if (key->GetVarFloatVector("trans", values, 3))
      frame.m_Translation = {values[0], values[1], values[2]};
    if (key->GetVarFloatVector("rot", values, 4))
      frame.m_Rotation = {values[0], values[1], values[2], values[3]};
    frame.m_bVisible = key->GetVarInt("vis", 1) != 0;
    hides |= !frame.m_bVisible;
    // Keys stay in file order and are not sorted here; the binary search in sampleTrack relies on
    // their times ascending.
    track.m_Keys.push_back(frame);
  }
  if (hides)
    m_VisibilityArgs.insert(track.m_iArgument, 1);
  m_ArgumentSet.insert(track.m_iArgument, 1);
  // Negating the order makes the ascending multimap yield the highest order first, and equal
  // orders keep their file order. The sequence matters because evaluate multiplies the rotations
  // one after another.
  m_Tracks.emplace(std::int16_t(-order), track);

  if (!companion)
    return;
  for (int n = 1; const CFGVARIABLE* line = companion->GetVarN("defarg", n); ++n)
  {
    if (line->valueCount() < 2)
      continue;
    int index = line->getInt(0);
    // A negative index addresses every track, and a later line overrides an earlier one: after
    // defarg -1 0.5 and defarg 3 1, argument 3 defaults to 1 and the others to 0.5.
    if (index == track.m_iArgument || index < 0)
    {
      float value = line->getFloat(1);
      int at = m_DefaultArgs.find(track.m_iArgument);
      if (at >= 0)
        m_DefaultArgs.valueAt(at) = value;
      else
        m_DefaultArgs.insert(track.m_iArgument, value);
    }
  }
}

bool CCAnim::findArgumentChannel(int argument, int& channel) const
{
  // Channels are searched before tracks, so an argument that drives both is reported as the
  // channel. As -1 marks an unused channel, the argument passed in has to be non-negative.
  if (m_bAngleAnimated)
    for (int c = 0; c < 4; ++c)
      if (m_ChannelArgs[c] == argument)
      {
        channel = c;
        return true;
      }
  if (m_ArgumentSet.find(argument) < 0)
    return false;
  channel = CHANNEL_KEYFRAMED;
  return true;
}

float CCAnim::mapChannel(int channel, float x) const
{
  float low = m_ArgLow[channel];
  float high = m_ArgHigh[channel];
  if (!(low == 0.0f && high == 1.0f))
    x = low == high ? 0.0f : std::clamp((x - low) / (high - low), 0.0f, 1.0f);
  if (channel == CHANNEL_VISIBILITY)
    return x * m_VisScale + m_VisOffset;
  return x * m_AngleSpan[channel] + m_AngleStart[channel];
}

void CCAnim::sampleTrack(float x, const STrack& track, SKeyframe& out)
{
  const auto& keys = track.m_Keys;
  int n = keys.size();
  if (n == 0)
    return;
  if (x <= 0.0f || n == 1)
  {
    out = keys[0];
    return;
  }
  if (x >= 1.0f)
  {
    out = keys[n - 1];
    return;
  }
  // Narrows to two neighbouring keys around x. Times 0, 0.25, 0.5, 1 and x = 0.3 leave low at 1
  // and high at 2, so t is 0.05 / 0.25 = 0.2.
  int low = 0;
  int high = n - 1;
  while (high - low > 1)
  {
    int mid = (low + high) / 2;
    if (!(x > keys[mid].m_fTime))
      high = mid;
    else
      low = mid;
  }
  const SKeyframe& a = keys[high - 1];
  const SKeyframe& b = keys[high];
  float span = b.m_fTime - a.m_fTime;
  // Two keys at one time: the later one holds.
  float t = span != 0.0f ? (x - a.m_fTime) / span : 1.0f;
  out.m_fTime = x;
  out.m_Rotation = Math::slerp(a.m_Rotation, b.m_Rotation, t).normalize();
  out.m_Translation = a.m_Translation * (1.0f - t) + b.m_Translation * t;
  out.m_bVisible = t > 0.5f ? b.m_bVisible : a.m_bVisible;
}

void CCAnim::evaluate(SAnimationState& state, const CCAnim* animation)
{
  if (!animation || !state.m_bDirty)
    return;
  // A later argument change needs this flag set again. m_bMatrixStale is left alone here, so it
  // has to be raised as well for the keyframe matrix to follow.
  state.m_bDirty = 0;
  state.m_Translation = {0.0f, 0.0f, 0.0f};
  state.m_Rotation = {};
  state.m_bVisible = true;
  for (const auto& [order, track] : animation->m_Tracks)
  {
    if (track.m_Keys.empty())
      continue;
    float x = 0.0f;
    int at = state.m_Arguments.find(track.m_iArgument);
    if (at >= 0)
      x = state.m_Arguments.valueAt(at);
    else if ((at = animation->m_DefaultArgs.find(track.m_iArgument)) >= 0)
      x = animation->m_DefaultArgs.valueAt(at);
    SKeyframe key;
    sampleTrack(x, track, key);
    state.m_Translation += key.m_Translation;
    state.m_Rotation = state.m_Rotation * key.m_Rotation;
    state.m_bVisible = state.m_bVisible && key.m_bVisible;
  }
}

std::size_t CAnimation::SNameHash::operator()(const std::string& name) const
{
  return std::size_t(nameKey(name));
}

void CAnimation::load(const CFGREADER& reader, const CFGREADER* companion)
{
  for (int i = 0; i < reader.GetAllBlocks(); ++i)
  {
    const CFGREADER* block = reader.GetBlock(i);
    if (!isBlock(block, "object"))
      continue;
    std::string name = block->GetVarString("name", "");
    if (name.empty() || m_ByName.count(name))
      continue;
    auto animation = std::make_unique<CCAnim>();
    animation->load(*block, companion);
    m_ByName.emplace(std::move(name), std::move(animation));
  }
}

const CCAnim* CAnimation::findNodeAnimation(const std::string& name) const
{
  auto found = m_ByName.find(name);
  return found != m_ByName.end() ? found->second.get() : &CCAnim::empty();
}

// Has to run again after a further load, since names unknown at binding time point to the shared
// empty animation. The stored pointers survive growth of m_ByName because each CCAnim is held by
// its own unique_ptr.
void CAnimation::bindNodes(const CAnimatedObjectTemplate& objectTemplate)
{
  m_ByIndex.clear();
  for (const CConvex* node : objectTemplate.getNodes())
    m_ByIndex.push_back(findNodeAnimation(node->getName()));
}
} // namespace Collision
