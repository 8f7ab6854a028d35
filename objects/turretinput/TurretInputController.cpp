/*
 * Turns the player's controls into turret operations, on top of the posture and bail-out logic of
 * the base controller. Each controlStep runs the base step first, then settles whether the gunner
 * stands or sits, aims the guns, works the triggers, moves the gunsight and replays the remaining
 * buttons. The gunsight is kept both as input axes from -1 to 1 and as turret values from 0 to 1,
 * and the axes are written to the turret each step that gets that far. Registration must come
 * first, because the methods look controls up by slot id.
 */
#include "objects/turretinput/TurretInputController.h"

#include "crew/bot/Bot.h"
#include "interfaces/input/InputBuffer.h"
#include "objects/ControllerSupport.h"
#include "turrets/Turret.h"
#include "turrets/TurretAiming.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
using namespace inputinterface;

// The ids must agree with the CONTROL_ constants of the class, which the methods use to find these
// slots.
const SControlRegistration GUNNER_CONTROLS[] = {
  {159, ICK_BUTTON, "Canopy_Open_Close", nullptr},
  {161, ICK_BUTTON, "Window_Open_Close", nullptr},
  {233, ICK_BUTTON, "BombDoors_Toggle", nullptr},
  {257, ICK_BUTTON, "TC_GUARD", nullptr},
  {258, ICK_BUTTON, "TC_AIMING", nullptr},
  {259, ICK_AXIS, "TC_RAIL_VERTICAL", nullptr},
  {260, ICK_AXIS, "TC_RAIL_HORIZONTAL", nullptr},
  {261, ICK_AXIS, "TC_VERTICAL", nullptr},
  {262, ICK_AXIS, "TC_HORIZONTAL", nullptr},
  {263, ICK_BUTTON, "TC_RELOAD", nullptr},
  {264, ICK_BUTTON, "TC_FIRE", nullptr},
  {265, ICK_BUTTON, "TC_FIRE_SECONDARY", nullptr},
  {266, ICK_BUTTON, "TC_SWITCHGUN", nullptr},
  {184, ICK_AXIS, "GS_DISTANCE", "LuaScripts/PCCurves/GC_AXIS.cfg"},
  {185, ICK_AXIS, "GS_YAW", "LuaScripts/PCCurves/GC_AXIS.cfg"},
  {186, ICK_BUTTON, "GS_RESET", nullptr},
  {180, ICK_BUTTON, "Gunsight_Power", nullptr},
  {181, ICK_BUTTON, "Gunsight_Mode", nullptr},
  {182, ICK_BUTTON, "Gunsight_Adjustment", nullptr},
  {183, ICK_BUTTON, "Gunsight_Filter", nullptr},
  {1, ICK_BUTTON, "autolevelflight_to_left", nullptr},
  {2, ICK_BUTTON, "autolevelflight_to_right", nullptr},
  {188, ICK_AXIS, "TC_VISOR_PITCH", "LuaScripts/PCCurves/VC_VISOR.cfg"},
  {187, ICK_AXIS, "TC_VISOR_YAW", "LuaScripts/PCCurves/VC_VISOR.cfg"},
  {189, ICK_BUTTON, "TC_VISOR_RESET", nullptr},
  {347, ICK_AXIS, "TC_AIM_X", "LuaScripts/PCCurves/TC_AIM_X.cfg"},
  {348, ICK_AXIS, "TC_AIM_Y", "LuaScripts/PCCurves/TC_AIM_Y.cfg"},
  {324, ICK_BUTTON, "BC_GUN0", nullptr},
  {325, ICK_BUTTON, "BC_GUN1", nullptr},
  {326, ICK_BUTTON, "BC_GUN2", nullptr},
  {327, ICK_BUTTON, "BC_GUN3", nullptr},
  {328, ICK_BUTTON, "BC_GUN4", nullptr},
  {329, ICK_BUTTON, "BC_GUN5", nullptr},
  {330, ICK_BUTTON, "BC_GUNFIRE", nullptr},
  {300, ICK_BUTTON, "BC_SIGNAL_DENOTE_ENEMY", nullptr},
  {303, ICK_BUTTON, "BC_SIGNAL_FLAP_TO_HEAD", nullptr},
  {302, ICK_BUTTON, "BC_SIGNAL_ATTACK", nullptr},
  {342, ICK_BUTTON, "BC_HEAD_FOV0", nullptr},
  {343, ICK_BUTTON, "BC_HEAD_FOV1", nullptr},
  {344, ICK_BUTTON, "BC_HEAD_FOV2", nullptr},
  {345, ICK_BUTTON, "BC_HEAD_FOV3", nullptr},
  {346, ICK_BUTTON, "BC_HEAD_FOV4", nullptr},
};

// A 0..1 turret value as a -1..1 axis.
float toAxis(float value)
{
  // 0.25 becomes -0.5, and a value outside 0..1 is held at the nearer end.
  return std::clamp(value * 2.0f - 1.0f, -1.0f, 1.0f);
}

} // namespace

CTurretInputController::CTurretInputController(std::int32_t gid, IObjectWorld* world) : CTurretController(gid, world)
{
}

bool CTurretInputController::init(CFGREADER* config, const SObjectAttr* attr)
{
  return CTurretController::init(config, attr);
}

bool CTurretInputController::deinit()
{
  const bool done = CTurretController::deinit();
  unregisterTable(GUNNER_CONTROLS);
  return done;
}

void CTurretInputController::registerControls()
{
  CTurretController::registerControls();
  registerTable(GUNNER_CONTROLS);
}

void CTurretInputController::setActiveType(std::int32_t type)
{
  CTurretController::setActiveType(type);
  if (CTurret* turret = getTurret())
  {
    // The toggles start from the turret's real state, so the first press of a button reverses what
    // is there.
    m_HatchOpen = turret->isHatchOpen() ? 1 : 0;
    m_WindowOpen = turret->isWindowOpen() ? 1 : 0;
  }
}

void CTurretInputController::setControlActive(bool active)
{
  CTurretController::setControlActive(active);
  if (CTurret* turret = getTurret())
  {
    if (IControlValue* visor = slot(CONTROL_VISOR_YAW); visor && visor->getSource())
      visor->getSource()->setParam(1, turret->getVisorFlags());
    if (active)
    {
      // controlStep copies these axes back to the turret, so they are loaded from it here;
      // otherwise the sight would jump to wherever the axes were left.
      setAxis(CONTROL_GS_DISTANCE, toAxis(turret->getGunSightDistance()));
      setAxis(CONTROL_GS_YAW, toAxis(turret->getGunSightYaw()));
    }
  }
  m_iAimCountdown = 0;
}

void CTurretInputController::setAxis(std::int32_t control, float value)
{
  // An empty slot or a value of another type is silently skipped.
  if (auto* axis = dynamic_cast<ControlValue<double>*>(slot(control)))
    axis->setValue(value);
}

float CTurretInputController::readAxis(std::int32_t control) const
{
  return float(getCurvedAxisValue(slot(control)));
}

void CTurretInputController::loadSight(CTurret* turret)
{
  // Cleared before the checks, so this is tried once even if no human crew member is found.
  m_LoadSight = 0;
  CPhysicsBody* root = turret->getRootBody();
  // On a network replica the turret's own crew member is asked, not the root's.
  auto* vehicle = dynamic_cast<CControlled*>(root->isNetworkReplica() ? turret : root);
  ICrewMember* crew = vehicle ? vehicle->getCrewMember() : nullptr;
  if (!crew || !crew->isHumanControlled())
    return;
  setAxis(CONTROL_GS_DISTANCE, toAxis(turret->getSightStartDistance()));
  setAxis(CONTROL_GS_YAW, toAxis(turret->getSightStartYaw()));
  // The visor values go in without toAxis, so they are used as axis values already.
  setAxis(CONTROL_VISOR_PITCH, turret->getVisorPitch());
  setAxis(CONTROL_VISOR_YAW, turret->getVisorYaw());
}

void CTurretInputController::controlStep(double dt)
{
  CTurretController::controlStep(dt);
  CTurret* turret = getTurret();
  if (!turret)
    return;
  CBot* gunner = getCrewBot();
  if (!gunner)
    return releaseTrigger();
  if (m_LoadSight)
    loadSight(turret);
  bool aiming = gunner->isAiming();
  const bool allowed = turret->isAimingAllowed();
  // The base step has already moved the posture, so a request made here takes effect in the next
  // step. A locked gunner is left to movePosture, since startStandingUp ignores him too.
  if (aiming && (allowed || isLocked()))
    startStandingUp();
  else if (!isLocked())
    startSitting();
  // A fully unconscious gunner lets go of the trigger and does nothing further, though his posture
  // was still handled above.
  if (gunner->getLossOfConsciousness() == 1.0f)
    return releaseTrigger();
  if (CTurretsGun* gun = turret->getPosGun(0); gun && gun->canReload() && turret->isAutoRecharge())
    turret->reloadGuns();
  rememberAiming(gunner, aiming, allowed);
  aimTurret(gunner, aiming, allowed, turret->isPositionReady(), float(dt));
  fire();
  resetSight(float(dt));
  // Undoes toAxis: an axis of -0.5 gives 0.25. It follows resetSight so that a running reset shows
  // in the same step.
  turret->setGunSightAxes((readAxis(CONTROL_GS_DISTANCE) + 1.0f) * 0.5f, (readAxis(CONTROL_GS_YAW) + 1.0f) * 0.5f);
  replayButtons();
}

// An aiming posture taken while aiming was not allowed comes back once it is.
void CTurretInputController::rememberAiming(CBot* gunner, bool& aiming, bool allowed)
{
  if (isLocked())
    return;
  if (!allowed)
  {
    // The first prohibited step keeps the aiming state of the last allowed one; later prohibited
    // steps must not overwrite it.
    if (!m_AimRequest)
    {
      m_AimRequest = 1;
      m_RememberedAiming = m_LastAiming;
    }
    return;
  }
  m_LastAiming = aiming ? 1 : 0;
  if (!m_AimRequest)
    return;
  if (!gunner->isAiming())
    gunner->setAiming(m_RememberedAiming != 0);
  // The caller's copy changes too, so aimTurret uses the restored state in this same step.
  aiming = m_RememberedAiming != 0;
  m_AimRequest = 0;
  if (!aiming)
    return;
  startStandingUp();
  // Both position requests are withdrawn after startStandingUp, which may have just raised the
  // standing one.
  getTurret()->requestSeatedPos(false);
  getTurret()->requestStandingPos(false);
}

void CTurretInputController::aimTurret(CBot* gunner, bool aiming, bool allowed, bool ready, float dt)
{
  CTurret* turret = getTurret();
  CTurretAiming* aim = getAiming();
  if (!aim)
    return;
  if (isLocked() || !aiming || !allowed || !ready)
  {
    // After aiming ends, the guns keep their last direction until the countdown runs out. With a
    // period of 3, the third step is the first to choose a new one, and it is then chosen anew in
    // each step.
    if (m_iAimCountdown > 0)
      --m_iAimCountdown;
    if (m_iAimCountdown == 0)
    {
      const bool seated = getPosture() >= 0.01f || isSeating();
      // A gunner who is down and not rising, or may not aim, falls back to the turret's own aim
      // point, unless the turret is set to stop while aiming is prohibited. One who is up or
      // rising follows the view once the position is ready.
      if ((!isStandingUp() && seated) || !allowed)
      {
        if (!(turret->isStopIfAimingProhibited() && !allowed))
          aim->updateAimPoint();
      }
      else if ((isStandingUp() || !seated) && ready)
        aimAlongView(gunner);
    }
    return aim->aim(dt);
  }
  aimAlongView(gunner);
  aim->aim(dt);
  m_iAimCountdown = turret->getAimRefreshPeriod();
}

void CTurretInputController::aimAlongView(CBot* gunner)
{
  CTurret* turret = getTurret();
  Vec3f direction = turret->getWorldAimDirection();
  // Under direct control the turret supplies the direction. Otherwise it is the first matrix row
  // of the head body, or of the gunner when he has no head body.
  if (!turret->isDirectControlActive())
  {
    const CPhysicsBody* head = gunner->getHeadBody();
    const Vec3d forward = (head ? head : gunner)->getWorldMatrix().getRow3(0);
    direction = Vec3f{float(forward.x), float(forward.y), float(forward.z)};
    turret->setHeadLookDirection(forward);
  }
  getAiming()->setAimDirection(direction);
}

void CTurretInputController::fire()
{
  CTurret* turret = getTurret();
  const IControlValue* trigger = slot(CONTROL_FIRE);
  if (isDown(trigger))
    turret->pullTrigger(true);
  if (isUp(trigger))
    turret->pullTrigger(false);
  replayButton(slot(CONTROL_FIRE_SECONDARY), [turret](bool pulled) { turret->pullSecondTrigger(pulled); });
  // This comes after the buttons so that it overrides them: neither trigger stays pulled while the
  // gunner is not fully up or the position is not ready.
  if (!isStanding() || !turret->isPositionReady())
  {
    turret->pullTrigger(false);
    turret->pullSecondTrigger(false);
  }
}

void CTurretInputController::resetSight(float dt)
{
  CTurret* turret = getTurret();
  replayButton(slot(CONTROL_GS_RESET), [turret](bool pressed) {
    if (pressed)
      turret->setSightResetTime(SIGHT_RESET_TIME);
  });
  const float remaining = turret->getSightResetTime();
  if (remaining <= 0.0f)
    return;
  // With 0.5 seconds left, a step of 0.05 gives u = 0.2, so an axis at -0.5 with its start at 0.5
  // moves to -0.3. Once two steps or less remain, u is 1 and the axis lands on its start value.
  // The test above keeps the divisor positive.
  const float u = std::min(2.0f * dt / remaining, 1.0f);
  auto blend = [u](float current, float start) { return std::clamp((1.0f - u) * current + u * (start * 2.0f - 1.0f), -1.0f, 1.0f); };
  setAxis(CONTROL_GS_DISTANCE, blend(readAxis(CONTROL_GS_DISTANCE), turret->getSightStartDistance()));
  setAxis(CONTROL_GS_YAW, blend(readAxis(CONTROL_GS_YAW), turret->getSightStartYaw()));
  turret->setSightResetTime(std::max(remaining - dt, 0.0f));
}

void CTurretInputController::replayButtons()
{
  CTurret* turret = getTurret();
  replayButton(slot(CONTROL_CANOPY), [this, turret](bool pressed) {
    // Only the press toggles; acting on the release as well would undo it.
    if (!pressed)
      return;
    m_HatchOpen = !m_HatchOpen;
    turret->setHatchOpen(m_HatchOpen != 0);
  });
  replayButton(slot(CONTROL_WINDOW), [this, turret](bool pressed) {
    if (!pressed)
      return;
    m_WindowOpen = !m_WindowOpen;
    turret->setWindowOpen(m_WindowOpen != 0);
  });
  replayButton(slot(CONTROL_RELOAD), [turret](bool pressed) {
    if (pressed)
      turret->reloadGuns();
  });
  replayButton(slot(CONTROL_SWITCHGUN), [turret](bool pressed) {
    if (!pressed)
      return;
    turret->selectNextGun();
    turret->selectNextGunAll();
  });
  replayButton(slot(CONTROL_GUARD), [turret](bool pressed) {
    if (pressed)
      turret->requestPosition(-1);
  });
}
} // namespace SimulationSystem
