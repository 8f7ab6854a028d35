// The exterior shape animation: control surfaces, gear, flaps and damage states.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"

namespace SimulationSystem
{
// LEAST (waits for the exterior shape animation): only setAnimationArg's overrides, applied again
// and appended.
void CPlane::exteriorShapeAnimation(SAeroplaneFragment& fragment)
{
  for (const auto& [id, value] : fragment.m_Overrides)
  {
    if (fragment.m_pAeroplane)
      fragment.m_pAeroplane->setDrawArgument(id, value);
    animationArg_push_back(fragment.m_pOutput, id, value, 0);
  }
}
} // namespace SimulationSystem
