// The aircraft's named parts: the collision map from hit convexes to flight-model items, and the
// propeller speeds of a network image that fragment collisions read.
#include "aircraft/object/Plane.h"

namespace SimulationSystem
{
double CPlane::getNetImageAirscrewRPM(int engine) const
{
  if (engine < 1 || engine > m_nEngines || engine > SNetImageState::ENGINES)
    return 0.0;
  return m_Net.m_Engines[engine - 1].m_dBlurRate;
}
} // namespace SimulationSystem
