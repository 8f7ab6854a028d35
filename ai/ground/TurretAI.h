#pragma once
// The AI gunner of an aircraft turret: takes the nearest enemy aircraft within the turret's attack
// distance, aims at it with lead and fires both triggers while the guns lie on the solution; with
// no target the guns go back to rest and the gunner sits down.
// PLACEHOLDER: least form until the ground and turret AI's gunner behaviour (its states, target
// kinds, hold and radio) lands.
#include "objects/turretcontrollers/TurretController.h"

namespace SimulationSystem
{
class CPhysicsBody;
}

namespace AI
{
class CTurretAI : public SimulationSystem::CTurretController
{
public:
  CTurretAI(std::int32_t gid, SimulationSystem::IObjectWorld* world);

  bool init(CFGREADER* config, const SimulationSystem::SObjectAttr* attr) override;
  void controlStep(double dt) override;
  void setControlActive(bool active) override;
  void setActiveType(std::int32_t type) override;
  bool aiFlag() const override { return true; }

  bool searchesAirTargets() const { return m_SearchAir; }
  bool searchesLandTargets() const { return m_SearchLand; }
  // The aiming-posture request; the least form never holds.
  bool isAimingOnHold() const { return false; }
  std::int32_t getTargetId() const { return m_iTarget; }

private:
  void applyAimErrors();
  SimulationSystem::CPhysicsBody* findTarget();
  void engage(SimulationSystem::CPhysicsBody& target, float dt);
  void standDown(float dt);
  bool isOnTarget();
  void holdTriggers(bool pulled);

  float m_fErrorBlendTime = 0.0f;
  float m_fErrorTimeLimit = 0.0f;
  float m_fErrorSpeedFactor = 0.0f;
  float m_fErrorBase = 0.0f;
  float m_fErrorGroundFactor = 0.0f;
  float m_fErrorAerostatFactor = 0.0f;
  // Seconds since the aim error was last drawn.
  float m_fErrorAge = 0.0f;
  std::int32_t m_iTarget = -1;
  bool m_SearchAir = true;
  bool m_SearchLand = false;
  // Whether this controller holds the triggers: it lets go only of what it pulled.
  bool m_Firing = false;
};
} // namespace AI
