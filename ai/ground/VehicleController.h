#pragma once
// Controller bases of a ground or naval vehicle's driver and of a vehicle turret's gunner: 349
// control slots and nothing more, until the vehicle and turret AI bring their behaviour.
#include "objects/Controller.h"

namespace SimulationSystem
{
class CVehicleController : public CController
{
public:
  CVehicleController(std::int32_t gid, IObjectWorld* world) : CController(gid, world) {}
  // Succeeds whatever the configuration read gave.
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void registerControls() override {}
};

class CVehicleTurretController : public CController
{
public:
  CVehicleTurretController(std::int32_t gid, IObjectWorld* world) : CController(gid, world) {}
  // Succeeds whatever the configuration read gave.
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void registerControls() override {}
};
} // namespace SimulationSystem
