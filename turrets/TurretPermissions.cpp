/*
 * Answers whether a turret may aim, fire, or use its visor, sights and camera, from the state of
 * its hatch, guns, seat and crew. isAimingAllowed is the central rule: mustStopAiming,
 * isTurretCameraDenied and isVisorUsable combine it with their own flags. Position lookups go
 * through bounds-checked accessors that return null, and each caller decides what a missing
 * position means. Most answers are computed afresh on each call, but isLineOfFireClear keeps its
 * last result between ray tests.
 */
#include "turrets/Turret.h"

#include "crew/bot/Bot.h"
#include "vehicles/ObjectTypes.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr double CANOPY_OPEN_LIMIT = 0.05;
constexpr float HATCH_OPEN_LIMIT = 0.05f;
// Compared as a double: a float opening of 0.94 lies just below it and is refused.
constexpr double CANOPY_CLOSED_LIMIT = 0.94;
constexpr float SEAT_UP_LIMIT = 0.01f;
constexpr std::int32_t LINE_OF_FIRE_PERIOD = 10;
constexpr double LINE_OF_FIRE_NEAR = 1.5;
constexpr double LINE_OF_FIRE_FAR = 20.0;

bool isDestroyed(const CTurretsGun* gun)
{
  return gun->getDamage() >= 1.0f;
}
} // namespace

// The pointer refers into the vector, so it must not be kept across a change to the axes.
CTurretsAxis* CTurretsPos::getAxis(int index)
{
  return index >= 0 && index < int(m_Axes.size()) ? &m_Axes[std::size_t(index)] : nullptr;
}

const CTurretsPos* CTurret::getCurrentPos() const
{
  return m_iCurrentPos >= 0 && m_iCurrentPos < getPosCount() ? &m_Positions[std::size_t(m_iCurrentPos)] : nullptr;
}

CTurretsPos* CTurret::getPos(int index)
{
  return index >= 0 && index < getPosCount() ? &m_Positions[std::size_t(index)] : nullptr;
}

std::int32_t CTurret::getPosGunCount() const
{
  const CTurretsPos* pos = getCurrentPos();
  return pos ? std::int32_t(pos->getGuns().size()) : 0;
}

// Checks the canopy rules first, then the guns. A missing position or an empty gun list does not
// prevent aiming, and one intact gun is enough.
bool CTurret::isAimingAllowed() const
{
  if (m_Positions.empty())
    return false;
  const double canopy = getCanopyOpening();
  // Both the canopy and the hatch must be open beyond their limits for this refusal; either one
  // alone still allows aiming.
  if (m_NoAimingWhenOpened && canopy > CANOPY_OPEN_LIMIT && m_Hatch.m_fValue > HATCH_OPEN_LIMIT)
    return false;
  if (m_NoAimingWhenClosed && canopy < CANOPY_CLOSED_LIMIT)
    return false;
  const CTurretsPos* pos = getCurrentPos();
  if (!m_NoAimIfGunsDamaged || !pos || pos->getGuns().empty())
    return true;
  // A listed gun that is missing does not count as intact.
  return std::any_of(pos->getGuns().begin(), pos->getGuns().end(), [this](int index) {
    const CTurretsGun* gun = index >= 0 && index < int(m_Guns.size()) ? m_Guns[std::size_t(index)].get() : nullptr;
    return gun && !isDestroyed(gun);
  });
}

bool CTurret::mustStopAiming() const
{
  return m_StopIfAimingProhibited && !isAimingAllowed();
}

bool CTurret::isTurretCameraDenied() const
{
  return m_bDenyDisabledTurretCamera && !isAimingAllowed();
}

// A pending position change, an idle or default request, or a turret without guns makes this false
// before the position is looked at. After that, having no current position counts as ready.
bool CTurret::isPositionReady()
{
  if (m_iPendingPos >= 0 || m_GoIdleRequest || m_GoDefaultRequest || m_Guns.empty())
    return false;
  CTurretsPos* pos = getCurrentPos();
  if (!pos)
    return true;
  const std::vector<int>& guns = pos->getGuns();
  if (m_NoAimIfGunsDamaged && !guns.empty() && std::none_of(guns.begin(), guns.end(), [this](int index) {
        const CTurretsGun* gun = getGun(index);
        return gun && !isDestroyed(gun);
      }))
    return false;
  // Applies even when m_NoAimIfGunsDamaged is off: a destroyed selected gun blocks the position
  // although others are intact.
  if (const CTurretsGun* selected = getPosGun(m_iSelectedGun); selected && isDestroyed(selected))
    return false;
  // A negative seat argument means the seat value is not considered.
  return !(pos->m_iSeatArg >= 0 && pos->m_fSeatValue > SEAT_UP_LIMIT);
}

bool CTurret::isLineOfFireClear()
{
  const CTurretsPos* pos = getCurrentPos();
  if (m_Positions.empty())
    return false;
  const std::int32_t now = getUpdateCount();
  // The ray test is repeated after more than ten updates: one made at update 100 is reused up to
  // 110 and renewed at 111.
  if (now - m_iLineOfFireTick <= LINE_OF_FIRE_PERIOD || !pos)
    return m_bLineOfFireClear;
  // Stored before the checks below, so a call that finds no parent also waits out the period and
  // returns the previous answer.
  m_iLineOfFireTick = now;
  CPhysicsBody* parent = getParentBody();
  if (!parent)
    return m_bLineOfFireClear;
  const Matrix4d& gun = pos->getWorldGunMatrix();
  const double* row = gun.m[0];
  const double length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2] + row[3] * row[3]);
  if (!(length > 0.0))
    return m_bLineOfFireClear;
  const Vec3d d{row[0] / length, row[1] / length, row[2] / length};
  const Vec3d o = gun.getRow3(3);
  // The ray starts ahead of the gun's origin along row 0 of its matrix. For a gun at (0,2,0)
  // pointing along x it runs from (1.5,2,0) to (20,2,0), so parts of the parent nearer than 1.5 do
  // not count as blocking.
  const Vec3d from{o.x + LINE_OF_FIRE_NEAR * d.x, o.y + LINE_OF_FIRE_NEAR * d.y, o.z + LINE_OF_FIRE_NEAR * d.z};
  const Vec3d to{o.x + LINE_OF_FIRE_FAR * d.x, o.y + LINE_OF_FIRE_FAR * d.y, o.z + LINE_OF_FIRE_FAR * d.z};
  SBodyContact scratch{};
  m_bLineOfFireClear = parent->intersectRay(from, to, &scratch, 1, 0) == 0;
  return m_bLineOfFireClear;
}

bool CTurret::isVisorUsable()
{
  if (isVisorResetIfOpened() && m_Hatch.m_fValue > 0.5f)
    return false;
  if (!isVisorDisabledWhileAim() || !isAimingAllowed())
    return true;
  // The cast gives null for an empty seat or a crew member that is not a CBot, so the visor is
  // withheld here just while a bot is aiming.
  const auto* gunner = dynamic_cast<const CBot*>(getCrewMember());
  return !(gunner && gunner->isAiming());
}

bool CTurret::isSightUsable() const
{
  // A turret without sights is not restricted. Otherwise one sight is enough, provided it has a
  // group whose life is strictly above the sight's threshold.
  if (m_iSightCount <= 0)
    return true;
  return std::any_of(m_Sights, m_Sights + m_iSightCount,
                     [](const STurretSight& sight) { return sight.m_pGroup && sight.m_pGroup->getLife() > sight.m_fValue; });
}

// With both target kinds requested the larger distance wins; with neither, the general distance is
// used.
float CTurret::getAttackDistance(bool air, bool ground) const
{
  if (!air)
    return ground ? m_fAttackDistanceGround : m_fAttackDistance;
  return ground ? std::max(m_fAttackDistanceGround, m_fAttackDistanceAir) : m_fAttackDistanceAir;
}

float CTurret::getAttackDistanceForType(std::int32_t type) const
{
  switch (objectTypeClass(type))
  {
  case OBJECT_CLASS_AIR:
    return m_fAttackDistanceAir;
  case OBJECT_CLASS_GROUND:
  case OBJECT_CLASS_NAVAL:
    return m_fAttackDistanceGround;
  default:
    return m_fAttackDistance;
  }
}

// Each gun present is tested on its currently selected set, and one that fails makes the result
// false. Missing guns are skipped, so a position with an empty list gives true, while an invalid
// index gives false.
bool CTurret::posGunsHaveRounds(std::int32_t minRounds, int posIndex)
{
  const CTurretsPos* pos = getPos(posIndex);
  if (!pos)
    return false;
  for (int index : pos->getGuns())
    if (const CTurretsGun* gun = getGun(index); gun && !gun->hasMoreRoundsThan(minRounds, gun->getAmmunitionSetIndex()))
      return false;
  return true;
}

bool CTurret::anyPosHasAimPoint() const
{
  return std::any_of(m_Positions.begin(), m_Positions.end(), [](const CTurretsPos& pos) { return pos.hasAimPoint(); });
}

bool CTurret::anyPosKeepsUserDirection() const
{
  return std::any_of(m_Positions.begin(), m_Positions.end(),
                     [](const CTurretsPos& pos) { return pos.m_bKeepUserDirection; });
}

// Covers every position, not just the current one, so anyPosHasAimPoint does not pick up a point
// left on another seat.
void CTurret::clearAimPoints()
{
  for (CTurretsPos& pos : m_Positions)
    pos.setAimPoint(false);
}

bool CTurret::isTurretCameraLocked() const
{
  const CTurretsPos* pos = getCurrentPos();
  // Without a valid current position the camera counts as locked.
  return !pos || pos->m_bLockTurretCamera;
}

std::int32_t CTurret::getTurretCameraIndex(const CPhysicsBody* body) const
{
  auto it = std::find(m_TurretCameras.begin(), m_TurretCameras.end(), body);
  // The result is one-based so that 0 can mean not found: the third camera gives 3. A null body
  // gives 0 even if the list holds a null entry.
  return it == m_TurretCameras.end() || !body ? 0 : std::int32_t(it - m_TurretCameras.begin()) + 1;
}
} // namespace SimulationSystem
