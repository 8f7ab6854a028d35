#pragma once
// A turret's machine gun: the flight model's gun built from its block and gun type, as the
// aircraft's guns are.
// PLACEHOLDER: the gun's own keys, ammunition sets, magazines and belts wait for the turret guns.
#include "turrets/Turret.h"

#include <memory>

namespace TVK
{
class CGun;
}

namespace SimulationSystem
{
class CTurretsMachineGun : public CTurretsGun
{
public:
  CTurretsMachineGun();
  ~CTurretsMachineGun() override;

  void init(CFGREADER* block, CTurret* turret, std::int32_t index) override;
  // Null when the block names no gun type the world knows.
  TVK::CGun* getGunModel() const { return m_pGun.get(); }

private:
  std::unique_ptr<TVK::CGun> m_pGun;
};
} // namespace SimulationSystem
