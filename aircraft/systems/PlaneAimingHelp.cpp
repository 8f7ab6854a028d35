// The aiming help: the firing solution of the course guns against the nearest enemy in front, for
// the aircraft group's command monitor. It reads only the bodies the world holds this step.
#include "aircraft/object/Plane.h"

#include "effects/ordnance/BulletReader.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/Item.h"
#include "interfaces/flightmodel/StaticObject.h"
#include "interfaces/mission/Mission.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/MissionHost.h"
#include "objects/ObjectWorld.h"
#include "objects/VehicleTypes.h"

#include <algorithm>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// Fills the aircraft's aiming record with its own position, a point ahead and one gun's lead on
// one enemy. aimingHelper clears the last solution, has findAimingTarget pick a body, then tries
// the guns in order with solveGunAim and stops at the first success, so at most one gun's aim is
// stored. Clearing has to come first, because the early exits rely on it to leave MODE_NONE.
// Readers must go by the mode: a gun that fails late has already stored the target's velocity.
constexpr double AHEAD_DISTANCE = 5000.0;
constexpr double MAX_TARGET_DISTANCE_SQ = 600.0 * 600.0;
// tan²(45°): the front cone.
constexpr double CONE_TAN_SQ = 1.0;
constexpr double AIM_LIMIT = 5000.0;
constexpr double AIMING_HELP_AIM_TOLERANCE = 0.01;
constexpr std::int32_t GOT_PLANE_TYPE = 1;
constexpr std::int32_t GOT_AEROSTAT_TYPE = 2;

// Projects a world difference on a body's three axes; component 0 is forward. The matrix's origin
// is not subtracted here, so callers pass a difference of positions and not a position.
Vec3d toBodyAxes(const CPhysicsBody::Mat4d& world, const Vec3d& d)
{
  return {Math::dot(d, world.getRow3(0)), Math::dot(d, world.getRow3(1)), Math::dot(d, world.getRow3(2))};
}

// Resets what a solution writes, for all entries; the count, the own id and the two position
// fields are left to aimingHelper.
void clearGuns(SAimingHelpRecord& record)
{
  record.m_iMode = SAimingHelpRecord::MODE_NONE;
  std::fill(std::begin(record.m_TargetAim), std::end(record.m_TargetAim), 0.0);
  std::fill(std::begin(record.m_TargetIds), std::end(record.m_TargetIds), 0);
  for (int g = 0; g < SAimingHelpRecord::ENTRIES; ++g)
    for (int k = 0; k < 3; ++k)
      record.m_GunAim[g][k] = record.m_TargetVelocity[g][k] = 0.0;
}
} // namespace

void CPlane::aimingHelper()
{
  SAimingHelpRecord& r = m_AimingHelp;
  r.m_iCount = SAimingHelpRecord::ENTRIES;
  r.m_iOwnId = getId();
  const Vec3d position = getWorldPosition();
  const Vec3d forward = getWorldMatrix().getRow3(0);
  // Written ahead of the exits below, so both points are current even with the help switched off
  // or no target found.
  for (int k = 0; k < 3; ++k)
  {
    r.m_Position[k] = position[k];
    r.m_Ahead[k] = position[k] + AHEAD_DISTANCE * forward[k];
  }
  clearGuns(r);
  CPhysicsBody* target = nullptr;
  double distance = 0.0;
  if (!m_bPlayerAboard || !m_Options.m_bCourseWeaponsAimingHelp || !findAimingTarget(distance, target))
    return;
  // A gun that is damaged, out of rounds or without a solution passes the turn to the next; if all
  // fail, the mode stays MODE_NONE.
  for (int gun = 0; gun < MAX_GUNS; ++gun)
    if (m_Guns[gun].m_pGun && solveGunAim(gun, *target))
      return;
}

// The nearest enemy aircraft, aerostat or vehicle in the front cone within 600 m; ties go to the
// body found later walking from the last body to the first.
bool CPlane::findAimingTarget(double& distance, CPhysicsBody*& target) const
{
  // Without a mission host or a mission the search ends here, and both output arguments keep what
  // the caller put in them.
  auto* host = dynamic_cast<IMissionHost*>(getWorld());
  const MissionManagerSpace::MissionManager* manager = getWorld() ? getWorld()->getMissionManager() : nullptr;
  const MissionManagerSpace::Mission* mission = manager ? manager->getMission() : nullptr;
  if (!host || !mission)
    return false;
  const auto& bodies = host->getBodies();
  const Vec3d own = getWorldPosition();
  const std::int32_t country = getAttr().m_CountryID;
  target = nullptr;
  for (int i = int(bodies.size()) - 1; i >= 0; --i)
  {
    CPhysicsBody* body = bodies[i];
    if (!body || body == this)
      continue;
    const std::int32_t type = body->getGameObjectType();
    if (type != GOT_PLANE_TYPE && type != GOT_AEROSTAT_TYPE && !isVehicleObjectType(type))
      continue;
    if (!mission->areEnemies(country, body->getAttr().m_CountryID))
      continue;
    const Vec3d local = toBodyAxes(getWorldMatrix(), body->getWorldPosition() - own);
    const double squared = Math::lengthSquared(local);
    // Comparing squares spares the root and the angle. A body 300 ahead and 200 and 100 across
    // gives 50000 / 90000 = 0.56, inside the cone, at a squared distance of 140000, under 360000;
    // 300 ahead and 300 across gives 1.0 and is refused. The sign of local[0] is tested first: it
    // keeps zero out of the division and drops bodies behind, whose squares look the same.
    if (!(local[0] > 0.0) || squared <= 1.0 || squared > MAX_TARGET_DISTANCE_SQ ||
        !((local[1] * local[1] + local[2] * local[2]) / (local[0] * local[0]) < CONE_TAN_SQ))
      continue;
    if (!target || squared <= distance)
    {
      target = body;
      // Stays squared, also for the caller.
      distance = squared;
    }
  }
  return target != nullptr;
}

// One gun's lead on the target; true when it found a solution, which it stores.
bool CPlane::solveGunAim(int gun, CPhysicsBody& target)
{
  static constexpr const char* METHOD = "SimulationSystem::CPlane::aimingHelper";
  SPlaneGun& g = m_Guns[gun];
  std::int32_t index = gunAmmunitionIndex(gun);
  // An index of −1 falls back to the first ammunition silently; another value outside the range is
  // reported before it does the same.
  if (index < 0 || index >= MAX_GUN_AMMUNITIONS)
  {
    if (index != -1)
      TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, METHOD, "ASSERTE!");
    index = 0;
  }
  const char* path = m_GunAmmunitions[index].m_BulletPath[0];
  CFGREADER* config = *path && getWorld() ? getWorld()->getObjectConfig(path) : nullptr;
  TVK::BulletParameters parameters;
  if (!config || !readBulletParameters(&parameters, config))
    return false;
  const double speed = readBulletSpeed(getWorld(), g.m_sName, path);
  const Vec3f targetVelocity = target.getVelocity();
  for (int k = 0; k < 3; ++k)
    m_AimingHelp.m_TargetVelocity[gun][k] = targetVelocity[k];
  const TVK::CGun& flightGun = *g.m_pGun;
  const bool rounds = flightGun.m_pAmmunitionBelt &&
                      flightGun.m_pAmmunitionBelt->getRoundsLeft(flightGun.m_iAmmunitionBeltPosition) > 0;
  // These checks guard the dereferences below: the part index selects from m_ppItems, and the
  // gun's position is read through its pointer.
  if (!g.m_bPartIntact || !rounds || !m_ppItems || g.m_iAttachToPart < 0 || unsigned(g.m_iAttachToPart) >= m_nItems ||
      !g.m_pCurrentPosition)
    return false;
  // Has to run before the muzzle is read from m_pCurrentPosition, or the lead would start from an
  // older position.
  refreshGunPosition(g);
  const TVK::CItem& part = *m_ppItems[g.m_iAttachToPart];
  const TVK::CVector3D muzzle = g.m_pCurrentPosition->getPosition();
  const TVK::CVector3D shooter = part.calcPosition_wcsByPosition_ics(muzzle);
  const TVK::CVector3D shooterVelocity = part.calcSpeed_wcsInPosition_ics(muzzle);
  const Vec3d at = target.getWorldPosition();
  // Goes in as the target's position and is read back as the aim point, so the unchanged position
  // is kept in "at" for the offset further down.
  TVK::CVector3D aim(at[0], at[1], at[2]);
  TVK::CVector3D muzzleVelocity(speed, 0.0, 0.0);
  TVK::CVector3D shooterOut;
  double time = 0.0;
  const TVK::CVector3D velocity(targetVelocity[0], targetVelocity[1], targetVelocity[2]);
  if (!TVK::CBullet::AimSpherical(shooter, &parameters, muzzleVelocity, shooterVelocity, m_pAimingTerrain, aim,
                                  shooterOut, time, velocity, AIM_LIMIT, AIMING_HELP_AIM_TOLERANCE))
    return false;
  const Vec3d aimPoint{aim.x, aim.y, aim.z};
  // The same aim point seen twice: from this aircraft in its own axes, and as an offset from the
  // target in the target's axes.
  const Vec3d own = toBodyAxes(getWorldMatrix(), aimPoint - getWorldPosition());
  const Vec3d theirs = toBodyAxes(target.getWorldMatrix(), aimPoint - at);
  for (int k = 0; k < 3; ++k)
  {
    m_AimingHelp.m_GunAim[gun][k] = own[k];
    m_AimingHelp.m_TargetAim[k] = theirs[k];
  }
  m_AimingHelp.m_TargetIds[gun] = target.getId();
  m_AimingHelp.m_iMode = SAimingHelpRecord::MODE_SOLVED;
  return true;
}
} // namespace SimulationSystem
