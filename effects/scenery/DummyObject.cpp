/*
 * Builds a bare physics body of type GOT_TRASH, leaving its behaviour to CPhysicsBody.
 */
#include "effects/scenery/DummyObject.h"

#include "objects/GameObjectTypes.h"

namespace SimulationSystem
{
CDummyObject::CDummyObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_TRASH)
{
}
} // namespace SimulationSystem
