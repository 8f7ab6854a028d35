/*
 * Gives the header's extern collision buffers their single storage, the hit array
 * zero-initialised.
 */
#include "simulation/WorldGlobals.h"

namespace SimulationSystem
{
SBodyContact g_CollisionHits[COLLISION_HIT_CAPACITY] = {};
CQuickVector<CPhysicsBody*> g_CollisionStepList;
} // namespace SimulationSystem
