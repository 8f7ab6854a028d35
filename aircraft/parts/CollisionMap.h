#pragma once
// The collision map of an aircraft: every hit-convex name of its model with the values of the
// matching named-part row, and the reports of every mismatch between the model and the table.
#include "aircraft/object/PlaneRecords.h"
#include "aircraft/parts/NamedPlanePart.h"
#include "interfaces/flightmodel/Result.h"

#include <string_view>
#include <vector>

namespace SimulationSystem
{
// Fills the map from the convex names (in the shape's order) and the table numbered tableIndex
// in the reports: the first equal row of a name wins; a name twice in the table or on two
// convexes, a convex without a row and a row without a convex are reported. The reports end
// with the aircraft's class name. Answers 0.
TVK::RESULT buildCollisionMap(const SNamedPlanePart* table, int tableIndex, const std::vector<std::string_view>& convexes,
                              const char* className, CCollisionMap& map);
} // namespace SimulationSystem
