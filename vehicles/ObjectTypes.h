#pragma once
// The classes of object types that targeting and the vehicles tell apart.
// LEAST (waits for the ground and naval vehicles): the class table only.
#include "objects/VehicleTypes.h"

#include <cstdint>

namespace SimulationSystem
{
enum EObjectTypeClass : std::int32_t
{
  OBJECT_CLASS_OTHER = 0,
  OBJECT_CLASS_GROUND = 1,
  OBJECT_CLASS_AIR = 2,
  OBJECT_CLASS_NAVAL = 3,
};

EObjectTypeClass objectTypeClass(std::int32_t type);
} // namespace SimulationSystem
