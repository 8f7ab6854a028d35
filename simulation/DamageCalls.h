#pragma once
// What the world's hit passes ask of the damage part of a body.
#include "objects/BodyContact.h"

#include <cstdint>

namespace SimulationSystem
{
class CBatchHandler;

namespace DamageCalls
{
// Armour of a hit part: thickness (m), resistance (energy per metre while inside), armour flag.
struct SArmor
{
  float m_fThickness = 0.0f;
  float m_fResistance = 0.0f;
  std::uint8_t m_bArmor = 0;
};

// Whether the body has a damage part.
bool hasDamage(CPhysicsBody* body);
// Material class of the hit part.
std::int32_t getHitMaterial(CPhysicsBody* body, Collision::CConvexInstance* part, const SBodyContact& hit);
SArmor getArmorFor(CPhysicsBody* body, const SBodyContact& hit);
void spawnHitEffect(CPhysicsBody* body, const SBodyContact& hit, std::int32_t material, CBatchHandler* projectile,
                    const Vec3f& velocity, bool replay, bool firstHit);
void processHit(CPhysicsBody* body, const SBodyContact& hit, std::int32_t shooter, const char* projectilePath,
                Collision::CConvexInstance* part, const Vec3d& position, const Vec3f& direction,
                const Vec3f& velocity);
void addHitMark(CPhysicsBody* body, std::int32_t shooter, const char* projectilePath,
                Collision::CConvexInstance* part, const Vec3d& position, const Vec3f& direction);
void applyExplosion(CPhysicsBody* body, CBatchHandler* explosion, std::int32_t source,
                    Collision::CConvexInstance* part, const SBodyContact& hit, const Vec3f& normal);
} // namespace DamageCalls
} // namespace SimulationSystem
