#pragma once
// Bodies placed at a point of a world made for the test.
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "simulation/SimulationThread.h"

namespace GridTest
{
class CPlacedBody : public SimulationSystem::CPhysicsBody
{
public:
  CPlacedBody(std::int32_t gid, SimulationSystem::IObjectWorld* world, double x = 0, double z = 0,
              std::int32_t type = SimulationSystem::GOT_TRASH)
    : CPhysicsBody(gid, 0, world, type)
  {
    moveTo(x, z);
  }
  void moveTo(double x, double z, double y = 0)
  {
    m_WorldMatrix.m[3][0] = x;
    m_WorldMatrix.m[3][1] = y;
    m_WorldMatrix.m[3][2] = z;
  }
  // The forward axis, the first row of the world matrix.
  void face(double x, double y, double z)
  {
    m_WorldMatrix.m[0][0] = x;
    m_WorldMatrix.m[0][1] = y;
    m_WorldMatrix.m[0][2] = z;
  }
  void setFlags(std::int32_t info, std::int32_t local)
  {
    m_InfoFlags = info;
    m_LocalFlags = local;
  }
  void setContactMask(std::int32_t mask) { m_ContactMask = mask; }
  // One step simulated, as the world's grid refresh asks of a body.
  void countStep() { ++m_UpdateCount; }
  // Placed at the offset from its parent (or the origin), unturned; the matrix goes to the world
  // one when the frame propagates it.
  void setLocalOffset(double x, double y, double z)
  {
    m_LocalMatrix = Mat4d::identity();
    m_LocalMatrix.m[3][0] = x;
    m_LocalMatrix.m[3][1] = y;
    m_LocalMatrix.m[3][2] = z;
  }
  // Every step a collision step.
  void collideEveryStep() { m_CollisionPeriod = 1; }
  // The body's shape is the test's.
  void setMainShape(Collision::CAnimatedObject* shape) { m_MainShape = shape; }
  // A ball of 1 m: one hit where the segment first comes within it (start-side point).
  std::uint16_t intersectRay(const SimulationSystem::Vec3d& a, const SimulationSystem::Vec3d& b,
                             SimulationSystem::SBodyContact* hits, std::int16_t capacity, std::int8_t) override
  {
    ++m_iRayTests;
    SimulationSystem::Vec3d c = getWorldPosition();
    SimulationSystem::Vec3d d = b - a;
    double t = Math::dot(c - a, d) / Math::dot(d, d);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    SimulationSystem::Vec3d p = a + d * t;
    if (capacity < 1 || Math::length(p - c) > 1.0)
      return 0;
    hits[0] = SimulationSystem::SBodyContact{};
    hits[0].m_Point = p;
    hits[0].m_Normal[1] = 1.0f;
    hits[0].m_pOther = this;
    return 1;
  }
  int m_iRayTests = 0;
};
} // namespace GridTest
