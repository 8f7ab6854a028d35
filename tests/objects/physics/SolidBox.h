#pragma once
// A solid unit box that touches the ground at its corners, built as the owners of solid bodies
// are: a physics body with the solid property, which publishes the property's motion.
#include "interfaces/math/Matrix.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "objects/RotationHelpers.h"
#include "objects/SolidProperty.h"

#include <vector>

namespace PhysicsTest
{
using namespace SimulationSystem;

class CSolidBox : public CPhysicsBody, public CSolidProperty
{
public:
  CSolidBox(std::int32_t gid, IObjectWorld* world) : CPhysicsBody(gid, 0x501du, world, GOT_TRASH) {}

  bool init(CFGREADER* config, const SObjectAttr* attr) override
  {
    return CPhysicsBody::init(config, attr) && CSolidProperty::init();
  }
  bool deinit() override
  {
    CSolidProperty::deinit();
    return CPhysicsBody::deinit();
  }
  void simulate(float step) override
  {
    CPhysicsBody::simulate(step);
    CSolidProperty::simulate(step);
  }
  void getContactCoefficients(float* out) const override
  {
    out[0] = getRebound();
    out[1] = getFriction();
  }
  void getWorldState(SWorldState& state) override
  {
    state.m_Position = getCogPosition();
    state.m_CenterOfMass = getCogOffset();
    state.m_Orientation = matrixToQuaternion(getTransform());
    state.m_Velocity = getLinearVelocity();
    state.m_AngularVelocity = getWorldSpin();
    state.m_fMass = getTotalMass();
    const Math::Matrix<3, float>& inertia = getInertiaTensor();
    state.m_Inertia = {inertia.m[0][0], inertia.m[1][1], inertia.m[2][2]};
  }
  // Each corner under the ground is a contact, resolved at once.
  void generateContacts(float, std::vector<SSolidContact>& contacts) override
  {
    const Math::Matrix<4, double> transform = getTransform();
    for (int corner = 0; corner < 8; ++corner)
    {
      const Vec3d local{corner & 1 ? 0.5 : -0.5, corner & 2 ? 0.5 : -0.5, corner & 4 ? 0.5 : -0.5};
      const Vec3d point = Math::transformPoint(local, transform);
      float normal[4] = {0.0f, 1.0f, 0.0f, 0.0f};
      const double ground = getHeight(point.x, point.z, 0.0, normal, GROUND_QUERY);
      if (ground <= point.y)
        continue;
      SSolidContact contact;
      contact.m_Point = point;
      contact.m_Normal = {-normal[0], -normal[1], -normal[2]};
      contact.m_fDepth = float(ground - point.y);
      contact.m_Velocity = getVelocityAt(point);
      resolveContact(contact);
      contacts.push_back(contact);
    }
  }
  std::uint32_t setCommand(std::int32_t id, float value, std::uint16_t flags) override
  {
    if (id == COMMAND_GROUND_ROUGHNESS)
      m_RoughnessSteps.push_back(getUpdateCount());
    return CPhysicsBody::setCommand(id, value, flags);
  }

  // One world step of the body as the frame runs it.
  void step()
  {
    update(WORLD_STEP_LENGTH);
    propagateWorldMatrix(nullptr);
    rotateWorldStates();
  }

  std::vector<std::int32_t> m_RoughnessSteps;
};
} // namespace PhysicsTest
