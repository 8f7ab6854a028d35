/*
 * Both init overrides pass their arguments to the same shared set-up with one slot count, ignoring
 * any result.
 */
#include "ai/ground/VehicleController.h"

namespace SimulationSystem
{
bool CVehicleController::init(CFGREADER* config, const SObjectAttr* attr)
{
  initFromConfig(config, attr, CONTROL_SLOTS);
  return true;
}

bool CVehicleTurretController::init(CFGREADER* config, const SObjectAttr* attr)
{
  initFromConfig(config, attr, CONTROL_SLOTS);
  return true;
}
} // namespace SimulationSystem
