#pragma once
// What a turret asks of its gunner's controller. The turret controllers, above the turrets,
// implement it.

namespace SimulationSystem
{
class ITurretGunnerControl
{
public:
  // The gunner's pre-eject motion has run out.
  virtual bool isPreEjectComplete() const = 0;

protected:
  ~ITurretGunnerControl() = default;
};
} // namespace SimulationSystem
