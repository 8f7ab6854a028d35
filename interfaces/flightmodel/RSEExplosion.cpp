/*
 * Ages explosion records and scatters artillery bursts, either evenly over a disc or normally
 * about an aimed point. Both kinds of scatter draw on the same generator state, so the positions
 * depend on the seed and on the order and number of earlier draws. Adding, removing or reordering
 * a draw moves every later burst.
 */
#include "interfaces/flightmodel/RSEExplosion.h"

#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/PhysicsRandom.h"

#include <cmath>
#include <numbers>

namespace TVK
{
bool CRSEExplosion::simulation(double dt)
{
  // Written as a negated comparison so that NaN is refused too; the age then stays as it was.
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

CRSEArtilleryExplosionManager::CRSEArtilleryExplosionManager(std::uint32_t seed, float dispersionX, float dispersionZ)
  : m_uState(seed)
{
  setDispersion(dispersionX, dispersionZ);
}

void CRSEArtilleryExplosionManager::setDispersion(float alongX, float acrossZ)
{
  // NaN fails the comparison and infinity the second test, so either leaves no spread on this
  // axis.
  m_fDispersionX = alongX > 0.0f && std::isfinite(alongX) ? alongX : 0.0f;
  m_fDispersionZ = acrossZ > 0.0f && std::isfinite(acrossZ) ? acrossZ : 0.0f;
}

double CRSEArtilleryExplosionManager::normal()
{
  // 1 − u keeps the logarithm's argument above 0.
  const double r = std::sqrt(-2.0 * std::log(1.0 - uniform()));
  return r * std::cos(2.0 * std::numbers::pi * uniform());
}

RESULT CRSEArtilleryExplosionManager::getArtilleryExplosionPos(const CVector3D& from, const CVector3D& to,
                                                               const MissionManagerSpace::DBLandscape* landscape,
                                                               CVector3D& out)
{
  if (!std::isfinite(from.x) || !std::isfinite(from.z) || !std::isfinite(to.x) || !std::isfinite(to.y) ||
      !std::isfinite(to.z))
    return CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__,
                                    "TVK::CRSEArtilleryExplosionManager::getArtilleryExplosionPos",
                                    "Input point is not finite!");
  const double dx = to.x - from.x, dz = to.z - from.z;
  const double range = std::hypot(dx, dz);
  // Along the line of fire, then across it; a shot at its own position has no line.
  const double ux = range > 0.0 ? dx / range : 1.0, uz = range > 0.0 ? dz / range : 0.0;
  // At a range of 2000 a dispersion of 0.01 gives a standard deviation of 20. At range 0 both
  // offsets are 0, yet the four uniforms are still drawn.
  const double along = normal() * m_fDispersionX * range;
  const double across = normal() * m_fDispersionZ * range;
  // The vector (−uz, ux) is the line of fire turned a right angle: for a shot along x the across
  // part goes wholly into z.
  out.x = to.x + along * ux - across * uz;
  out.z = to.z + along * uz + across * ux;
  // The height is looked up at the scattered point, so x and z must be set first.
  out.y = landscape ? landscape->getHeight(out.x, out.z) : to.y;
  return RESULT_OK;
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
  // Drawn after the distance. With a radius of 100, a first draw of 0.25 puts the burst 50 from
  // the centre.
  const double bearing = 2.0 * std::numbers::pi * uniform();
  return {m_Centre.x + distance * std::cos(bearing), m_Centre.y, m_Centre.z + distance * std::sin(bearing)};
}
} // namespace TVK
