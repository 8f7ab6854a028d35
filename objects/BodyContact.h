#pragma once
// The contact record of the collision tests: the bodies' tests, the world's pair tests and its
// ray and segment queries fill arrays of it; the world's contact cache adds its own.
#include <cstdint>

namespace Collision
{
class CConvexInstance;
}

namespace SimulationSystem
{
class CPhysicsBody;

struct SBodyContact
{
  // Bit 0: added by the contact cache. Contacts with bit 0 or bit 1 set are never cached.
  static constexpr std::int32_t FLAG_CACHED = 1;
  static constexpr std::int32_t FLAG_NOT_CACHEABLE = 2;

  double m_Point[3];
  float m_Normal[3];
  // 0 for ray hits.
  float m_fDepth;
  std::int32_t m_iFlags;
  // Of the testing body at the point, and of the other body at the point moved back by the depth.
  float m_Velocity[3];
  float m_OtherVelocity[3];
  // Null for contacts found through a body's children.
  Collision::CConvexInstance* m_pShape;
  Collision::CConvexInstance* m_pOtherShape;
  // The other body, or the body a ray hit.
  CPhysicsBody* m_pBody;
  float m_Impulse[3];
  float m_Second[3];
};
} // namespace SimulationSystem
