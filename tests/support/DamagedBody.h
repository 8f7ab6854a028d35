#pragma once
// A plain body with a damage part from its configuration, as the world's factory makes it.
#include "objects/Damage.h"
#include "objects/PhysicsBody.h"

#include <cstdint>

namespace TestSupport
{
class CDamagedBody : public SimulationSystem::CPhysicsBody, public SimulationSystem::CDamage
{
public:
  CDamagedBody(std::int32_t gid, std::uint32_t typeId, SimulationSystem::IObjectWorld* world)
    : CPhysicsBody(gid, typeId, world, 0)
  {
  }
  bool init(CFGREADER* config, const SimulationSystem::SObjectAttr* attr) override
  {
    return CPhysicsBody::init(config, attr) && initFromConfig(config, this);
  }
  bool deinit() override
  {
    CDamage::deinit();
    return CPhysicsBody::deinit();
  }
  SimulationSystem::CDamage* getDamage() override { return this; }
};
} // namespace TestSupport
