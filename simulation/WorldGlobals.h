#pragma once
// Process-wide objects of the world code, made before main runs and used by the simulation
// thread alone.
#include "base/QuickVector.h"
#include "objects/BodyContact.h"

namespace SimulationSystem
{
// The one hit buffer of the pair tests and the ray and segment queries; each call is given the
// room left in it, and the contact cache appends to it.
constexpr int COLLISION_HIT_CAPACITY = 192;
extern SBodyContact g_CollisionHits[COLLISION_HIT_CAPACITY];
// Scratch list of the collision step.
extern CQuickVector<CPhysicsBody*> g_CollisionStepList;
} // namespace SimulationSystem
