#include "aircraft/object/Plane.h"

namespace SimulationSystem
{
// Placeholder until the engine-start hints are built.
void CPlane::technochatStartHint(int, unsigned, unsigned) {}
} // namespace SimulationSystem
