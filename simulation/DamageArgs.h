#pragma once
// The damage component's arguments (fixed arrays, model parts) from the world's hit records.
#include "collision/ConvexInstance.h"
#include "objects/Damage.h"

namespace SimulationSystem
{
struct SPoint3
{
  double m[3];
};
struct SVector3
{
  float m[3];
};

inline SPoint3 point3(const Vec3d& v)
{
  return {{v.x, v.y, v.z}};
}

inline SVector3 vector3(const Vec3f& v)
{
  return {{v.x, v.y, v.z}};
}

// The model part of a hit shape; null without one.
inline const Collision::CConvex* modelPart(const Collision::CConvexInstance* part)
{
  return part ? part->getNode() : nullptr;
}

// A hit as the component reads it: the contact's point and part, the projectile's unit direction.
inline SDamageHit damageHit(const SBodyContact& hit, const Vec3f& direction)
{
  SDamageHit damage;
  for (int i = 0; i < 3; ++i)
  {
    damage.m_Point[i] = hit.m_Point[i];
    damage.m_Direction[i] = direction[i];
  }
  damage.m_pPart = modelPart(hit.m_pOtherPart);
  return damage;
}
} // namespace SimulationSystem
