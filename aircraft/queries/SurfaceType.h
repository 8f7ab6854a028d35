#pragma once
// The hit-material code of a struck convex from its hit-part value.
#include "aircraft/object/PlaneRecords.h"

#include <cstdint>

namespace SimulationSystem
{
class CPlane;

// 0 for the no-part value of a failed lookup (no random draw); otherwise the material, or with a
// second material the second unless a draw at the first's share keeps the first: 6 for
// materials 1 and 2, 7 for 3..7, and 7 for any other, reported for the plane's model unless the
// convex name begins with "~".
std::int32_t surfaceBaseCode(bool found, const SPlanePartValue& value, const char* convexName, const CPlane& plane);
} // namespace SimulationSystem
