#pragma once
// A controllable body moved by its own rigid state: the bindings of the solid body over a
// controllable body instead of a plain one.
#include "objects/Controlled.h"
#include "objects/SolidProperty.h"

namespace SimulationSystem
{
class CSolidControlled : public CControlled, public CSolidProperty
{
public:
  CSolidControlled(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType);
  ~CSolidControlled() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  // Overrides the solid property's deinit as well.
  bool deinit() override;
  bool setPosition(double x, double y, double z) override;
  using CSolidProperty::setPosition;
  void simulate(float step) override;
  void getWorldState(SWorldState& state) override;
  bool collisionByAirscrew(const SBodyContact& contact) override { return applyAirscrewContact(contact, true); }
  void recordCollisionWith(const SBodyContact& contact, float totalWeight) override;
  void setInitialVelocity(const Vec3f& velocity) override { setLinearVelocity(velocity); }
  void setOrientation(float a, float heading, float c) override;
  using CPhysicsBody::setOrientation;
  void getContactCoefficients(float* out) const override;
  using CPhysicsBody::getContactCoefficients;
  void translate(const Vec3f& offset) override;
};
} // namespace SimulationSystem
