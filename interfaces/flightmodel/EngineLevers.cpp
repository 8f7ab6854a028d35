#include "interfaces/flightmodel/EngineLevers.h"

#include "interfaces/flightmodel/PistonEngine.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
namespace
{
CPistonEngine* piston(CEngine& engine)
{
  return engine.getKind() == ENGINE_KIND_PISTON ? static_cast<CPistonEngine*>(&engine) : nullptr;
}

const CPistonEngine* piston(const CEngine& engine)
{
  return engine.getKind() == ENGINE_KIND_PISTON ? static_cast<const CPistonEngine*>(&engine) : nullptr;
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
  default:
    return engine.getPointerToCoolingSystem()->getShutterControl();
  }
}

bool CEngineLevers::setSignal(CEngine& engine, int axis, double value)
{
  if (!hasAxis(engine, axis) || !std::isfinite(value))
    return false;
  // The lever is there: its upper limit is 1.
  const double v = std::clamp(value, getLimitMin(engine, axis), 1.0);
  CPistonEngine* p = piston(engine);
  switch (axis)
  {
  case ENGINE_AXIS_THROTTLE:
    engine.setThrottle(v);
    break;
  case ENGINE_AXIS_MIXTURE:
    p->setMixtureControl(v);
    break;
  case ENGINE_AXIS_PROP_PITCH:
    p->getPointerToAirscrew()->getPitch().m_dControl = v;
    break;
  case ENGINE_AXIS_IN_COWL_SHUTTER:
    engine.setInCowlShutterControl(v);
    break;
  case ENGINE_AXIS_OUT_COWL_SHUTTER:
    engine.setOutCowlShutterControl(v);
    break;
  case ENGINE_AXIS_OIL_RADIATOR:
    if (engine.getPointerToOilSystem()->getInbuiltAutomaticRadiatorManualMode())
      engine.getPointerToOilSystem()->setShutterControl(v);
    break;
  default:
    if (engine.getPointerToCoolingSystem()->getInbuiltAutomaticRadiatorManualMode())
      engine.getPointerToCoolingSystem()->setShutterControl(v);
    break;
  }
  return true;
}
} // namespace TVK
