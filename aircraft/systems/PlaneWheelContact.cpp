// The ground under a mirrored aircraft's wheel: contact, suspension compression and rolling rate.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/DynamicBody.h"
#include "interfaces/flightmodel/Terrain.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr const char* WHEEL_CONTACT_METHOD = "SimulationSystem::CPlane::checkWheelContact";
constexpr double SURFACE_CACHE_TIME = 0.2;
constexpr int WATER_SURFACE = 1;
constexpr double SOLID_WATER_DAMAGEABLE = 0.5;
// 80 and 40 km/h: below the first a damageable aircraft's wheel sinks towards the level-4 height,
// fully below the second.
constexpr double SINK_SPEED = 22.222;
constexpr double FULL_SINK_SPEED = 11.111;
// Close to 1 / (22.222 - 11.111), so the blend runs from 0 to 1 between the two speeds. It must
// change together with them.
constexpr double SINK_BLEND = 0.09;

// The line is passed in so that the message names the caller's place and not this helper.
void assertion(int line)
{
  TVK::CDebugInfo::errorMessage(2, 1, 1, line, WHEEL_CONTACT_METHOD, "ASSERTE!");
}

double dot(const double a[3], const double b[3])
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
} // namespace

// Returns false when the wheel is clear of the ground, and then N and G hold no ground data. On
// true, G is the ground height under the wheel. N is the normal from the first probe, even when
// the height was taken from the second.
bool CPlane::wheelGroundHeight(SPlaneWheel& wheel, const double W[3], const double V[3], double N[3], double& G)
{
  TVK::CTerrainPoint* first = wheel.m_pProbes[0].get();
  // Without terrain or a probe the ground is taken as height 0, and N keeps the value the caller
  // gave it.
  if (!m_pTerrain || !first)
  {
    assertion(__LINE__);
    G = 0.0;
    return true;
  }
  const TVK::CVector3D at(W[0], W[1], W[2]);
  first->m_Position = at;
  // A coarse test against the general surface first, so a wheel well above the ground skips the
  // detailed query.
  if (m_pTerrain->getDistanceToGeneralSurfaceWithMaxRoughness(at) - wheel.m_dRadius > 0.0)
    return false;
  // The probe keeps its data between calls and is emptied once the timer reaches 0.2. Its position
  // has to be set again after the clean.
  if (wheel.m_dContactTimer >= SURFACE_CACHE_TIME)
  {
    wheel.m_dContactTimer = 0.0;
    first->clean();
    first->m_Position = at;
  }
  m_pTerrain->getDetailedTerrainPoint(at, *first, 0);
  G = first->m_Position.y;
  if (m_pTerrain->getTerrainSurfaceType(W[0], W[2]) == WATER_SURFACE)
  {
    if (getDamageable() < SOLID_WATER_DAMAGEABLE)
    {
      // The surface values are written after the query, as they replace what it filled in.
      m_pTerrain->getDetailedTerrainPoint(at, *first, 0);
      first->m_Properties.m_iSurface = first->m_Properties.m_iCode = 6;
      first->m_Properties.m_iKind = 1;
      G = first->m_Position.y;
    }
    else if (TVK::CTerrainPoint* second = wheel.m_pProbes[1].get())
    {
      // V is in the aircraft's axes and the normal in world axes, so V is turned before the two
      // are combined.
      double v[3];
      calcVector3D_wcsByVector3D_ocs(V, v);
      const TVK::CVector3D n = first->m_Normal.vector();
      const double along = v[0] * n.x + v[1] * n.y + v[2] * n.z;
      // The speed over the surface: v without its part along the normal.
      const double s = std::hypot(v[0] - along * n.x, v[1] - along * n.y, v[2] - along * n.z);
      if (s < SINK_SPEED)
      {
        m_pTerrain->getDetailedTerrainPoint(at, *second, 4);
        const double S = second->m_Position.y;
        // At a speed of 16.667, with S = 10 and G = 12, the factor is 5.556 * 0.09 = 0.5 and the
        // height becomes 11. From 22.222 upwards G stays as it was.
        G = s <= FULL_SINK_SPEED ? S : S + (G - S) * (s - FULL_SINK_SPEED) * SINK_BLEND;
      }
    }
    else
      assertion(__LINE__);
  }
  const TVK::CVector3D n = first->m_Normal.vector();
  N[0] = n.x, N[1] = n.y, N[2] = n.z;
  return true;
}

// False is returned only for bad arguments. True means the wheel was examined, and whether it
// touches is read from m_bContact. V is returned in the aircraft's axes.
bool CPlane::checkWheelContact(int i, const double C[3], const double U[3], double N[3], double V[3])
{
  if (!C || !U || !N || !V || i < 0 || std::uint32_t(i) >= m_nWheels || i >= MAX_WHEELS)
  {
    assertion(__LINE__);
    return false;
  }
  SPlaneWheel& wheel = m_Wheels[i];
  // Set before any of the later returns, so a wheel in the air leaves with an upright normal, no
  // contact and no compression. The rolling rate is not reset and keeps its last value.
  V[0] = V[1] = V[2] = 0.0;
  N[0] = 0.0, N[1] = 1.0, N[2] = 0.0;
  wheel.m_bContact = false;
  wheel.m_dCompression = 0.0;
  double W[3];
  calcPosition_wcsByPosition_ocs(C, W);
  // A replica takes the velocity of the point from getLocalPointVelocity, in world axes, and turns
  // it back; otherwise the body answers directly in the aircraft's axes. With neither, V stays
  // zero and the contact is still worked out.
  if (isNetworkReplica())
  {
    const Vec3d local{C[0], C[1], C[2]};
    const Vec3f velocity = getLocalPointVelocity(&local);
    const double world[3] = {velocity.x, velocity.y, velocity.z};
    calcVector3D_ocsByVector3D_wcsDouble(world, V);
  }
  else if (m_pBody)
  {
    const TVK::CVector3D velocity = m_pBody->calcSpeed_ocsInPoint_ocs(TVK::CVector3D(C[0], C[1], C[2]));
    V[0] = velocity.x, V[1] = velocity.y, V[2] = velocity.z;
  }
  else
    TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, WHEEL_CONTACT_METHOD,
                                  "The pointer to the DynamicBody is NULL!\n\nAirplane model name: \"%s\"", getModelName());
  double G = 0.0;
  if (!wheelGroundHeight(wheel, W, V, N, G))
    return true;
  double axis[3] = {};
  calcVector3D_wcsByVector3D_ocs(U, axis);
  // The absolute value makes the direction in which U points along its line irrelevant. Anything
  // above 1 is reported and cut, so the tilt term below cannot change sign.
  double c = std::abs(dot(N, axis));
  if (c > 1.0)
  {
    assertion(__LINE__);
    c = 1.0;
  }
  // Height above the ground along the normal, less a share of the radius that grows with tilt. On
  // level ground, 0.1 below the surface with c = 1 gives -0.1; with c = 0.9 and a radius of 0.5 it
  // gives -0.15.
  const double d = (W[1] - G) * N[1] - (1.0 - c) * wheel.m_dRadius;
  if (d >= 0.0)
    return true;
  wheel.m_bContact = true;
  // The depth is limited to the suspension's travel, however far the wheel is below the ground.
  wheel.m_dCompression = std::min(-d, wheel.m_dTravelLength);
  // Only the speed along the first axis turns the wheel: 50 with a radius of 0.5 gives a rate of
  // 100. Sideways sliding does not count.
  if (wheel.m_dRadius > 0.0)
    wheel.m_dRollingRate = V[0] / wheel.m_dRadius;
  else
  {
    assertion(__LINE__);
    wheel.m_dRollingRate = 0.0;
  }
  return true;
}
} // namespace SimulationSystem
