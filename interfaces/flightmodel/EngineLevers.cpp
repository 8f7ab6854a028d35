/*
 * Translates a cockpit axis number into the part of the engine that holds that lever, so that a
 * caller can ask for it, read it or move it. hasAxis decides which levers exist from the engine's
 * kind and the systems attached to it, and getControl relies on that answer before it follows a
 * pointer. setSignal makes the same choice within its own switch, so a lever added to one has to
 * be added to the others. Nothing is stored here: the values live in the engine, its airscrew and
 * its fluid systems.
 */
#include "interfaces/flightmodel/EngineLevers.h"

#include "interfaces/flightmodel/CoolingSystem.h"
#include "interfaces/flightmodel/OilSystem.h"
#include "interfaces/flightmodel/PistonEngine.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
namespace
{
// The cast is unchecked and rests on the kind alone: an engine reporting the piston kind has to be
// a CPistonEngine.
CPistonEngine* piston(CEngine& engine)
{
  return engine.getKind() == ENGINE_KIND_PISTON ? static_cast<CPistonEngine*>(&engine) : nullptr;
}

const CPistonEngine* piston(const CEngine& engine)
{
  return engine.getKind() == ENGINE_KIND_PISTON ? static_cast<const CPistonEngine*>(&engine) : nullptr;
}
// A radiator lever moves its shutter only in the manual mode of the inbuilt automatic.
bool setShutter(CEngineFluidSystem* fluid, double v)
{
  if (!fluid)
    return false;
  if (fluid->getInbuiltAutomaticRadiatorManualMode())
    fluid->setShutterControl(v);
  // True even when the automatic kept the shutter, as the answer tells that the lever exists, not
  // that it moved.
  return true;
}
} // namespace

bool CEngineLevers::hasAxis(const CEngine& engine, int axis)
{
  const CPistonEngine* p = piston(engine);
  switch (axis)
  {
  case ENGINE_AXIS_THROTTLE:
    return true;
  case ENGINE_AXIS_MIXTURE:
  case ENGINE_AXIS_IN_COWL_SHUTTER:
  case ENGINE_AXIS_OUT_COWL_SHUTTER:
    return p != nullptr;
  case ENGINE_AXIS_PROP_PITCH:
    return p && p->getPointerToAirscrew() && p->getPointerToAirscrew()->getPitch().m_bGovernor;
  case ENGINE_AXIS_OIL_RADIATOR:
    return engine.getPointerToOilSystem() != nullptr;
  case ENGINE_AXIS_WATER_RADIATOR:
    return engine.getPointerToCoolingSystem() != nullptr;
  default:
    // No shipped type has an altitude throttle or a turbo-supercharger lever.
    return false;
  }
}

double CEngineLevers::getControl(const CEngine& engine, int axis)
{
  // This guard lets the cases below use p, the airscrew and the fluid systems without a null test.
  if (!hasAxis(engine, axis))
    return 0.0;
  const CPistonEngine* p = piston(engine);
  switch (axis)
  {
  case ENGINE_AXIS_THROTTLE:
    return engine.getThrottle();
  case ENGINE_AXIS_MIXTURE:
    return p->getMixtureControl();
  case ENGINE_AXIS_PROP_PITCH:
    return p->getPointerToAirscrew()->getPitch().m_dControl;
  case ENGINE_AXIS_IN_COWL_SHUTTER:
    return engine.getInCowlShutterControl();
  case ENGINE_AXIS_OUT_COWL_SHUTTER:
    return engine.getOutCowlShutterControl();
  case ENGINE_AXIS_OIL_RADIATOR:
    return engine.getPointerToOilSystem()->getShutterControl();
  // Only the water radiator can get here, because hasAxis has already turned away the axes without
  // a case.
  default:
    return engine.getPointerToCoolingSystem()->getShutterControl();
  }
}

bool CEngineLevers::setSignal(CEngine& engine, int axis, double value)
{
  // NaN would pass through the clamp below and reach the engine, so it is refused first.
  if (!std::isfinite(value))
    return false;
  // Where the lever is there its limits are 0 and 1; one switch asks and moves it, as the
  // cockpit hands every lever over every step.
  const double v = std::clamp(value, 0.0, 1.0);
  CPistonEngine* p = piston(engine);
  switch (axis)
  {
  case ENGINE_AXIS_THROTTLE:
    engine.setThrottle(v);
    return true;
  case ENGINE_AXIS_MIXTURE:
    if (p)
      p->setMixtureControl(v);
    return p != nullptr;
  case ENGINE_AXIS_PROP_PITCH:
    // hasAxis proves both p and its airscrew non-null for the write below.
    if (!hasAxis(engine, axis))
      return false;
    p->getPointerToAirscrew()->getPitch().m_dControl = v;
    return true;
  case ENGINE_AXIS_IN_COWL_SHUTTER:
    if (p)
      engine.setInCowlShutterControl(v);
    return p != nullptr;
  case ENGINE_AXIS_OUT_COWL_SHUTTER:
    if (p)
      engine.setOutCowlShutterControl(v);
    return p != nullptr;
  case ENGINE_AXIS_OIL_RADIATOR:
    return setShutter(engine.getPointerToOilSystem(), v);
  case ENGINE_AXIS_WATER_RADIATOR:
    return setShutter(engine.getPointerToCoolingSystem(), v);
  default:
    return false;
  }
}
} // namespace TVK
