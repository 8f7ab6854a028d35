/*
 * Decides on a slow beat whether a crew member should bail out, and then holds the eject control
 * down. The decision follows the chain from the controlled crew member to its figure, the figure's
 * seat and the vehicle that carries the seat. Once ejecting has started nothing here takes it
 * back; later steps only advance the progress value. Argument defaults come from the seat, and
 * mission notifications reach the figure's damage or the controller's country.
 */
#include "crew/EjectorController.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MissionMessages.h"
#include "objects/BodyNotification.h"
#include "objects/Controlled.h"
#include "objects/CrewMember.h"
#include "objects/Damage.h"

#include <algorithm>

namespace SimulationSystem
{
CEjectorController::CEjectorController(std::int32_t gid, IObjectWorld* world) : CController(gid, world)
{
}

CEjectorController::~CEjectorController() = default;

bool CEjectorController::init(CFGREADER* config, const SObjectAttr* attr)
{
  const bool ok = initFromConfig(config, attr, CONTROL_SLOTS);
  if (config)
  {
    // The lower bound also keeps the divisor in controlStep above zero: a configured 0 becomes
    // 0.1.
    m_fPreEjectDuration =
      std::clamp(config->GetVarFloat("PreEjectDuration", 1.0f), MIN_PRE_EJECT, MAX_PRE_EJECT);
    m_bAlwaysEject = config->GetVarBoolean("AlwaysEject", false);
  }
  return ok;
}

void CEjectorController::registerControls()
{
  // The slot gets the address of the member, so startEjecting only has to store a value in it.
  setSlot(BC_EJECT, &m_Eject);
}

CPhysicsBody* CEjectorController::seat() const
{
  ICrewMember* crew = getControlledBody();
  CControlled* figure = crew ? crew->getCrewBody() : nullptr;
  return figure ? figure->getParentBody() : nullptr;
}

CControlled* CEjectorController::seatVehicle() const
{
  CPhysicsBody* place = seat();
  return place ? dynamic_cast<CControlled*>(place->getParentBody()) : nullptr;
}

// LEAST (waits for the turret controller's choice of a crew place): no vehicle offers its crew
// another place, so a living figure in a place on a vehicle bails out.
bool CEjectorController::shouldEject() const
{
  ICrewMember* crew = getControlledBody();
  const CControlled* figure = crew ? crew->getCrewBody() : nullptr;
  return seatVehicle() && figure && (figure->getInfoFlags() & ICrewMember::INFO_ACTIVE_CREW) != 0;
}

void CEjectorController::startEjecting()
{
  m_bEjecting = true;
  m_Eject.setStored(EJECT_VALUE);
}

void CEjectorController::controlStep(double dt)
{
  // Comes before the start check, so progress begins one step after startEjecting: with a duration
  // of 1 and a dt of 0.02 it takes about 50 steps to reach 1. The control is already pressed by
  // then and does not wait for it.
  if (m_bEjecting)
    m_fProgress = std::min(m_fProgress + float(dt) / m_fPreEjectDuration, 1.0f);
  ++m_uSteps;
  if (m_bEjecting)
    return;
  // AlwaysEject starts on the first step and needs no vehicle; otherwise the looks fall on steps
  // 64, 128 and so on.
  if (m_bAlwaysEject || (m_uSteps % CHECK_PERIOD == 0 && shouldEject()))
    startEjecting();
}

float CEjectorController::getDefaultArgValue(std::int32_t argId)
{
  // A missing seat, model or argument, or a negative value, falls through to the base class's
  // default.
  if (const CPhysicsBody* vehicle = seat())
    if (const SWorldState* model = vehicle->getPhysModel())
      if (const SAnimationVal* arg = findCachedArg(model->m_Animation, argId); arg && arg->getValue() >= 0.0f)
        return arg->getValue();
  return CController::getDefaultArgValue(argId);
}

std::uint16_t CEjectorController::getDefaultArgFlags(std::int32_t argId)
{
  return seat() ? SEAT_ARG_FLAGS : CController::getDefaultArgFlags(argId);
}

void CEjectorController::onNotification(const SBodyNotification* notification)
{
  if (!notification)
    return;
  if (notification->m_iCommand == MissionManagerSpace::MSPM_CMD_BEHAVIOUR_VULNERABLE)
  {
    ICrewMember* crew = getControlledBody();
    CControlled* figure = crew ? crew->getCrewBody() : nullptr;
    if (CDamage* damage = figure ? figure->getDamage() : nullptr)
      damage->setDamageMode(notification->m_bFlag);
  }
  else if (notification->m_iCommand == MissionManagerSpace::MSPM_CMD_BEHAVIOUR_COUNTRY)
    m_Attr.m_CountryID = std::int16_t(notification->m_iParam);
}
} // namespace SimulationSystem
