/*
 * Adds a command menu to the gunner controls by lending it the fire button. The button's value is
 * saved at registration; while the menu is open the fire slot is empty, so the inherited firing
 * code has no button to read, and the saved pointer picks commands instead. openCommandMenu makes
 * the swap, and controlStep handles the menu before it runs the inherited step.
 */
#include "objects/turretinput/CommanderInputController.h"

#include "crew/bot/Bot.h"
#include "interfaces/input/InputBuffer.h"
#include "vehicles/TankCommandsPool.h"

namespace SimulationSystem
{
namespace
{
const SControlRegistration COMMAND_MENU[] = {
  {-1, inputinterface::ICK_BUTTON, "commandmenu", nullptr},
};
} // namespace

CCommanderInputController::CCommanderInputController(std::int32_t gid, IObjectWorld* world)
  : CTurretInputController(gid, world)
{
}

bool CCommanderInputController::init(CFGREADER* config, const SObjectAttr* attr)
{
  const bool done = CTurretInputController::init(config, attr);
  readConfig(config);
  return done;
}

void CCommanderInputController::registerControls()
{
  // The base call fills the fire slot, so it must come before the slot is saved.
  CTurretInputController::registerControls();
  m_pCommandMenu = registerEntry(COMMAND_MENU[0]);
  m_pSavedFire = slot(CONTROL_FIRE);
}

void CCommanderInputController::setControlledBody(ICrewMember* crew)
{
  CTurretInputController::setControlledBody(crew);
  CPhysicsBody* body = crew ? crew->getCrewBody() : nullptr;
  setBot(body);
  if (CTankCommandsPool* pool = findTankCommandsPool(m_pWorld); pool && body)
    pool->setPlayerCommander(body->getId());
}

void CCommanderInputController::clearControlledBody()
{
  CTurretInputController::clearControlledBody();
  setBot(nullptr);
}

void CCommanderInputController::dropOrders()
{
  CBot* bot = getCrewBot();
  CTankCommandsPool* pool = findTankCommandsPool(m_pWorld);
  if (pool && bot)
    pool->clearCommanderOrders(bot->getId());
}

void CCommanderInputController::setSuspended(bool suspended)
{
  CTurretController::setSuspended(suspended);
  dropOrders();
}

void CCommanderInputController::setControlActive(bool active)
{
  openCommandMenu(false);
  CTurretInputController::setControlActive(active);
}

void CCommanderInputController::openCommandMenu(bool open)
{
  setActive(open);
  const bool holdsFire = slot(CONTROL_FIRE) != nullptr;
  // The slot already matches the requested state, so a repeated call does not swap it again.
  if (holdsFire != open)
    return;
  // Once the slot is empty, letting go of the button no longer reaches the turret, so the trigger
  // is released now.
  releaseTrigger();
  setSlot(CONTROL_FIRE, open ? nullptr : m_pSavedFire);
}

bool CCommanderInputController::deinit()
{
  openCommandMenu(false);
  if (CTankCommandsPool* pool = findTankCommandsPool(m_pWorld))
  {
    dropOrders();
    pool->setPlayerCommander(-1);
  }
  unregisterTable(COMMAND_MENU);
  return CTurretInputController::deinit();
}

void CCommanderInputController::controlStep(double dt)
{
  CBot* gunner = getCrewBot();
  if (gunner && gunner->getLossOfConsciousness() == 1.0f)
  {
    if (isOpen())
      openCommandMenu(false);
    return;
  }
  // An empty slot with the menu closed means that it was closed without openCommandMenu; this puts
  // the fire button back.
  if (!slot(CONTROL_FIRE) && !isOpen())
    openCommandMenu(false);
  if (inputinterface::isDown(m_pCommandMenu))
    openCommandMenu(!isOpen());
  if (inputinterface::isDown(m_pSavedFire))
    takeHighlightedCommand();
  updateSelection();
  CTurretInputController::controlStep(dt);
}
} // namespace SimulationSystem
