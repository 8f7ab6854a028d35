/*
 * Works out where to point a weapon and what its projectile does at range. The direct-fire
 * routines share one solver, which integrates drag along a straight path and repeats until lead,
 * gravity rise and flight time agree. Released projectiles are instead stepped through time until
 * they cross the ground. Drag and density come from the same functions as the flight step, so aim
 * and flight slow a projectile by one law; the elevation formula alone leaves drag out.
 */
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Terrain.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
namespace
{
// Path step of the straight-flight integration, metres.
constexpr double PATH_STEP = 5.0;
// Below this a bullet counts as spent, m/s.
constexpr double SPENT_SPEED = 1.0;
constexpr int AIM_ITERATIONS = 30;
constexpr double SIMULATION_STEP = 0.01;
// Time step of a drop's trajectory search, seconds.
constexpr double DROP_STEP = 0.02;
} // namespace

// Returns the speed left after the distance and sets the time taken. Gravity is ignored and the
// density at height 0 holds for the whole path. Without a positive mass, which the drag divides
// by, the speed comes back unchanged with zero time.
double CBullet::BulletSpeedAndTime(const BulletParameters* parameters, double speed, double& time, double distance)
{
  time = 0.0;
  if (!parameters || !(parameters->m_fMass > 0.0f) || speed <= 0.0)
    return speed;
  const double rho = density(0.0);
  // dv/ds = −k(v)·v and dt/ds = 1/v along the path, fourth-order Runge-Kutta.
  const auto dv = [&](double v) { return -calcDragFactor(*parameters, v, rho) * v; };
  double v = speed;
  // Stops early once the bullet is spent; time then covers only the part flown, so callers must
  // check the returned speed.
  for (double s = 0.0; s < distance && v > SPENT_SPEED;)
  {
    const double h = std::min(PATH_STEP, distance - s);
    const double k1 = dv(v), k2 = dv(v + 0.5 * h * k1), k3 = dv(v + 0.5 * h * k2), k4 = dv(v + h * k3);
    const double t1 = 1.0 / v, t2 = 1.0 / (v + 0.5 * h * k1), t3 = 1.0 / (v + 0.5 * h * k2), t4 = 1.0 / (v + h * k3);
    v += h / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
    time += h / 6.0 * (t1 + 2.0 * t2 + 2.0 * t3 + t4);
    s += h;
  }
  return v;
}

// Each pass leads the target by the last flight time, then flies the new range again. For a bullet
// holding 800 m/s and a target 800 m off crossing at 10 m/s, the time goes 0, 1, about 1.00008 s
// and soon settles. Direction and time are written only on success.
bool CBullet::AimToTarget(const BulletParameters* parameters, double speed, CVector3D shooter, CVector3D target,
                          CVector3D targetVelocity, CVector3D& direction, double& time)
{
  if (!parameters || speed <= 0.0)
    return false;
  double t = 0.0;
  CVector3D aim = target - shooter;
  for (int i = 0; i < AIM_ITERATIONS; ++i)
  {
    const CVector3D lead = target + targetVelocity * t - shooter;
    double flight = 0.0;
    const double left = BulletSpeedAndTime(parameters, speed, flight, lead.length());
    if (left <= SPENT_SPEED)
      return false;
    // Raised by the fall under gravity over the flight time.
    aim = lead + CVector3D(0.0, 0.5 * g_SeaLevelGravitation * flight * flight, 0.0);
    const bool settled = std::abs(flight - t) < 1e-6;
    t = flight;
    if (settled)
      break;
  }
  if (aim.length() <= 0.0)
    return false;
  direction = CNormal3D(aim).vector();
  time = t;
  return true;
}

// Relative velocity puts the problem in the shooter's moving frame. muzzleVelocity supplies only
// its length and returns as the aimed vector; target returns as a point on the line of aim at the
// led range. A failure leaves them untouched.
bool CBullet::AimSpherical(const CVector3D& shooter, const BulletParameters* parameters, CVector3D& muzzleVelocity,
                           const CVector3D& shooterVelocity, const CEarth_Terrain*, CVector3D& target,
                           CVector3D& shooterOut, double& time, const CVector3D& targetVelocity, double maxDistance,
                           double)
{
  if (!parameters)
    return false;
  const double speed = muzzleVelocity.length() > 0.0 ? muzzleVelocity.length() : parameters->m_fDefaultStartSpeed;
  CVector3D direction;
  double t = 0.0;
  if (!AimToTarget(parameters, speed, shooter, target, targetVelocity - shooterVelocity, direction, t))
    return false;
  const double range = (target + (targetVelocity - shooterVelocity) * t - shooter).length();
  if (maxDistance > 0.0 && range > maxDistance)
    return false;
  muzzleVelocity = direction * speed;
  target = shooter + direction * range;
  shooterOut = shooter;
  time = t;
  return true;
}

bool CBullet::Aim(const CVector3D& shooter, const BulletParameters* parameters, double speed, CVector3D& target,
                  double& time)
{
  CVector3D direction;
  if (!AimToTarget(parameters, speed, shooter, target, CVector3D(), direction, time))
    return false;
  target = shooter + direction * (target - shooter).length();
  return true;
}

// An altitude of zero or more sets a level ground that far under the release point; a negative one
// takes the terrain, or height 0 without terrain. On failure point keeps its value.
bool CBullet::Aim(CVector3D& point, const BulletParameters* parameters, const CVector3D& velocity,
                  const CVector3D& wind, const CEarth_Terrain* terrain, double& time, double altitude)
{
  time = 0.0;
  if (!parameters || !(parameters->m_fMass > 0.0f))
    return false;
  const double plane = point.y - altitude;
  const auto ground = [&](const CVector3D& p) {
    if (altitude >= 0.0)
      return plane;
    return terrain ? terrain->getGeneralSurfaceHeight(p.x, p.z) : 0.0;
  };
  // Flown in the air's frame, where the wind is still; the ground moves under it.
  CVector3D air = velocity - wind;
  CVector3D position = point;
  double height = position.y - ground(position);
  if (height <= 0.0)
    return false;
  const CVector3D gravity(0.0, -g_SeaLevelGravitation, 0.0);
  const auto pull = [&](const CVector3D& v, double y) {
    const double speed = v.length();
    return gravity - v * (calcDragFactor(*parameters, speed, density(y)) * speed);
  };
  for (double t = 0.0; t < DROP_TIME_LIMIT; t += DROP_STEP)
  {
    // Midpoint step: the velocity half a step on moves the position, with the wind added back for
    // the ground's frame.
    const CVector3D half = air + pull(air, position.y) * (0.5 * DROP_STEP);
    const CVector3D next = position + (half + wind) * DROP_STEP;
    air += pull(half, position.y) * DROP_STEP;
    const double nextHeight = next.y - ground(next);
    if (nextHeight <= 0.0)
    {
      // Straight-line crossing within the step: from 3 m above to 1 m below gives 3 / 4, so 0.015
      // s of the 0.02. The start above ground keeps the divisor positive.
      const double share = height / (height - nextHeight);
      point = position + (next - position) * share;
      time = t + DROP_STEP * share;
      return true;
    }
    position = next;
    height = nextHeight;
  }
  return false;
}

// Flies a temporary bullet with the real flight step, so motor, wind and fuse count. True means
// the ground was reached; if the flight ends first, point holds where it stopped.
bool CBullet::AimSimulation(CVector3D& point, const CVector3D& velocity, const BulletParameters* parameters,
                            const CEarth_Terrain* terrain, float distance)
{
  CBullet bullet;
  if (bullet.init(parameters, "AimSimulation") != RESULT_OK)
    return false;
  bullet.setPositionAndVelocity(point, velocity);
  const auto ground = [&](const CVector3D& p) { return terrain ? terrain->getGeneralSurfaceHeight(p.x, p.z) : 0.0; };
  while (bullet.getDistance() < distance)
  {
    const CVector3D before = bullet.getPosition();
    if (bullet.simulation(parameters, SIMULATION_STEP) != FLIGHT_GOING_ON)
      break;
    const CVector3D after = bullet.getPosition();
    const double hBefore = before.y - ground(before), hAfter = after.y - ground(after);
    if (hAfter <= 0.0)
    {
      const double share = hBefore > hAfter ? hBefore / (hBefore - hAfter) : 1.0;
      point = before + (after - before) * share;
      return true;
    }
  }
  point = bullet.getPosition();
  return false;
}

// Solves tan θ = (v² ± √(v⁴ − g(gx² + 2yv²))) / (gx), plus for the high arc. With g rounded to 10,
// 100 m/s just reaches 1000 m on the level: the root is zero and both arcs meet at 45°. A target
// farther out makes it negative and is refused.
bool CBullet::calcParamsToFire(const CVector3D& from, const CVector3D& to, double speed, double& sinElevation,
                               double& time, bool upper)
{
  const double g = g_SeaLevelGravitation;
  const double x = std::hypot(to.x - from.x, to.z - from.z), y = to.y - from.y;
  if (speed <= 0.0)
    return false;
  if (x < 1e-9)
  {
    if (y > speed * speed / (2.0 * g))
      return false;
    sinElevation = y >= 0.0 ? 1.0 : -1.0;
    time = std::abs(y) / speed;
    return true;
  }
  const double v2 = speed * speed;
  const double disc = v2 * v2 - g * (g * x * x + 2.0 * y * v2);
  if (disc < 0.0)
    return false;
  const double theta = std::atan((v2 + (upper ? 1.0 : -1.0) * std::sqrt(disc)) / (g * x));
  sinElevation = std::sin(theta);
  time = x / (speed * std::cos(theta));
  return true;
}

// Penetration halves with every SPEED_HALVING_DISTANCE, so two of them leave a quarter. The
// pointer must lead to ARMOR_PARAMETERS records; those with a positive radius are passed over.
float CBullet::getMaxArmorByDistance(const ArmorParameters* parameters, float distance)
{
  if (!parameters)
    return 0.0f;
  const float slowing = float(std::exp2(-std::max(0.0, double(distance)) / SPEED_HALVING_DISTANCE));
  float best = 0.0f;
  for (int i = 0; i < ARMOR_PARAMETERS; ++i)
    if (parameters[i].m_fRadius <= 0.0f)
      best = std::max(best, parameters[i].m_fPenetration * slowing);
  return best;
}

// Penetration scales with speed: a record of 50 at 800 m/s pierces 25 at 400, so a thickness of 10
// costs 40 % of the energy and 25 or more costs all of it.
float CBullet::getEnergyLoss(float mass, float speed, const ArmorParameters* armor, float thickness)
{
  const float energy = 0.5f * std::max(mass, 0.0f) * speed * speed;
  if (!armor || thickness <= 0.0f)
    return 0.0f;
  const float penetration = armor->m_fPenetration * (armor->m_fSpeed > 0.0f ? std::abs(speed) / armor->m_fSpeed : 1.0f);
  if (penetration <= 0.0f)
    return energy;
  return energy * std::min(1.0f, thickness / penetration);
}
} // namespace TVK
