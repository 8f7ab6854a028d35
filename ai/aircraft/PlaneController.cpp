/*
 * Links a controller to the vehicle its crew member occupies, and takes default control values
 * from that vehicle before falling back on the base controller.
 */
#include "ai/aircraft/PlaneController.h"

#include "objects/ControllerSupport.h"
#include "objects/WorldState.h"

namespace SimulationSystem
{
CPlaneController::CPlaneController(std::int32_t gid, IObjectWorld* world) : CController(gid, world) {}

bool CPlaneController::init(CFGREADER* config, const SObjectAttr* attr)
{
  return initFromConfig(config, attr, CONTROL_SLOTS);
}

void CPlaneController::setControlledBody(ICrewMember* crew)
{
  CController::setControlledBody(crew);
  // The vehicle is looked up once here, while the default getters below look it up again on each
  // call.
  m_pPlane = occupiedVehicle(crew);
}

void CPlaneController::clearControlledBody()
{
  CController::clearControlledBody();
  m_pPlane = nullptr;
}

float CPlaneController::getDefaultArgValue(std::int32_t argId)
{
  CControlled* vehicle = occupiedVehicle(getControlledBody());
  const SWorldState* model = vehicle ? vehicle->getPhysModel() : nullptr;
  if (model)
  {
    const auto& list = model->m_Animation;
    const SAnimationVal* own = findCachedArg({list.data(), std::size_t(list.size())}, argId);
    // A negative value counts as not set: 0.0 is returned as it is, -1.0 falls through to the base
    // default.
    if (own && own->getValue() >= 0.0f)
      return own->getValue();
  }
  return CController::getDefaultArgValue(argId);
}

std::uint16_t CPlaneController::getDefaultArgFlags(std::int32_t argId)
{
  // Only occupancy matters here, not whether the argument exists.
  return occupiedVehicle(getControlledBody()) ? OCCUPANT_ARG_FLAGS : CController::getDefaultArgFlags(argId);
}
} // namespace SimulationSystem
