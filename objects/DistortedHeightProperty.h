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
  // A contact generator asks for the same ground point more than once a step (the corners
  // above each other of an upright box): the last answers of this step, by query.
  struct SQuery
  {
    double m_dX, m_dY, m_dZ;
    float m_fFactor; // roughness, 0 for the plain height
    unsigned m_uFlags;
    bool m_bPlain;
    bool m_bNormal;
    double m_dHeight;
    float m_Normal[4];
  };
  static constexpr int QUERIES = 4;
  const SQuery* findQuery(const SQuery& key) const;
  // The landscape height at (x, y, z) plus its distortion × k, the normal tilted by it.
  double distortedHeight(double x, double y, double z, float* normal, unsigned flags, float k) const;

  float m_fRoughness = 0.0f;
  float m_fTargetRoughness = 0.0f;
  std::int32_t m_iUpdatePhase;
  std::int32_t m_iReferenceCount = -1;
  Vec3d m_ReferencePoint{};
  SQuery m_Queries[QUERIES];
  std::int32_t m_iQueries = 0; // answers kept this step
};

// The landscape of the mission the world has loaded; null without one.
MissionManagerSpace::DBLandscape* getWorldLandscape(IObjectWorld* world);

// Landscape height at (x, z) plus its distortion × factor (none for a factor of 0 or less);
// normal (four floats) receives the tilted normal when not null. 0 without a loaded mission.
double getDistortedGroundHeight(IObjectWorld* world, float factor, double x, double z, float* normal, unsigned flags);
} // namespace SimulationSystem
