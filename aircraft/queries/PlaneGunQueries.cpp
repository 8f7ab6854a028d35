// The main gun as the AI shoots it: its muzzle and bullet, the lead against a target and a
// bullet's time of flight; bullets of any gun point; the rounds left in all belts.
#include "aircraft/object/Plane.h"

#include "effects/ordnance/BulletReader.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "interfaces/flightmodel/DynamicBody.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/Item.h"
#include "interfaces/flightmodel/StaticObject.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <memory>

namespace SimulationSystem
{
namespace
{
// The shooter leads by one world step.
constexpr double SHOOTER_LEAD = 0.02;
constexpr double AIM_TOLERANCE = -1.0;

} // namespace

// Builds one shot in world axes: the bullet's parameters, the muzzle position and the launch
// velocity. Every check comes before the first output is written, so a false result leaves the
// caller's arrays as they were. A negative ammunition index is refused here, which lets callers
// pass a record's entry unchecked.
bool CPlane::gunShotFrom(int gun, std::int32_t ammunition, TVK::BulletParameters& parameters, double position[3],
                         double velocity[3])
{
  if (gun < 0 || gun >= MAX_GUNS || ammunition < 0 || ammunition >= MAX_GUN_AMMUNITIONS || !getWorld())
    return false;
  SPlaneGun& g = m_Guns[gun];
  const TVK::CGun* flightGun = g.m_pGun.get();
  if (!flightGun || !flightGun->m_pAmmunitionBelt || flightGun->m_pAmmunitionBelt->m_iRoundsLeft <= 0)
    return false;
  if (!m_ppItems || g.m_iAttachToPart < 0 || unsigned(g.m_iAttachToPart) >= m_nItems || !m_ppItems[g.m_iAttachToPart] ||
      !g.m_pCurrentPosition)
    return false;
  // The clamp keeps a stray bullet index inside the ammunition's list of bullet paths.
  const int bullet = std::clamp(g.m_iBulletIndex, 0, SGunAmmunition::BULLETS - 1);
  double speed = 0.0;
  const TVK::BulletParameters* read = aimBullet(gun, ammunition, bullet, speed);
  if (!read)
    return false;
  // The parameters are copied because aimBullet returns a pointer into its cache, and a later call
  // for another gun or bullet replaces that object.
  parameters = *read;
  // The coefficient scales the local speed only. The cached speed stays unreduced, so the
  // reduction does not build up from call to call.
  speed *= flightGun->getBulletSpeedReducingCoefficient();
  // The refresh must come before the pose is read, or the muzzle would be taken from the gun's
  // earlier position.
  refreshGunPosition(g);
  const TVK::CItem& part = *m_ppItems[g.m_iAttachToPart];
  const TVK::CStaticObject& pose = *g.m_pCurrentPosition;
  const TVK::CVector3D muzzle = pose.getPosition();
  part.calcPosition_wcsByPosition_ics(muzzle).toArray(position);
  // The bullet leaves along the gun's own x axis. That vector is turned into the part's axes, then
  // into world axes, and the part's speed at the muzzle point is added, so the launch velocity
  // includes the aircraft's motion.
  const TVK::CVector3D along = pose.getOrientation().calcVector3D_bcsByVector3D_ocs(TVK::CVector3D(speed, 0.0, 0.0));
  (part.calcVector3D_wcsByVector3D_ics(along) + part.calcSpeed_wcsInPosition_ics(muzzle)).toArray(velocity);
  return true;
}

// Keeps the last bullet read, keyed by gun, ammunition and bullet, so repeated aiming with the
// same gun does not read the config again. The indices must be in range and the world present, as
// gunShotFrom ensures before calling.
const TVK::BulletParameters* CPlane::aimBullet(int gun, std::int32_t ammunition, int bullet, double& speed)
{
  SAimBullet& kept = m_AimBullet;
  if (!kept.m_pParameters || kept.m_iGun != gun || kept.m_iAmmunition != ammunition || kept.m_iBullet != bullet)
  {
    const char* path = m_GunAmmunitions[ammunition].m_BulletPath[bullet];
    CFGREADER* config = *path ? getWorld()->getObjectConfig(path) : nullptr;
    // Reading into a new object leaves the kept bullet intact when the read fails. A failure is
    // not remembered, so the next call tries again.
    auto parameters = std::make_unique<TVK::BulletParameters>();
    if (!config || !readBulletParameters(parameters.get(), config))
      return nullptr;
    kept.m_pParameters = std::move(parameters);
    kept.m_iGun = gun;
    kept.m_iAmmunition = ammunition;
    kept.m_iBullet = bullet;
    // The speed depends on the gun's name as well as the bullet's path, which is why the gun is
    // part of the key.
    kept.m_dSpeed = readBulletSpeed(getWorld(), m_Guns[gun].m_sName, path);
  }
  speed = kept.m_dSpeed;
  return kept.m_pParameters.get();
}

// Picks the gun and ammunition from the current payload's record, takes the shot from gunShotFrom
// and lets the bullet model solve the lead. On success aim is the vector from the shooter to the
// aimed point, not a world position. Both aim and muzzleVelocity stay unwritten on failure.
bool CPlane::calcGunFiringSolution(float maxDistance, double aim[3], double muzzleVelocity[3], const double target[3],
                                   const double targetVelocity[3], const void*, double& time,
                                   const float shooterVelocity[3])
{
  const std::int32_t variant = m_iPayloadVariant;
  if (variant < 0 || variant >= MAX_PAYLOADS)
    return false;
  const SAmmunitionRecord& record = m_Ammunition[variant];
  int gun = record.m_iPrimaryAimingGun;
  if (gun < 0 || gun >= MAX_GUNS)
    return false;
  const std::int32_t ammunition = record.m_Guns[gun];
  if (ammunition < 0)
    return false;
  // An empty main gun hands the aim to the first gun still loaded, with the main gun's bullets.
  if (m_Guns[gun].m_iRounds <= 0)
    for (int k = 0; k < MAX_GUNS; ++k)
      if (m_Guns[k].m_pGun && m_Guns[k].m_iRounds > 0)
      {
        // Only the gun changes, as the ammunition was chosen above. If no gun has rounds the index
        // stays, and gunShotFrom makes the final check on the belt.
        gun = k;
        break;
      }
  TVK::BulletParameters parameters;
  double position[3], velocity[3];
  if (!gunShotFrom(gun, ammunition, parameters, position, velocity))
    return false;
  Vec3f own = getVelocity();
  // The muzzle is moved on by the aircraft's velocity over the lead time: at 150 per second that
  // is 150 * 0.02 = 3 units.
  const TVK::CVector3D shooter = TVK::CVector3D(position) + TVK::CVector3D(own.x, own.y, own.z) * SHOOTER_LEAD;
  TVK::CVector3D launch(velocity);
  TVK::CVector3D aimed(target);
  TVK::CVector3D shooterOut = shooter;
  const TVK::CVector3D moving(shooterVelocity[0], shooterVelocity[1], shooterVelocity[2]);
  if (!TVK::CBullet::AimSpherical(shooter, &parameters, launch, moving, nullptr, aimed, shooterOut, time,
                                  TVK::CVector3D(targetVelocity), maxDistance, AIM_TOLERANCE))
    return false;
  (aimed - shooterOut).toArray(aim);
  launch.toArray(muzzleVelocity);
  return true;
}

// Uses gun 0 whatever the record's primary aiming gun is. A bad payload variant or a refused shot
// gives a default-built result.
CPlane::SShotParameters CPlane::getMainGunShotParameters()
{
  SShotParameters shot;
  if (m_iPayloadVariant < 0 || m_iPayloadVariant >= MAX_PAYLOADS)
    return shot;
  TVK::BulletParameters parameters;
  if (!gunShotFrom(0, m_Ammunition[m_iPayloadVariant].m_Guns[0], parameters, shot.m_Position, shot.m_Velocity))
    shot = SShotParameters();
  return shot;
}

bool CPlane::calcMainGunBulletFlightTime(float distance, double& time, double& speed)
{
  if (m_iPayloadVariant < 0 || m_iPayloadVariant >= MAX_PAYLOADS)
    return false;
  TVK::BulletParameters parameters;
  double position[3], velocity[3];
  if (!gunShotFrom(0, m_Ammunition[m_iPayloadVariant].m_Guns[0], parameters, position, velocity))
    return false;
  const double left = TVK::CBullet::BulletSpeedAndTime(&parameters, TVK::CVector3D(velocity).length(), time, distance);
  // The incoming speed also acts as a request: a caller that passes 0 gets only the time back, so
  // it must be set before the call.
  if (speed != 0.0)
    speed = left;
  return true;
}

// The coordinate is a gun index. The velocity is zeroed first, so a bad index or a missing body
// gives zero and leaves position unwritten; position may be null.
void CPlane::calcGunMuzzleVelocity(double velocity[3], int coordinate, float speed, double position[3]) const
{
  velocity[0] = velocity[1] = velocity[2] = 0.0;
  if (coordinate < 0 || coordinate >= MAX_GUNS)
    return;
  const double q[3] = {m_Guns[coordinate].m_Coord[0], m_Guns[coordinate].m_Coord[1], 0.0};
  // A replica works from its world matrix, whose rows 0 to 2 are the aircraft's axes and row 3 its
  // origin. A gun at (2, 1, 0) lies at 2 * row 0 + row 1 + row 3. Only the linear velocity is
  // added here, while the body path below takes the speed at the gun's own point.
  if (isNetworkReplica())
  {
    const auto& m = getWorldMatrix().m;
    const Vec3f own = getVelocity();
    const double body[3] = {own.x, own.y, own.z};
    for (int k = 0; k < 3; ++k)
    {
      velocity[k] = speed * m[0][k] + body[k];
      if (position)
        position[k] = q[0] * m[0][k] + q[1] * m[1][k] + m[3][k];
    }
    return;
  }
  if (!m_pBody)
    return;
  const TVK::CVector3D point(q);
  const TVK::CVector3D own = TVK::CVector3D(speed, 0.0, 0.0) + m_pBody->calcSpeed_ocsInPoint_ocs(point);
  m_pBody->getOrientation().calcVector3D_bcsByVector3D_ocs(own).toArray(velocity);
  if (position)
    m_pBody->calcPosition_bcsByPosition_ocs(point).toArray(position);
}

// Sums what the belts hold, not m_iRounds. A negative count adds nothing, so belts of 120 and -1
// give 120.
int CPlane::getTotalGunRounds() const
{
  int total = 0;
  for (const SPlaneGun& g : m_Guns)
    if (g.m_pGun && g.m_pGun->m_pAmmunitionBelt)
      total += std::max(g.m_pGun->m_pAmmunitionBelt->m_iRoundsLeft, 0);
  return total;
}
} // namespace SimulationSystem
