#pragma once
// A body at a place and step count that its user sets, for the terrain's queries.
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

#include <vector>

namespace TerrainTest
{
using namespace SimulationSystem;

// A body whose place and step count the test sets.
class CProbeBody : public CPhysicsBody
{
public:
  CProbeBody(std::int32_t gid, std::int32_t updateCount, IObjectWorld* world = nullptr)
    : CPhysicsBody(gid, 0, world, GOT_VEHICLE)
  {
    m_UpdateCount = updateCount;
  }
  void place(const Vec3d& at)
  {
    Math::Matrix<4, double> matrix = Math::Matrix<4, double>::identity();
    matrix.m[3][0] = at.x;
    matrix.m[3][1] = at.y;
    matrix.m[3][2] = at.z;
    setLocalMatrix(matrix);
    propagateWorldMatrix(nullptr);
    ++m_StateCounter;
    ++m_UpdateCount;
  }
  void setUpdateCount(std::int32_t count) { m_UpdateCount = count; }
  // The contacts the world's collision step hands the body.
  bool handleContact(const SBodyContact& contact, int) override
  {
    m_Handled.push_back(contact);
    return false;
  }

  std::vector<SBodyContact> m_Handled;
};
} // namespace TerrainTest
