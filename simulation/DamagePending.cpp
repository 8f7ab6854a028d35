// =================================================================================================
// PLACEHOLDERS: the damage part of bodies. Each function waits for the damage component; until it
// lands every body answers as a damage part of the base behaviour (material 7) that drops hits.
// =================================================================================================
#include "simulation/DamageCalls.h"

namespace SimulationSystem::DamageCalls
{
bool hasDamage(CPhysicsBody* body)
{
  return body != nullptr;
}

std::int32_t getHitMaterial(CPhysicsBody*, Collision::CConvexInstance*, const SBodyContact&)
{
  return 7;
}

SArmor getArmorFor(CPhysicsBody*, const SBodyContact&)
{
  return {};
}

void spawnHitEffect(CPhysicsBody*, const SBodyContact&, std::int32_t, CBatchHandler*, const Vec3f&, bool, bool) {}

void processHit(CPhysicsBody*, const SBodyContact&, std::int32_t, const char*, Collision::CConvexInstance*,
                const Vec3d&, const Vec3f&, const Vec3f&)
{
}

void addHitMark(CPhysicsBody*, std::int32_t, const char*, Collision::CConvexInstance*, const Vec3d&, const Vec3f&)
{
}

void applyExplosion(CPhysicsBody*, CBatchHandler*, std::int32_t, Collision::CConvexInstance*, const SBodyContact&,
                    const Vec3f&)
{
}
} // namespace SimulationSystem::DamageCalls
