#include "interfaces/flightmodel/RSEExplosion.h"

#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/mission/PhysicsRandom.h"

#include <cmath>
#include <numbers>

namespace TVK
{
bool CRSEExplosion::simulation(double dt)
{
  if (!(dt >= 0.0) || !std::isfinite(dt))
  {
    CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CRSEExplosion::simulation",
                             "Bad time step: dt = %g", dt);
    return !isOver();
  }
  m_Parameters.m_dAge += dt;
  return !isOver();
}

CRSEArtilleryExplosionManager::CRSEArtilleryExplosionManager(const CVector3D& centre, double radius,
                                                             std::uint32_t seed)
  : m_Centre(centre), m_dRadius(radius > 0.0 && std::isfinite(radius) ? radius : 0.0), m_uState(seed)
{
}

double CRSEArtilleryExplosionManager::uniform()
{
  m_uState = MissionManagerSpace::CPhysicsRandom::next(m_uState);
  // The top 24 bits: the low bits of the congruence repeat with short periods.
  return double(m_uState >> 8) * (1.0 / 16777216.0);
}

CVector3D CRSEArtilleryExplosionManager::getNextPosition()
{
  // The square root spreads the bursts evenly over the disc's area, not crowded at its centre.
  const double distance = m_dRadius * std::sqrt(uniform());
  const double bearing = 2.0 * std::numbers::pi * uniform();
  return {m_Centre.x + distance * std::cos(bearing), m_Centre.y, m_Centre.z + distance * std::sin(bearing)};
}
} // namespace TVK
