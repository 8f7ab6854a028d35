#pragma once
// The aiming component of a turret controller: turns the current gunner position's axes toward an
// aim direction or back to their rest values.
// PLACEHOLDER: the least of the aiming; sector limits, firing tables and aim errors wait for the
// turret aiming.
#include "objects/WorldState.h"

namespace SimulationSystem
{
class CTurret;

class CTurretAiming
{
public:
  explicit CTurretAiming(CTurret* turret) : m_pTurret(turret) {}

  // Yaw and pitch of the guns from their rest (rad); false without a current position.
  bool getGunAngles(float& yaw, float& pitch) const;
  // Aims at the rest of the current position; false (no kept user direction) in any case here.
  bool updateAimPoint();
  // A world direction: the first axis takes its heading, the second its elevation.
  void setAimDirection(const Vec3f& direction);
  void aim(float dt);

private:
  CTurret* m_pTurret;
  float m_Targets[2] = {-1.0f, -1.0f};
  bool m_HasTargets = false;
};
} // namespace SimulationSystem
