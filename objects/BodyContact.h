#pragma once
// The contact record that the collision queries of bodies fill in arrays their callers supply.
#include "objects/WorldState.h"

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

  Vec3d m_Point{};
  Vec3f m_Normal{};
  float m_fDepth = 0.0f; // 0 for ray hits
  std::int32_t m_iFlags = 0;
  Vec3f m_Velocity{};      // of the testing body at the point
  Vec3f m_OtherVelocity{}; // of the other body, moved back by the depth
  // Null for contacts found through the testing body's children.
  Collision::CConvexInstance* m_pPart = nullptr;
  // The part of the other body or the part a ray hit; null for contacts through its children.
  Collision::CConvexInstance* m_pOtherPart = nullptr;
  CPhysicsBody* m_pOther = nullptr;
  Vec3f m_Impulse{};
  Vec3f m_Second{};
};
static_assert(sizeof(Vec3d) == 24 && sizeof(Vec3f) == 12, "the record's layout");

// Whether the segment a–b touches the sphere (centre c, radius r): an end inside it, or the closest
// point of the segment within it.
bool segmentTouchesSphere(const Vec3d& a, const Vec3d& b, const Vec3d& c, double r);
} // namespace SimulationSystem
