/*
 * Joins a world body to a rigid state and forwards calls between the two. Life cycle, step and
 * contacts run the physics body first and the solid property second, while position, heading and
 * translation are written to the rigid state. The free functions hold the shared logic and take
 * the two halves as separate arguments, so they do not depend on this class.
 */
#include "objects/SolidBody.h"

#include "objects/RotationHelpers.h"


namespace SimulationSystem
{
CSolidBody::CSolidBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType)
  : CPhysicsBody(gid, typeId, world, objectType)
{
  m_ControlState = SOLID_CONTROL_STATE;
}

CSolidBody::~CSolidBody() = default;

bool CSolidBody::init(CFGREADER* config, const SObjectAttr* attr)
{
  // The base goes first because the solid property reads its keys through the owner's getConfig.
  if (!CPhysicsBody::init(config, attr))
    return false;
  CSolidProperty::init();
  return true;
}

bool CSolidBody::deinit()
{
  return CPhysicsBody::deinit();
}

bool CSolidBody::setPosition(double x, double y, double z)
{
  const Vec3d centre = solidCentreFor(*this, Vec3d{x, y, z});
  CSolidProperty::setPosition(centre);
  // The body's states follow at once, not only at the next step.
  return CPhysicsBody::setPosition(centre.x, centre.y, centre.z);
}

void CSolidBody::simulate(float step)
{
  CPhysicsBody::simulate(step);
  CSolidProperty::simulate(step);
}

void CSolidBody::getWorldState(SWorldState& state)
{
  fillSolidWorldState(*this, state);
}

void CSolidBody::recordCollisionWith(const SBodyContact& contact, float totalWeight)
{
  CPhysicsBody::recordCollisionWith(contact, totalWeight);
  addWeightedContact(*this, contact, totalWeight);
}

void CSolidBody::setOrientation(float, float heading, float)
{
  setSolidHeading(*this, heading);
}

void CSolidBody::getContactCoefficients(float* out) const
{
  getSolidContactPair(*this, out);
}

void CSolidBody::translate(const Vec3f& offset)
{
  // The same object is passed twice, once as the body that knows whether it is a replica and once
  // as the rigid state to shift.
  translateSolid(*this, *this, offset);
}

void fillSolidWorldState(const CSolidProperty& solid, SWorldState& state)
{
  state.m_Position = solid.getCogPosition();
  state.m_Velocity = solid.getLinearVelocity();
  state.m_Orientation = rowsToQuaternion(solid.getOrientation().m);
  state.m_AngularVelocity = -solid.getSpin();
  state.m_CenterOfMass = solid.getCogOffset();
  const Math::Matrix<3, float>& inertia = solid.getInertiaTensor();
  // Only the diagonal is reported; the products of inertia are dropped.
  state.m_Inertia = {inertia.m[0][0], inertia.m[1][1], inertia.m[2][2]};
  state.m_fMass = solid.getTotalMass();
}

void getSolidContactPair(const CSolidProperty& solid, float* out)
{
  if (!out)
    return;
  out[0] = solid.getRebound();
  out[1] = solid.getFriction();
}

void addWeightedContact(CSolidProperty& solid, const SBodyContact& contact, float totalWeight)
{
  // The share divides by the total weight, so zero must not get through.
  if (totalWeight > 0.0f)
    solid.addContactForce(solidContactOf(contact), totalWeight);
}

void translateSolid(const CPhysicsBody& body, CSolidProperty& solid, const Vec3f& offset)
{
  if (!body.isNetworkReplica())
    solid.setPosition(solid.getCogPosition() + Math::convert<double>(offset));
}

Vec3d solidCentreFor(const CPhysicsBody& body, const Vec3d& origin)
{
  // Offsets the origin by the centre of mass along the world axes of the body: origin height 10,
  // an upright body and a centre 0.5 up give 10.5.
  if (body.getUpdateCount() == 0)
    return origin;
  const Vec3f cog = body.getCenterOfMass();
  const CPhysicsBody::Mat4d& world = body.getWorldMatrix();
  Vec3d centre = origin;
  for (int row = 0; row < 3; ++row)
    centre = centre + world.getRow3(row) * double(cog[row]);
  return centre;
}

void setSolidHeading(CSolidProperty& solid, float heading)
{
  // setTransform overwrites the position too, so the current centre is put back in row 3. Any
  // pitch and roll are lost.
  const Vec3d centre = solid.getCogPosition();
  Math::Matrix<4, double> transform;
  transform.makeRotationY(double(heading));
  transform.setRow3(3, centre);
  solid.setTransform(transform);
}
} // namespace SimulationSystem
