// =================================================================================================
// PLACEHOLDERS: the steps of the on-board systems and of later aircraft issues that the owner's
// step calls, in its order. Each does nothing, answers "nothing happened", or (where marked) does
// the least the step needs, until its issue fills it: the cargo unloading condition; the radio's
// ambient flag; the command monitor's group queries.
// =================================================================================================
#include "aircraft/object/Plane.h"
#include "aircraft/systems/PlaneControlValues.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/PistonEngine.h"
#include "interfaces/flightmodel/PulseJetEngine.h"
#include "interfaces/flightmodel/Starter.h"
#include "interfaces/flightmodel/TurboJetEngine.h"

namespace SimulationSystem
{
bool CPlane::isCargoUnloadingCondition()
{
  return false;
}

bool CPlane::isRadioAudible() const
{
  return true;
}

bool CPlane::isGroupLeader() const
{
  return false;
}

bool CPlane::hasSharedGroup() const
{
  return false;
}

} // namespace SimulationSystem
