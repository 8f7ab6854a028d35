/*
 * Joins a controllable body to the solid state it also inherits. Init, position and simulation run
 * through both bases, while world state, heading, contact coefficients and translation go to the
 * shared solid-body helpers.
 */
#include "vehicles/SolidControlled.h"

#include "objects/SolidBody.h"

namespace SimulationSystem
{
CSolidControlled::CSolidControlled(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world,
                                   std::int32_t objectType)
  : CControlled(gid, typeId, world, objectType)
{
  m_ControlState = CSolidBody::SOLID_CONTROL_STATE;
}

CSolidControlled::~CSolidControlled() = default;

bool CSolidControlled::init(CFGREADER* config, const SObjectAttr* attr)
{
  // The solid part is set up only after the controllable part succeeds.
  if (!CControlled::init(config, attr))
    return false;
  CSolidProperty::init();
  return true;
}

bool CSolidControlled::deinit()
{
  return CControlled::deinit();
}

bool CSolidControlled::setPosition(double x, double y, double z)
{
  // Both bases get the same converted centre; giving either one the raw point could let their
  // positions drift apart.
  const Vec3d centre = solidCentreFor(*this, Vec3d{x, y, z});
  CSolidProperty::setPosition(centre);
  return CControlled::setPosition(centre.x, centre.y, centre.z);
}

void CSolidControlled::simulate(float step)
{
  CControlled::simulate(step);
  CSolidProperty::simulate(step);
}

void CSolidControlled::getWorldState(SWorldState& state)
{
  fillSolidWorldState(*this, state);
}

void CSolidControlled::recordCollisionWith(const SBodyContact& contact, float totalWeight)
{
  CControlled::recordCollisionWith(contact, totalWeight);
  addWeightedContact(*this, contact, totalWeight);
}

void CSolidControlled::setOrientation(float, float heading, float)
{
  // Only the heading is applied; the other two angles are ignored.
  setSolidHeading(*this, heading);
}

void CSolidControlled::getContactCoefficients(float* out) const
{
  getSolidContactPair(*this, out);
}

void CSolidControlled::translate(const Vec3f& offset)
{
  translateSolid(*this, *this, offset);
}
} // namespace SimulationSystem
