#pragma once
// The vehicle kinds that many subsystems treat alike.
#include "objects/GameObjectTypes.h"

namespace SimulationSystem
{
// Vehicle, ship, tank, static vehicle, submarine and physics platform.
inline bool isVehicleObjectType(std::int32_t type)
{
  return (type >= GOT_VEHICLE && type <= GOT_STATIC_VEHICLE) || type == GOT_SUBMARINE || type == GOT_PHYS_PLATFORM;
}
} // namespace SimulationSystem
