/*
 * Turns the pilot's engine lever inputs into lever positions for several engines. Set 0 holds the
 * common levers and sets 1 upwards hold one engine's levers each; every lever has a controller
 * chosen by mode, which says whether it follows the common lever or its own input. After init(),
 * update() runs the step in a fixed order: present engines and limits, levers re-set from outside,
 * input routing, then movement and lockers. Engines following the common lever work from a shared
 * base value plus an offset of their own.
 */
#include "aircraft/systems/EngineControllersBank.h"

#include "aircraft/object/Plane.h"
#include "aircraft/systems/InterconnectLocker.h"
#include "aircraft/systems/PlaneControlValues.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/EngineLevers.h"
#include "interfaces/flightmodel/Pilot.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
// A non-zero byte anywhere in this range switches the bank out of manual.
constexpr int FIRST_AUTOMATION_BYTE = 1;
constexpr int LAST_AUTOMATION_BYTE = 7;
// Modes 0 and 1 are given to the common set, 2 to 4 to the engine sets. "All" modes apply when
// every engine is controlled together with no automation on, and "multiple" modes otherwise.
constexpr int MODE_COMMON_ALL = 0;
constexpr int MODE_COMMON_MULTIPLE = 1;
constexpr int MODE_ENGINE_ALL = 2;
constexpr int MODE_ENGINE_MULTIPLE = 3;
constexpr int MODE_ENGINE_OWN = 4;

// The locker of a lever by the aircraft type; null for none.
CInterconnectLockerController* lockerFor(int planeType, int axis)
{
  if (planeType == 29 && axis == TVK::ENGINE_AXIS_MIXTURE)
    return CInterconnectLockerController::plain();
  if (planeType == 30 && axis == TVK::ENGINE_AXIS_IN_COWL_SHUTTER)
    return CInterconnectLockerController::plain();
  // These two types have two locked levers each; the other branches lock a single one.
  if (planeType == 52 || planeType == 62)
  {
    if (axis == TVK::ENGINE_AXIS_TURBO_SUPERCHARGER)
      return CInterconnectLockerController::p47TurboSupercharger();
    if (axis == TVK::ENGINE_AXIS_PROP_PITCH)
      return CInterconnectLockerController::p47PropPitch();
  }
  return nullptr;
}
} // namespace

// Builds the levers from scratch for the aircraft. Without a pilot it stops before touching any
// lever or setting m_bInitialised.
int IEAC_controllersBank::init(CPlane& plane)
{
  m_pPlane = &plane;
  m_pPilot = plane.getPilot();
  if (!m_pPilot)
    return NO_PILOT;
  // The clamp bounds the loops that use the engine number as an index into m_Sets.
  m_iEngines = std::clamp(plane.getEnginesCount(), 0, MAX_ENGINES);
  const CPilotControls controls(plane);
  // The upper bound is inclusive because set 0 is the common one: two engines make three sets.
  for (int set = 0; set <= m_iEngines; ++set)
    for (int axis = 0; axis < AXES; ++axis)
    {
      SInputAxisSlot& slot = m_Sets[set].m_Axes[axis];
      slot = SInputAxisSlot{};
      SInputAxisData& d = slot.m_Data;
      d.m_Engine = std::uint8_t(set);
      d.m_iAxis = std::int8_t(axis);
      // A lever's control number is the common one plus the set, so engine 2 uses the common
      // number + 2.
      d.m_iControl = COMMON_CONTROLS[axis] + set;
      d.m_pInput = controls.axisControl(d.m_iControl);
      slot.m_bInitialised = 1;
      d.m_dRate = INITIAL_RATE;
      // This points back into the same slot, so a slot must stay where it is: a copy would still
      // refer to the old one.
      d.m_LockerData.m_pLockedAxis = &d;
    }
  // A second pass, since resetting the slots above would have wiped the controllers and lockers.
  for (int axis = 0; axis < AXES; ++axis)
    for (int set = 0; set <= m_iEngines; ++set)
    {
      getPointerToInputAxisController(set, axis, set == 0 ? MODE_COMMON_ALL : MODE_ENGINE_ALL);
      getAxis(set, axis).m_pLocker = lockerFor(plane.getPlaneType(), axis);
    }
  // With no engine marked as taken, the first update() fetches the limits of every present engine.
  m_uLimitsTaken = 0;
  m_uLimitsRevision = m_pPilot->getEngineAxisLimitsRevision();
  m_bInitialised = 1;
  return 0;
}

// Gives a lever the controller for a mode. An unknown mode leaves the controller null and returns
// BAD_MODE; the other methods skip levers without a controller.
int IEAC_controllersBank::getPointerToInputAxisController(int set, int axis, int mode)
{
  SInputAxisData& d = getAxis(set, axis);
  d.m_pController = CInputEngineAxisController::ofMode(mode);
  if (d.m_pController)
    return 0;
  TVK::CDebugInfo::errorMessage(BAD_MODE, 1, 1, __LINE__,
                                "SimulationSystem::IEAC_controllersBank::getPointerToInputAxisController", "ASSERTE!");
  return BAD_MODE;
}

// A lever without a controller reads as 0.
double IEAC_controllersBank::getResult(int set, int axis) const
{
  const SInputAxisData& d = getAxis(set, axis);
  return d.m_pController ? d.m_pController->getResult(d) : 0.0;
}

void IEAC_controllersBank::update(double dt, const CPilotControls& controls)
{
  if (!m_bInitialised)
    return;
  // Rebuilt each step, one bit per engine: engines 1 and 3 give 1 + 4 = 5.
  m_uPresentEngines = 0;
  for (int engine = 1; m_pPlane && engine <= m_iEngines; ++engine)
    if (m_pPlane->hasEngine(engine))
      m_uPresentEngines |= std::uint8_t(1u << (engine - 1));
  updateManualFlag();
  takeLimitsRevision();
  // Limits are gone through again when forced or when a present engine is not yet marked. With
  // present 7 and taken 3, engine 3 is still missing.
  if (m_bLimitsDirty || (m_uLimitsTaken & m_uPresentEngines) != m_uPresentEngines)
    for (int axis = 0; axis < AXES; ++axis)
      updateLimits(axis);
  else
    clearEngineFlags(&SInputAxisData::m_bLimitsChanged);
  // Marked only after all axes are done, because the mask is kept per engine: marking earlier
  // would make the remaining axes skip their limits.
  m_uLimitsTaken |= m_uPresentEngines;
  m_bLimitsDirty = 0;
  // Outside changes are taken over before the inputs are routed, and the levers move last, from
  // the bases that routing has just set.
  averagePilotAxes();
  syncMasterAxes(controls);
  for (int axis = 0; axis < AXES; ++axis)
    stepAxis(axis, dt);
}

void IEAC_controllersBank::updateManualFlag()
{
  // Without a pilot or switch bytes no automation is found, so the bank counts as manual.
  const unsigned char* bytes = m_pPilot ? m_pPilot->getSwitchBytes() : nullptr;
  bool automation = false;
  for (int byte = FIRST_AUTOMATION_BYTE; bytes && byte <= LAST_AUTOMATION_BYTE; ++byte)
    automation = automation || bytes[byte] != 0;
  m_bManual = !automation;
}

// What updateLimits and resetAxis come to while no engine lever has news: each present engine's
// levers only let go of the step's flag.
void IEAC_controllersBank::clearEngineFlags(std::uint8_t SInputAxisData::*flag)
{
  for (int engine = 1; engine <= m_iEngines; ++engine)
  {
    if (!hasEngine(engine))
      continue;
    for (SInputAxisSlot& slot : m_Sets[engine].m_Axes)
      if (slot.m_Data.m_pController)
        slot.m_Data.*flag = 0;
  }
}

// A new revision: every engine's levers ask the flight model for their limits again.
void IEAC_controllersBank::takeLimitsRevision()
{
  // A missing pilot counts as revision 0.
  const unsigned revision = m_pPilot ? m_pPilot->getEngineAxisLimitsRevision() : 0;
  if (revision == m_uLimitsRevision)
    return;
  m_uLimitsRevision = revision;
  m_uLimitsTaken = 0;
}

// The common lever's travel spans the selected engines' levers from the first whose limits moved.
void IEAC_controllersBank::updateLimits(int axis)
{
  bool seen = false;
  // The range starts inverted, 1 to 0, so if no engine is counted lo < hi fails and the common
  // lever keeps its limits. Engines at 0.1..0.9 and 0.0..0.8, both counted, give 0.0..0.9.
  double lo = 1.0;
  double hi = 0.0;
  for (int engine = 1; engine <= m_iEngines; ++engine)
  {
    SInputAxisData& d = getAxis(engine, axis);
    if (!hasEngine(engine) || !d.m_pController)
      continue;
    // Limits taken in this revision stand: what asking again would find.
    if (hasLimits(engine))
      d.m_pController->clearLimitsChanged(d);
    else
      d.m_pController->updateLimits(d, m_pPilot);
    seen = seen || d.m_bLimitsChanged || m_bLimitsDirty;
    if (seen && isSelected(engine))
    {
      lo = std::min(lo, d.m_dMin);
      hi = std::max(hi, d.m_dMax);
    }
  }
  SInputAxisData& common = getAxis(0, axis);
  if (seen && lo < hi && common.m_pController)
  {
    common.m_pController->setMinLimit(common, lo);
    common.m_pController->setMaxLimit(common, hi);
  }
}

void IEAC_controllersBank::syncMasterAxes(const CPilotControls& controls)
{
  for (int axis = 0; axis < AXES; ++axis)
    route(axis, controls);
  // Cleared only after every axis has been routed, since route() and setAxisMode() both read it.
  m_bReSync = 0;
}

void IEAC_controllersBank::averagePilotAxes()
{
  // Without a re-set lever or a forced pass every check would only clear its lever's flag.
  if (m_bResetPending || (m_pPilot && m_pPilot->isAnyEngineAxisReSet()))
    for (int axis = 0; axis < AXES; ++axis)
      resetAxis(axis);
  else
    clearEngineFlags(&SInputAxisData::m_bReset);
  // The forced pass is used up here, whether it was asked for by an earlier step or by
  // setAxisMode() just now.
  m_bResetPending = 0;
}

// Levers the flight model set itself are taken over; the common lever goes to the selected
// engines' mean, the engines keeping their positions as offsets from it.
void IEAC_controllersBank::resetAxis(int axis)
{
  bool anyReset = false;
  for (int engine = 1; engine <= m_iEngines; ++engine)
  {
    SInputAxisData& d = getAxis(engine, axis);
    if (!hasEngine(engine) || !d.m_pController)
      continue;
    // Every present engine is checked, selected or not, so that each lever takes over its own
    // change before the mean is formed.
    d.m_pController->checkReset(d, m_pPilot, m_bResetPending != 0);
    anyReset = anyReset || d.m_bReset;
  }
  if (!anyReset)
    return;
  double sum = 0.0;
  int counted = 0;
  for (int engine = 1; engine <= m_iEngines; ++engine)
  {
    const SInputAxisData& d = getAxis(engine, axis);
    if (hasEngine(engine) && d.m_pController && isSelected(engine))
    {
      // Only selected engines count towards the mean.
      sum += d.m_pController->getResult(d);
      ++counted;
    }
  }
  SInputAxisData& common = getAxis(0, axis);
  if (!common.m_pController || counted == 0)
    return;
  // When the engines are not controlled together, the common lever follows only a single selected
  // engine. With several selected it stays where it is.
  if (!m_bAllEngines)
  {
    if (counted == 1)
      common.m_pController->setByReset(common, sum);
    return;
  }
  // Levers at 0.4 and 0.6 put the common lever at 0.5; with that as base, their offsets become
  // -0.1 and +0.1.
  const double mean = sum / counted;
  common.m_pController->setByReset(common, mean);
  for (int engine = 1; engine <= m_iEngines; ++engine)
  {
    SInputAxisData& d = getAxis(engine, axis);
    if (!hasEngine(engine) || !d.m_pController)
      continue;
    // The base has to be set first, because the offset is worked out against it.
    d.m_pController->setBase(d, mean);
    d.m_pController->rebaseOffset(d);
  }
}

// Decides per axis who leads each engine's lever. An engine's own moved input wins over the common
// lever, and an engine that neither applies to keeps its mode and base.
void IEAC_controllersBank::route(int axis, const CPilotControls& controls)
{
  SInputAxisData& common = getAxis(0, axis);
  bool commonMoved = false;
  double v = 0.0;
  if (common.m_pController)
  {
    common.m_pController->rebindAndReadInput(common, controls);
    // A re-sync passes the common value on even if the lever did not move.
    if (common.m_bChanged || m_bReSync)
    {
      v = common.m_pController->getValue(common);
      setAxisMode(0, axis, m_bAllEngines && m_bManual ? MODE_COMMON_ALL : MODE_COMMON_MULTIPLE, v);
      commonMoved = true;
    }
  }
  for (int engine = 1; engine <= m_iEngines; ++engine)
  {
    SInputAxisData& d = getAxis(engine, axis);
    if (!hasEngine(engine) || !d.m_pController)
      continue;
    d.m_pController->rebindAndReadInput(d, controls);
    // The branches run in order of priority: own input, then the common lever for all engines,
    // then the common lever for selected engines only. The last is left out in a re-sync, so
    // selected engines are not switched over by it.
    if (d.m_bChanged)
      setAxisMode(engine, axis, MODE_ENGINE_OWN, d.m_pController->getValue(d));
    else if (commonMoved && m_bAllEngines)
      setAxisMode(engine, axis, m_bManual ? MODE_ENGINE_ALL : MODE_ENGINE_MULTIPLE, v);
    else if (commonMoved && m_Sets[engine].m_bSelected && !m_bReSync)
      setAxisMode(engine, axis, MODE_ENGINE_MULTIPLE, v);
  }
}

void IEAC_controllersBank::setAxisMode(int set, int axis, int mode, double value)
{
  SInputAxisData& d = getAxis(set, axis);
  // In an unchanged mode only the base moves and the offset stands, which keeps the spacing
  // between engines while the common lever travels. A re-sync goes through the full change of mode
  // instead.
  if (d.m_pController && d.m_pController->getMode() == mode && !m_bReSync)
  {
    d.m_pController->setBase(d, value);
    return;
  }
  // On failure the controller is null, so the method must leave before using it.
  if (getPointerToInputAxisController(set, axis, mode) != 0)
    return;
  const CInputEngineAxisController* controller = d.m_pController;
  if (mode == MODE_ENGINE_OWN)
  {
    // The engine's own input jumps to where its lever stands.
    controller->setValueAndInput(d, controller->getResult(d));
    // The value passed in is replaced by the one read after the jump, so the lever carries on from
    // its present position.
    value = controller->getValue(d);
  }
  controller->setBase(d, value);
  controller->rebaseOffset(d);
  if (mode == MODE_ENGINE_ALL)
  {
    // Joining the common lever forces an averaging pass at once, over all axes, instead of waiting
    // for the next step.
    m_bResetPending = 1;
    averagePilotAxes();
  }
}

void IEAC_controllersBank::stepAxis(int axis, double dt)
{
  for (int set = 0; set <= m_iEngines; ++set)
  {
    SInputAxisData& d = getAxis(set, axis);
    // The common set belongs to no engine, so only sets above 0 are checked for presence.
    if ((set > 0 && !hasEngine(set)) || !d.m_pController)
      continue;
    // The locker comes after the step and so works on the lever as just moved.
    d.m_pController->step(d, dt);
    if (d.m_pLocker)
      d.m_pLocker->apply(d.m_LockerData, dt);
  }
}
} // namespace SimulationSystem
