// Gun firing of an owned aircraft: the pilot's gun controls, the one-at-a-time gun service, the
// weapon-group buttons and triggers before each flight-model sub-step, and after the step the
// projectiles, cases, shot counters and muzzle flashes of what the guns released.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/GunBlocks.h"
#include "aircraft/systems/PlaneControlValues.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Carriage.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/Item.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/Pilot.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "interfaces/flightmodel/StaticObject.h"
#include "interfaces/flightmodel/Terrain.h"
#include "objects/ArgumentWord.h"
#include "objects/BatchObject.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace SimulationSystem
{
namespace
{
// Turns the pilot's gun controls into shots and into what the shots leave behind. gunsMove() reads
// the buttons and notes held triggers and service requests. gunsControl() settles the requests,
// steps the cocking and moving service of one gun at a time and sets the triggers for the flight
// model. gunsShooting() then collects what the guns released and makes projectiles, recoil, cases
// and flashes of it. The slots in m_Guns and the state in m_GunFiring, with a single service timer
// for all guns, carry everything from one stage to the next.
constexpr std::int32_t CTRL_GUARD = 191;
constexpr std::int32_t CTRL_SAFETY_LOCK = 192;
constexpr std::int32_t CTRL_ALL_GUNS_FIRE = 204;
constexpr std::int32_t CTRL_GUN_FIRE = 208;
constexpr std::int32_t CTRL_ALL_GUNS_RELOAD = 220;
constexpr std::int32_t CTRL_GUN_RELOAD = 221;
constexpr std::int32_t GUN_FIRING_CMD_GUN_SHOT = 2045;
constexpr std::uint16_t SHOT_SEND_MODE = 4;
constexpr std::int32_t FEEDBACK_GUN_SHOT = 9;
constexpr double FIRST_TRIGGER_TAU = 0.1;
constexpr double LATER_TRIGGER_TAU = 0.001;
constexpr double TRIGGER_COMMAND = 0.001;
constexpr double SAFETY_LOCK_COMMAND = 0.5;
constexpr double BUTTON_RATE = 10.0;
constexpr double FLASH_RATE = 4.6;
constexpr double FLASH_LENGTH = 0.23;
constexpr double FLASH_GROUP_TIME = 0.025;
constexpr double FLASH_GROUP_IDLE = 0.82;
constexpr float CASE_SPREAD = 0.3f;
// The sender divides by this scale and a replica multiplies by it, so both must use the same
// value. A speed of 650 travels as 0.5.
constexpr double NET_SPEED_SCALE = 1300.0;
constexpr double NET_RATE_SCALE = 0.0001;
// Thirty degrees in radians. A wider angle is sent as 1.0 and so arrives as thirty degrees.
constexpr double NET_DISPERSION_SCALE = 30.0 * 0.017453292;
constexpr const char* CONTROL_METHOD = "SimulationSystem::CPlane::gunsControl";
constexpr const char* MOVE_METHOD = "SimulationSystem::CPlane::gunsMove";
constexpr const char* FIRE_METHOD = "SimulationSystem::CPlane::gunFireControl";
constexpr const char* COCKING_METHOD = "SimulationSystem::CPlane::gunCockingCommand";
constexpr const char* SHOT_METHOD = "SimulationSystem::CPlane::gunShot";
constexpr const char* CASE_METHOD = "SimulationSystem::CPlane::ejectCartridgeCase";

// True only on the edge of a press: 0x80 passes, while 0xC0, with both bits set, does not.
bool pressedNow(std::uint8_t state)
{
  return (state & 0x80) && !(state & 0x40);
}

// The opposite edge: 0x40 alone passes. A state with both bits or neither is no event at all.
bool justReleased(std::uint8_t state)
{
  return (state & 0x40) && !(state & 0x80);
}

// Counts from the gun's present belt position. A gun without a belt has no rounds.
bool hasRounds(const TVK::CGun& gun)
{
  return gun.m_pAmmunitionBelt && gun.m_pAmmunitionBelt->getRoundsLeft(gun.m_iAmmunitionBeltPosition) > 0;
}

// The two ends may stand in either order: {1.0, 0.2} accepts 0.5 just as {0.2, 1.0} does.
bool within(double value, const double (&range)[2])
{
  return value >= std::min(range[0], range[1]) && value <= std::max(range[0], range[1]);
}

} // namespace

// The first case of a gun has no earlier time to compare with and is due at once. Across the wrap,
// a last time of 4294967290 and a present one of 10 give 16 ms.
bool isCaseDue(bool ejected, std::uint32_t nowMs, std::uint32_t lastMs, double minSeconds)
{
  // The difference modulo 2^32 stays right across the clock's wrap.
  return !ejected || double(std::uint32_t(nowMs - lastMs)) >= minSeconds * 1000.0;
}

// A steady clock does not jump when the system time is set. Cut to 32 bits the count wraps after
// about 49.7 days, which isCaseDue() allows for.
std::uint32_t caseClockMs()
{
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void CPlane::gunsMove()
{
  gunsMove(CPilotControls(*this));
}

// Records what the buttons ask for and leaves the service and the triggers to gunsControl().
// Without a controller nothing is read, so the held flags keep their last state.
void CPlane::gunsMove(const CPilotControls& controls)
{
  if (!controls.getController())
    return;
  if (pressedNow(controls.byte(CTRL_GUARD)))
  {
    bool stopped = false;
    for (int i = 0; i < MAX_GUNS && !stopped; ++i)
    {
      const SPlaneGun& g = m_Guns[i];
      if (!g.m_bPresent)
        continue;
      if (!g.m_pCarriage || !g.m_pGun)
      {
        gunAssertion(__LINE__, MOVE_METHOD);
        continue;
      }
      // One gun that is damaged, moving, in service or being fired holds back the move of them
      // all. A jammed gun does not count as being fired, even with its button held.
      stopped = !g.m_bPartIntact || g.m_pCarriage->isGunMoving() || g.m_iServiceState >= 0 ||
                (isGunFireCommand(i) && !g.m_pGun->isMisfire());
    }
    // A second pass, so that no carriage is commanded before every gun has agreed.
    for (int i = 0; i < MAX_GUNS && !stopped; ++i)
      if (m_Guns[i].m_bPresent && !m_Guns[i].m_pCarriage)
        gunAssertion(__LINE__, MOVE_METHOD);
      else if (m_Guns[i].m_bPresent)
        m_Guns[i].m_pCarriage->gunMoveCommand();
  }
  // A slot's buttons are read only where they can act: many a step, and most slots are empty.
  for (int i = 0; i < MAX_GUNS; ++i)
    if (TVK::CGun* gun = m_Guns[i].m_pGun.get(); gun && m_Guns[i].m_bPartIntact)
      forEachControlPress(controls, CTRL_SAFETY_LOCK + i, [gun] {
        // Each press reverses the command: a value above 0 becomes -0.5, and 0 or a negative one
        // becomes 0.5.
        gun->setSafetyLockMoveTimeCommand(gun->getSafetyLockMoveTimeCommand() > 0.0 ? -SAFETY_LOCK_COMMAND
                                                                                     : SAFETY_LOCK_COMMAND);
      });
  // The common button takes the place of the single ones in this step. Guns already in service are
  // not disturbed, as gunCocking() accepts only idle ones.
  if (pressedNow(controls.byte(CTRL_ALL_GUNS_RELOAD)))
    for (int i = 0; i < MAX_GUNS; ++i)
      gunCocking(i);
  else
    for (int i = 0; i < MAX_GUNS; ++i)
      if (m_Guns[i].m_bPresent && m_Guns[i].m_iServiceState == -1 && pressedNow(controls.byte(CTRL_GUN_RELOAD + i)))
        gunCocking(i);
  // Only the edges change the flag, so a group stays held between press and release without any
  // further event.
  for (int group = 0; group < SGunFiringState::GROUPS; ++group)
  {
    const std::uint8_t state = controls.byte(CTRL_ALL_GUNS_FIRE + group);
    if (pressedNow(state))
      m_GunFiring.m_Groups[group].m_bHeld = true;
    else if (justReleased(state))
      m_GunFiring.m_Groups[group].m_bHeld = false;
  }
  for (int i = 0; i < MAX_GUNS; ++i)
    gunFireControl(controls, i);
}

// Entry for a single gun from outside: it checks the index, which the other overload takes as
// valid.
void CPlane::gunFireControl(int gun)
{
  if (gun < 0 || gun >= MAX_GUNS)
    return gunAssertion(__LINE__, FIRE_METHOD);
  gunFireControl(CPilotControls(*this), gun);
}

void CPlane::gunFireControl(const CPilotControls& controls, int gun)
{
  SPlaneGun& g = m_Guns[gun];
  if (!g.m_bPresent)
    return;
  const std::uint8_t state = controls.byte(CTRL_GUN_FIRE + gun);
  if (pressedNow(state))
    g.m_bFireButton = true;
  else if (justReleased(state))
    g.m_bFireButton = false;
}

bool CPlane::isGunFireCommand(int gun) const
{
  if (gun < 0 || gun >= MAX_GUNS)
  {
    reportGunIndex(__LINE__, "SimulationSystem::CPlane::isGunFireCommand", gun);
    return false;
  }
  return hasFireCommand(m_Guns[gun]);
}

// A gun fires on its own button or on any held group it belongs to. One index serves both group
// arrays, so WEAPON_GROUPS must not exceed SGunFiringState::GROUPS.
bool CPlane::hasFireCommand(const SPlaneGun& g) const
{
  if (!g.m_bPresent)
    return false;
  if (g.m_bFireButton)
    return true;
  for (int group = 0; group < SPlaneGun::WEAPON_GROUPS; ++group)
    if (g.m_WeaponGroups[group] && m_GunFiring.m_Groups[group].m_bHeld)
      return true;
  return false;
}

// Only files a request, state 0 in place of the idle -1. gunsControl() decides whether it becomes
// a service or is dropped.
void CPlane::gunCocking(int gun)
{
  if (gun < 0 || gun >= MAX_GUNS)
  {
    reportGunIndex(__LINE__, "SimulationSystem::CPlane::gunCocking", gun);
    return;
  }
  if (m_Guns[gun].m_bPresent && m_Guns[gun].m_iServiceState == -1)
    m_Guns[gun].m_iServiceState = 0;
}

// Gives the flight model's gun the command that the service has been leading up to: a new
// unlimited belt with a reload when the rounds are out, else a cocking.
void CPlane::gunCockingCommand(int gun)
{
  if (gun < 0 || gun >= MAX_GUNS)
  {
    reportGunIndex(__LINE__, COCKING_METHOD, gun);
    return;
  }
  SPlaneGun& g = m_Guns[gun];
  if (!g.m_bPresent)
    return;
  if (!g.m_pCarriage || !g.m_pGun)
    return gunAssertion(__LINE__, COCKING_METHOD);
  if (!g.m_bPartIntact)
    return;
  TVK::CGun& fm = *g.m_pGun;
  if (m_Options.m_bUnlimAmmo && !hasRounds(fm))
  {
    // The gun gives up its belt before reset(), since the belt it holds may be the very one
    // destroyed there.
    if (fm.m_pAmmunitionBelt)
      fm.unLoadAmmunitionBelt();
    g.m_pUnlimitedBelt.reset();
    // While the loaded flag is set this adds no weight: initGunAmmunition() does not book the mass
    // a second time.
    initGunAmmunition(gun, g.m_pUnlimitedBelt);
    if (!g.m_pUnlimitedBelt)
      return gunAssertion(__LINE__, COCKING_METHOD);
    if (fm.loadAmmunitionBelt(g.m_pUnlimitedBelt.get(), 1) < 0)
      gunAssertion(__LINE__, COCKING_METHOD);
    fm.reLoadCommand();
    return;
  }
  if (!g.m_bIsOnlyMechanicalManualCocking)
  {
    // The reserve mode stays on only when no engine reports a state; the first one that does
    // switches it off.
    fm.setReserveReLoadMode(true);
    for (int e = 0; e < m_nEngines; ++e)
      if (m_Engines[e].m_pEngine && m_Engines[e].m_pEngine->getState())
      {
        fm.setReserveReLoadMode(false);
        break;
      }
    // A gun that must be cocked before a reload and has no second manual method gets no cocking
    // command at all.
    if (fm.m_bCockBeforeReload && !g.m_bIsTwoManualCockingMethods)
    {
      fm.setReserveReLoadMode(false);
      return;
    }
  }
  fm.setCockingTimeCommand(0.0);
}

// Works in passes: gather the state of the slots and file automatic requests, settle the requests,
// step the service, then move buttons and triggers. The requests must be settled before the
// service step, which treats a state of 0 as an error.
void CPlane::gunsControl(double dt)
{
  bool anotherInService = false;
  bool someNotReady = false;
  // What the later passes need of the slots, gathered while they are read anyway.
  bool requested = false;
  bool gunless = false;
  bool incomplete = false;
  bool busy = false;
  bool exists[SGunFiringState::GROUPS] = {};
  for (int i = 0; i < MAX_GUNS; ++i)
  {
    SPlaneGun& g = m_Guns[i];
    if (!g.m_bPresent)
      continue;
    // Gathered before the check for missing objects, so a group exists even if its gun is
    // incomplete.
    for (int group = 0; group < SGunFiringState::GROUPS; ++group)
      exists[group] = exists[group] || g.m_WeaponGroups[group];
    if (!g.m_pCarriage || !g.m_pGun)
    {
      gunAssertion(__LINE__, CONTROL_METHOD);
      gunless = gunless || !g.m_pGun;
      incomplete = true;
      requested = requested || (g.m_pGun && g.m_iServiceState == 0);
      busy = busy || g.m_iServiceState != -1;
      continue;
    }
    // With unlimited ammunition a gun asks for its own service: when it has no rounds left, or
    // when it stands at the start of its belt in mode 0 with the firing pin near 0.
    const TVK::CGun& fm = *g.m_pGun;
    // The rounds left are counted only where they decide something.
    if (m_Options.m_bUnlimAmmo &&
        (!hasRounds(fm) || ((!fm.m_pAmmunitionBelt || fm.m_iAmmunitionBeltPosition <= 1) && fm.getMode() == 0 &&
                            fm.getFiringPinPosition() < 0.001)))
      gunCocking(i);
    // Read after the automatic request, which may just have changed this slot from -1 to 0.
    anotherInService = anotherInService || g.m_iServiceState > 0;
    // Remembers that a waiting gun has rounds but is not ready. The next pass then drops the
    // requests of guns that are ready or empty in its favour.
    someNotReady = someNotReady || (g.m_iServiceState == 0 && !fm.isReadyForFire() && hasRounds(fm));
    requested = requested || g.m_iServiceState == 0;
    busy = busy || g.m_iServiceState != -1;
  }
  // Nearly always no gun asks for service: the pass that decides requests has nothing to do then.
  for (int i = 0; i < MAX_GUNS && (requested || gunless); ++i)
  {
    SPlaneGun& g = m_Guns[i];
    if (!g.m_bPresent)
      continue;
    if (!g.m_pGun)
    {
      gunAssertion(__LINE__, CONTROL_METHOD);
      continue;
    }
    if (g.m_iServiceState != 0)
      continue;
    const TVK::CGun& fm = *g.m_pGun;
    // A request is dropped when a gun is already in service, when a gun that is not ready needs
    // its turn first, when the firing pin is past half way without a recocking animation, or when
    // the pilot is firing this gun and it has no jam.
    const bool cancel = anotherInService || (someNotReady && (fm.isReadyForFire() || !hasRounds(fm))) ||
                        (fm.getFiringPinPosition() > 0.5 && !fm.isReCockingAnimation()) ||
                        (hasFireCommand(g) && !fm.isMisfire());
    // Several guns can reach state 1 in one pass. The service step works on the lowest slot, and
    // the others wait in state 1, where they may still fire.
    g.m_iServiceState = cancel ? -1 : 1;
  }
  // Requests only end in service or idle: with every gun idle the service pass has nothing to step
  // (but the slots it would report).
  if (busy || incomplete)
    gunsServiceStep(dt);
  weaponGroupButtons(dt, exists);
  gunTriggers(dt);
}

// Steps the first slot in service and leaves the later ones waiting, because they all share one
// timer. A gun already in position goes through 1, 3, 2 and back to -1. One out of position goes
// through 1, 9, 8, 7, 6, 5, 2 and -1: moved, cocked, moved again. States 4 and 10 add a wait
// before the first command.
void CPlane::gunsServiceStep(double dt)
{
  double& timer = m_GunFiring.m_dServiceTimer;
  for (int i = 0; i < MAX_GUNS; ++i)
  {
    SPlaneGun& g = m_Guns[i];
    if (!g.m_bPresent)
      continue;
    if (!g.m_pCarriage || !g.m_pGun)
    {
      gunAssertion(__LINE__, CONTROL_METHOD);
      continue;
    }
    TVK::CCarriage& carriage = *g.m_pCarriage;
    const TVK::CGun& fm = *g.m_pGun;
    // Each delay state counts its wait, then gives its command and moves on.
    auto wait = [&](auto&& command, int next) {
      // Set back to 0 after the command, so the next delay state counts from the start. With a
      // delay of 0.5 and steps of 0.02 the command comes after about 25 steps.
      timer += dt;
      if (timer < g.m_dAfterServiceOperationDelay)
        return;
      command();
      timer = 0.0;
      g.m_iServiceState = next;
    };
    auto cock = [&] { gunCockingCommand(i); };
    auto move = [&] { carriage.gunMoveCommand(); };
    switch (g.m_iServiceState)
    {
    case -1:
    case 11:
      break;
    case 0:
      // Requests were settled before this step, so a 0 here breaks the order of calls. The slot
      // goes back to idle.
      gunAssertion(__LINE__, CONTROL_METHOD);
      g.m_iServiceState = -1;
      break;
    case 1:
    {
      if (carriage.isGunMoving())
      {
        // Not a time but a mark that the carriage was seen moving. Once it stands still, the test
        // against -0.5 below finds the mark, and the timer is cleared for the wait.
        timer = -1.0;
        break;
      }
      // An empty magazine calls for the reloading position, any other case for the cocking
      // position.
      const bool reloading = fm.m_pAmmunitionBelt && fm.isMagazineFinished();
      const bool inPosition = within(carriage.getGunPositionArg(), reloading ? g.m_ReloadingPosition : g.m_CockingPosition);
      const bool movementSeen = timer < -0.5;
      if (movementSeen)
        timer = 0.0;
      // In position the gun is cocked at once and goes to 3, or goes to 4 to wait first if the
      // carriage has only just stopped. Out of position it is moved at once and goes to 9, or to
      // 10 with the same wait.
      if (inPosition)
        movementSeen ? void(g.m_iServiceState = 4) : (gunCockingCommand(i), void(g.m_iServiceState = 3));
      else
        movementSeen ? void(g.m_iServiceState = 10) : (carriage.gunMoveCommand(), void(g.m_iServiceState = 9));
      break;
    }
    case 2:
      // A last pause without a command before the slot is idle and the next gun can have the
      // timer.
      wait([] {}, -1);
      break;
    case 3:
      // Holds until the flight model has finished both kinds of manual cocking and the reload.
      if (!fm.isMainManuallyCocking() && !fm.isReserveManuallyCocking() && !fm.isReLoading())
        g.m_iServiceState = 2;
      break;
    case 4:
      wait(cock, 3);
      break;
    case 5:
      // The second move of the service has ended; only the closing pause is left.
      if (!carriage.isGunMoving())
        g.m_iServiceState = 2;
      break;
    case 6:
      // The second move command, given after the cocking is done.
      wait(move, 5);
      break;
    case 7:
      if (!(fm.isMainManuallyCocking() && fm.isReserveManuallyCocking()) && !fm.isReLoading())
        g.m_iServiceState = 6;
      break;
    case 8:
      wait(cock, 7);
      break;
    case 9:
      // The first move has ended, so the pause before the cocking can begin.
      if (!carriage.isGunMoving())
        g.m_iServiceState = 8;
      break;
    case 10:
      wait(move, 9);
      break;
    default:
      gunAssertion(__LINE__, CONTROL_METHOD);
      break;
    }
    // A slot still in service ends the loop. One that has just become idle lets the next slot
    // begin in the same call.
    if (g.m_iServiceState >= 0)
      break;
  }
}

// Moves the shown button of each group towards held or released and notes when it passes a
// threshold. Groups without a gun keep their position.
void CPlane::weaponGroupButtons(double dt, const bool (&exists)[SGunFiringState::GROUPS])
{
  for (int group = 0; group < SGunFiringState::GROUPS; ++group)
  {
    SWeaponGroupTrigger& trigger = m_GunFiring.m_Groups[group];
    trigger.m_bExists = exists[group];
    if (!trigger.m_bExists)
      continue;
    const double before = trigger.m_dButtonPosition;
    // At a rate of 10 per second the full travel between 0 and 1 takes 0.1 s.
    trigger.m_dButtonPosition = trigger.m_bHeld ? TVK::CMathematics::increaseValue(before, BUTTON_RATE * dt, 1.0)
                                                : TVK::CMathematics::increaseValue(before, -BUTTON_RATE * dt, 0.0);
    // Comparing the positions before and after reports a crossing once: 0.6 to 0.8 sets the flag,
    // 0.8 to 0.9 does not. The flags are only set here, not cleared.
    if (before <= 0.7 && trigger.m_dButtonPosition > 0.7)
      m_GunFiring.m_bGroupWentDown = true;
    if (before >= 0.3 && trigger.m_dButtonPosition < 0.3)
      m_GunFiring.m_bGroupWentUp = true;
  }
}

void CPlane::gunTriggers(double dt)
{
  const bool pilotAlive = m_pPilot && m_pPilot->isAlive();
  // The trigger's travel this sub-step: the first slot's and every later one's.
  const double firstTravel = dt / FIRST_TRIGGER_TAU;
  const double laterTravel = dt / LATER_TRIGGER_TAU;
  // With dt = 0.002 the first trigger moves by 0.02, while later ones get 2.0, which the clamp
  // turns into full travel within the step.
  double travel = firstTravel;
  for (int i = 0; i < MAX_GUNS; ++i)
  {
    SPlaneGun& g = m_Guns[i];
    if (!g.m_bPresent)
      continue;
    if (!g.m_pCarriage || !g.m_pGun)
    {
      gunAssertion(__LINE__, CONTROL_METHOD);
      continue;
    }
    // States up to 1 still allow fire, as the service has not touched the gun yet. From state 2
    // on, a moving carriage or a dead pilot releases the trigger whatever the buttons say.
    const bool fire = hasFireCommand(g) && !g.m_pCarriage->isGunMoving() && g.m_iServiceState <= 1 && pilotAlive;
    g.m_dTriggerPosition = std::clamp(g.m_dTriggerPosition + (fire ? travel : -travel), 0.0, 1.0);
    // Changed only after a complete gun was handled, so empty or incomplete slots before it do not
    // use up the slower travel.
    travel = laterTravel;
    // A damaged gun's trigger still moves for show, but the flight model is told to release it.
    g.m_pGun->setTriggerMoveTimeCommand(fire && g.m_bPartIntact ? TRIGGER_COMMAND : -TRIGGER_COMMAND);
  }
}

// Has to run after the flight-model step, because it reads the counts that the guns released
// there. Nothing is done until the guns are set up and a payload is set.
void CPlane::gunsShooting(double dt)
{
  if (!m_bGunsInitialised || !m_bPayloadSet)
    return;
  initGunsParallax();
  bool firing[MAX_GUNS] = {};
  for (int i = 0; i < MAX_GUNS; ++i)
  {
    SPlaneGun& g = m_Guns[i];
    if (!g.m_pGun || !g.m_bPartIntact)
      continue;
    TVK::CGun& fm = *g.m_pGun;
    firing[i] = fm.m_bFiring;
    // The count is taken once before the loop, so what happens in gunShot() cannot change the
    // number of shots.
    for (int n = fm.getReleasedBullets(); n > 0; --n)
      gunShot(i, dt);
    // Cartridges thrown out whole were not fired, so gunShot() has not dealt with them: their mass
    // is released and the bullet sequence advanced here.
    for (int n = fm.getReleasedCartridges(); n > 0; --n)
    {
      ejectCartridgeCase(i, true);
      increaseBulletsCounter(i);
    }
    // Empty cases belong to fired shots whose round mass gunShot() has already taken off, hence
    // false.
    for (int n = fm.getReleasedCartridgeCases(); n > 0; --n)
      ejectCartridgeCase(i, false);
  }
  countShots(firing, dt);
  gunFlashAnimationsSimulate(dt);
}

// Writes the ammunition index even when the check fails. On OK the index is valid for the table
// and the gun's part has an object.
TVK::RESULT CPlane::checkShotGun(int gun, const char* method, const char* call, std::int32_t& ammunition) const
{
  const SPlaneGun& g = m_Guns[gun];
  ammunition = gunAmmunitionIndex(gun);
  if (ammunition < 0 || ammunition >= MAX_GUN_AMMUNITIONS)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, method,
                                         "Error inside CPlane::%s:\n\niGunAmmunIdx of Gun %i is out of range: "
                                         "[0...%i]!\niGunAmmunIdx = %i\nAirplane model name: \"%s\"",
                                         call, gun, MAX_GUN_AMMUNITIONS - 1, ammunition, getModelName());
  return checkGunPart(gun, method, call, g.m_iAttachToPart);
}

// Call and method name the caller in the report. Without an aeroplane the count is 0, so every
// part is refused.
TVK::RESULT CPlane::checkGunPart(int gun, const char* method, const char* call, std::int32_t part) const
{
  const int count = m_pAeroplane ? m_pAeroplane->getNumItems() : 0;
  if (part < 0 || part >= count)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, method,
                                         "Error inside CPlane::%s:\n\nThe Gun %i is not initialized properly!\n"
                                         "iAttachToItem is out of range: [0...%i]! iAttachToItem = %i\nAirplane model "
                                         "name: \"%s\"",
                                         call, gun, count - 1, part, getModelName());
  if (!m_ppItems || !m_ppItems[part])
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, method,
                                         "Error inside CPlane::%s:\n\nThe pointer to the item %i is NULL!\n\n"
                                         "Airplane model name: \"%s\"",
                                         call, part, getModelName());
  return TVK::RESULT_OK;
}

// Reads the pose again only after the gun has moved, and marks the ejection data as old because it
// was worked out from the former pose.
void CPlane::refreshGunPosition(SPlaneGun& g)
{
  if (g.m_pCarriage && g.m_pCarriage->isGunMoved() && g.m_pCurrentPosition)
  {
    g.m_pCarriage->getGunPositionAndOrientation_ics(*g.m_pCurrentPosition);
    g.m_bEjectionDataCurrent = false;
  }
}

// Makes one projectile and whatever belongs to it. The aircraft's owner takes speed and spread
// from its gun and publishes them, with recoil and mass change; a replica takes them from the
// published word and leaves those effects out. The checks come before any change to the gun.
TVK::RESULT CPlane::gunShot(int gun, double dt)
{
  if (gun < 0 || gun >= MAX_GUNS)
    return reportGunIndex(__LINE__, SHOT_METHOD, gun);
  IObjectWorld* world = getWorld();
  const bool mirrored = isNetworkReplica();
  // Only a client's world replays a peer's shots as projectiles.
  if (mirrored && (!world || world->getNetMode() != 2))
    return TVK::RESULT_NOTHING_TO_DO;
  SPlaneGun& g = m_Guns[gun];
  std::int32_t ammunition = -1;
  if (const TVK::RESULT checked = checkShotGun(gun, SHOT_METHOD, "gunShot(...)", ammunition); checked != TVK::RESULT_OK)
    return checked;
  if (!g.m_pCurrentPosition)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SHOT_METHOD,
                                         "Error inside CPlane::gunShot(...):\n\nThe pointer to the Gun %i current "
                                         "position and orientation (in the Item) is NULL!\n\nAirplane model name: \"%s\"",
                                         gun, getModelName());
  // A replica is excused from carriage and gun, because its shot reads neither speed nor spread
  // from them.
  if (!mirrored && !g.m_pCarriage)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SHOT_METHOD,
                                         "Error inside CPlane::gunShot(...):\n\nThe pointer to the Carriage of Gun %i "
                                         "is NULL!\n\nAirplane model name: \"%s\"",
                                         gun, getModelName());
  if (!mirrored && !g.m_pGun)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SHOT_METHOD,
                                         "Error inside CPlane::gunShot(...):\n\nThe pointer to the Gun %i is NULL!\n\n"
                                         "Airplane model name: \"%s\"",
                                         gun, getModelName());
  const SGunAmmunition& a = m_GunAmmunitions[ammunition];
  int slot = std::clamp(g.m_iBulletIndex, 0, SGunAmmunition::BULLETS - 1);
  // A payload change can leave the index past the new set's sequence: it starts again at its first
  // bullet, else the gun would refuse every shot from then on.
  if (slot > 0 && !*a.m_BulletPath[slot])
    slot = g.m_iBulletIndex = 0;
  const char* path = a.m_BulletPath[slot];
  // A null answer means that the bullet's configuration could not be read. The speed and the mass
  // are then looked up again for this shot.
  SPlaneGun::SBullet* known = world && *path ? knownBullet(g, ammunition, slot, path) : nullptr;
  SBatchProjectileRecord* bullet = world && *path ? spawnBullet(world, known, path) : nullptr;
  if (!bullet)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_NOT_CREATED, 1, 1, __LINE__, SHOT_METHOD,
                                         "Error inside CPlane::gunShot(...):\n\nBullet \"%s\" has not created!\n\n"
                                         "Airplane model name: \"%s\"\nGun %i\niGunAmmunIdx = %i",
                                         path, getModelName(), gun, ammunition);
  bullet->m_iShooterRoot = getId();
  // A timer at 0.0 starts the flash of the group; gunFlashAnimationsSimulate() runs it down.
  if (g.m_iFlashAnimationGroup >= 0 && g.m_iFlashAnimationGroup < SGunFiringState::FLASH_GROUPS)
    m_GunFiring.m_FlashTimers[g.m_iFlashAnimationGroup] = 0.0;
  float v = 0.0f;
  const float u = randomGaussianPair(m_GunFiring.m_uDispersionState, v);
  TVK::CItem& part = *m_ppItems[g.m_iAttachToPart];
  double speed = 0.0;
  double angle = 0.0;
  if (mirrored)
  {
    bullet->setFlag(SBatchProjectileRecord::PF_REPLICA_SHOT);
    float b1 = 0.0f;
    float b2 = 0.0f;
    getCommandByte(GUN_FIRING_CMD_GUN_SHOT + gun, 1, &b1);
    getCommandByte(GUN_FIRING_CMD_GUN_SHOT + gun, 2, &b2);
    // A byte of 0 carries no speed, so the bullet's configured one is used. A byte read as 0.5
    // gives 650.
    speed = b1 > 0.0f ? NET_SPEED_SCALE * b1 : (known ? known->m_dSpeed : readBulletSpeed(world, g.m_sName, path));
    angle = b2 > 0.0f ? b2 * NET_DISPERSION_SCALE : 0.0;
    part.updateNetItemPositionAndOrientation(true);
  }
  else
  {
    bullet->clearFlag(SBatchProjectileRecord::PF_REPLICA_SHOT);
    m_bShotFired = true;
    releaseRoundMass(gun);
    speed = (known ? known->m_dSpeed : readBulletSpeed(world, g.m_sName, path)) *
            g.m_pGun->getBulletSpeedReducingCoefficient();
    angle = g.m_pGun->getBulletDispertionAngle();
  }
  // Must come before the muzzle is read, or a gun that has moved would fire from its old pose.
  refreshGunPosition(g);
  const TVK::CVector3D muzzle = g.m_pCurrentPosition->getPosition();
  TVK::CVector3D point = part.calcPosition_wcsByPosition_ics(muzzle);
  // The Gaussian pair scales the angle in two directions. With u = 1, v = 0, an angle of 0.01 and
  // a speed of 800 the vector is about (799.96, 0, 8).
  const double spread = std::sqrt(double(u) * u + double(v) * v) * angle;
  const TVK::CVector3D launchGun(std::cos(spread) * speed, std::sin(v * angle) * speed, std::sin(u * angle) * speed);
  const TVK::CVector3D launch =
    part.calcVector3D_wcsByVector3D_ics(g.m_pCurrentPosition->getOrientation().calcVector3D_bcsByVector3D_ocs(launchGun));
  if (!mirrored)
  {
    publishShot(gun, g.m_pGun->getRateOfFire(), speed, angle);
    // Uses the muzzle before it is moved on by dt, and the launch vector without the aircraft's
    // own speed.
    applyRecoil(gun, path, known, point, launch);
    const std::int32_t number = gun;
    sendInputFeedback(FEEDBACK_GUN_SHOT, &number, sizeof(number));
  }
  const TVK::CVector3D platform = part.calcSpeed_wcsInPosition_ics(muzzle);
  // Carries the muzzle along with the aircraft's motion for the step. At 100 per second and dt =
  // 0.02 that is 2 along the flight path.
  if (dt != 0.0)
    point = TVK::CVector3D(point.x + platform.x * dt, point.y + platform.y * dt, point.z + platform.z * dt);
  // The projectile starts with the muzzle's own speed besides that of the shot.
  const float velocity[3] = {float(launch.x + platform.x), float(launch.y + platform.y), float(launch.z + platform.z)};
  if (a.m_iAmountRoundsWithOneTracer == 0 || g.m_iTracerCounter > 0)
    bullet->setTracer(true);
  const double position[3] = {point.x, point.y, point.z};
  setProjectileMotion(bullet, position, velocity);
  bullet->clearFlag(SBatchProjectileRecord::PF_NO_DRAG);
  bullet->m_iOwner = getOriginatorId();
  if (hasTerrain())
  {
    // Rounded to the nearest half metre: 12.3 gives floor(24.6 + 0.5) = 24 + 1 = 25. The clamp
    // keeps the value within 16 bits, as the conversion of a larger one would be undefined.
    const double halfMetres = std::floor(2.0 * m_pTerrain->getGeneralSurfaceHeight(point.x, point.z) + 0.5);
    bullet->m_iLaunchGround = std::int16_t(std::clamp(halfMetres, double(std::numeric_limits<std::int16_t>::min()),
                                                      double(std::numeric_limits<std::int16_t>::max())));
  }
  // Reached only when the bullet was made, so a failed shot keeps its place in the sequence.
  increaseBulletsCounter(gun);
  startMuzzleFlash(g);
  return TVK::RESULT_OK;
}

void CPlane::publishShot(int gun, double rate, double speed, double angle)
{
  // Written only when a byte changes: in a burst they rarely do, and the word is one lookup.
  std::int32_t current = 0;
  const bool there = getCommandRaw(GUN_FIRING_CMD_GUN_SHOT + gun, current);
  // Each value is sent as a share of its scale, at most 1.0: byte 0 holds the rate, byte 1 the
  // speed, byte 2 the angle. A speed of 1040 becomes 0.8. The other bits of the word come from the
  // present command.
  std::uint32_t word = withCommandByte(std::uint32_t(current), 0, float(std::min(rate * NET_RATE_SCALE, 1.0)));
  word = withCommandByte(word, 1, float(std::min(speed / NET_SPEED_SCALE, 1.0)));
  word = withCommandByte(word, 2, float(std::min(angle / NET_DISPERSION_SCALE, 1.0)));
  // A missing command is written even if the word comes out as 0.
  if (!there || word != std::uint32_t(current))
    setCommandI(GUN_FIRING_CMD_GUN_SHOT + gun, word, SHOT_SEND_MODE);
}

SBatchProjectileRecord* CPlane::spawnBullet(IObjectWorld* world, SPlaneGun::SBullet* known, const char* path)
{
  // The kept handler spares the lookup by path.
  return static_cast<SBatchProjectileRecord*>(known ? known->m_Handler.spawn(world, path, SBatchProjectileRecord::SIZE)
                                                    : world->spawnBatchObject(path, SBatchProjectileRecord::SIZE));
}

// Keeps speed and mass of a gun's bullets, so the configuration is read once for a slot and not at
// every shot. The slot must be in range. On null the caller has to read the values itself.
SPlaneGun::SBullet* CPlane::knownBullet(SPlaneGun& g, std::int32_t ammunition, int slot, const char* path) const
{
  static_assert(SPlaneGun::BULLETS == SGunAmmunition::BULLETS);
  // Another ammunition index makes the kept values of all slots worthless, so the whole set is
  // emptied.
  if (g.m_iBulletsAmmunition != ammunition)
  {
    std::fill(std::begin(g.m_Bullets), std::end(g.m_Bullets), SPlaneGun::SBullet());
    g.m_iBulletsAmmunition = ammunition;
  }
  SPlaneGun::SBullet& bullet = g.m_Bullets[slot];
  if (bullet.m_bKnown)
    return &bullet;
  IObjectWorld* world = getWorld();
  const CFGREADER* config = world ? world->getObjectConfig(path) : nullptr;
  // A missing configuration is looked up, and reported, at every shot as before.
  if (!config || (config->GetAllVars() == 0 && config->GetAllBlocks() == 0))
    return nullptr;
  bullet.m_dSpeed = readBulletSpeed(world, g.m_sName, path);
  bullet.m_dMass = config->GetVarDouble("Mass", 0.0);
  bullet.m_bKnown = true;
  return &bullet;
}

// No checked index equals -1, so the next knownBullet() of each gun empties its set and reads
// again.
void CPlane::forgetKnownBullets()
{
  for (SPlaneGun& g : m_Guns)
    g.m_iBulletsAmmunition = -1;
}

// Takes the mass from the kept bullet if there is one, else from the configuration. If that cannot
// be read, the fault is reported and the shot gives no recoil.
void CPlane::applyRecoil(int gun, const char* path, const SPlaneGun::SBullet* known, const TVK::CVector3D& point,
                         const TVK::CVector3D& launch)
{
  if (known)
    return pushRecoil(gun, known->m_dMass, point, launch);
  IObjectWorld* world = getWorld();
  if (!world)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, SHOT_METHOD,
                                  "Error inside CPlane::gunShot(...):\n\nThe pointer to the ObjectFactory is NULL!");
    return;
  }
  const CFGREADER* config = world->getObjectConfig(path);
  if (!config || (config->GetAllVars() == 0 && config->GetAllBlocks() == 0))
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_28, 1, 1, __LINE__, SHOT_METHOD,
                                  "Error inside CPlane::gunShot(...):\n\nCan not get parameters from cfg-file for "
                                  "bullet: \"%s\"!\nGun idx = %i\nAirplane model name: \"%s\"",
                                  path, gun, getModelName());
    return;
  }
  pushRecoil(gun, config->GetVarDouble("Mass", 0.0), point, launch);
}

void CPlane::pushRecoil(int gun, double mass, const TVK::CVector3D& point, const TVK::CVector3D& launch)
{
  const double at[3] = {point.x, point.y, point.z};
  // The momentum of the bullet turned round: a mass of 0.05 launched at (800, 0, 0) pushes with
  // (-40, 0, 0).
  const double impulse[3] = {-mass * launch.x, -mass * launch.y, -mass * launch.z};
  addExternalForce(m_Guns[gun].m_iAttachToPart, at, impulse);
}

void CPlane::startMuzzleFlash(SPlaneGun& g)
{
  // A flash still running is not started again, so rapid fire does not hold it at its first frame.
  if (g.m_dFlashValue != 0.0)
    return;
  TVK::CRandomizer& random = *TVK::CRandomizer::instance();
  int variant = g.m_iLastFlashVariant;
  // Draws until the variant differs from the last one, so no flash is shown twice in a row. The
  // limit of 3 catches a draw of 1.0, which would give 4.
  while (variant == g.m_iLastFlashVariant)
    variant = std::min(int(std::floor(4.0f * random.getRandom())), 3);
  g.m_iLastFlashVariant = variant;
  // Variant 2 runs from 0.51 to 0.74. The added 0.01 keeps variant 0 off the value 0.0, which
  // stands for no flash.
  g.m_dFlashValue = variant * 0.25 + 0.01;
  g.m_dFlashEnd = g.m_dFlashValue + FLASH_LENGTH;
}

// Throws out one visible case, unless the gun keeps its cases or the last one is too recent. The
// cause of a refusal decides whether it is reported.
TVK::RESULT CPlane::ejectCartridgeCase(int gun, bool releaseMass)
{
  if (gun < 0 || gun >= MAX_GUNS)
    return reportGunIndex(__LINE__, CASE_METHOD, gun);
  SPlaneGun& g = m_Guns[gun];
  if (!g.m_bPresent || !g.m_bCartridgeCasesEjection)
    return TVK::RESULT_NOTHING_TO_DO;
  // The mass goes before the time limit is tested, so a round whose case is not shown still loses
  // its weight.
  if (releaseMass)
    releaseRoundMass(gun);
  const std::uint32_t now = caseClockMs();
  if (!isCaseDue(m_GunFiring.m_CaseEjected[gun], now, m_GunFiring.m_LastCaseTime[gun],
                 m_GunFiring.m_dMinCartridgeCaseTime))
    return TVK::RESULT_NOTHING_TO_DO;
  const std::int32_t ammunition = gunAmmunitionIndex(gun);
  if (ammunition < 0 || ammunition >= MAX_GUN_AMMUNITIONS)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, CASE_METHOD,
                                         "Error inside CPlane::ejectCartridgeCase(...):\n\niGunAmmunIdx of Gun %i is "
                                         "out of range: [0...%i]!\niGunAmmunIdx = %i\nAirplane model name: \"%s\"",
                                         gun, MAX_GUN_AMMUNITIONS - 1, ammunition, getModelName());
  refreshGunPosition(g);
  // For a gun that takes its ejection point from its type, the point is worked out again only
  // after the gun has moved.
  if (g.m_bEjectionFromGunType && !g.m_bEjectionDataCurrent)
  {
    if (!g.m_pCarriage)
      return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, CASE_METHOD,
                                           "Error inside CPlane::ejectCartridgeCase(...):\n\nThe pointer to the "
                                           "Carriage of Gun %i is NULL!\n\nAirplane model name: \"%s\"",
                                           gun, getModelName());
    updateEjectionData(g);
  }
  if (const TVK::RESULT part = checkGunPart(gun, CASE_METHOD, "ejectCartridgeCase(...)", g.m_iAttachToPart); part != TVK::RESULT_OK)
    return part;
  const TVK::CItem& item = *m_ppItems[g.m_iAttachToPart];
  const TVK::CVector3D at(g.m_EjectionPosition[0], g.m_EjectionPosition[1], g.m_EjectionPosition[2]);
  const TVK::CVector3D own(g.m_EjectionVelocity[0], g.m_EjectionVelocity[1], g.m_EjectionVelocity[2]);
  const TVK::CVector3D speed = item.calcSpeed_wcsInPosition_ics(at);
  const TVK::CVector3D push = item.calcVector3D_wcsByVector3D_ics(own);
  const TVK::CVector3D point = item.calcPosition_wcsByPosition_ics(at);
  IObjectWorld* world = getWorld();
  if (!world || !isCaseInView(point))
    return TVK::RESULT_NOTHING_TO_DO;
  const char* path = m_GunAmmunitions[ammunition].m_sCaseVisualPath;
  std::int32_t size = 0;
  SBatchObject* record = *path ? spawnAnyBatchObject(world, path, &size) : nullptr;
  if (!record)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_NOT_CREATED, 1, 1, __LINE__, CASE_METHOD,
                                         "Error inside CPlane::ejectCartridgeCase(...):\n\nVisual cartridge case \"%s\" "
                                         "has not created!\n\nAirplane model name: \"%s\"\nGun %i\niGunAmmunIdx = %i",
                                         path, getModelName(), gun, ammunition);
  // Noted only once a case exists, so one that was not made or not in view does not hold back the
  // next.
  m_GunFiring.m_LastCaseTime[gun] = now;
  m_GunFiring.m_CaseEjected[gun] = true;
  record->m_Position[0] = point.x;
  record->m_Position[1] = point.y;
  record->m_Position[2] = point.z;
  // The part's speed at the ejection point is added to the gun's own push, so the case starts out
  // moving with the aircraft.
  const float base[3] = {float(speed.x + push.x), float(speed.y + push.y), float(speed.z + push.z)};
  float scattered[3] = {};
  scatterDirection(scattered, base, CASE_SPREAD, world->getCrtRandom());
  setBatchVelocity(record, size, scattered);
  return TVK::RESULT_OK;
}

// Turns the ejection point and speed from the gun's axes into those of the part. The carriage must
// be there, as the caller has checked.
void CPlane::updateEjectionData(SPlaneGun& g)
{
  TVK::CStaticObject pose;
  g.m_pCarriage->getGunPositionAndOrientation_ics(pose);
  const TVK::CVector3D position =
    pose.calcPosition_bcsByPosition_ocs(TVK::CVector3D(g.m_GunEjectionPosition[0], g.m_GunEjectionPosition[1],
                                                      g.m_GunEjectionPosition[2]));
  const TVK::CVector3D velocity = pose.getOrientation().calcVector3D_bcsByVector3D_ocs(
    TVK::CVector3D(g.m_GunEjectionSpeed[0], g.m_GunEjectionSpeed[1], g.m_GunEjectionSpeed[2]));
  g.m_EjectionPosition[0] = position.x;
  g.m_EjectionPosition[1] = position.y;
  g.m_EjectionPosition[2] = position.z;
  g.m_EjectionVelocity[0] = velocity.x;
  g.m_EjectionVelocity[1] = velocity.y;
  g.m_EjectionVelocity[2] = velocity.z;
  // A fixed gun's ejection point never changes again.
  if (!g.m_pCarriage->isGunMovable())
    g.m_bEjectionFromGunType = false;
  g.m_bEjectionDataCurrent = true;
}

// LEAST (waits for the world's view test): every case is in view, except in a server's world,
// which shows nothing.
bool CPlane::isCaseInView(const TVK::CVector3D&) const
{
  constexpr std::int32_t NET_SERVER = 1;
  return getWorld() && getWorld()->getNetMode() != NET_SERVER;
}

void CPlane::gunFlashAnimationsSimulate(double dt)
{
  for (SPlaneGun& g : m_Guns)
    if (g.m_dFlashValue > 0.0)
    {
      // At 4.6 per second the length of 0.23 lasts 0.05 s. The value then returns to 0.0, which
      // lets startMuzzleFlash() begin another.
      g.m_dFlashValue += FLASH_RATE * dt;
      if (g.m_dFlashValue > g.m_dFlashEnd)
        g.m_dFlashValue = 0.0;
    }
  for (int group = 0; group < SGunFiringState::FLASH_GROUPS; ++group)
  {
    double& timer = m_GunFiring.m_FlashTimers[group];
    m_GunFiring.m_FlashValues[group] = FLASH_GROUP_IDLE;
    // A timer of -1.0 means no flash, and the group keeps the idle value. A shot sets it to 0.0,
    // and 1.0 is shown until 0.025 s have passed.
    if (timer <= -0.5)
      continue;
    timer += dt;
    if (timer >= FLASH_GROUP_TIME)
      timer = -1.0;
    else
      m_GunFiring.m_FlashValues[group] = 1.0;
  }
}
} // namespace SimulationSystem
