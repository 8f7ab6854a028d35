#pragma once
// Player controllers of a ground or naval vehicle's driver and of a vehicle turret's gunner: the
// gas, turn and brake controls, passed each step to the vehicle or the turret they occupy.
#include "ai/ground/VehicleController.h"

namespace SimulationSystem
{
class CControlled;
class CVehicleTurret;

class CVehicleInputController : public CVehicleController
{
public:
  static constexpr std::int32_t VC_GAS = 331;
  static constexpr std::int32_t VC_TURN = 332;
  static constexpr std::int32_t VC_BRAKE = 334;

  CVehicleInputController(std::int32_t gid, IObjectWorld* world) : CVehicleController(gid, world) {}

  // Unregisters every name it registered.
  bool deinit() override;
  void controlStep(double dt) override;
  void registerControls() override;
  // Drives the occupied vehicle while the type is a vehicle's.
  void setActiveType(std::int32_t type) override;

  CControlled* getControlledVehicle() const { return m_pVehicle; }
private:
  CControlled* m_pVehicle = nullptr;
};

class CVehicleTurretInputController : public CVehicleTurretController
{
public:
  CVehicleTurretInputController(std::int32_t gid, IObjectWorld* world) : CVehicleTurretController(gid, world) {}

  // Unregisters every name it registered.
  bool deinit() override;
  void controlStep(double dt) override;
  void registerControls() override;
  // Drives the occupied turret while the type is a vehicle turret's.
  void setActiveType(std::int32_t type) override;

  CVehicleTurret* getControlledTurret() const { return m_pTurret; }
private:
  CVehicleTurret* m_pTurret = nullptr;
};
} // namespace SimulationSystem
