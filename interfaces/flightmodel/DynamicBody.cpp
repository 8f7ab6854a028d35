#include "interfaces/flightmodel/DynamicBody.h"

#include <cmath>

namespace TVK
{
namespace
{
// Turn rate per step, in radians, up to which the gyroscopic moment is added as a step-sized push.
// Beyond it that push feeds the spin it comes from: a tumble after a violent hit grew without
// bound to a non-finite rate.
constexpr double FAST_TURN = 0.2;

// The rotation rate after the step without moments: the angular momentum in own axes only turns
// (dL/dt = L × ω), here exactly, so its length stays whatever the rate.
CVector3D freeRotation(const CVector3D& w, const CVector3D& inertia, double dt)
{
  const CVector3D momentum(inertia.x * w.x, inertia.y * w.y, inertia.z * w.z);
  const double rate = w.length();
  const CVector3D axis = w * (1.0 / rate);
  const double c = std::cos(rate * dt), s = -std::sin(rate * dt);
  const CVector3D turned = momentum * c + axis.cross(momentum) * s + axis * (axis.dot(momentum) * (1.0 - c));
  return {turned.x / inertia.x, turned.y / inertia.y, turned.z / inertia.z};
}
} // namespace

void CDynamicBody::setSpeed_ocs(const CVector3D& v)
{
  m_Speed_ocs = v;
  m_Speed_bcs = m_Orientation.calcVector3D_bcsByVector3D_ocs(v);
}

void CDynamicBody::setRotationSpeed_ocs(const CVector3D& w)
{
  m_RotationSpeed_ocs = w;
  m_RotationSpeed_bcs = m_Orientation.calcVector3D_bcsByVector3D_ocs(w);
}

void CDynamicBody::integrate(const CVector3D& force_bcs, const CVector3D& moment_ocs, const CVector3D& rateDamping,
                             const CVector3D& gravity, double dt)
{
  m_Acceleration_bcs = force_bcs * (1.0 / m_dMass) + gravity;
  const CVector3D speed = m_Speed_bcs;
  m_Speed_bcs += m_Acceleration_bcs * dt;
  // The mean velocity of the step: exact while the acceleration holds, so free fall is a parabola.
  m_Position += (speed + m_Speed_bcs) * (0.5 * dt);

  CVector3D w = m_RotationSpeed_ocs;
  CVector3D drive = moment_ocs;
  if (w.length() * dt > FAST_TURN)
    w = freeRotation(w, m_Inertia, dt);
  else
    drive -= w.cross(CVector3D(m_Inertia.x * w.x, m_Inertia.y * w.y, m_Inertia.z * w.z));
  // The damping share by the trapezoidal rule: second order, and stable however stiff.
  const auto axis = [dt](double rate, double drive, double inertia, double damping)
  {
    const double half = 0.5 * dt * damping / inertia;
    return (rate * (1.0 + half) + dt * drive / inertia) / (1.0 - half);
  };
  const CVector3D next(axis(w.x, drive.x, m_Inertia.x, rateDamping.x), axis(w.y, drive.y, m_Inertia.y, rateDamping.y),
                       axis(w.z, drive.z, m_Inertia.z, rateDamping.z));
  m_Orientation.rotate(next, dt);
  m_RotationSpeed_ocs = next;
  m_RotationSpeed_bcs = m_Orientation.calcVector3D_bcsByVector3D_ocs(next);
  calcSpeed_ocsBySpeed_bcs();
}
} // namespace TVK
