/*
 * Binds a crew member and the vehicle it occupies to a controller, and passes steps, notifications
 * and object messages on to a tower exchange that the controller owns. Binding stores the vehicle
 * and unbinding clears it, while the default-argument queries look the occupied vehicle up afresh
 * on each call.
 */
#include "ai/aircraft/pilot/PlaneController.h"

#include "aircraft/object/Plane.h"
#include "objects/BodyNotification.h"
#include "objects/ControllerSupport.h"
#include "objects/WorldState.h"

namespace SimulationSystem
{
CPlaneController::CPlaneController(std::int32_t gid, IObjectWorld* world)
  : CController(gid, world), m_pTower(std::make_unique<STowerExchange>())
{
  m_pTower->m_pWorld = world;
}

CPlaneController::~CPlaneController() = default;

bool CPlaneController::init(CFGREADER* config, const SObjectAttr* attr)
{
  return initFromConfig(config, attr, CONTROL_SLOTS);
}

void CPlaneController::setControlledBody(ICrewMember* crew)
{
  CController::setControlledBody(crew);
  m_pPlane = occupiedVehicle(crew);
  m_pTower->m_pPilot = crew ? crew->getCrewBody() : nullptr;
  // Null when the vehicle is no CPlane, though m_pPlane still holds it, so the exchange can have a
  // pilot without an aircraft.
  m_pTower->m_pAircraft = dynamic_cast<CPlane*>(m_pPlane);
}

void CPlaneController::clearControlledBody()
{
  CController::clearControlledBody();
  m_pPlane = nullptr;
  m_pTower->m_pPilot = nullptr;
  m_pTower->m_pAircraft = nullptr;
}

void CPlaneController::controlStep(double dt)
{
  // Stepped while inactive too, with the state passed as a flag; onNotification instead drops its
  // command when inactive.
  m_pTower->step(this, isActive(), dt);
}

void CPlaneController::onNotification(const SBodyNotification* notification)
{
  // A landing order's destination is not carried by the notification: only its kind is passed.
  if (notification && isActive())
    m_pTower->onCommand(notification->m_iCommand, nullptr, 0);
}

void CPlaneController::onObjectMessage(std::int32_t sender, const SObjectMessage& message)
{
  m_pTower->onMessage(sender, message, isActive());
}

float CPlaneController::getDefaultArgValue(std::int32_t argId)
{
  CControlled* vehicle = occupiedVehicle(getControlledBody());
  const SWorldState* model = vehicle ? vehicle->getPhysModel() : nullptr;
  if (model)
  {
    const auto& list = model->m_Animation;
    const SAnimationVal* own = findCachedArg({list.data(), std::size_t(list.size())}, argId);
    // A negative own value falls through to the base default: 0 is returned, -1 is not.
    if (own && own->getValue() >= 0.0f)
      return own->getValue();
  }
  return CController::getDefaultArgValue(argId);
}

std::uint16_t CPlaneController::getDefaultArgFlags(std::int32_t argId)
{
  return occupiedVehicle(getControlledBody()) ? OCCUPANT_ARG_FLAGS : CController::getDefaultArgFlags(argId);
}
} // namespace SimulationSystem
