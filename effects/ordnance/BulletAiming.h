#pragma once
// The aircraft's and turrets' way to the engine's aiming routines for a projectile record.
#include "interfaces/flightmodel/Vector3D.h"

namespace TVK
{
struct BulletParameters;
class CEarth_Terrain;
} // namespace TVK

namespace SimulationSystem
{
// The gun firing solution against a moving target (see TVK::CBullet::AimSpherical).
bool aimSpherical(const TVK::CVector3D& shooter, const TVK::BulletParameters* parameters, TVK::CVector3D& muzzleVelocity,
                  TVK::CVector3D shooterVelocity, const TVK::CEarth_Terrain* terrain, TVK::CVector3D& target,
                  TVK::CVector3D& shooterOut, double& time, const TVK::CVector3D& targetVelocity, double maxDistance,
                  double tolerance);
// The firing direction and flight time to a target (see TVK::CBullet::AimToTarget).
bool aimToTarget(const TVK::BulletParameters* parameters, double speed, TVK::CVector3D shooter, TVK::CVector3D target,
                 TVK::CVector3D targetVelocity, TVK::CVector3D& direction, double& time);
// The speed left after a distance and the time taken (see TVK::CBullet::BulletSpeedAndTime).
double bulletSpeedAndTime(const TVK::BulletParameters* parameters, double speed, double& time, double distance);
} // namespace SimulationSystem
