#pragma once
// The wind a falling body meets: the atmosphere's wind at it with random gusts, fading out near the
// ground, where the terrain shelters it.
#include "objects/WorldState.h"

#include <cstdint>

class CFGREADER;
namespace MissionManagerSpace
{
class DBLandscape;
}

namespace SimulationSystem
{
class CPhysicsBody;

class CWindForce
{
public:
  // Above this height the wind blows in full; at or below the calm height only the gusts remain.
  static constexpr double FULL_WIND_HEIGHT = 20.0;
  static constexpr double CALM_HEIGHT = 5.0;
  static constexpr float GUST_PERIOD = 5.0f;
  static constexpr std::int32_t GROUND_PERIOD = 100;

  virtual ~CWindForce() = default;
  void bindWindForce(CPhysicsBody* body) { m_pBody = body; }
  CPhysicsBody* getWindBody() const { return m_pBody; }
  // The landscape of the body's world and "RNDWindFactor".
  void readConfig(CFGREADER* config);
  // Works out the wind velocity at the body for this step.
  virtual void update(float dt);

  const Vec3d& getWindVelocity() const { return m_Wind; }
  float getGustFactor() const { return m_fGustFactor; }
  float getGroundHeight() const { return m_fGround; }

private:
  CPhysicsBody* m_pBody = nullptr;
  float m_fGustFactor = 0.0f;
  // Negative until the first gust is chosen.
  float m_fGustTime = -1.0f;
  float m_fTime = 0.0f;
  Vec3d m_GustDirection{};
  Vec3d m_Gust{};
  Vec3d m_Wind{};
  const MissionManagerSpace::DBLandscape* m_pLandscape = nullptr;
  float m_fGround = 0.0f;
};
} // namespace SimulationSystem
