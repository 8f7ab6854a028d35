// Placing pooled light objects of hit effects.
#include "objects/BatchObject.h"

#include "objects/PhysicsBody.h"
#include "platform/CrtRandom.h"

namespace SimulationSystem
{
void SBatchObject::setMotion(const double position[3], const float velocity[3])
{
  for (int i = 0; i < 3; ++i)
  {
    if (position)
      m_Position[i] = position[i];
    if (velocity)
      m_Velocity[i] = velocity[i];
  }
}

void setupExplosionObject(SBatchObject* object, const float direction[3], const double position[3], float scale,
                          void*)
{
  if (!object)
    return;
  object->setMotion(position, nullptr);
  for (int i = 0; i < 3; ++i)
    object->m_Direction[i] = direction ? direction[i] : 0.0f;
  object->m_fScale = scale;
}

void inheritBodyVelocity(const CPhysicsBody* body, const double point[3], SBatchObject* object)
{
  if (!body || !object)
    return;
  const Vec3d at = point ? Vec3d{point[0], point[1], point[2]} : Vec3d{};
  const Vec3f velocity = body->getPointVelocity(point ? &at : nullptr);
  const float v[3] = {velocity.x, velocity.y, velocity.z};
  object->setMotion(nullptr, v);
}

void scatterDirection(SBatchObject* object, const float vector[3], float spread)
{
  if (!object || !vector)
    return;
  for (int i = 0; i < 3; ++i)
    object->m_Direction[i] = vector[i] + spread * (2.0f * float(crtRand()) / float(CRT_RAND_MAX) - 1.0f);
}

void spawnOrientedBatchObject(SBatchObject* object, const float direction[3], std::int32_t)
{
  if (!object || !direction)
    return;
  for (int i = 0; i < 3; ++i)
    object->m_Direction[i] = direction[i];
}
} // namespace SimulationSystem
