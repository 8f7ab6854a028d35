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
  CPlacedBody(std::int32_t gid, SimulationSystem::IObjectWorld* world, double x = 0, double z = 0)
    : CPhysicsBody(gid, 0, world, SimulationSystem::GOT_TRASH)
  {
    moveTo(x, z);
  }
  void moveTo(double x, double z)
  {
    m_WorldMatrix.m[3][0] = x;
    m_WorldMatrix.m[3][2] = z;
  }
};
} // namespace GridTest
