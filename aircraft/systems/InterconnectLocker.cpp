/*
 * Couples a locked lever to a master lever. On each step apply calls evaluate, which updates the
 * engagement from the switch and the levers' results, and an engaged locker then pushes the locked
 * lever through its own controller's reset. The lockers are shared objects without state; the
 * switch, the engagement, the factor and the last difference sit in the SInterconnectLockerData of
 * each coupling. Without a master lever, evaluate and apply change nothing and return
 * NOTHING_TO_DO.
 */
#include "aircraft/systems/InterconnectLocker.h"

#include "interfaces/flightmodel/Filters.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// The levers count as met once their last difference was below this and changed sign.
constexpr double MEET_DIFFERENCE = 1.5;
constexpr double ENGAGE_RATE = 0.1;
constexpr double RELEASE_RATE = 0.3;
// The cap of the coupling by the levers' distance: low below the first, none above the second.
constexpr double CAP_LOW = 0.414;
constexpr double CAP_NEAR = 0.21;
constexpr double CAP_FAR = 0.23;
constexpr double CAP_SLOPE = 29.3;
// The Spitfire-style locker's states and its released stop.
constexpr double STATE_INITIAL = 2.0;
constexpr double STATE_WAITING = -2.0;
constexpr double STATE_HOLDING = -3.0;
constexpr double RELEASED_STOP = 0.05;

double capOf(double distance)
{
  if (distance < CAP_NEAR)
    return CAP_LOW;
  if (distance > CAP_FAR)
    return 1.0;
  return CAP_LOW + (distance - CAP_NEAR) * CAP_SLOPE;
}

double resultOf(const SInputAxisData* axis)
{
  // A missing lever, or one without controller, counts as standing at 0.
  return axis && axis->m_pController ? axis->m_pController->getResult(*axis) : 0.0;
}

// The two P-47 lockers: engage once the levers meet, the factor easing in and out, capped by the
// levers' distance while not engaged (for a positive difference only, unless anySign).
void evaluateP47(SInterconnectLockerData& l, double vA, double vB, double dt, bool anySign)
{
  const double d = vB - vA;
  // The product is zero or negative when the levers met or crossed since the last call, as from
  // -0.1 to 0.05. After a reset the difference is 2.0, above the limit, so the first call can only
  // record where the levers stand.
  if (l.m_bSwitch && l.m_dDifference < MEET_DIFFERENCE && l.m_dDifference * d <= 0.0)
    l.m_bEngaged = 1;
  // Stored after the test, which needs the previous call's difference.
  l.m_dDifference = d;
  TVK::CLinearFilter::linearIncrement(l.m_dFactor, l.m_bSwitch ? 1.0 : 0.0, l.m_bSwitch ? ENGAGE_RATE : RELEASE_RATE,
                                      dt, false);
  if (!l.m_bEngaged && (anySign || d > 0.0))
    l.m_dFactor = std::min(l.m_dFactor, capOf(std::fabs(d)));
  // Switching off does not disengage at once: an engaged lever goes on being driven until the
  // factor has eased out to 0.
  if (!l.m_bSwitch && l.m_dFactor == 0.0)
    l.m_bEngaged = 0;
}
} // namespace

int CInterconnectLockerController::setLockedAxis(SInterconnectLockerData& l, SInputAxisData* axis) const
{
  l.m_pLockedAxis = axis;
  return DONE;
}

int CInterconnectLockerController::setMasterAxis(SInterconnectLockerData& l, SInputAxisData* axis) const
{
  l.m_pMasterAxis = axis;
  return DONE;
}

int CInterconnectLockerController::reset(SInterconnectLockerData& l) const
{
  l.m_bSwitch = 0;
  l.m_bEngaged = 0;
  l.m_dFactor = 0.0;
  // This one value serves two purposes: it holds off the P-47 engagement for one call and marks
  // the Spitfire-style locker as not yet started. The links to both levers are kept.
  l.m_dDifference = STATE_INITIAL;
  return DONE;
}

int CInterconnectLockerController::setSwitch(SInterconnectLockerData& l, bool on) const
{
  // Only the wish is recorded here; the engagement follows at the next evaluate.
  l.m_bSwitch = on ? 1 : 0;
  return DONE;
}

int CInterconnectLockerController::toggleSwitch(SInterconnectLockerData& l) const
{
  return setSwitch(l, !l.m_bSwitch);
}

double CInterconnectLockerController::lockedValue(const SInterconnectLockerData& l)
{
  return resultOf(l.m_pLockedAxis);
}

double CInterconnectLockerController::masterValue(const SInterconnectLockerData& l)
{
  return resultOf(l.m_pMasterAxis);
}

void CInterconnectLockerController::follow(SInterconnectLockerData& l, double v)
{
  SInputAxisData* locked = l.m_pLockedAxis;
  // The reset limits v to the locked lever's own range, drops its offset and writes its input too,
  // so the pilot's control is moved along with the lever.
  if (locked && locked->m_pController)
    locked->m_pController->setByReset(*locked, v);
}

int CInterconnectLockerController::evaluate(SInterconnectLockerData& l, double) const
{
  if (!l.m_pMasterAxis)
    return NOTHING_TO_DO;
  // No meeting of the levers and no easing here: the lever is taken over on the first step after
  // switching on, however far apart the two stand.
  l.m_bEngaged = l.m_bSwitch;
  l.m_dFactor = l.m_bSwitch ? 1.0 : 0.0;
  l.m_dDifference = masterValue(l) - lockedValue(l);
  return DONE;
}

int CInterconnectLockerController::apply(SInterconnectLockerData& l, double dt) const
{
  if (!l.m_pMasterAxis)
    return NOTHING_TO_DO;
  evaluate(l, dt);
  if (l.m_bEngaged)
    follow(l, masterValue(l));
  return DONE;
}

int CInterconnectLockerController_P47_propPitch::evaluate(SInterconnectLockerData& l, double dt) const
{
  if (!l.m_pMasterAxis)
    return NOTHING_TO_DO;
  // With anySign false, the distance caps the factor only while the master stands above the locked
  // lever.
  evaluateP47(l, lockedValue(l), masterValue(l), dt, false);
  return DONE;
}

int CInterconnectLockerController_P47_propPitch::apply(SInterconnectLockerData& l, double dt) const
{
  if (!l.m_pMasterAxis)
    return NOTHING_TO_DO;
  evaluate(l, dt);
  // Read after evaluate, which may have engaged the locker in this same step. A master at 0.5
  // leaves a lever at 0.7 alone.
  const double master = masterValue(l);
  // The throttle only pushes the pitch up.
  if (l.m_bEngaged && master > lockedValue(l))
    follow(l, master);
  return DONE;
}

int CInterconnectLockerController_P47_turboSupercharger::evaluate(SInterconnectLockerData& l, double dt) const
{
  if (!l.m_pMasterAxis)
    return NOTHING_TO_DO;
  evaluateP47(l, lockedValue(l), masterValue(l), dt, true);
  return DONE;
}

int CInterconnectLockerController_P47_turboSupercharger::apply(SInterconnectLockerData& l, double dt) const
{
  if (!l.m_pMasterAxis)
    return NOTHING_TO_DO;
  evaluate(l, dt);
  // Follows the master both up and down, unlike the propeller pitch.
  if (l.m_bEngaged)
    follow(l, masterValue(l));
  return DONE;
}

int CInterconnectLockerController_Spit14_propPitch::evaluate(SInterconnectLockerData& l, double) const
{
  if (!l.m_pMasterAxis)
    return NOTHING_TO_DO;
  const bool on = l.m_bSwitch != 0;
  // The master only has to exist; its position is not used. The lever is compared with the stop
  // for the switch position, 0 when on and 0.05 when off.
  const double e = lockedValue(l) - (on ? 0.0 : RELEASED_STOP);
  if (l.m_dDifference == STATE_INITIAL)
  {
    l.m_dDifference = STATE_WAITING;
    l.m_bEngaged = 1;
  }
  // After switching off, the locker lets go until the lever has been brought up to 0.05 or more.
  if (!on && l.m_dDifference == STATE_HOLDING)
    l.m_bEngaged = e >= 0.0;
  // After switching on, a lever at 0.3 stays free until it is pulled to exactly 0; then the locker
  // engages and holds it there.
  if (on && l.m_dDifference == STATE_WAITING)
    l.m_bEngaged = e == 0.0;
  // The state changes only once engaged, so it remembers which stop was last reached while the
  // switch already asks for the other.
  if (l.m_bEngaged)
    l.m_dDifference = on ? STATE_HOLDING : STATE_WAITING;
  return DONE;
}

int CInterconnectLockerController_Spit14_propPitch::apply(SInterconnectLockerData& l, double dt) const
{
  if (!l.m_pMasterAxis)
    return NOTHING_TO_DO;
  evaluate(l, dt);
  if (!l.m_bEngaged)
    return DONE;
  if (l.m_bSwitch)
    follow(l, 0.0);
  else if (lockedValue(l) < RELEASED_STOP)
    follow(l, RELEASED_STOP);
  return DONE;
}

CInterconnectLockerController* CInterconnectLockerController::plain()
{
  // Made on first use and shared by all callers, who must not delete it.
  static CInterconnectLockerController locker;
  return &locker;
}

CInterconnectLockerController* CInterconnectLockerController::p47PropPitch()
{
  static CInterconnectLockerController_P47_propPitch locker;
  return &locker;
}

CInterconnectLockerController* CInterconnectLockerController::p47TurboSupercharger()
{
  static CInterconnectLockerController_P47_turboSupercharger locker;
  return &locker;
}

CInterconnectLockerController* CInterconnectLockerController::spit14PropPitch()
{
  static CInterconnectLockerController_Spit14_propPitch locker;
  return &locker;
}
} // namespace SimulationSystem
