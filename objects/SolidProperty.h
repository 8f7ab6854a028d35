#pragma once
// Rigid-body dynamics of the solid world bodies that move on their own instead of a flight
// model: mass properties with the attached children, ground contacts turned into penalty forces
// and impulses, and a semi-implicit step. The owner derives from CPhysicsBody and from this.
#include "objects/BodyContact.h"
#include "objects/DistortedHeightProperty.h"
#include "interfaces/math/Matrix.h"

#include <cstdint>
#include <vector>

namespace SimulationSystem
{
// One contact of the owner with the ground or another body.
struct SSolidContact
{
  static constexpr std::uint8_t FULL_WEIGHT = 1;

  Vec3d m_Point{};
  Vec3f m_Normal{}; // a contact force pushes the body along −normal
  float m_fDepth = 0.0f;
  std::uint8_t m_Flags = 0;
  Vec3f m_Velocity{};      // of the owner at the point
  Vec3f m_OtherVelocity{}; // of the other surface at the point
  std::uint64_t m_OwnMaterial = 0;
  std::uint64_t m_OtherMaterial = 0;
  CPhysicsBody* m_pOther = nullptr; // null for the ground
  Vec3f m_Force{};
  std::uint8_t m_Extra[12] = {};
};

// The world's contact record as a solid contact; its impulse becomes the contact's force.
SSolidContact solidContactOf(const SBodyContact& contact);

class CSolidProperty : public CDistortedHeightProperty
{
public:
  static constexpr float GRAVITY = 9.8f;
  // Forces of contacts that weigh less than this in all are dropped.
  static constexpr float MIN_CONTACT_WEIGHT = 1e-4f;
  static constexpr float MIN_FORCE_SQUARED = 1e-4f;
  // A resolved contact force stands for this many impulses per second.
  static constexpr float IMPULSE_RATE = 50.0f;
  // Penalty force per unit weight at the depth MaxDeep.
  static constexpr float PENALTY_WEIGHTS = 8.0f;
  static constexpr float SLOW_SPEED = 1.5f;
  static constexpr float SLOW_DAMPING = 0.998f;
  static constexpr unsigned GROUND_QUERY = 0x301;

  // CPhysicsBody has simulate, init and deinit too: owners call these by their qualified names.
  // Reads the keys of the owner's configuration; the owner calls it after its own init.
  virtual bool init();
  virtual bool deinit() { return true; }
  void simulate(float dt);
  // point null: through the centre of gravity.
  void addForceAtPoint(const Vec3f& force, const Vec3d* point);
  virtual bool takeMassDirty();
  // The owner's contact generators append their contacts.
  virtual void generateContacts(float dt, std::vector<SSolidContact>& contacts) {}
  virtual void collectGroundContacts(float dt);
  // Fills the force of a contact that has none; true when it is a hard knock (over 30 g).
  virtual bool resolveContact(SSolidContact& contact);
  virtual void addContactForce(const SSolidContact& contact, float totalWeight);
  // An airscrew strikes the body at the contact: the impulse that stops the blade's approach (with
  // its sliding part when tangential) goes in as a force over the step. Whether it is a hard knock,
  // one that sets the body spinning violently.
  bool applyAirscrewContact(const SBodyContact& contact, bool tangential);
  // A hard contact goes to the owner's damage component, the contact force as its impulse.
  virtual void onCollisionDamage(const SSolidContact& contact);

  Vec3f computePenaltyForce(const SSolidContact& contact, bool friction) const;
  Vec3f computeImpulse(const SSolidContact& contact, bool friction) const;
  void updateMassProperties();
  void integrate(float dt);

  void setTransform(const Math::Matrix<4, double>& transform);
  // The body origin's transform: the centre of gravity less its offset.
  Math::Matrix<4, double> getTransform() const;
  void setPosition(const Vec3d& position) { m_Position = position; }
  void setLinearVelocity(const Vec3f& velocity) { m_LinearVelocity = velocity; }
  // The configured mass; the mass properties follow at the next step or update.
  void setMass(float mass)
  {
    m_fMass = mass;
    m_MassDirty = 1;
  }
  // In the sense of getSpin.
  void setSpin(const Vec3f& spin) { m_AngularVelocity = spin; }
  void setTLimit(float limit) { m_fTLimit = limit; }
  void setSpinLimit(float limit) { m_fSpinLimit = limit; }
  // Velocity of a world point of the body.
  Vec3f getVelocityAt(const Vec3d& point) const;
  // Turn rate in world axes, right-handed.
  Vec3f getWorldSpin() const { return -m_AngularVelocity; }

  const std::vector<SSolidContact>& getContactList() const { return m_Contacts; }
  const Vec3d& getCogPosition() const { return m_Position; }
  const Vec3f& getLinearVelocity() const { return m_LinearVelocity; }
  // In the sense of the torque sums (see m_AngularVelocity).
  const Vec3f& getSpin() const { return m_AngularVelocity; }
  const Vec3f& getForceSum() const { return m_ForceSum; }
  const Vec3f& getTorqueSum() const { return m_TorqueSum; }
  const Math::Matrix<3, float>& getOrientation() const { return m_Orientation; }
  const Math::Matrix<3, float>& getInertiaTensor() const { return m_Inertia; }
  const Math::Matrix<3, float>& getWorldInverseInertiaTensor() const { return m_WorldInverseInertia; }
  const Vec3f& getCogOffset() const { return m_Cog; }
  float getTotalMass() const { return m_fTotalMass; }
  float getConfiguredMass() const { return m_fMass; }
  float getRebound() const { return m_fRebound; }
  float getFriction() const { return m_fFriction; }
  float getMaxDeep() const { return m_fMaxDeep; }
  float getGravityK() const { return m_fGravityK; }
  float getStabSpin() const { return m_fStabSpin; }
  float getTLimit() const { return m_fTLimit; }
  float getSpinLimit() const { return m_fSpinLimit; }
  float getInertiaScale() const { return m_fInertiaScale; }
  bool isFreezeEnabled() const { return m_EnableFreeze != 0; }
  bool hasDynamicCog() const { return m_DynamicCog != 0; }

private:
  struct STerms;
  STerms contactTerms(const SSolidContact& contact) const;
  Vec3f penaltyForce(const STerms& terms, const SSolidContact& contact, bool friction) const;
  Vec3f impulse(const STerms& terms, const SSolidContact& contact, bool friction) const;
  // Inverse mass of the contact along a unit direction, of both bodies.
  float effectiveInverseMass(const SSolidContact& contact, const Vec3f& direction) const;

  std::vector<SSolidContact> m_Contacts;
  std::uint8_t m_EnableFreeze = 1;
  std::uint8_t m_MassDirty = 1;
  std::uint8_t m_DynamicCog = 0;
  Vec3f m_Cog{};
  Math::Matrix<3, float> m_InverseInertia = Math::Matrix<3, float>::identity();
  Math::Matrix<3, float> m_Inertia = Math::Matrix<3, float>::identity();
  float m_fTotalMass = 50000.0f;
  Math::Matrix<3, float> m_WorldInverseInertia = Math::Matrix<3, float>::identity();
  // Rows: the body axes in world coordinates.
  Math::Matrix<3, float> m_Orientation = Math::Matrix<3, float>::identity();
  Vec3d m_Position{}; // of the centre of gravity
  Vec3f m_LinearVelocity{};
  // Kept in the sense of the torque F × r that the forces add: the opposite of the right-handed
  // turn rate (getWorldSpin); the rotation step turns the axes accordingly.
  Vec3f m_AngularVelocity{};
  Vec3f m_ForceSum{};
  Vec3f m_TorqueSum{};
  float m_fStep = 0.0f;
  float m_fInertiaScale = 1.0f;
  float m_fMaxDeep = 0.2f;
  float m_fGravityK = 1.0f;
  float m_fStabSpin = 0.0f;
  float m_fTLimit = 200.0f;
  float m_fSpinLimit = 0.0f;
  float m_fMass = 50000.0f;
  float m_fFriction = 0.2f;
  float m_fRebound = 0.1f;
};
} // namespace SimulationSystem
