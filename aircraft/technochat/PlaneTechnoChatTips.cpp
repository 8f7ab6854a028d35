#include "aircraft/object/Plane.h"

namespace SimulationSystem
{
// Placeholder until the technical-chat tips are built.
void CPlane::tipsInTechnochat(double) {}
} // namespace SimulationSystem
