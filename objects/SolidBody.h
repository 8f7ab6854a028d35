#pragma once
// A world body moved by its own rigid state: the body's life cycle and step run the solid
// property, and the body's state queries are answered from the rigid state. Debris and rope
// nodes derive from it.
#include "objects/PhysicsBody.h"
#include "objects/SolidProperty.h"

namespace SimulationSystem
{
class CSolidBody : public CPhysicsBody, public CSolidProperty
{
public:
  // Replicated control state of a solid body; a plain physics body starts at −98.
  static constexpr std::int32_t SOLID_CONTROL_STATE = -97;

  CSolidBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType);
  ~CSolidBody() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  // Overrides the solid property's deinit as well: one release for both.
  bool deinit() override;
  // From the first update on, the point is the model origin; before it, the centre of mass.
  bool setPosition(double x, double y, double z) override;
  using CSolidProperty::setPosition;
  void simulate(float step) override;
  void getWorldState(SWorldState& state) override;
  bool collisionByAirscrew(const SBodyContact& contact) override { return applyAirscrewContact(contact, true); }
  // Recorded for the rest test, then the contact's force by its share of the pair's.
  void recordCollisionWith(const SBodyContact& contact, float totalWeight) override;
  void setInitialVelocity(const Vec3f& velocity) override { setLinearVelocity(velocity); }
  // Only the second angle, the heading, turns the body.
  void setOrientation(float a, float heading, float c) override;
  using CPhysicsBody::setOrientation;
  void getContactCoefficients(float* out) const override;
  using CPhysicsBody::getContactCoefficients;
  void translate(const Vec3f& offset) override;
};

// The world state of a rigid state: position of the centre of mass, orientation, velocities,
// mass properties. Turn rates are reported right-handed (the property keeps them the other way).
void fillSolidWorldState(const CSolidProperty& solid, SWorldState& state);
// The centre of mass of a body whose model origin goes to the point.
Vec3d solidCentreFor(const CPhysicsBody& body, const Vec3d& origin);
// Rebound and friction of the rigid state into the pair, when there is one.
void getSolidContactPair(const CSolidProperty& solid, float* out);
// The force of one of a pair's contacts by its share of their total weight; none without weight.
void addWeightedContact(CSolidProperty& solid, const SBodyContact& contact, float totalWeight);
// Shifts the rigid state of a body that is not a replica.
void translateSolid(const CPhysicsBody& body, CSolidProperty& solid, const Vec3f& offset);
// Turns the rigid state to the heading alone (radians about the vertical), in place.
void setSolidHeading(CSolidProperty& solid, float heading);
} // namespace SimulationSystem
