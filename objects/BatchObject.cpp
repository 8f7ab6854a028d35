// Placing pooled light objects.
#include "objects/BatchObject.h"

#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "platform/CrtRandom.h"

#include <cmath>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// (0.1 m/s)²: slower gives no direction.
constexpr float MOVING_SQUARED = 0.01f;
} // namespace

SBatchObject* spawnAnyBatchObject(IObjectWorld* world, const char* path, std::int32_t* recordSize)
{
  // The world answers none for a size that is not the handler's class, so the classes are asked
  // in turn; an unknown class is taken as it comes.
  constexpr std::int32_t sizes[] = {SBatchExplosionRecord::SIZE, SBatchTrashRecord::SIZE,
                                    SBatchTrashAnimatedRecord::SIZE, SBatchProjectileRecord::SIZE,
                                    BATCH_FIREWORKS_SIZE, BATCH_FREE_EFFECT_SIZE};
  if (!world || !path)
    return nullptr;
  for (std::int32_t size : sizes)
    if (SBatchObject* object = world->spawnBatchObject(path, size))
    {
      if (recordSize)
        *recordSize = size;
      return object;
    }
  return nullptr;
}

std::int32_t batchVelocityOffset(std::int32_t recordSize)
{
  switch (recordSize)
  {
  case SBatchProjectileRecord::SIZE:
    return 128;
  case SBatchExplosionRecord::SIZE:
    return 116;
  case SBatchTrashRecord::SIZE:
  case SBatchTrashAnimatedRecord::SIZE:
    return 80;
  case BATCH_FIREWORKS_SIZE:
    return 92;
  default:
    return -1;
  }
}

void setBatchVelocity(SBatchObject* object, std::int32_t recordSize, const float velocity[3])
{
  const std::int32_t offset = batchVelocityOffset(recordSize);
  if (!object || !velocity || offset < 0)
    return;
  if (recordSize == SBatchProjectileRecord::SIZE)
  {
    setProjectileMotion(static_cast<SBatchProjectileRecord*>(object), nullptr, velocity);
    return;
  }
  std::memcpy(reinterpret_cast<std::uint8_t*>(object) + offset, velocity, 3 * sizeof(float));
}

void setProjectileMotion(SBatchProjectileRecord* record, const double position[3], const float velocity[3],
                         const float direction[3], bool followVelocity)
{
  if (!record)
    return;
  for (int i = 0; i < 3; ++i)
  {
    if (position)
      record->m_Position[i] = position[i];
    if (velocity)
      record->m_Velocity[i] = record->m_DragFreeVelocity[i] = velocity[i];
  }
  const float squared = velocity ? velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2] : 0.0f;
  const float* along = direction ? direction : followVelocity && squared > MOVING_SQUARED ? velocity : nullptr;
  if (along)
  {
    const float length =
      std::sqrt(along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
    for (int i = 0; length > 0.0f && i < 3; ++i)
      record->m_Direction[i] = along[i] / length;
  }
  for (float& rate : record->m_AttitudeRate)
    rate = 0.0f;
}

void setupExplosionObject(SBatchExplosionRecord* record, const float direction[3], const double position[3])
{
  if (!record)
    return;
  for (int i = 0; i < 3; ++i)
  {
    if (position)
      record->m_Position[i] = position[i];
    record->m_Direction[i] = direction ? direction[i] : 0.0f;
  }
}

void inheritBodyVelocity(const CPhysicsBody* body, const double point[3], SBatchExplosionRecord* record)
{
  if (!body || !record)
    return;
  const Vec3d at = point ? Vec3d{point[0], point[1], point[2]} : Vec3d{};
  const Vec3f velocity = body->getPointVelocity(point ? &at : nullptr);
  record->m_Velocity[0] = velocity.x;
  record->m_Velocity[1] = velocity.y;
  record->m_Velocity[2] = velocity.z;
  record->m_iFollowed = body->getId();
}

void scatterDirection(float velocity[3], const float vector[3], float spread, CCrtRandom& random)
{
  if (!velocity || !vector)
    return;
  for (int i = 2; i >= 0; --i)
    velocity[i] = vector[i] + spread * (2.0f * float(random.next()) / float(CRT_RAND_MAX) - 1.0f);
}

void spawnOrientedBatchObject(SBatchObject* object, const float direction[3], std::int32_t)
{
  if (!object || !direction)
    return;
  const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
  if (!(length > 0.001f))
    return;
  // The half-way quaternion from (1, 0, 0) to the unit direction; opposite: half a turn about y.
  const float d[3] = {direction[0] / length, direction[1] / length, direction[2] / length};
  float q[4] = {0.0f, -d[2], d[1], 1.0f + d[0]};
  if (q[3] < 1e-6f)
  {
    q[1] = 1.0f;
    q[2] = q[3] = 0.0f;
  }
  const float norm = std::sqrt(q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (int i = 0; i < 4; ++i)
    object->m_Orientation[i] = q[i] / norm;
}
} // namespace SimulationSystem
