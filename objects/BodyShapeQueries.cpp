// What the world's searches and segment queries ask of a body's collision shapes.
#include "collision/AnimatedObject.h"
#include "objects/PhysicsBody.h"

namespace SimulationSystem
{
float CPhysicsBody::getShapeRadius(int index)
{
  if (!m_MainShape)
    return 0.5f;
  int slot = index == 1 ? 1 : 0;
  Collision::CAnimatedObject* shape = index == 1 && m_HitShape ? m_HitShape : m_MainShape;
  return m_BoundingRadius[slot] > 0.0f ? m_BoundingRadius[slot] : shape->getBoundingRadius();
}

// PLACEHOLDER: no hits until the body's collision queries (segment tests of its shape parts and
// children) land.
std::uint16_t CPhysicsBody::intersectRay(const double*, const double*, SBodyContact*, std::int16_t, std::uint8_t)
{
  return 0;
}
} // namespace SimulationSystem
