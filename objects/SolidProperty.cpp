/*
 * Steps a rigid body under gravity, contacts and outside forces. Forces and torques gather in two
 * sums through addForceAtPoint; simulate refreshes the mass properties when they are dirty, adds
 * the ground contacts, lets integrate turn the sums into motion and clear them, then seeds gravity
 * for the next step. A contact's force comes from a penalty part that grows with depth and an
 * impulse part that answers the closing speed, both built on the same contact terms. The stored
 * spin has the sense of F × r, so the cross products here are written in that order.
 */
#include "objects/SolidProperty.h"

#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/math/VectorMath.h"
#include "interfaces/mission/DBLandscape.h"
#include "objects/Damage.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// A resolved contact over this many g is a hard knock; over KNOCK_DAMAGE_G, closing faster than
// KNOCK_SPEED, it reaches the owner's damage.
constexpr float HARD_CONTACT_G = 30.0f;
constexpr float KNOCK_DAMAGE_G = 50.0f;
constexpr float KNOCK_SPEED = 1.0f;
constexpr float MIN_RESOLVED_FORCE = 0.001f;
constexpr float MAX_PENALTY_DEPTH = 2.0f;

using Mat3f = Math::Matrix<3, float>;
using Mat4d = Math::Matrix<4, double>;

// An attached child that adds its mass to the owner's.
struct SMassChild
{
  CPhysicsBody* m_pBody;
  float m_fMass;
  Vec3f m_Centre;   // in the owner's body frame
  Mat3f m_Rotation; // child axes in the owner's frame
};

// Walks the whole tree below the body. The owner's inverse is passed down unchanged, so
// grandchildren also land in the root owner's frame, and a child without shape or mass is skipped
// while its own children are still visited.
void collectMassChildren(CPhysicsBody& body, const Mat4d& ownerInverse, std::vector<SMassChild>& out)
{
  for (const auto& [child, link] : body.getChildren())
  {
    const float mass = child->getMass();
    if (child->getMainShape() && mass > 0.0f)
    {
      const Mat4d relative = Math::multiply(child->getWorldMatrix(), ownerInverse);
      const Vec3d centre = Math::transformPoint(Math::convert<double>(child->getCenterOfMass()), relative);
      out.push_back({child, mass, Math::convert<float>(centre), Math::convert<float>(Math::rotationPart(relative))});
    }
    collectMassChildren(*child, ownerInverse, out);
  }
}

Mat3f diagonal(const Vec3f& v)
{
  Mat3f m{};
  m.m[0][0] = v.x, m.m[1][1] = v.y, m.m[2][2] = v.z;
  return m;
}

// Rotation by angle |spin| × dt about spin, rows as the turn formula writes them.
Mat3f turn(const Vec3f& spin, float dt)
{
  const float rate = Math::length(spin);
  // With no spin the axis stays zero, the cosine is 1 and the matrix comes out as the identity.
  const Vec3f axis = rate > 0.0f ? spin / rate : spin;
  const float c = std::cos(rate * dt), s = std::sin(rate * dt), k = 1.0f - c;
  const float x = axis.x, y = axis.y, z = axis.z;
  Mat3f r;
  r.m[0][0] = k * x * x + c, r.m[0][1] = k * x * y - z * s, r.m[0][2] = k * x * z + y * s;
  r.m[1][0] = k * x * y + z * s, r.m[1][1] = k * y * y + c, r.m[1][2] = k * y * z - x * s;
  r.m[2][0] = k * x * z - y * s, r.m[2][1] = k * y * z + x * s, r.m[2][2] = k * z * z + c;
  return r;
}

// The part of the inverse mass that comes from turning: how readily the point at r gives way along
// d. A push through the centre gives 0; with a unit inverse inertia, r = (1,0,0) and d = (0,1,0)
// give 1.
float inverseMassTerm(const Mat3f& inverseInertia, const Vec3f& r, const Vec3f& d)
{
  return Math::dot(d, Math::cross(Math::multiply(Math::cross(r, d), inverseInertia), r));
}
} // namespace

// The terms both contact force computations share.
struct CSolidProperty::STerms
{
  // The contact normal, the owner's and the other surface's velocities, and the arm from the
  // centre of gravity to the point.
  Vec3f n, a, b, r;
  float vn;      // closing speed along n
  Vec3f tangent; // unit tangential relative velocity (zero when there is none)
  float slide;   // its speed
  float radius;
  float rebound, friction;
  float alongN; // inverse mass along n

  // Share of the relative velocity (b − a) that slides.
  float slideShare() const { return std::fabs(Math::dot(Math::normalizedVector3f(b - a), tangent)); }
};

bool CSolidProperty::init()
{
  // A cross-cast to the CPhysicsBody half of the same object; without one the defaults stay and
  // simulate does no more than store the step.
  m_pOwner = dynamic_cast<CPhysicsBody*>(this);
  if (!m_pOwner)
    return true;
  if (CFGREADER* config = m_pOwner->getConfig())
  {
    m_fRebound = config->GetVarFloat("Rebound", 0.1f);
    // This fallback applies when a configuration lacks the key; with no configuration at all the
    // member's initial 0.2 stays.
    m_fFriction = config->GetVarFloat("Friction", 0.5f);
    m_fMaxDeep = config->GetVarFloat("MaxDeep", 0.2f);
    m_fMass = config->GetVarFloat("mass", 50000.0f);
    // Children are added later, by updateMassProperties.
    m_fTotalMass = m_fMass;
    m_EnableFreeze = config->GetVarBoolean("EnableFreeze", true) ? 1 : 0;
    m_DynamicCog = config->GetVarBoolean("dynamiccog", false) ? 1 : 0;
    m_fInertiaScale = config->GetVarFloat("ik", 1.0f);
    m_fGravityK = config->GetVarFloat("GravityK", 1.0f);
    m_fStabSpin = config->GetVarFloat("StabSpin", 0.0f);
    m_fTLimit = config->GetVarFloat("tlimit", 200.0f);
    // Given in degrees per second and kept in radians: 90 becomes about 1.57. Zero means no limit.
    m_fSpinLimit = config->GetVarFloat("SpinLimit", 0.0f) * (1.0f / 180.0f) * float(M_PI);
    float cog[3] = {0.0f, 0.0f, 0.0f};
    config->GetVarFloatVector("cog", cog, 3);
    m_Cog = {cog[0], cog[1], cog[2]};
  }
  m_pLandscape = getWorldLandscape(m_pOwner->getWorld());
  return true;
}

void CSolidProperty::simulate(float dt)
{
  m_fStep = dt;
  if (!m_pOwner)
    return;
  const std::int32_t count = m_pOwner->getUpdateCount();
  // The count is tested first, so the dirty flag is not consumed before the mass can be computed.
  if (count > 1 && takeMassDirty())
    updateMassProperties();
  // Also sets the roughness command on steps 1, 9, 17 ...
  updateRoughness(count <= 2);
  if (m_EnableFreeze && (m_pOwner->isFrozen() || !m_pOwner->isEnabled()))
  {
    // A frozen body also loses the forces gathered so far, so they cannot throw it when it wakes.
    m_LinearVelocity = {};
    m_AngularVelocity = {};
    m_ForceSum = {};
    m_TorqueSum = {};
    return;
  }
  if (count > 1)
  {
    collectGroundContacts(dt);
    integrate(dt);
  }
  // Assigned after integrate has used the old sum, so forces added until the next step come on top
  // of the weight. Up to count 1 it also discards whatever force was gathered. A total mass of
  // 1000 with GravityK 1 gives −9800.
  m_ForceSum = {0.0f, m_fGravityK * -GRAVITY * m_fTotalMass, 0.0f};
}

void CSolidProperty::addForceAtPoint(const Vec3f& force, const Vec3d* point)
{
  if (Math::lengthSquared(force) < MIN_FORCE_SQUARED)
    return;
  m_ForceSum += force;
  if (!point)
    return;
  // F × r, the reverse of the usual order; swapping it would turn the body the wrong way for the
  // stored spin.
  Vec3f torque = Math::cross(force, Math::convert<float>(*point - m_Position));
  // The limit grows with mass and applies to each call's torque, not to the sum. With 200 and a
  // mass of 1000, a torque of 400000 is halved to 200000, while the force itself stays whole. Zero
  // or less switches it off.
  const float limit = m_fTLimit * m_fTotalMass;
  const float length = Math::length(torque);
  if (m_fTLimit > 0.0f && length > limit)
    torque *= limit / length;
  m_TorqueSum += torque;
}

// Reading clears the flag, so a change is acted on once.
bool CSolidProperty::takeMassDirty()
{
  const bool dirty = m_MassDirty != 0;
  m_MassDirty = 0;
  return dirty;
}

void CSolidProperty::collectGroundContacts(float dt)
{
  m_Contacts.clear();
  Collision::CAnimatedObject* model = m_pOwner ? m_pOwner->getMainShape() : nullptr;
  if (!model || !m_pLandscape)
    return;
  const Vec3d centre =
    Math::transformPoint(Math::convert<double>(m_pOwner->getShapeCenter(0)), m_pOwner->getWorldMatrix());
  // Contacts are generated only when the centre's height above the ground is within the bounding
  // radius.
  const double ground = m_pLandscape->getHeight(centre.x, centre.z, nullptr, GROUND_QUERY);
  if (centre.y - ground > model->getBoundingRadius())
    return;
  generateContacts(dt, m_Contacts);
  float weight = 0.0f;
  for (const SSolidContact& contact : m_Contacts)
    weight += Math::length(contact.m_Force);
  // Keeps addContactForce from dividing by zero when no contact carries a force.
  if (weight <= MIN_CONTACT_WEIGHT)
    return;
  for (const SSolidContact& contact : m_Contacts)
    addContactForce(contact, weight);
}

// Scales each force by its share of the total, so many contact points do not multiply the push:
// forces of 3 and 1 go in as 2.25 and 0.25, and four equal ones add up to just one of them. The
// total weight must be above zero.
void CSolidProperty::addContactForce(const SSolidContact& contact, float totalWeight)
{
  addForceAtPoint(contact.m_Force * (Math::length(contact.m_Force) / totalWeight), &contact.m_Point);
}

bool CSolidProperty::resolveContact(SSolidContact& contact)
{
  // A force already filled in is kept, so resolving a contact again does not recompute it.
  if (Math::length(contact.m_Force) < MIN_RESOLVED_FORCE)
  {
    const STerms terms = contactTerms(contact);
    contact.m_Force = penaltyForce(terms, contact, true) + impulse(terms, contact, true) * IMPULSE_RATE;
  }
  const float force = Math::length(contact.m_Force);
  // The sign is opposite to the terms' vn, but only the size is tested. A strong force at a slow
  // approach, as when resting under load, causes no damage.
  const float closing = Math::dot(contact.m_OtherVelocity - contact.m_Velocity, contact.m_Normal);
  if (force > KNOCK_DAMAGE_G * m_fTotalMass && std::fabs(closing) > KNOCK_SPEED)
    onCollisionDamage(contact);
  return force / m_fTotalMass > HARD_CONTACT_G;
}

bool CSolidProperty::applyAirscrewContact(const SBodyContact& contact, bool tangential)
{
  SSolidContact solid = solidContactOf(contact);
  // Replaces the force copied from the record. No penalty part is added, and the result goes into
  // the sums whole, without a share of a total weight.
  solid.m_Force = impulse(contactTerms(solid), solid, tangential) * IMPULSE_RATE;
  addForceAtPoint(solid.m_Force, &solid.m_Point);
  return Math::length(solid.m_Force) > HARD_CONTACT_G * m_fTotalMass;
}

// Flags and materials keep their zero defaults, so FULL_WEIGHT is not set on the result.
SSolidContact solidContactOf(const SBodyContact& contact)
{
  SSolidContact solid;
  solid.m_Point = contact.m_Point;
  solid.m_Normal = contact.m_Normal;
  solid.m_fDepth = contact.m_fDepth;
  solid.m_Velocity = contact.m_Velocity;
  solid.m_OtherVelocity = contact.m_OtherVelocity;
  solid.m_pOther = contact.m_pOther;
  solid.m_Force = contact.m_Impulse;
  return solid;
}

void CSolidProperty::onCollisionDamage(const SSolidContact& contact)
{
  CDamage* damage = m_pOwner ? m_pOwner->getDamage() : nullptr;
  if (!damage)
    return;
  SBodyContact record;
  record.m_Point = contact.m_Point;
  record.m_Normal = contact.m_Normal;
  record.m_fDepth = contact.m_fDepth;
  record.m_iFlags = contact.m_Flags;
  record.m_Velocity = contact.m_Velocity;
  record.m_OtherVelocity = contact.m_OtherVelocity;
  record.m_pOther = contact.m_pOther;
  record.m_Impulse = contact.m_Force;
  damage->processCollision(record);
}

// Adds up how easily both bodies give way at the point. Two bodies of 1000 meeting centre to
// centre give 0.001 + 0.001 = 0.002; the ground and static objects add nothing and so act as
// immovable. The owner's total mass must not be zero.
float CSolidProperty::effectiveInverseMass(const SSolidContact& contact, const Vec3f& direction) const
{
  const Vec3f r = Math::convert<float>(contact.m_Point - m_Position);
  float k = 1.0f / m_fTotalMass + inverseMassTerm(m_WorldInverseInertia, r, direction);
  CPhysicsBody* other = contact.m_pOther;
  if (!other || other->getObjectType() == GOT_STATIC)
    return k;
  // A replica is read through its CPhysicsBody values even when it has a rigid state.
  const auto* solid = other->isNetworkReplica() ? nullptr : dynamic_cast<const CSolidProperty*>(other);
  // A replica's state may carry no mass yet: it adds no give.
  const float mass = solid ? solid->m_fTotalMass : other->getMass();
  if (mass > 0.0f)
    k += 1.0f / mass;
  const Vec3d centre = Math::transformPoint(Math::convert<double>(other->getCenterOfMass()), other->getWorldMatrix());
  const Mat3f& inverse = solid ? solid->m_WorldInverseInertia : other->getWorldInverseInertia();
  return k + inverseMassTerm(inverse, Math::convert<float>(contact.m_Point - centre), direction);
}

CSolidProperty::STerms CSolidProperty::contactTerms(const SSolidContact& contact) const
{
  STerms t;
  t.n = contact.m_Normal;
  t.a = contact.m_Velocity;
  t.b = contact.m_OtherVelocity;
  t.r = Math::convert<float>(contact.m_Point - m_Position);
  t.vn = Math::dot(t.a - t.b, t.n);
  // Adding n × vn takes the normal part out of b − a. With n = (0,−1,0), a = (3,−2,0) and b at
  // rest, vn is 2 and the rest is (−3,0,0): it points against the owner's slide, so friction along
  // it brakes.
  const Vec3f tangential = (t.b - t.a) + t.n * t.vn;
  t.slide = Math::length(tangential);
  t.tangent = t.slide > 0.0f ? tangential / t.slide : tangential;
  CPhysicsBody* other = contact.m_pOther;
  t.radius = m_pOwner ? m_pOwner->getShapeRadius(0) : 0.5f;
  if (other && other->getObjectType() != GOT_STATIC)
    t.radius = std::min(t.radius, other->getShapeRadius(0));
  float coefficients[2] = {m_fRebound, m_fFriction};
  if (m_pOwner)
    m_pOwner->getContactCoefficients(coefficients);
  t.rebound = coefficients[0];
  t.friction = coefficients[1];
  if (other)
  {
    // Prefilled with the pair so far, so a body that writes nothing leaves the result unchanged.
    // Only rebound is combined, the lower value winning; friction stays the owner's.
    float theirs[2] = {t.rebound, t.friction};
    other->getContactCoefficients(theirs);
    t.rebound = std::min(t.rebound, theirs[0]);
  }
  t.alongN = effectiveInverseMass(contact, t.n);
  return t;
}

Vec3f CSolidProperty::computePenaltyForce(const SSolidContact& contact, bool friction) const
{
  return penaltyForce(contactTerms(contact), contact, friction);
}

Vec3f CSolidProperty::computeImpulse(const SSolidContact& contact, bool friction) const
{
  return impulse(contactTerms(contact), contact, friction);
}

Vec3f CSolidProperty::penaltyForce(const STerms& t, const SSolidContact& contact, bool friction) const
{
  // Fades the spring out as the normal speed grows and leaves fast contacts to the impulse: with
  // radius 2, a speed of 1 gives 0.75 and a speed of 4 gives 0.
  float weight = std::max(0.0f, 1.0f - std::fabs(t.vn) * 0.5f / t.radius);
  if (contact.m_Flags & SSolidContact::FULL_WEIGHT)
    weight = 1.0f;
  if (weight <= 0.01f)
    return {};
  // Dividing by the inverse mass makes the stiffness follow the mass. For 1000 on the ground under
  // its centre, with MaxDeep 0.2 and GravityK 1, it is 392000 per metre, so a single contact
  // carries the weight of 9800 at a depth of 0.025.
  float perMetre = PENALTY_WEIGHTS * GRAVITY * m_fGravityK / (t.alongN * m_fMaxDeep);
  // A negative rebound softens the spring: −0.5 leaves a quarter of it, −1 or less nothing.
  if (t.rebound < 0.0f)
  {
    const float soft = std::clamp(t.rebound + 1.0f, 0.0f, 1.0f);
    perMetre *= soft * soft;
  }
  const float load = std::min(contact.m_fDepth, MAX_PENALTY_DEPTH) * perMetre * weight;
  Vec3f force = -t.n * load;
  if (friction)
  {
    // Below speed 1 friction shrinks with the slide, so it does not jerk a body at rest; above, it
    // falls off slowly, to half at speed 32.
    const float q = t.slide < 1.0f ? std::max(t.slide, 0.0f) : std::pow(t.slide, -0.2f);
    force += t.tangent * (t.slideShare() * t.friction * load * q);
  }
  return force;
}

Vec3f CSolidProperty::impulse(const STerms& t, const SSolidContact& contact, bool friction) const
{
  const float catchUp = std::clamp(1.0f - std::fabs(t.vn) * 5.0f / t.radius, 0.0f, 1.0f);
  float rebound = t.rebound;
  float vn = t.vn;
  bool slides = friction && t.friction > 0.0f;
  if (vn < 0.0f)
  {
    // Leaving slowly: a small pull back keeps the contact; restitution plays no part.
    rebound = 0.0f;
    // The pull fades with speed: with radius 2, leaving at 0.1 counts as 0.0375, and from 0.4 on
    // as nothing.
    vn *= catchUp * 0.5f;
    slides = false;
  }
  if (vn == 0.0f)
    return {};
  // The impulse that stops the approach plus the rebound: a closing speed of 2, rebound 0.1 and
  // inverse mass 0.001 give 2200.
  const float normal = (rebound + 1.0f) * vn / t.alongN;
  float along = 0.0f;
  if (slides)
  {
    const float wanted = std::pow(t.slide + 1.0f, -0.2f) * normal * t.friction * t.slideShare() *
                         std::clamp(t.slide * 0.5f, 0.0f, 1.0f);
    // Capped at the impulse that would just stop the slide, so friction cannot reverse it.
    along = std::min(wanted, t.slide / effectiveInverseMass(contact, t.tangent));
  }
  return -t.n * normal + t.tangent * along;
}

void CSolidProperty::updateMassProperties()
{
  Collision::CAnimatedObject* model = m_pOwner ? m_pOwner->getMainShape() : nullptr;
  if (!model)
  {
    // Without a shape only its own mass is known (a store's load changes it).
    m_fTotalMass = m_fMass;
    return;
  }
  model->calcMassProperties();
  const Collision::SMassProperties& own = model->getMassProperties();

  // Workers step solid bodies in parallel: each thread reuses a list of its own.
  thread_local std::vector<SMassChild> t_Children;
  // The list outlives the call and still holds the previous body's children.
  t_Children.clear();
  Mat4d ownerInverse = Mat4d::identity();
  _3DMath::matrixInverse(m_pOwner->getWorldMatrix(), ownerInverse);
  collectMassChildren(*m_pOwner, ownerInverse, t_Children);

  float childMass = 0.0f;
  Vec3f weighted{};
  for (const SMassChild& child : t_Children)
  {
    childMass += child.m_fMass;
    weighted += child.m_Centre * child.m_fMass;
  }
  m_fTotalMass = m_fMass + childMass;
  if (m_DynamicCog)
  {
    // Mean of the centres weighted by mass: 1000 at 0 and a child of 1000 at x = 2 give x = 1.
    // Without the dynamic option the configured offset stays, whatever is attached.
    Vec3f cog = own.m_Centre * m_fMass + weighted;
    if (m_fTotalMass != 0.0f)
      cog = cog / m_fTotalMass;
    // The body origin stays where it is.
    m_Position += Math::convert<double>(Math::transformVector(cog - m_Cog, m_Orientation));
    // Must follow the shift of the position, which needs the old offset.
    m_Cog = cog;
  }

  Mat3f inertia = own.m_Inertia;
  // Moves the tensor to the body's centre of gravity with the model's own mass, so it has to come
  // before the scaling to the configured one.
  Collision::shiftInertiaTensor(inertia, own.m_fMass, m_Cog - own.m_Centre);
  // A model without volume has no inertia to scale.
  if (own.m_fMass > 0.0f)
  {
    const float scale = m_fInertiaScale * m_fMass / own.m_fMass;
    for (auto& row : inertia.m)
      for (float& value : row)
        value *= scale;
  }
  for (const SMassChild& child : t_Children)
  {
    // Turns the child's diagonal tensor into the owner's axes; the shift below then adds its
    // distance from the centre.
    Mat3f part = Math::multiply(Math::multiply(Math::transpose(child.m_Rotation), diagonal(child.m_pBody->getInertia())),
                                child.m_Rotation);
    Collision::shiftInertiaTensor(part, child.m_fMass, child.m_Centre - m_Cog);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        inertia.m[i][j] += part.m[i][j];
  }
  // The world-space inverse is not touched here; integrate rebuilds it at its end.
  m_Inertia = inertia;
  // A singular tensor keeps the inverse it had.
  _3DMath::matrixInverse(inertia, m_InverseInertia);
}

void CSolidProperty::integrate(float dt)
{
  // Velocity goes first and the position uses the new one: falling from rest for 0.02 s gives
  // −0.196, then −0.00392.
  m_LinearVelocity += m_ForceSum * (dt / m_fTotalMass);
  m_Position += Math::convert<double>(m_LinearVelocity) * double(dt);

  const Vec3f oldSpin = m_AngularVelocity;
  // Uses the world inverse left by the previous step, which matches the orientation before this
  // turn.
  m_AngularVelocity += Math::multiply(m_TorqueSum, m_WorldInverseInertia) * dt;
  const float rate = Math::length(m_AngularVelocity);
  if (m_fSpinLimit > 0.0f && rate > m_fSpinLimit)
    m_AngularVelocity *= m_fSpinLimit / rate;
  m_Orientation = Math::multiply(m_Orientation, turn(m_AngularVelocity, dt));

  // Stops a small spin that flips back and forth between steps. With StabSpin 0.1, going from 0.5
  // to −0.45 passes all the tests: the signs differ, both stay under 0.7 and their sum is 0.05.
  if (m_fStabSpin > 0.0f && Math::dot(m_AngularVelocity, oldSpin) < 0.0f &&
      std::max(Math::length(m_AngularVelocity), Math::length(oldSpin)) < 7.0f * m_fStabSpin &&
      Math::length(m_AngularVelocity + oldSpin) < m_fStabSpin)
    m_AngularVelocity = {};

  if (Math::length(m_LinearVelocity) < SLOW_SPEED)
    m_LinearVelocity *= SLOW_DAMPING;
  if (Math::length(m_LinearVelocity) < SLOW_SPEED)
    m_AngularVelocity *= SLOW_DAMPING;
  else if (m_fStabSpin > 0.0f)
    m_AngularVelocity *= std::clamp(Math::length(m_AngularVelocity) / m_fStabSpin, 0.0f, 1.0f) * 0.029f + 0.97f;

  m_ForceSum = {};
  m_TorqueSum = {};
  // Rebuilt from the new orientation for the contacts and torques that come before the next
  // integration.
  m_WorldInverseInertia = Math::multiply(Math::multiply(Math::transpose(m_Orientation), m_InverseInertia), m_Orientation);
}

// Row 3 is taken as the centre of gravity, whereas getTransform returns the model origin. Feeding
// one into the other moves the body by its turned offset unless that is zero.
void CSolidProperty::setTransform(const Mat4d& transform)
{
  m_Position = transform.getRow3(3);
  m_Orientation = Math::convert<float>(Math::rotationPart(transform));
}

Mat4d CSolidProperty::getTransform() const
{
  Mat4d transform = Mat4d::identity();
  for (int row = 0; row < 3; ++row)
    transform.setRow3(row, Math::convert<double>(m_Orientation.getRow3(row)));
  transform.setRow3(3, m_Position - Math::convert<double>(Math::transformVector(m_Cog, m_Orientation)));
  return transform;
}

Vec3f CSolidProperty::getVelocityAt(const Vec3d& point) const
{
  // r × spin, because the stored spin is reversed: a right-handed turn of 1 about y is kept as
  // (0,−1,0) and moves a point at (1,0,0) by (0,0,−1).
  return m_LinearVelocity + Math::cross(Math::convert<float>(point - m_Position), m_AngularVelocity);
}
} // namespace SimulationSystem
