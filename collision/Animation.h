#pragma once
// Collision animation data: the keyframed tracks and angle channels of one node (CCAnim), the
// node animations of one object (CAnimation) and the live state a node instance evaluates.
#include "base/QuickVector.h"
#include "base/QuickVectorMap.h"
#include "interfaces/math/Rotation3.h"
#include "interfaces/math/VectorMath.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

class CFGREADER;

namespace Collision
{
class CAnimatedObjectTemplate;

using CArgumentValues = CQuickVectorMap<int, float, 3, 4, nullptr>;

struct SKeyframe
{
  float m_fTime = 0.0f;
  Math::Vector3f m_Translation{0.0f, 0.0f, 0.0f};
  Math::Rotation3<float> m_Rotation;
  std::int32_t m_bVisible = 1;
};

struct SAnimationState
{
  std::uint8_t m_bDirty = 1;
  std::uint8_t m_bMatrixStale = 1;
  Math::Vector3f m_Translation{0.0f, 0.0f, 0.0f};
  Math::Rotation3<float> m_Rotation;
  Math::Matrix4f m_KeyframeMatrix = Math::Matrix4f::identity();
  bool m_bVisible = true;
  // Yaw, pitch, roll (radians), visibility value.
  float m_Channels[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  CArgumentValues m_Arguments;
};

// Present: visible and a visibility value below 0.95.
bool isConvexStateActive(const SAnimationState& state);

class CCAnim
{
public:
  enum
  {
    CHANNEL_YAW = 0,
    CHANNEL_PITCH = 1,
    CHANNEL_ROLL = 2,
    CHANNEL_VISIBILITY = 3,
    CHANNEL_KEYFRAMED = 4
  };

  struct STrack
  {
    std::int32_t m_iArgument = 0;
    CQuickVector<SKeyframe, 8> m_Keys;
  };

  CCAnim() = default;
  virtual ~CCAnim() = default;

  // The process-wide animation of nodes that have none of their own.
  static const CCAnim& empty();

  // Fills a fresh node animation from one object block; companion may be null.
  void load(const CFGREADER& block, const CFGREADER* companion);

  // Channel 0..3 for an angle or visibility argument, 4 for a keyframed one; false when the
  // argument does not drive this node.
  bool findArgumentChannel(int argument, int& channel) const;
  // The channel value of an argument value x.
  float mapChannel(int channel, float x) const;

  static void sampleTrack(float x, const STrack& track, SKeyframe& out);
  // Recomputes a dirty state; a null animation leaves it as it is.
  static void evaluate(SAnimationState& state, const CCAnim* animation);

  bool isAngleAnimated() const { return m_bAngleAnimated; }
  int getChannelArgument(int channel) const { return m_ChannelArgs[channel]; }
  bool drivesArgument(int argument) const { return m_ArgumentSet.find(argument) >= 0; }
  bool hidesWithArgument(int argument) const { return m_VisibilityArgs.find(argument) >= 0; }
  const std::multimap<std::int16_t, STrack>& getTracks() const { return m_Tracks; }
  const CArgumentValues& getDefaultArguments() const { return m_DefaultArgs; }

private:
  using CIntSet = CQuickVectorMap<int, std::uint8_t, 3, 16, nullptr>;

  void readChannels(const CFGREADER& block);
  void readTrack(const CFGREADER& arg, const CFGREADER* companion);

  std::multimap<std::int16_t, STrack> m_Tracks; // by negated order: highest order first
  CArgumentValues m_DefaultArgs;
  CIntSet m_ArgumentSet;
  CIntSet m_VisibilityArgs;
  std::int32_t m_ChannelArgs[4] = {-1, -1, -1, -1};
  bool m_bAngleAnimated = false;
  // (span, start) in radians for yaw, pitch, roll.
  float m_AngleSpan[3] = {6.2831853f, 3.1415927f, 6.2831853f};
  float m_AngleStart[3] = {-3.1415927f, -1.5707964f, -3.1415927f};
  float m_VisScale = 1.0f;
  float m_VisOffset = 0.0f;
  // Argument interval (low, high) of yaw, pitch, roll, visibility.
  float m_ArgLow[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float m_ArgHigh[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class CAnimation
{
public:
  CAnimation() = default;
  virtual ~CAnimation() = default;
  CAnimation(const CAnimation&) = delete;
  CAnimation& operator=(const CAnimation&) = delete;

  // Adds a node animation for each named object block; a repeated name keeps the first.
  void load(const CFGREADER& reader, const CFGREADER* companion);
  // Never null: the empty animation stands in for unknown names.
  const CCAnim* findNodeAnimation(const std::string& name) const;
  void bindNodes(const CAnimatedObjectTemplate& objectTemplate);
  // Node animation i of the bound template.
  const CCAnim* getNodeAnimation(int index) const { return m_ByIndex[index]; }
  int getBoundCount() const { return m_ByIndex.size(); }
  int getNodeAnimationCount() const { return int(m_ByName.size()); }

private:
  struct SNameHash
  {
    std::size_t operator()(const std::string& name) const;
  };

  std::unordered_map<std::string, std::unique_ptr<CCAnim>, SNameHash> m_ByName;
  CQuickVector<const CCAnim*, 16> m_ByIndex;
};
} // namespace Collision
