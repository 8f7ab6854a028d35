/*
 * Advances a projectile in time under gravity, drag, wind and motor thrust, and decides when its
 * flight ends. A bullet must be given its parameters and then its position and velocity before it
 * is stepped. Each step samples density and wind once at its start, evaluates the acceleration
 * twice and then tests the fuse, range and height. The density and drag functions hold no bullet
 * state, so aiming code can use them alone.
 */
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/DragLaw.h"

#include <cmath>

namespace TVK
{
namespace
{
// An exponential atmosphere: close to the standard one where bullets fly, and one exp a step.
constexpr double DENSITY_SCALE_HEIGHT = 9500.0;
const CVector3D GRAVITY(0.0, -g_SeaLevelGravitation, 0.0);
} // namespace

double BulletParameters::calcCx(double mach) const
{
  return dragOf(SDragLaw(*this), mach);
}

// Falls to about 37 % at 9500 m and rises above the base value for negative heights.
double CBullet::density(double height)
{
  return g_AirDensity * std::exp(-height * (1.0 / DENSITY_SCALE_HEIGHT));
}

// The result is per metre: times speed squared it gives the deceleration. The mass must not be
// zero.
double CBullet::calcDragFactor(const BulletParameters& p, double speed, double airDensity)
{
  return 0.5 * airDensity * p.calcCx(speed * (1.0 / g_AirSoundSpeed)) * p.m_fArea / p.m_fMass;
}

// Clearing the pointer first means a refused record leaves none behind from an earlier flight. The
// record is kept by pointer, not copied, so it must outlive its use here. Position and velocity
// are left as they were.
RESULT CBullet::init(const BulletParameters* parameters, const char* projectile)
{
  m_pParameters = nullptr;
  if (!parameters)
    return CDebugInfo::errorMessage(RESULT_MISSING_OBJECT, 1, 1, __LINE__, "TVK::CBullet::init",
                                    "The pointer to the BulletParameters is NULL!\nProjectile: \"%s\"",
                                    projectile ? projectile : "");
  if (!(parameters->m_fMass > 0.0f) || !(parameters->m_fArea > 0.0f))
    return CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CBullet::init",
                                    "Bullet mass and caliber must be positive!\nMass = %f, Area = %f\nProjectile: \"%s\"",
                                    double(parameters->m_fMass), double(parameters->m_fArea),
                                    projectile ? projectile : "");
  m_pParameters = parameters;
  m_dDistance = 0.0;
  m_dTime = 0.0;
  return RESULT_OK;
}

void CBullet::setPositionAndVelocity(const CVector3D& position, const CVector3D& velocity)
{
  m_Position = position;
  m_Velocity = velocity;
}

CVector3D CBullet::acceleration(const CVector3D& velocity, const CVector3D& wind, double airDensity,
                                double& airSpeed) const
{
  const CVector3D air = velocity - wind;
  airSpeed = air.length();
  // Drag acts against the motion through the air, not over the ground, so a bullet at rest in wind
  // is carried along.
  CVector3D pushed = GRAVITY - air * (calcDragFactor(*m_pParameters, airSpeed, airDensity) * airSpeed);
  // A burning motor pushes along the path.
  const double speed = velocity.length();
  if (getEngineEffect() > 0.0 && speed > 0.0)
    pushed += velocity * (m_pParameters->m_fEngineThrust / m_pParameters->m_fMass / speed);
  return pushed;
}

int CBullet::simulation(const BulletParameters* parameters, double dt)
{
  // A different valid record takes over in mid-flight; an unusable one is ignored and the current
  // record stays.
  if (parameters && parameters != m_pParameters && parameters->m_fMass > 0.0f && parameters->m_fArea > 0.0f)
    m_pParameters = parameters;
  if (!m_pParameters)
    return FLIGHT_OVER;
  CVector3D wind;
  bool still = true;
  const CAtmosphere* atmosphere = m_pParameters->m_bWind ? CAtmosphere::instance() : nullptr;
  if (atmosphere)
  {
    const double at[3] = {m_Position.x, m_Position.y, m_Position.z};
    double out[3];
    atmosphere->getWind(at, false, 1.0, out);
    wind = CVector3D(out);
    still = false;
  }
  // Midpoint rule: exact for gravity alone, second order with drag.
  const double rho = density(m_Position.y);
  double speed = 0.0;
  const CVector3D half = m_Velocity + acceleration(m_Velocity, wind, rho, speed) * (0.5 * dt);
  // This second call also overwrites speed with the midpoint air speed, which the distance below
  // relies on.
  m_Velocity += acceleration(half, wind, rho, speed) * dt;
  // In still air the air speed at the midpoint is the path speed.
  m_dDistance += (still ? speed : half.length()) * dt;
  m_Position += half * dt;
  m_dTime += dt;
  const float fuse = m_pParameters->m_fFiring0;
  // The small tolerance lets a sum of steps that rounds just under the fuse time still fire on
  // that step. Testing the fuse first makes detonation win over running out of range.
  if (m_pParameters->m_bFuseEnabled && fuse > 0.0f && m_dTime + 1e-6 >= fuse)
    return FLIGHT_OVER_DETONATED;
  if (m_dDistance >= m_pParameters->m_fMaxDistance || m_Position.y < g_DeadSeaLevel)
    return FLIGHT_OVER;
  return FLIGHT_GOING_ON;
}

CVector3D CBullet::getDirection() const
{
  return CNormal3D(m_Velocity).vector();
}

double CBullet::getAngle() const
{
  return std::atan2(m_Velocity.y, std::hypot(m_Velocity.x, m_Velocity.z));
}

double CBullet::getEngineEffect() const
{
  if (!m_pParameters || m_pParameters->m_fEngineThrust <= 0.0f)
    return 0.0;
  return m_dTime < m_pParameters->m_fEngineDuration ? 1.0 : 0.0;
}
} // namespace TVK
