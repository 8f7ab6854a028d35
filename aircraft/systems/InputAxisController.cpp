/*
 * Turns a lever's base and offset into its limited position, and feeds the lever from its input or
 * from the flight model's resets. The controllers hold only their mode number; everything about a
 * lever lives in the SInputAxisData passed in, so one controller can serve many levers. A step
 * must work out the offset before the result, because the decaying modes start from the previous
 * result.
 */
#include "aircraft/systems/InputAxisController.h"

#include "aircraft/systems/PlaneControlValues.h"
#include "interfaces/flightmodel/Filters.h"
#include "interfaces/flightmodel/Pilot.h"
#include "interfaces/input/ControlValue.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// The share of travel at either end within which the engines' offsets fade out.
constexpr double END_SHARE = 0.1;

// The offset that keeps the lever where it stands against a new base.
int keepPosition(SInputAxisData& d)
{
  d.m_dOffset = d.m_dResult - d.m_dBase;
  return CInputAxisController::DONE;
}
} // namespace

int CInputAxisController::setValueAndInput(SInputAxisData& d, double v) const
{
  // The value is set even when 5 comes back, which only tells that there was no input to write to.
  const double x = limitValue(d, v);
  setValue(d, x);
  if (!d.m_pInput)
    return NOTHING_TO_DO;
  d.m_pInput->setValue(x);
  return DONE;
}

int CInputAxisController::resetTo(SInputAxisData& d, double v) const
{
  const double x = limitValue(d, v);
  // With the offset gone, the next stepResult gives x again instead of adding an old offset to the
  // new base.
  d.m_dOffset = 0.0;
  d.m_dBase = x;
  d.m_dResult = x;
  return DONE;
}

int CInputAxisController::setByReset(SInputAxisData& d, double v) const
{
  d.m_bReset = 1;
  // The input is written as well, so that the next read does not bring back the position from
  // before the reset.
  setValueAndInput(d, v);
  return resetTo(d, v);
}

int CInputAxisController::stepResult(SInputAxisData& d) const
{
  d.m_dResult = limitValue(d, d.m_dBase + d.m_dOffset);
  return DONE;
}

int CInputEngineAxisController::rebaseOffset(SInputAxisData& d) const
{
  d.m_dOffset = 0.0;
  return DONE;
}

int CInputEngineAxisController::stepOffset(SInputAxisData& d, double) const
{
  d.m_dOffset = 0.0;
  return DONE;
}

int CInputEngineAxisController::bindInputById(SInputAxisData& d, const CPilotControls& controls,
                                              std::int32_t control) const
{
  d.m_iControl = control;
  return bindInput(d, controls.axisControl(control));
}

int CInputEngineAxisController::updateLimits(SInputAxisData& d, TVK::CPilot* pilot) const
{
  if (d.m_Engine == 0)
  {
    d.m_dMin = 0.0;
    d.m_dMax = 1.0;
    // Raised on each call for the common set, even if 0..1 already applied.
    d.m_bLimitsChanged = 1;
    return DONE;
  }
  // Cleared first, so that an engine's flag tells whether this call changed a limit. Without a
  // pilot the old limits stay.
  clearLimitsChanged(d);
  if (!pilot)
    return NOTHING_TO_DO;
  setMinLimit(d, pilot->getEngineAxisLimit_min(d.m_Engine, d.m_iAxis));
  return setMaxLimit(d, pilot->getEngineAxisLimit_max(d.m_Engine, d.m_iAxis));
}

int CInputEngineAxisController::rebindAndReadInput(SInputAxisData& d, const CPilotControls& controls) const
{
  // Cleared before the early returns, so that a lever without input does not keep reporting an old
  // move.
  d.m_bChanged = 0;
  if (d.m_iControl < 0 || d.m_iControl >= SInputAxisData::NO_CONTROL)
  {
    unbindInput(d);
    return NOTHING_TO_DO;
  }
  bindInput(d, controls.axisControl(d.m_iControl));
  if (!d.m_pInput)
    return NOTHING_TO_DO;
  return readInput(d);
}

int CInputEngineAxisController::checkReset(SInputAxisData& d, TVK::CPilot* pilot, bool force) const
{
  d.m_bReset = 0;
  if (!pilot || d.m_Engine == 0)
    return NOTHING_TO_DO;
  if (pilot->isEngineAxisReSet(d.m_Engine, d.m_iAxis) || force)
    setByReset(d, pilot->getEngineAxisControl(d.m_Engine, d.m_iAxis));
  return DONE;
}

CInputEngineAxisController* CInputEngineAxisController::ofMode(int mode)
{
  static CInputEngineAxisController_multipleAxis_allMode mode0;
  static CInputEngineAxisController_multipleAxis_multipleMode mode1;
  static CInputEngineAxisController_individualAxis_allMode mode2;
  static CInputEngineAxisController_individualAxis_multipleMode mode3;
  static CInputEngineAxisController_individualAxis_individualMode mode4;
  // A controller's index here must equal the mode its constructor passes on, which getMode
  // reports.
  static CInputEngineAxisController* const modes[MODES] = {&mode0, &mode1, &mode2, &mode3, &mode4};
  return mode >= 0 && mode < MODES ? modes[mode] : nullptr;
}

int CInputEngineAxisController_individualAxis_allMode::rebaseOffset(SInputAxisData& d) const
{
  return keepPosition(d);
}

int CInputEngineAxisController_individualAxis_allMode::stepResult(SInputAxisData& d) const
{
  // With limits 0..1, e is 0.1: a base of 0.05 halves an offset of 0.2, giving 0.15. At either
  // limit f is 0, so the levers meet there whatever their offsets.
  const double e = END_SHARE * (d.m_dMax - d.m_dMin);
  double f = 1.0;
  if (d.m_dBase < d.m_dMin + e)
    f = (d.m_dBase - d.m_dMin) / e;
  else if (d.m_dBase > d.m_dMax - e)
    f = (d.m_dMax - d.m_dBase) / e;
  d.m_dResult = limitValue(d, d.m_dBase + f * d.m_dOffset);
  return DONE;
}

int CInputEngineAxisController_individualAxis_multipleMode::rebaseOffset(SInputAxisData& d) const
{
  return keepPosition(d);
}

int CInputEngineAxisController_individualAxis_multipleMode::stepOffset(SInputAxisData& d, double dt) const
{
  if (d.m_dRate == 0.0)
  {
    d.m_dOffset = 0.0;
    return DONE;
  }
  if (d.m_dOffset == 0.0)
    return DONE;
  // Measured from the last result, not the stored offset: if the base jumps from 0.4 to 0.6 under
  // a lever at 0.5, t starts at -0.1 and the lever does not jump along.
  double t = d.m_dResult - d.m_dBase;
  TVK::CLinearFilter::linearIncrement(t, 0.0, d.m_dRate, dt, false);
  // Bounds the offset so that base plus offset stays within the limits.
  d.m_dOffset = std::min(std::max(t, d.m_dMin - d.m_dBase), d.m_dMax - d.m_dBase);
  return DONE;
}
} // namespace SimulationSystem
