/*
 * Hands three aiming questions straight to the engine's bullet class, passing the arguments in the
 * same order and returning its result unchanged. Callers can aim through the small header, which
 * forward-declares the record and the terrain, without including the bullet's own header.
 */
#include "effects/ordnance/BulletAiming.h"

#include "interfaces/flightmodel/Bullet.h"

namespace SimulationSystem
{
using TVK::CBullet;
using TVK::CVector3D;

bool aimSpherical(const CVector3D& shooter, const TVK::BulletParameters* parameters, CVector3D& muzzleVelocity,
                  CVector3D shooterVelocity, const TVK::CEarth_Terrain* terrain, CVector3D& target,
                  CVector3D& shooterOut, double& time, const CVector3D& targetVelocity, double maxDistance,
                  double tolerance)
{
  return CBullet::AimSpherical(shooter, parameters, muzzleVelocity, shooterVelocity, terrain, target, shooterOut, time,
                               targetVelocity, maxDistance, tolerance);
}

// Shooter, target and target velocity come by value, so the caller's vectors keep their values;
// direction and time are references the engine can write.
bool aimToTarget(const TVK::BulletParameters* parameters, double speed, CVector3D shooter, CVector3D target,
                 CVector3D targetVelocity, CVector3D& direction, double& time)
{
  return CBullet::AimToTarget(parameters, speed, shooter, target, targetVelocity, direction, time);
}

double bulletSpeedAndTime(const TVK::BulletParameters* parameters, double speed, double& time, double distance)
{
  return CBullet::BulletSpeedAndTime(parameters, speed, time, distance);
}
} // namespace SimulationSystem
