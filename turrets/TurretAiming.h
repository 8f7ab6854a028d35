#pragma once
// The aiming component of a turret controller: turns the current gunner position's axes toward an
// aim direction or back to their rest values.
// The firing table of the selected gun's ammunition and its bullet's drag factor.
// PLACEHOLDER: the least of the aiming; sector limits and aim errors wait for the turret aiming.
#include "objects/WorldState.h"

#include <cstdint>
#include <memory>

namespace SimulationSystem
{
class CTurret;
struct SFiringTable;

class CTurretAiming
{
public:
  // The table of the turret's selected gun and its set; the turret's targeting table without one.
  explicit CTurretAiming(CTurret* turret);
  ~CTurretAiming();

  // The table of gun g's (of the current position) set, loaded unless it is the one held; an
  // empty path keeps the held table.
  void selectFiringTable(std::int32_t gun, std::int32_t set);
  const SFiringTable* getFiringTable() const { return m_pFiringTable.get(); }
  std::int32_t getFiringTableGun() const { return m_iFiringTableGun; }
  std::int32_t getFiringTableSet() const { return m_iFiringTableSet; }
  // Cx_0 x 0.6125 x area / mass of the first bullet of the gun's set 0.
  float getDragFactor() const { return m_fDragFactor; }

  // Yaw and pitch of the guns from their rest (rad); false without a current position.
  bool getGunAngles(float& yaw, float& pitch) const;
  // Aims at the rest of the current position; false (no kept user direction) in any case here.
  bool updateAimPoint();
  // A world direction: the first axis takes its heading, the second its elevation.
  void setAimDirection(const Vec3f& direction);
  void aim(float dt);

private:
  CTurret* m_pTurret;
  std::unique_ptr<SFiringTable> m_pFiringTable;
  std::int32_t m_iFiringTableGun = -1;
  std::int32_t m_iFiringTableSet = -1;
  float m_fDragFactor = 0.0f;
  float m_Targets[2] = {-1.0f, -1.0f};
  bool m_HasTargets = false;
};
} // namespace SimulationSystem
