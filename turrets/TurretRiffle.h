#pragma once
// The gun a turret shows as a body of its own: it rides on the turret, which copies its current
// gun frame into the rifle's mount matrix every step.
#include "objects/PhysicsBody.h"

namespace SimulationSystem
{
class CTurret;

class CTurretRiffle : public CPhysicsBody
{
public:
  CTurretRiffle(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  // The first turret it is put on stays its turret until it leaves that one.
  void setParent(CPhysicsBody* parent) override;
  void clearParent(CPhysicsBody* parent) override;
  // The mount matrix relative to its site on the turret (TurretNetImage.cpp); a replica places the
  // rifle by it.
  void initNetState(SWorldState& state) override;

  CTurret* getTurret() const { return m_pTurret; }
  const Mat4d& getMountMatrix() const { return m_MountMatrix; }
  void setMountMatrix(const Mat4d& matrix) { m_MountMatrix = matrix; }

private:
  Mat4d m_MountMatrix{};
  CTurret* m_pTurret = nullptr;
};
} // namespace SimulationSystem
