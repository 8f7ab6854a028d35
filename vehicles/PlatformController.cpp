/*
 * Passes the configuration to the shared controller reader, sized by CONTROL_SLOTS.
 */
#include "vehicles/PlatformController.h"

namespace SimulationSystem
{
bool CPlatformController::init(CFGREADER* config, const SObjectAttr* attr)
{
  initFromConfig(config, attr, CONTROL_SLOTS);
  return true;
}
} // namespace SimulationSystem
