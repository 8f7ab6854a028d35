#pragma once
// A turret a tank carries, as the tank and its hatch see it. The turrets sit above this library:
// the turret answers through this interface.
#include "objects/WorldState.h"

namespace SimulationSystem
{
class CTurret;

class ITankTurret
{
public:
  virtual CTurret* getTurret() = 0;
  // The forward axis of the gunner's current position (world), the direction the gun is to point
  // (the carrier's frame) and whether a target is held; false without a current position.
  virtual bool getGunAim(Vec3d& forward, Vec3d& aim, bool& target) const = 0;

protected:
  ~ITankTurret() = default;
};
} // namespace SimulationSystem
