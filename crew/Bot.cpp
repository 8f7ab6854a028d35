/*
 * Keeps a crew member's list of controllers and passes control requests to the one that is
 * current. init fills the list from the configuration, selectController and setControlledType
 * switch the current entry, and getControl and sendControl use that entry alone, while messages
 * and notifications reach the whole list. The current pointer is either null or one of the list's
 * entries, so every removal releases it first. Input values take a separate path: controlInput
 * stores them per control id and getControlValue reads them back.
 */
#include "crew/Bot.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/input/ControlValue.h"
#include "objects/Controller.h"

#include <algorithm>
#include <cstring>

namespace SimulationSystem
{
CBot::CBot(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType)
  : CControlled(gid, typeId, world, objectType)
{
}

CBot::~CBot()
{
  // A bot destroyed without its deinit leaves no controller pointing at it.
  for (CController* controller : m_Controllers)
    controller->clearControlledBody();
}

bool CBot::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CControlled::init(config, attr))
    return false;
  // The floor applies to configured values too: 300 becomes 385, while 500 stays.
  if (config)
    m_fSafeAcceleration = std::max(config->GetVarFloat("Acceleration_safe", MIN_SAFE_ACCELERATION),
                                   MIN_SAFE_ACCELERATION);
  // A network replica creates no controllers here, so its list stays empty until addController is
  // called.
  if (config && !isNetworkReplica())
    createControllers(config);
  return true;
}

void CBot::createControllers(CFGREADER* config)
{
  const int count = config->GetVarCount("controller");
  for (int i = 1; i <= count && m_pWorld; ++i)
  {
    const CFGVARIABLE* entry = config->GetVarN("controller", i);
    CGameObject* made = m_pWorld->createObject(entry->text(0), 0, &m_Attr);
    // An object of another class goes straight back to the world, since nothing here would keep a
    // pointer to it.
    if (auto* controller = dynamic_cast<CController*>(made))
      addController(controller);
    else if (made)
      m_pWorld->removeObject(made);
  }
  if (!m_Controllers.empty())
  {
    // The first entry becomes current without a check of the vehicle's type; selectController
    // makes that check.
    m_pCurrentController = m_Controllers.front();
    m_pCurrentController->setControlActive(true);
  }
}

bool CBot::deinit()
{
  // The controllers are world objects of their own: detached here, the removal pass takes them.
  while (!m_Controllers.empty())
  {
    // removeController shortens the list on each pass, which ends the loop.
    CController* controller = m_Controllers.back();
    removeController(controller);
    controller->setStateFlag(1);
  }
  return CControlled::deinit();
}

void CBot::receiveObjectMessage(std::int32_t sender, const SObjectMessage& message)
{
  CControlled::receiveObjectMessage(sender, message);
  // A handler must not add or remove controllers of this bot, because changing the vector would
  // invalidate the loop.
  for (CController* controller : m_Controllers)
    controller->onObjectMessage(sender, message);
}

void CBot::notifyChildren(const SBodyNotification* notification)
{
  CControlled::notifyChildren(notification);
  for (CController* controller : m_Controllers)
    controller->onNotification(notification);
}

void CBot::addController(CController* controller)
{
  if (!controller)
    return;
  m_Controllers.push_back(controller);
  controller->setControlledBody(this);
}

void CBot::removeController(CController* controller)
{
  auto found = std::find(m_Controllers.begin(), m_Controllers.end(), controller);
  if (found == m_Controllers.end())
    return;
  // Released before the erase, so that the current pointer does not outlive its list entry.
  if (controller == m_pCurrentController)
    releaseController();
  m_Controllers.erase(found);
  controller->clearControlledBody();
}

void CBot::releaseController()
{
  if (m_pCurrentController)
    m_pCurrentController->setControlActive(false);
  m_pCurrentController = nullptr;
}

bool CBot::selectController(bool artificial)
{
  // The release comes before the search, so a failed search leaves the bot with no current
  // controller. On several matches the earliest in the list wins.
  releaseController();
  const CPhysicsBody* vehicle = getParentBody();
  const std::int32_t type = vehicle ? vehicle->getGameObjectType() : 0;
  for (CController* controller : m_Controllers)
    if (controller->isArtificial() == artificial && controller->isControlledType(type))
    {
      m_pCurrentController = controller;
      controller->setControlActive(true);
      return true;
    }
  return false;
}

void CBot::setControlledType(std::int32_t type)
{
  for (CController* controller : m_Controllers)
    controller->setActiveType(type);
  // Read before selectController clears the current pointer. With none current, the artificial
  // kind is tried first.
  const bool artificial = m_pCurrentController ? m_pCurrentController->isArtificial() : true;
  if (!selectController(artificial))
    selectController(!artificial);
}

inputinterface::IControlValue* CBot::getControl(std::int32_t type, std::int32_t id) const
{
  // PLACEHOLDER: the refusal in crew state 3 waits for the crew states of the full crew class.
  return m_pCurrentController ? m_pCurrentController->getControlledObject(type, id) : nullptr;
}

void CBot::sendControl(std::int32_t type, std::int32_t id, const inputinterface::SControlData& value)
{
  // A value for a type the current controller does not control is dropped without notice.
  if (m_pCurrentController && m_pCurrentController->isControlledType(type))
    m_pCurrentController->sendControlValue(type, id, value);
}

void CBot::takePlayerInput()
{
  selectController(false);
  if (m_pCurrentController)
    m_pCurrentController->setSuspended(false);
}

bool CBot::activateController(std::int32_t kind)
{
  m_iActiveController = kind;
  return true;
}

void CBot::reduceHealth(float amount)
{
  // Health stops at zero: 0.3 less 0.5 gives 0, not -0.2.
  m_fHealth = std::max(m_fHealth - amount, 0.0f);
}

void CBot::controlInput(std::int32_t kind, std::int32_t control, const void* value16)
{
  if (!value16)
    return;
  SCrewControl& value = m_Controls[control];
  if (kind == 1)
    std::memcpy(&value.m_dAxis, value16, sizeof(value.m_dAxis));
  else
  {
    // The old state is saved before the new byte is copied, so a press reads as up before and down
    // now, and a repeated press value as down in both.
    value.m_WasDown = value.m_Down;
    std::memcpy(&value.m_Down, value16, 1);
  }
}

const SCrewControl* CBot::getControlValue(std::int32_t control) const
{
  // Uses find because operator[] would insert an entry; null means that no value has arrived for
  // this control.
  auto it = m_Controls.find(control);
  return it == m_Controls.end() ? nullptr : &it->second;
}
} // namespace SimulationSystem
