/*
 * Moves a released store as a rigid body in wind and ground contact. While it hangs on a parent,
 * simulate runs the plain body step; once free, windStep first adds drag and damps the spin, then
 * the body and the solid property step. Ground contacts come from the collision shape or, without
 * one, from a single sphere contact that passes through onGroundContact and resolveContact, where
 * derived stores can step in. launch and setFlightState set the free state, and both the body and
 * the solid must be told of a new position.
 */
#include "effects/ordnance/SolidAttachedObject.h"

#include "effects/batch/ProjectileKeys.h"
#include "interfaces/common/CfgReader.h"
#include "objects/GameObjectTypes.h"
#include "objects/RotationHelpers.h"

#include <cmath>

namespace SimulationSystem
{
float solidStoreSpinDamping(float spinSquared)
{
  if (spinSquared > 1.0f)
    return 0.98f;
  if (spinSquared > 0.2f)
    return 0.99f;
  if (spinSquared > 0.02f)
    return 0.999f;
  return 1.0f;
}

CSolidAttachedObject::CSolidAttachedObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CSolidAttachedObject(gid, typeId, world, GOT_AMMO)
{
}

CSolidAttachedObject::CSolidAttachedObject(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world,
                                           std::int32_t kind)
  : CAttachedObject(gid, typeId, world, kind)
{
  m_ContactMask = SOLID_STORE_CONTACT_MASK;
}

bool CSolidAttachedObject::init(CFGREADER* config, const SObjectAttr* attr)
{
  bindWindForce(this);
  CWindForce::readConfig(config);
  // The solid property reads its keys whether or not the store's own init went through.
  bool ok = CAttachedObject::init(config, attr);
  m_pSolidLandscape = getWorldLandscape(getWorld());
  CSolidProperty::init();
  if (!ok || !config)
    return false;
  m_DragLaw = readDragLaw(*config);
  float cp[3] = {};
  // Without a "Cp" value the centre of pressure stays at the body's origin. It is in body
  // coordinates; windStep transforms it.
  if (config->GetVarFloatVector("Cp", cp, 3))
    m_vCp = Vec3d{cp[0], cp[1], cp[2]};
  return true;
}

bool CSolidAttachedObject::deinit()
{
  CSolidProperty::deinit();
  return CAttachedObject::deinit();
}

bool CSolidAttachedObject::setPosition(double x, double y, double z)
{
  CSolidProperty::setPosition(Vec3d{x, y, z});
  return CAttachedObject::setPosition(x, y, z);
}

void CSolidAttachedObject::setOrientation(float, float heading, float)
{
  Math::Matrix<4, double> transform = getTransform();
  // The position is saved and put back, so the turn does not move the store. Any pitch and bank it
  // had are dropped.
  const Vec3d at = transform.getRow3(3);
  transform.makeRotationY(double(heading));
  transform.setRow3(3, at);
  setTransform(transform);
}

void CSolidAttachedObject::setSolidVelocity(const Vec3d& velocity)
{
  setLinearVelocity(Vec3f{float(velocity.x), float(velocity.y), float(velocity.z)});
}

void CSolidAttachedObject::keepAwake()
{
  const std::int32_t count = getUpdateCount();
  // A negative end means the window has not opened. If the first call comes at count 1000, the end
  // is 1300 and counts 1000 to 1299 can wake the store; later calls do not move the end.
  if (m_iWakeEnd < 0)
    m_iWakeEnd = count + WAKE_STEPS;
  if (count < m_iWakeEnd && (isFrozen() || !isEnabled()))
    unfreeze();
}

float CSolidAttachedObject::dragCoefficient(double mach) const
{
  return float(TVK::dragOf(m_DragLaw, mach));
}

void CSolidAttachedObject::windStep(float step)
{
  // Must come before the wind velocity is read, so that the drag uses this step's wind.
  CWindForce::update(step);
  const Vec3d r = Math::convert<double>(getLinearVelocity()) - getWindVelocity();
  const double speed = Math::length(r);
  const double radius = getShapeRadius(0);
  // With radius 0.2, a coefficient of 0.5 and 100 m/s through the air: 1.9242256 × 0.04 × 0.5 ×
  // 10000, about 385, at a Mach number of about 0.29.
  const double force = DRAG_FACTOR * radius * radius * dragCoefficient(speed * INVERSE_SOUND_SPEED) * speed * speed;
  // In still relative air the zero vector is kept, as dividing by the speed would give NaN.
  const Vec3d direction = speed > 0.0 ? r / speed : r;
  const Vec3d at = Math::transformPoint(m_vCp, getTransform());
  addForceAtPoint(Math::convert<float>(direction * -force), &at);
  const Vec3f spin = getSpin();
  setSpin(spin * solidStoreSpinDamping(Math::lengthSquared(spin)));
}

void CSolidAttachedObject::collectGroundContacts(float dt)
{
  if (getMainShape())
  {
    CSolidProperty::collectGroundContacts(dt);
    return;
  }
  std::vector<SSolidContact> contacts;
  generateContacts(dt, contacts);
  float weight = 0.0f;
  // The total is needed before the first contact is applied, hence two passes. A contact whose
  // force resolveContact has cleared adds no weight.
  for (const SSolidContact& contact : contacts)
    weight += Math::length(contact.m_Force);
  if (weight <= MIN_CONTACT_WEIGHT)
    return;
  for (const SSolidContact& contact : contacts)
    addContactForce(contact, weight);
}

void CSolidAttachedObject::generateContacts(float, std::vector<SSolidContact>& contacts)
{
  if (getMainShape() || !getLandscape())
    return;
  const Vec3d centre = getCogPosition();
  const double radius = getShapeRadius(0);
  float normal[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  // The up vector set above stands as the normal if the query leaves it unwritten.
  const double ground = getHeight(centre.x, centre.z, 0.0, normal, GROUND_QUERY);
  if (ground <= centre.y - radius)
    return;
  SSolidContact contact;
  contact.m_Point = Vec3d{centre.x, centre.y - radius, centre.z};
  contact.m_Normal = {-normal[0], -normal[1], -normal[2]};
  // Depth of the sphere's lowest point under the ground: centre at 0.3, radius 0.5 and ground at 0
  // give 0.2. The contact normal is the ground's turned round, so it points into the ground.
  contact.m_fDepth = float(ground - (centre.y - radius));
  contact.m_Velocity = getVelocityAt(contact.m_Point);
  // Runs before resolveContact because the hook may change the velocity that the force is resolved
  // from. The result of resolveContact is not read here: a store that wants no push must clear the
  // contact's force.
  onGroundContact(contact);
  resolveContact(contact);
  contacts.push_back(contact);
}

void CSolidAttachedObject::simulate(float step)
{
  // Read once, so both halves of the step agree even if the parent changes during the body's step.
  const bool free = getParentBody() == nullptr;
  if (free)
    windStep(step);
  CPhysicsBody::simulate(step);
  if (free)
    CSolidProperty::simulate(step);
}

void CSolidAttachedObject::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  CPhysicsBody::getAnimationState(list);
  appendYoungArgument(list);
}

void CSolidAttachedObject::getWorldState(SWorldState& state)
{
  // A store still on its carrier leaves the state untouched.
  if (getParentBody())
    return;
  const Math::Matrix<4, double> transform = getTransform();
  state.m_Position = transform.getRow3(3);
  state.m_Velocity = getLinearVelocity();
  state.m_AngularVelocity = getWorldSpin();
  state.m_Orientation = matrixToQuaternion(transform);
  state.m_fMass = getTotalMass();
  state.m_CenterOfMass = getCogOffset();
  const Math::Matrix<3, float>& inertia = getInertiaTensor();
  // Just the diagonal of the tensor is passed on.
  state.m_Inertia = {inertia.m[0][0], inertia.m[1][1], inertia.m[2][2]};
}

void CSolidAttachedObject::initNetState(SWorldState& state)
{
  CAttachedObject::initNetState(state);
  // Replaces what the base put there: the state starts with the current mass and at rest.
  state.m_fMass = getTotalMass();
  state.m_Velocity = {};
  state.m_AngularVelocity = {};
}

void CSolidAttachedObject::getContactCoefficients(float* out) const
{
  if (!out)
    return;
  out[0] = getRebound();
  out[1] = getFriction();
}

std::int32_t CSolidAttachedObject::launch(const Vec3d& position, const Vec3d& velocity, const Vec3d& direction,
                                          float roll)
{
  setSolidVelocity(velocity);
  setPosition(position.x, position.y, position.z);
  const float forward[3] = {float(direction.x), float(direction.y), float(direction.z)};
  Math::Matrix<4, double> transform;
  const Quatf q = orientationFromDirection(forward, roll);
  quaternionToMatrix(Math::Rotation3<double>(q.x, q.y, q.z, q.w), transform);
  transform.setRow3(3, position);
  // Sets rotation and position together, after setPosition has informed the solid property. The
  // position row is filled in first, since the matrix built from the quaternion carries the
  // rotation alone.
  setTransform(transform);
  return 0;
}

std::int32_t CSolidAttachedObject::setFlightState(const Vec3d& position, const Vec3d& velocity,
                                                  const Vec3d* direction)
{
  // Knocked off its carrier, the store falls in the pose it hung in.
  Math::Matrix<4, double> transform = getWorldMatrix();
  // The world matrix is read before anything is changed; replacing its position row alone keeps
  // the rotation.
  transform.setRow3(3, position);
  setTransform(transform);
  setSolidVelocity(velocity);
  setPosition(position.x, position.y, position.z);
  if (direction)
  {
    const float forward[3] = {float(direction->x), float(direction->y), float(direction->z)};
    m_qAttachOrientation = orientationFromDirection(forward, 0.0f);
  }
  return 0;
}
void CSolidAttachedObject::placeObject(const std::string& path, const Vec3d& at)
{
  IObjectWorld* world = getWorld();
  if (path.empty() || !world)
    return;
  SObjectAttr attr;
  attr.m_BelongsToID = -1;
  // An object that is not a physics body is created but not positioned.
  if (auto* body = dynamic_cast<CPhysicsBody*>(world->createObject(path.c_str(), 1, &attr)))
    body->setPosition(at.x, at.y, at.z);
}
} // namespace SimulationSystem
