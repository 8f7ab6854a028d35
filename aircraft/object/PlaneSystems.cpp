// =================================================================================================
// PLACEHOLDERS: the on-board systems' parts of init and initTVK, filled by their issues (engines,
// maintenance). Until then each does nothing, or only stores what it is given.
// =================================================================================================
#include "aircraft/object/Plane.h"

namespace SimulationSystem
{
float CPlane::getOxygenFlow() const
{
  return 0.0f;
}

std::int32_t CPlane::findPartIndex(const char*) const
{
  return -1;
}
} // namespace SimulationSystem
