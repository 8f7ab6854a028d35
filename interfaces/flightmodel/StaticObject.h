#pragma once
// An object's place in its base frame (bcs, the world for a free body: metres, y up) and the
// orientation of its own axes (ocs: x forward, y up, z right). The matrix rows are the own axes in
// base coordinates; the quaternion (w, x, y, z) turns own-axis vectors into base-axis ones.
#include "interfaces/flightmodel/Vector3D.h"

namespace TVK
{
class COrientation
{
public:
  COrientation();

  // Non-finite angles are refused with a report.
  void setYaw(double yaw);
  void setPitch(double pitch);
  void setRoll(double roll);
  double getYaw() const { return m_dYaw; }
  double getPitch() const { return m_dPitch; }
  double getRoll() const { return m_dRoll; }

  // After the angles were set: the matrix from the angles, then the quaternion from the matrix.
  void updateRotationMatrixByAngles();
  void updateQuaternionByRotationMatrix();
  // A unit quaternion (w, x, y, z; normalised here) sets the matrix and the angles.
  void setQuaternion(const double q[4]);
  // Turns the object by its own-axis rotation speed over dt (angles follow).
  void rotate(const CVector3D& rotationSpeed_ocs, double dt);

  const double (&getRotationMatrix() const)[3][3] { return m_Matrix; }
  // w, x, y, z.
  const double (&getQuaternion() const)[4] { return m_Quaternion; }
  CVector3D getAxisX() const { return CVector3D(m_Matrix[0]); }
  CVector3D getAxisY() const { return CVector3D(m_Matrix[1]); }
  CVector3D getAxisZ() const { return CVector3D(m_Matrix[2]); }

  CVector3D calcVector3D_bcsByVector3D_ocs(const CVector3D& v) const;
  CVector3D calcVector3D_ocsByVector3D_bcs(const CVector3D& v) const;

private:
  void updateMatrixByQuaternion();

  double m_dYaw = 0.0, m_dPitch = 0.0, m_dRoll = 0.0;
  double m_Matrix[3][3];
  double m_Quaternion[4];
};

class CStaticObject
{
public:
  // Setters refuse a non-finite value with a report and keep the old one.
  void setPositionX(double x) { accept(x, "TVK::CStaticObject::setPositionX") && (m_Position.x = x); }
  void setPositionY(double y) { accept(y, "TVK::CStaticObject::setPositionY") && (m_Position.y = y); }
  void setPositionZ(double z) { accept(z, "TVK::CStaticObject::setPositionZ") && (m_Position.z = z); }
  void setPosition(const CVector3D& p);
  const CVector3D& getPosition() const { return m_Position; }

  COrientation& getOrientation() { return m_Orientation; }
  const COrientation& getOrientation() const { return m_Orientation; }

  CVector3D calcPosition_bcsByPosition_ocs(const CVector3D& p) const;
  CVector3D calcPosition_ocsByPosition_bcs(const CVector3D& p) const;
  // This object's place and axes expressed in another object's own frame.
  void calcStaticObject_ocsByStaticObject_bcs(const CStaticObject& base, CStaticObject& out) const;

  // False, with a report naming the method, for a non-finite value.
  static bool accept(double value, const char* method);

protected:
  CVector3D m_Position;
  COrientation m_Orientation;
};
} // namespace TVK
