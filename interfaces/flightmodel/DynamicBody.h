#pragma once
// A rigid body moving in its base frame: a static object with velocity and rotation speed held in
// both frames, mass, principal moments of inertia about its own axes, and a semi-implicit step.
// The body's reference point is its centre of mass.
#include "interfaces/flightmodel/StaticObject.h"

namespace TVK
{
class CDynamicBody : public CStaticObject
{
public:
  void setSpeedX_bcs(double v) { accept(v, "TVK::CDynamicBody::setSpeedX_bcs") && (m_Speed_bcs.x = v); }
  void setSpeedY_bcs(double v) { accept(v, "TVK::CDynamicBody::setSpeedY_bcs") && (m_Speed_bcs.y = v); }
  void setSpeedZ_bcs(double v) { accept(v, "TVK::CDynamicBody::setSpeedZ_bcs") && (m_Speed_bcs.z = v); }
  void setRotationSpeedX_bcs(double w) { accept(w, "TVK::CDynamicBody::setRotationSpeedX_bcs") && (m_RotationSpeed_bcs.x = w); }
  void setRotationSpeedY_bcs(double w) { accept(w, "TVK::CDynamicBody::setRotationSpeedY_bcs") && (m_RotationSpeed_bcs.y = w); }
  void setRotationSpeedZ_bcs(double w) { accept(w, "TVK::CDynamicBody::setRotationSpeedZ_bcs") && (m_RotationSpeed_bcs.z = w); }
  // After the base-frame setters (and after the orientation changed): the own-axis values.
  void calcSpeed_ocsBySpeed_bcs() { m_Speed_ocs = m_Orientation.calcVector3D_ocsByVector3D_bcs(m_Speed_bcs); }
  void calcRotationSpeed_ocsByRotationSpeed_bcs()
  {
    m_RotationSpeed_ocs = m_Orientation.calcVector3D_ocsByVector3D_bcs(m_RotationSpeed_bcs);
  }
  // Own-axis setters keep the base-frame values in step.
  void setSpeed_ocs(const CVector3D& v);
  void setRotationSpeed_ocs(const CVector3D& w);

  const CVector3D& getSpeed_bcs() const { return m_Speed_bcs; }
  const CVector3D& getSpeed_ocs() const { return m_Speed_ocs; }
  const CVector3D& getRotationSpeed_bcs() const { return m_RotationSpeed_bcs; }
  const CVector3D& getRotationSpeed_ocs() const { return m_RotationSpeed_ocs; }
  // The velocity of an own-axis point of the body, in own axes.
  CVector3D calcSpeed_ocsInPoint_ocs(const CVector3D& p) const { return m_Speed_ocs + m_RotationSpeed_ocs.cross(p); }
  const CVector3D& getAcceleration_bcs() const { return m_Acceleration_bcs; }
  CVector3D getAcceleration_ocs() const { return m_Orientation.calcVector3D_ocsByVector3D_bcs(m_Acceleration_bcs); }
  double getVerticalSpeed() const { return m_Speed_bcs.y; }
  // The share of the speed across the body (own z), −1..1; 0 at rest.
  double getLateralSpeedRatio() const
  {
    const double speed = m_Speed_ocs.length();
    return speed > 0.0 ? m_Speed_ocs.z / speed : 0.0;
  }

  // The network record's point (the centre of mass in own axes), vector (the own-axis
  // acceleration) and scalar (the mass).
  CVector3D getCenterOfMass_ocs() const { return {}; }

  void setMass(double mass) { accept(mass, "TVK::CDynamicBody::setMass") && mass > 0.0 && (m_dMass = mass); }
  double getMass() const { return m_dMass; }
  void setInertia(const CVector3D& inertia) { m_Inertia = inertia; }
  double getInertiaX() const { return m_Inertia.x; }
  double getInertiaY() const { return m_Inertia.y; }
  double getInertiaZ() const { return m_Inertia.z; }

  // One step: force in base axes besides gravity (an acceleration), moment in own axes; rateDamping
  // holds ∂moment/∂rotation speed per own axis (≤ 0), taken implicitly so stiff damping stays
  // stable. The rotation speed is updated before the attitude turns with it.
  void integrate(const CVector3D& force_bcs, const CVector3D& moment_ocs, const CVector3D& rateDamping,
                 const CVector3D& gravity, double dt);

private:
  CVector3D m_Speed_bcs, m_Speed_ocs;
  CVector3D m_RotationSpeed_bcs, m_RotationSpeed_ocs;
  CVector3D m_Acceleration_bcs;
  double m_dMass = 1.0;
  CVector3D m_Inertia{1.0, 1.0, 1.0};
};
} // namespace TVK
