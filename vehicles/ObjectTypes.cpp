/*
 * Sorts an object type into the air, ground or naval class through a single switch. A type without
 * a case falls to OBJECT_CLASS_OTHER, so new types need listing here.
 */
#include "vehicles/ObjectTypes.h"

#include "objects/GameObjectTypes.h"

namespace SimulationSystem
{
EObjectTypeClass objectTypeClass(std::int32_t type)
{
  switch (type)
  {
  case GOT_PLANE:
  case GOT_AEROSTAT:
  case GOT_AIRSHIP:
    return OBJECT_CLASS_AIR;
  case GOT_VEHICLE:
  case GOT_TANK:
  case GOT_STATIC_VEHICLE:
  case GOT_BOT:
  case GOT_TRACK:
  case GOT_PHYS_PLATFORM:
    return OBJECT_CLASS_GROUND;
  case GOT_SHIP:
  case GOT_SUBMARINE:
    return OBJECT_CLASS_NAVAL;
  default:
    return OBJECT_CLASS_OTHER;
  }
}
} // namespace SimulationSystem
