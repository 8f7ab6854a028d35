#include "turrets/TurretsMachineGun.h"

#include "interfaces/flightmodel/Gun.h"
#include "turrets/GunServices.h"

namespace SimulationSystem
{
CTurretsMachineGun::CTurretsMachineGun() = default;
CTurretsMachineGun::~CTurretsMachineGun() = default;

void CTurretsMachineGun::init(CFGREADER* block, CTurret* turret, std::int32_t index)
{
  CTurretsGun::init(block, turret, index);
  GunServices::initGunSettings(turret ? turret->getWorld() : nullptr, block, m_pGun);
}
} // namespace SimulationSystem
