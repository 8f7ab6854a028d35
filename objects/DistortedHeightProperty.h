#pragma once
// Ground heights under a body that include the landscape's surface distortion, scaled by the
// roughness of the ground the body moves on (sampled now and then, smoothed).
#include "objects/WorldState.h"

#include <cstdint>

namespace MissionManagerSpace
{
class DBLandscape;
class CDBSurface;
} // namespace MissionManagerSpace

namespace SimulationSystem
{
class CPhysicsBody;
class IObjectWorld;

// The body command that carries the smoothed roughness of the ground under it.
constexpr std::int32_t COMMAND_GROUND_ROUGHNESS = 20001;

class CDistortedHeightProperty
{
public:
  static constexpr int SAMPLE_STEPS = 32;
  static constexpr float SAMPLE_SPEED = 0.2f; // m/s
  static constexpr float SMOOTHING = 0.05f;
  static constexpr int PUBLISH_STEPS = 8;
  // Query flag: the landscape's own height, without distortion.
  static constexpr unsigned PLAIN_HEIGHT = 0x400;

  CDistortedHeightProperty();
  virtual ~CDistortedHeightProperty() = default;

  // force: sample the ground now, whatever the step and speed.
  virtual void updateRoughness(bool force);
  virtual float getRoughness() const { return m_fRoughness; }
  // Height at (x, z) seen from the plane through the owner's centre along its up axis, raised by
  // offset; normal (four floats) receives the surface normal when not null.
  virtual double getHeight(double x, double z, double offset, float* normal, unsigned flags);

  float getTargetRoughness() const { return m_fTargetRoughness; }
  std::int32_t getUpdatePhase() const { return m_iUpdatePhase; }
  MissionManagerSpace::DBLandscape* getLandscape() const { return m_pLandscape; }

protected:
  // Taken by the owner's initialisation.
  CPhysicsBody* m_pOwner = nullptr;
  MissionManagerSpace::DBLandscape* m_pLandscape = nullptr;

private:
  float m_fRoughness = 0.0f;
  float m_fTargetRoughness = 0.0f;
  std::int32_t m_iUpdatePhase;
  std::int32_t m_iReferenceCount = -1;
  Vec3d m_ReferencePoint{};
};

// The landscape of the mission the world has loaded; null without one.
MissionManagerSpace::DBLandscape* getWorldLandscape(IObjectWorld* world);

// Landscape height at (x, z) plus its distortion × factor (none for a factor of 0 or less);
// normal (four floats) receives the tilted normal when not null. 0 without a loaded mission.
double getDistortedGroundHeight(IObjectWorld* world, float factor, double x, double z, float* normal, unsigned flags);
} // namespace SimulationSystem
