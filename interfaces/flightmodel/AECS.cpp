/*
 * Steps an engine through timed start and stop procedures. Commands set the state and the first
 * step; simulate, called with the elapsed time, then advances the steps and returns events the
 * caller must act on, such as ignition on or catch. The current step also drives the starter's
 * winding and clutch. Completed, failed and run-down procedures all end in finish, which clears
 * mode, step and timer.
 */
#include "interfaces/flightmodel/AECS.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace TVK
{
namespace
{
// A cold start: fuel cock and primer, winding the starter (its reading rising through step 8),
// ignition switch and magnetos, then the clutch (the catch) and the warm-up.
constexpr unsigned CATCH_STEPS[] = {9, 102};
} // namespace

// The shares of each table add up to 1. m_iStep indexes the table chosen by m_bHot, so the flag
// must be set before a step is entered.
const CAECS::SStep* CAECS::procedure(int& count) const
{
  static constexpr SStep COLD[] = {{1, START_MODE_STARTER, 0.1},  {2, START_MODE_STARTER, 0.1},
                                   {7, START_MODE_STARTER, 0.15}, {8, START_MODE_STARTER, 0.2},
                                   {3, START_MODE_IGNITION, 0.1}, {4, START_MODE_IGNITION, 0.1},
                                   {9, START_MODE_CATCH, 0.15},   {10, START_MODE_CATCH, 0.1}};
  static constexpr SStep HOT[] = {{101, START_MODE_STARTER, 0.3}, {3, START_MODE_IGNITION, 0.2}, {102, START_MODE_CATCH, 0.5}};
  count = m_bHot ? int(std::size(HOT)) : int(std::size(COLD));
  return m_bHot ? HOT : COLD;
}

// A start given while stopping is accepted and abandons the rest of the stop.
void CAECS::startEngine(bool hot)
{
  if (m_iState == AECS_STATE_STARTING || m_iState == AECS_STATE_RUNNING)
    return;
  m_bLastCommand = true;
  m_bStartFailed = false;
  m_bHot = hot;
  m_iState = AECS_STATE_STARTING;
  m_Starter.reset();
  enterStep(0);
}

// Also breaks off a start that is under way, releasing the starter.
void CAECS::stopEngine()
{
  if (m_iState == AECS_STATE_OFF || m_iState == AECS_STATE_STOPPING)
    return;
  m_bLastCommand = false;
  m_Starter.reset();
  m_iState = AECS_STATE_STOPPING;
  m_uMode = STOP_MODE_SHUTDOWN;
  m_uStep = 201;
  m_dTimer = 0.0;
}

void CAECS::setRunning(bool running)
{
  m_Starter.reset();
  m_bLastCommand = running;
  m_bStartFailed = m_bFailure = false;
  finish(running ? AECS_STATE_RUNNING : AECS_STATE_OFF);
}

// Only a running engine goes to off here; a start or stop in progress keeps its own course.
void CAECS::engineStopped(bool failure)
{
  m_bFailure = failure;
  if (m_iState == AECS_STATE_RUNNING)
    finish(AECS_STATE_OFF);
}

double CAECS::getStateValue() const
{
  if (m_iState == AECS_STATE_RUNNING)
    return 1.0;
  if (m_iState != AECS_STATE_STARTING)
    return 0.0;
  int count = 0;
  const SStep* steps = procedure(count);
  const double total = m_bHot ? m_dHotTime : m_dColdTime;
  double done = 0.0;
  for (int i = 0; i < m_iStep; ++i)
    done += steps[i].m_dShare;
  // With a 20 s cold start, 1.5 s into the third step gives 0.1 + 0.1 + 1.5 / 20 = 0.275.
  return total > 0.0 ? std::clamp(done + m_dTimer / total, 0.0, 1.0) : 0.0;
}

void CAECS::setCondition(double condition)
{
  // NaN would pass through clamp, so a non-finite value leaves the old condition in place.
  if (std::isfinite(condition))
    m_dCondition = std::clamp(condition, 0.0, 1.0);
}

void CAECS::finish(int state)
{
  m_iState = state;
  m_uMode = START_MODE_OFF;
  m_uStep = 0;
  m_dTimer = 0.0;
}

void CAECS::enterStep(int index)
{
  int count = 0;
  const SStep& step = procedure(count)[index];
  m_iStep = index;
  m_uStep = step.m_uStep;
  m_uMode = step.m_uMode;
  m_dTimer = 0.0;
  // The flywheel is wound from step 7 (at once in a warm start) until the clutch takes it.
  m_Starter.setEnergising(step.m_uMode != START_MODE_CATCH && (m_bHot || index >= 2));
  // Index 2 is step 102 in the warm table and index 6 is step 9 in the cold one; reordering the
  // tables means changing these numbers. Cold step 10 lets the clutch go again.
  m_Starter.setEngaged(step.m_uMode == START_MODE_CATCH && index == (m_bHot ? 2 : 6));
}

EAECSEvent CAECS::simulateStart(double dt, bool canFire)
{
  int count = 0;
  const SStep* steps = procedure(count);
  const double length = steps[m_iStep].m_dShare * (m_bHot ? m_dHotTime : m_dColdTime);
  // At most one step ends per call, and time beyond its length is dropped, so no event is skipped
  // by a long dt.
  m_dTimer += dt;
  if (m_dTimer < length)
    return AECS_EVENT_NONE;
  if (m_iStep + 1 >= count)
  {
    m_Starter.reset();
    finish(AECS_STATE_RUNNING);
    return AECS_EVENT_NONE;
  }
  enterStep(m_iStep + 1);
  if (m_uMode == START_MODE_IGNITION && m_uStep == 3)
    return AECS_EVENT_IGNITION_ON;
  if (std::find(std::begin(CATCH_STEPS), std::end(CATCH_STEPS), m_uStep) == std::end(CATCH_STEPS))
    return AECS_EVENT_NONE;
  // canFire is asked only on entering the catch step: 75% into a cold start, 50% into a warm one.
  if (canFire)
    return AECS_EVENT_CATCH;
  m_bStartFailed = true;
  m_Starter.reset();
  finish(AECS_STATE_OFF);
  return AECS_EVENT_FAILED;
}

EAECSEvent CAECS::simulateStop(double dt, double rpm)
{
  m_dTimer += dt;
  if (m_uStep == 201 && m_dTimer >= STOP_STEP_TIME)
  {
    m_uStep = 205, m_dTimer = 0.0;
    return AECS_EVENT_IGNITION_OFF;
  }
  // The absolute value lets a crankshaft turning backwards count as still running down. The time
  // limit ends the stop even if the propeller keeps turning.
  if (m_uStep == 205 && m_dTimer >= STOP_STEP_TIME)
    m_uStep = 207, m_uMode = STOP_MODE_RUNDOWN, m_dTimer = 0.0;
  else if (m_uStep == 207 && (std::abs(rpm) < RUNDOWN_RPM || m_dTimer >= RUNDOWN_TIME))
    finish(AECS_STATE_OFF);
  return AECS_EVENT_NONE;
}

EAECSEvent CAECS::simulate(double dt, bool canFire, double rpm)
{
  // The starter advances in every state, before the procedure can change its settings for the next
  // call.
  m_Starter.simulate(dt);
  if (m_iState == AECS_STATE_STARTING)
    return simulateStart(dt, canFire);
  if (m_iState == AECS_STATE_STOPPING)
    return simulateStop(dt, rpm);
  return AECS_EVENT_NONE;
}
} // namespace TVK
