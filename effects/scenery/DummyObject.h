#pragma once
// A bare physics body that opens no network channels.
#include "objects/PhysicsBody.h"

namespace SimulationSystem
{
class CDummyObject : public CPhysicsBody
{
public:
  CDummyObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  void initNetChannels() override {}
};
} // namespace SimulationSystem
