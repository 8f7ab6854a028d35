/*
 * Moves a balloon as one rigid body. init takes pose and motion from a debris record, the owner
 * sets force and moment, and simulation adds the drag and integrates the step. Set loads stay in
 * force over later steps until they are replaced.
 */
#include "interfaces/flightmodel/Aerostat.h"

#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Debris.h"

#include <algorithm>
#include <cmath>

namespace TVK
{

// Envelope sizes: 28 m × 9.6 m, 27 m × 8 m and 22 m × 7.5 m; masses without the gas's lift.
const CAerostat::SShape CAerostat_Caquot::SHAPE{1200.0, {60000.0, 90000.0, 90000.0}, 72.4, 0.12};
// The areas are circles of the envelope's diameter: 8 m gives π/4 × 8² ≈ 50.3 m².
const CAerostat::SShape CAerostat_Drachen::SHAPE{1000.0, {40000.0, 70000.0, 70000.0}, 50.3, 0.35};
const CAerostat::SShape CAerostat_M1_VLA::SHAPE{800.0, {30000.0, 45000.0, 45000.0}, 44.2, 0.12};

CAerostat::CAerostat(const SShape& shape) : m_Shape(shape)
{
  setMass(shape.m_dMass);
  setInertia(shape.m_Inertia);
}

RESULT CAerostat::init(const SDebris& debris)
{
  if (!isFinite(debris.m_Position) || !isFinite(debris.m_Velocity) || !isFinite(debris.m_RotationSpeed_ocs))
    return CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CAerostat::init",
                                    "The record's pose or motion is not finite");
  // Only the mass can come from the record; the inertia stays that of the kind.
  setMass(debris.m_dMass > 0.0 ? debris.m_dMass : m_Shape.m_dMass);
  setPosition(debris.m_Position);
  m_Orientation.setQuaternion(debris.m_Quaternion);
  setSpeedX_bcs(debris.m_Velocity.x);
  setSpeedY_bcs(debris.m_Velocity.y);
  setSpeedZ_bcs(debris.m_Velocity.z);
  // The speed in own axes is derived from the base one, so orientation and base speed must both be
  // set by now.
  calcSpeed_ocsBySpeed_bcs();
  setRotationSpeed_ocs(debris.m_RotationSpeed_ocs);
  return RESULT_OK;
}

void CAerostat::setGasLife(double life)
{
  if (std::isfinite(life))
    m_dGasLife = std::clamp(life, 0.0, 1.0);
}

RESULT CAerostat::setExternalForce_ocs(const CVector3D& force)
{
  if (!isFinite(force))
    return CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CAerostat::setExternalForce_ocs",
                                    "The force is not finite");
  m_ExternalForce_ocs = force;
  return RESULT_OK;
}

RESULT CAerostat::setExternalMoment_ocs(const CVector3D& moment)
{
  if (!isFinite(moment))
    return CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CAerostat::setExternalMoment_ocs",
                                    "The moment is not finite");
  m_ExternalMoment_ocs = moment;
  return RESULT_OK;
}

CVector3D CAerostat::drag_bcs() const
{
  CVector3D wind;
  if (const CAtmosphere* atmosphere = CAtmosphere::instance())
  {
    double point[3], out[3];
    m_Position.toArray(point);
    atmosphere->getWind(point, false, 1.0, out);
    wind = CVector3D(out);
  }
  const CVector3D air = getSpeed_bcs() - wind;
  // This holds only one factor of the airspeed; the vector below brings the other and the
  // direction. At 10 m/s and 1.2 kg/m³ it is 6, and an area of 72.4 m² with coefficient 0.12 gives
  // about 521 N against the motion.
  const double q = 0.5 * CAtmosphere::calcSimpleAirDensity(m_Position.y) * air.length();
  return air * (-q * m_Shape.m_dDragArea * m_Shape.m_dDragCoefficient);
}

RESULT CAerostat::simulation(double dt)
{
  // The negated comparison also catches NaN; a step of zero is accepted.
  if (!(dt >= 0.0) || !std::isfinite(dt))
    return CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CAerostat::simulation",
                                    "Bad time step: dt = %g", dt);
  // The owner's force turns with the balloon and is brought to base axes to be added to the drag,
  // while the moment stays in own axes. Gravity goes in as an acceleration, apart from the force.
  const CVector3D force = m_Orientation.calcVector3D_bcsByVector3D_ocs(m_ExternalForce_ocs) + drag_bcs();
  integrate(force, m_ExternalMoment_ocs, {}, {0.0, -g_SeaLevelGravitation, 0.0}, dt);
  return RESULT_OK;
}
} // namespace TVK
