// What a batch projectile does when it meets something: the hit explosion of the surface,
// stopping, deflection and its chance, the energy lost in armour, the burst depth inside a
// target and following the body part it is inside.
#include "effects/batch/BatchBallistics.h"

#include "base/FloatTriple.h"
#include "collision/Animation.h"
#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "effects/batch/BatchFactory.h"
#include "interfaces/flightmodel/Bullet.h"
#include "objects/ArmorBox.h"
#include "objects/Damage.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "platform/CrtRandom.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
using Record = SBatchProjectileRecord;

// Surface kinds 8 to 10 show the armour, metal and misc explosions without delay.
constexpr int EFFECT_OF_KIND[11] = {0, 1, 2, 3, 4, 5, 6, 7, 5, 6, 7};
constexpr std::int32_t LAST_KIND = 10;
constexpr float EXPLOSION_LIFT = 0.01f;
constexpr float SLOWEST_DEFLECTION_SQUARED = 100.0f;
constexpr float SHORTEST_STEP = 0.001f;
constexpr float LONGEST_STEP = 0.04f;
constexpr float LEAST_ENERGY_LOSS = 0.1f;
// 1 / 0.359: the incidence at which the ricochet noise is full.
constexpr float NOISE_PER_COSINE = 2.7855153f;
constexpr float NOISE_LIMIT = 0.8f;
constexpr float RAND_SCALE = 1.0f / 32767.0f;

float speedOf(const Record& record)
{
  return std::sqrt(dot3(record.m_Velocity, record.m_Velocity));
}

// The world's C run-time generator; the process's without a world.
int draw(const CBatchHandler& handler)
{
  IObjectWorld* world = handler.getFactory() ? handler.getFactory()->getWorld() : nullptr;
  return world ? world->getCrtRandom().next() : crtRand();
}

// A point in a rigid frame: its rows are unit axes, so the inverse rotation is the transpose.
Vec3f toFrame(const Math::Matrix4d& frame, const Vec3d& point)
{
  const Vec3d offset = point - Vec3d{frame.m[3][0], frame.m[3][1], frame.m[3][2]};
  Vec3f local;
  for (int row = 0; row < 3; ++row)
    local[row] = float(offset.x * frame.m[row][0] + offset.y * frame.m[row][1] + offset.z * frame.m[row][2]);
  return local;
}

// The body's collision part of that index that a projectile can be inside, or null.
const Collision::CConvexInstance* solidPart(const CPhysicsBody& body, std::int32_t index)
{
  const Collision::CAnimatedObject* shape = body.getActiveCollisionBounds();
  if (!shape || index < 0 || index >= shape->getInstanceCount())
    return nullptr;
  const Collision::CConvexInstance* part = shape->getInstance(index);
  const Collision::CConvex* node = part ? part->getNode() : nullptr;
  return node && node->hasVertices() && Collision::isConvexStateActive(part->getAnimationState()) ? part : nullptr;
}
} // namespace

bool CBatchBallistics::spawnHitExplosion(Record& record, std::int32_t kind, const double point[3],
                                         const float normal[3], CPhysicsBody* body, bool stopIt)
{
  if (!point || !normal || record.hasFlag(Record::PF_STOPPED) || kind < 0 || kind > LAST_KIND)
    return false;
  const char* script = m_Bullet.m_sEffects[EFFECT_OF_KIND[kind]];
  // No explosion for the surface: the projectile flies on.
  if (!script[0])
    return false;
  if (!record.hasFlag(Record::PF_REPLICA_SHOT) && !record.m_uExplosionSpawned)
  {
    IObjectWorld* world = getFactory() ? getFactory()->getWorld() : nullptr;
    auto* explosion =
      static_cast<SBatchExplosionRecord*>(world ? world->spawnBatchObject(script, SBatchExplosionRecord::SIZE) : nullptr);
    if (explosion)
    {
      explosion->m_iOwner = record.m_iOwner;
      const double at[3] = {point[0] + EXPLOSION_LIFT * normal[0], point[1] + EXPLOSION_LIFT * normal[1],
                            point[2] + EXPLOSION_LIFT * normal[2]};
      // The body keeps the lifted point too: its first step would otherwise put it back on the surface.
      inheritBodyVelocity(body, at, explosion);
      const bool onSurface = kind == 1 || kind == 2;
      const float delay = kind >= 8 ? 0.0f : m_Bullet.m_fHitDelay;
      setupExplosionObject(explosion, record.m_Direction, at, delay, onSurface ? normal : nullptr);
    }
    // A full pool still counts: one try per projectile.
    record.m_uExplosionSpawned = 1;
  }
  if (!stopIt)
    return false;
  stop(record);
  return true;
}

void CBatchBallistics::stopObject(Record& record, const double point[3], float linger)
{
  if (record.hasFlag(Record::PF_STOPPED))
    return;
  for (int i = 0; point && i < 3; ++i)
  {
    record.m_Position[i] = point[i];
    record.m_Velocity[i] = record.m_DragFreeVelocity[i] = 0.0f;
  }
  record.setFlag(Record::PF_STOPPED);
  record.setTracer(true);
  record.m_fLife = std::min(record.m_fLife, linger);
}

bool CBatchBallistics::redirectObject(Record& record, const Vec3f& velocity, const Vec3d& point, bool count)
{
  if (record.m_iDeflections < m_iMaxRedirections && Math::lengthSquared(velocity) >= SLOWEST_DEFLECTION_SQUARED)
  {
    record.setFlag(Record::PF_DEFLECTED);
    record.m_fLife = std::min(m_fRedirectedLifeTime, record.m_fLife);
    // The next step covers what is left of this one.
    const float step = record.m_fNextStep;
    const float covered = speedOf(record) * step;
    const Vec3d moved = point - Vec3d{record.m_Position[0], record.m_Position[1], record.m_Position[2]};
    const float f = covered > 0.0f ? std::clamp(1.0f - float(Math::length(moved)) / covered, 0.0f, 1.0f) : 0.0f;
    record.m_fNextStep = std::clamp((1.0f + f) * step, SHORTEST_STEP, LONGEST_STEP);
    const double at[3] = {point.x, point.y, point.z};
    const float v[3] = {velocity.x, velocity.y, velocity.z};
    setMotion(&record, at, v, nullptr);
    if (count && record.m_iDeflections < INT8_MAX)
      ++record.m_iDeflections;
    return false;
  }
  const double at[3] = {point.x, point.y, point.z};
  const float linger = record.isTracer() || !(m_Bullet.m_fTimeToDestroy > 0.0f) ? 0.0f : m_Bullet.m_fTimeToDestroy;
  stopObject(record, at, linger);
  return true;
}

bool CBatchBallistics::testRicochet(Record& record, const SBodyContact& hit, float strength)
{
  CPhysicsBody* body = hit.m_pOther;
  CDamage* damage = body ? body->getDamage() : nullptr;
  const float speed = speedOf(record);
  if (!damage || !(speed > 0.0f))
    return false;
  const float side = strength == EXIT_RICOCHET ? -1.0f : 1.0f;
  const float unit[3] = {record.m_Velocity[0] / speed, record.m_Velocity[1] / speed, record.m_Velocity[2] / speed};
  const float normal[3] = {hit.m_Normal.x, hit.m_Normal.y, hit.m_Normal.z};
  const float c = dot3(unit, normal);
  if (c * side >= 0.0f)
    return false;
  SDamageHit probe;
  for (int i = 0; i < 3; ++i)
  {
    probe.m_Point[i] = hit.m_Point[i];
    probe.m_Direction[i] = unit[i];
  }
  probe.m_pPart = hit.m_pOtherPart ? hit.m_pOtherPart->getNode() : nullptr;
  const CDamage::energyLossRecord* found = damage->getArmorFor(probe);
  const CDamage::energyLossRecord& armor = found ? *found : damage->getDefaultEnergyLoss();
  float thickness = armor.m_fArmor;
  if (thickness <= 0.0f && damage->getReflectArmorBox())
    thickness = armorFromBox(body, damage->getReflectArmorBox(), unit);
  float b = 1.0f - std::fabs(c);
  if (thickness > 0.0f)
  {
    const float loss = TVK::CBullet::getEnergyLoss(m_Bullet.m_fMass, speed, m_HitArmor, thickness);
    const float along = dot3(record.m_Velocity, normal);
    const float normalEnergy = along * along * record.m_fMass * 0.5f;
    b = std::clamp(1.0f - normalEnergy / std::max(loss, LEAST_ENERGY_LOSS), 0.0f, 1.0f);
  }
  return std::pow(b, armor.m_fExponent) > float(draw(*this)) * RAND_SCALE;
}

float CBatchBallistics::ricochetDirection(const float normal[3], const float direction[3], float out[3])
{
  const float c = dot3(direction, normal);
  for (int i = 0; i < 3; ++i)
    out[i] = direction[i] - 2.0f * c * normal[i];
  const float amplitude = std::min(std::fabs(c) * NOISE_PER_COSINE, 1.0f) * NOISE_LIMIT;
  float noise[3];
  for (int i = 2; i >= 0; --i)
    noise[i] = (float(crtRand()) * RAND_SCALE * 2.0f - 1.0f) * amplitude;
  const float into = dot3(noise, normal);
  for (int i = 0; into < 0.0f && i < 3; ++i)
    noise[i] -= normal[i] * into;
  for (int i = 0; i < 3; ++i)
    out[i] += noise[i];
  const float length = std::sqrt(dot3(out, out));
  for (int i = 0; length > 1e-4f && i < 3; ++i)
    out[i] /= length;
  return c;
}

float CBatchBallistics::getPenetrationEnergyLoss(float thickness, float speed) const
{
  return TVK::CBullet::getEnergyLoss(m_Bullet.m_fMass, speed, m_HitArmor, thickness);
}

float CBatchBallistics::getInjectionDepth(const Record& record) const
{
  return m_fCavityDelay > 0.0f ? speedOf(record) * m_fCavityDelay : m_fInjectionDepth;
}

void CBatchBallistics::attachToBodyPart(Record& record, const CPhysicsBody* body, std::int32_t part)
{
  const Collision::CAnimatedObject* shape = body ? body->getActiveCollisionBounds() : nullptr;
  if (!shape || part < 0 || part >= shape->getInstanceCount() || !shape->getInstance(part))
    return;
  const Vec3f local = toFrame(shape->getInstance(part)->getMatrix(),
                              Vec3d{record.m_Position[0], record.m_Position[1], record.m_Position[2]});
  record.m_LocalPosition[0] = local.x;
  record.m_LocalPosition[1] = local.y;
  record.m_LocalPosition[2] = local.z;
  record.m_iInsideBody = body->getId();
  record.m_iInsidePart = std::int16_t(part);
}

void CBatchBallistics::followBodyPart(Record& record) const
{
  if (record.m_iInsideBody == -1)
    return;
  IObjectWorld* world = getFactory() ? getFactory()->getWorld() : nullptr;
  auto* body = dynamic_cast<CPhysicsBody*>(world ? world->getObject(record.m_iInsideBody) : nullptr);
  record.m_iInsideBody = -1;
  // A body gone, or a part it no longer holds, leaves the projectile where it is.
  if (!body || !solidPart(*body, record.m_iInsidePart))
    return;
  const float speed = speedOf(record);
  const Vec3d ahead{record.m_Position[0] + 0.5 * record.m_Velocity[0], record.m_Position[1] + 0.5 * record.m_Velocity[1],
                    record.m_Position[2] + 0.5 * record.m_Velocity[2]};
  body->syncCollisionShapes(&ahead, 0.5f * speed, nullptr);
  // The shapes may have been rebuilt: the part is looked up again.
  const Collision::CConvexInstance* part = solidPart(*body, record.m_iInsidePart);
  if (!part)
    return;
  const Vec3d local{record.m_LocalPosition[0], record.m_LocalPosition[1], record.m_LocalPosition[2]};
  const Vec3d at = Math::transformPoint(local, part->getMatrix());
  record.m_Position[0] = at.x;
  record.m_Position[1] = at.y;
  record.m_Position[2] = at.z;
}

void CBatchBallistics::setState(Record& record, const Vec3f& velocity, const Vec3d& position, bool stopped)
{
  if (!stopped)
  {
    redirectObject(record, velocity, position, true);
    return;
  }
  const double at[3] = {position.x, position.y, position.z};
  stopObject(record, at, lingerOf(record));
}

void CBatchBallistics::impactFirst(Record& record, const SBodyContact& hit)
{
  CPhysicsBody* body = hit.m_pOther;
  CDamage* damage = body ? body->getDamage() : nullptr;
  const double point[3] = {hit.m_Point.x, hit.m_Point.y, hit.m_Point.z};
  const std::int32_t material =
    damage ? damage->getHitMaterial(hit.m_pOtherPart ? hit.m_pOtherPart->getNode() : nullptr, point) : MT_MISC;
  const float normal[3] = {hit.m_Normal.x, hit.m_Normal.y, hit.m_Normal.z};
  spawnHitExplosion(record, material, point, normal, body, m_bDestroyOnExplosion);
}

void CBatchBallistics::recordHitMark(Record&, const SBodyContact&)
{
  // A deflected projectile flies on from the hit: following the part it left would pull it back
  // to the hit point at the next pass. The ring keeps the hit; only a projectile left inside a
  // part follows it (attachToBodyPart).
}

bool CBatchBallistics::decideHit(Record& record, std::int32_t material, const SBodyContact& hit, CPhysicsBody* body,
                                 std::uint8_t)
{
  const double point[3] = {hit.m_Point.x, hit.m_Point.y, hit.m_Point.z};
  const float normal[3] = {hit.m_Normal.x, hit.m_Normal.y, hit.m_Normal.z};
  return spawnHitExplosion(record, material, point, normal, body, m_bDestroyOnExplosion);
}
} // namespace SimulationSystem
