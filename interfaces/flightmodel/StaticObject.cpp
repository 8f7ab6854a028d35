/*
 * Keeps an orientation in three forms, angles, rotation matrix and unit quaternion, and uses it to
 * carry points and vectors between an object's own frame and its base frame. The angle setters
 * change the angles alone, so the matrix and then the quaternion must be updated after them, in
 * that order. setQuaternion and rotate go the other way, from the quaternion to the matrix and the
 * angles. CStaticObject adds a position and the check that refuses non-finite input.
 */
#include "interfaces/flightmodel/StaticObject.h"

#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Orientation.h"

#include <cmath>

namespace TVK
{
COrientation::COrientation()
{
  // The matrix and quaternion have no initial values of their own; the zero angles supply them
  // here, matrix first.
  updateRotationMatrixByAngles();
  updateQuaternionByRotationMatrix();
}

void COrientation::setYaw(double yaw)
{
  if (CStaticObject::accept(yaw, "TVK::COrientation::setYaw"))
    m_dYaw = yaw;
}

void COrientation::setPitch(double pitch)
{
  if (CStaticObject::accept(pitch, "TVK::COrientation::setPitch"))
    m_dPitch = pitch;
}

void COrientation::setRoll(double roll)
{
  if (CStaticObject::accept(roll, "TVK::COrientation::setRoll"))
    m_dRoll = roll;
}

void COrientation::updateRotationMatrixByAngles()
{
  COrientationMethods::calcRotationMatrixByAngles(m_dYaw, m_dPitch, m_dRoll, m_Matrix);
}

void COrientation::updateQuaternionByRotationMatrix()
{
  // R = Mᵀ turns own-axis vectors into base ones; Shepperd's choice of the largest term.
  const auto r = [this](int i, int j) { return m_Matrix[j][i]; };
  const double trace = r(0, 0) + r(1, 1) + r(2, 2);
  double* q = m_Quaternion;
  // In each branch s is four times the component set to 0.25 * s, and the others are divided by
  // it, so the branch must keep s away from zero. A positive trace gives s > 2. A half turn about
  // x has the diagonal 1, -1, -1 and trace -1: the next branch gives s = 4 and the quaternion (0,
  // 1, 0, 0).
  if (trace > 0.0)
  {
    const double s = 2.0 * std::sqrt(1.0 + trace);
    q[0] = 0.25 * s, q[1] = (r(2, 1) - r(1, 2)) / s, q[2] = (r(0, 2) - r(2, 0)) / s, q[3] = (r(1, 0) - r(0, 1)) / s;
  }
  else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2))
  {
    const double s = 2.0 * std::sqrt(1.0 + r(0, 0) - r(1, 1) - r(2, 2));
    q[0] = (r(2, 1) - r(1, 2)) / s, q[1] = 0.25 * s, q[2] = (r(0, 1) + r(1, 0)) / s, q[3] = (r(0, 2) + r(2, 0)) / s;
  }
  else if (r(1, 1) > r(2, 2))
  {
    const double s = 2.0 * std::sqrt(1.0 + r(1, 1) - r(0, 0) - r(2, 2));
    q[0] = (r(0, 2) - r(2, 0)) / s, q[1] = (r(0, 1) + r(1, 0)) / s, q[2] = 0.25 * s, q[3] = (r(1, 2) + r(2, 1)) / s;
  }
  else
  {
    const double s = 2.0 * std::sqrt(1.0 + r(2, 2) - r(0, 0) - r(1, 1));
    q[0] = (r(1, 0) - r(0, 1)) / s, q[1] = (r(0, 2) + r(2, 0)) / s, q[2] = (r(1, 2) + r(2, 1)) / s, q[3] = 0.25 * s;
  }
  // q and -q are the same rotation; this picks the one whose w is not negative.
  if (q[0] < 0.0)
    q[0] = -q[0], q[1] = -q[1], q[2] = -q[2], q[3] = -q[3];
}

void COrientation::setQuaternion(const double q[4])
{
  const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  // Written as a negation so that NaN is caught too. A zero or non-finite quaternion leaves the
  // orientation unchanged.
  if (!(n > 0.0) || !std::isfinite(n))
    return;
  for (int i = 0; i < 4; ++i)
    m_Quaternion[i] = q[i] / n;
  updateMatrixByQuaternion();
}

void COrientation::rotate(const CVector3D& w, double dt)
{
  // q ⊗ exp(½ ω dt) with ω in own axes: exact for a constant rotation speed.
  const double angle = w.length() * dt;
  // Also keeps a zero rotation speed from dividing by zero below; a dt that is zero or negative
  // turns nothing.
  if (!(angle > 0.0))
    return;
  // Dividing by the length here makes w * s the unit axis times the half-angle sine. For w = (0,
  // 2, 0) and dt = 0.5 the angle is 1 and d = (cos 0.5, 0, sin 0.5, 0).
  const double s = std::sin(0.5 * angle) / w.length(), c = std::cos(0.5 * angle);
  const double d[4] = {c, w.x * s, w.y * s, w.z * s};
  const double* q = m_Quaternion;
  const double next[4] = {q[0] * d[0] - q[1] * d[1] - q[2] * d[2] - q[3] * d[3],
                          q[0] * d[1] + q[1] * d[0] + q[2] * d[3] - q[3] * d[2],
                          q[0] * d[2] - q[1] * d[3] + q[2] * d[0] + q[3] * d[1],
                          q[0] * d[3] + q[1] * d[2] - q[2] * d[1] + q[3] * d[0]};
  // Normalising on each step keeps rounding errors from building up, and the matrix and angles are
  // renewed with it.
  setQuaternion(next);
}

void COrientation::updateMatrixByQuaternion()
{
  const double w = m_Quaternion[0], x = m_Quaternion[1], y = m_Quaternion[2], z = m_Quaternion[3];
  // Rows of M are the columns of R.
  m_Matrix[0][0] = 1.0 - 2.0 * (y * y + z * z), m_Matrix[0][1] = 2.0 * (x * y + w * z), m_Matrix[0][2] = 2.0 * (x * z - w * y);
  m_Matrix[1][0] = 2.0 * (x * y - w * z), m_Matrix[1][1] = 1.0 - 2.0 * (x * x + z * z), m_Matrix[1][2] = 2.0 * (y * z + w * x);
  m_Matrix[2][0] = 2.0 * (x * z + w * y), m_Matrix[2][1] = 2.0 * (y * z - w * x), m_Matrix[2][2] = 1.0 - 2.0 * (x * x + y * y);
  COrientationMethods::calcAnglesByRotationMatrix(m_Matrix, m_dYaw, m_dPitch, m_dRoll);
}

CVector3D COrientation::calcVector3D_bcsByVector3D_ocs(const CVector3D& v) const
{
  // The sum of the own axes weighted by the vector's components, which is the transposed matrix
  // times v.
  return CVector3D(m_Matrix[0]) * v.x + CVector3D(m_Matrix[1]) * v.y + CVector3D(m_Matrix[2]) * v.z;
}

CVector3D COrientation::calcVector3D_ocsByVector3D_bcs(const CVector3D& v) const
{
  // Projects v on each own axis. As the axes are perpendicular unit vectors, this undoes the
  // method above.
  return {v.dot(CVector3D(m_Matrix[0])), v.dot(CVector3D(m_Matrix[1])), v.dot(CVector3D(m_Matrix[2]))};
}

bool CStaticObject::accept(double value, const char* method)
{
  if (std::isfinite(value))
    return true;
  CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, method, "A non-finite value was refused!");
  return false;
}

void CStaticObject::setPosition(const CVector3D& p)
{
  if (accept(p.x, "TVK::CStaticObject::setPosition") && accept(p.y, "TVK::CStaticObject::setPosition") &&
      accept(p.z, "TVK::CStaticObject::setPosition"))
    m_Position = p;
}

CVector3D CStaticObject::calcPosition_bcsByPosition_ocs(const CVector3D& p) const
{
  return m_Position + m_Orientation.calcVector3D_bcsByVector3D_ocs(p);
}

CVector3D CStaticObject::calcPosition_ocsByPosition_bcs(const CVector3D& p) const
{
  return m_Orientation.calcVector3D_ocsByVector3D_bcs(p - m_Position);
}

void CStaticObject::calcStaticObject_ocsByStaticObject_bcs(const CStaticObject& base, CStaticObject& out) const
{
  out.m_Position = base.calcPosition_ocsByPosition_bcs(m_Position);
  double m[3][3];
  // Turns this object's three axes into the base object's frame; as rows they form the relative
  // rotation matrix.
  for (int i = 0; i < 3; ++i)
    base.m_Orientation.calcVector3D_ocsByVector3D_bcs(CVector3D(m_Orientation.getRotationMatrix()[i])).toArray(m[i]);
  double yaw = 0.0, pitch = 0.0, roll = 0.0;
  COrientationMethods::calcAnglesByRotationMatrix(m, yaw, pitch, roll);
  out.m_Orientation.setYaw(yaw), out.m_Orientation.setPitch(pitch), out.m_Orientation.setRoll(roll);
  // The setters changed only the angles, so out's matrix and quaternion are still the old ones
  // until these two calls.
  out.m_Orientation.updateRotationMatrixByAngles();
  out.m_Orientation.updateQuaternionByRotationMatrix();
}
} // namespace TVK
