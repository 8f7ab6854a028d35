/*
 * Runs a turret as an automatic gunner against aircraft of other coalitions. Each control step
 * picks the nearest target the guns can reach and then either engages it or stands down. Engaging
 * feeds the target's position and relative motion to the aiming part, drives the guns and pulls
 * the triggers while they lie on the solution; standing down releases the triggers and keeps the
 * aiming running without a target. The target id, the age of its aim error and the trigger state
 * carry over between steps.
 */
#include "ai/ground/TurretAI.h"

#include "crew/bot/Bot.h"
#include "crew/bot/CrewWorld.h"
#include "interfaces/common/CfgReader.h"
#include "objects/CountryCoalition.h"
#include "objects/Damage.h"
#include "objects/InfoFlags.h"
#include "objects/ObjectWorld.h"
#include "turrets/Turret.h"
#include "turrets/TurretAiming.h"
#include "turrets/TurretsGun.h"

#include <algorithm>
#include <cmath>

namespace AI
{
using namespace SimulationSystem;

namespace
{
// A body with a parent is left out, so a part attached to another body is not picked as a target
// of its own.
bool isLiveAircraftBody(const CPhysicsBody& body)
{
  return body.getObjectType() == GOT_PLANE && !body.getParentBody() && (body.getInfoFlags() & BIF_ALIVE) &&
         getBodyHealth(&body) > 0.0f;
}

std::int32_t coalitionOf(IObjectWorld* world, const CPhysicsBody& body)
{
  return countryCoalition(world ? world->getMissionManager() : nullptr, body.getAttr().m_CountryID);
}
} // namespace

CTurretAI::CTurretAI(std::int32_t gid, IObjectWorld* world) : CTurretController(gid, world) {}

bool CTurretAI::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CTurretController::init(config, attr))
    return false;
  if (!config)
    return true;
  m_SearchAir = config->GetVarBoolean("SearchAirTargets", true);
  m_SearchLand = config->GetVarBoolean("SearchLandTargets", false);
  m_fErrorBlendTime = config->GetVarFloat("AimErrorBlendTime", 0.0f);
  m_fErrorTimeLimit = config->GetVarFloat("AimErrorTimeLimit", 0.0f);
  m_fErrorSpeedFactor = config->GetVarFloat("AimErrorSpeedFactor", 0.0f);
  m_fErrorBase = config->GetVarFloat("AimErrorBase", 0.0f);
  m_fErrorGroundFactor = config->GetVarFloat("AimErrorGroundFactor", 0.0f);
  m_fErrorAerostatFactor = config->GetVarFloat("AimErrorAerostatFactor", 0.0f);
  return true;
}

// Forgetting the target makes the next engage draw a new aim error. The error settings are handed
// over again once the base class has switched.
void CTurretAI::setActiveType(std::int32_t type)
{
  CTurretController::setActiveType(type);
  m_iTarget = -1;
  m_Firing = false;
  applyAimErrors();
}

void CTurretAI::setControlActive(bool active)
{
  CTurretController::setControlActive(active);
  m_iTarget = -1;
  m_Firing = false;
  if (CBot* gunner = getCrewBot(); gunner && !active)
    gunner->setAiming(false);
}

void CTurretAI::applyAimErrors()
{
  CTurretAiming* aiming = getAiming();
  if (!aiming)
    return;
  aiming->setAimErrorBlendTime(m_fErrorBlendTime);
  aiming->setAimErrorTimeLimit(m_fErrorTimeLimit);
  aiming->setAimErrorSpeedFactor(m_fErrorSpeedFactor);
  aiming->setAimErrorBase(m_fErrorBase);
  aiming->setAimErrorTargetFactors(m_fErrorGroundFactor, m_fErrorAerostatFactor);
}

CPhysicsBody* CTurretAI::findTarget()
{
  CTurret* turret = getTurret();
  auto* world = dynamic_cast<ICrewWorld*>(m_pWorld);
  if (!m_SearchAir || !world || !getAiming())
    return nullptr;
  const std::int32_t own = coalitionOf(m_pWorld, *turret->getRootBody());
  const Vec3d from = turret->getWorldPosition();
  CPhysicsBody* nearest = nullptr;
  double nearestSq = 0.0;
  for (CPhysicsBody* body : world->getBodies())
  {
    if (!body || body == turret->getRootBody() || !isLiveAircraftBody(*body) || coalitionOf(m_pWorld, *body) == own)
      continue;
    const double reach = turret->getAttackDistanceForType(body->getObjectType());
    const Vec3d at = body->getWorldPosition();
    const double distanceSq = Math::lengthSquared(at - from);
    // Squared distances avoid a root: with a reach of 1000, a body at 800 gives 640000 against
    // 1000000 and passes. The aiming test runs last, just for bodies that would become the
    // nearest; at equal distance the first one found stays.
    if (distanceSq > reach * reach || (nearest && distanceSq >= nearestSq) || !getAiming()->canAnyPosAimAt(at))
      continue;
    nearest = body;
    nearestSq = distanceSq;
  }
  return nearest;
}

// Acts on a change alone, so a trigger held over many steps is passed to the turret once.
void CTurretAI::holdTriggers(bool pulled)
{
  CTurret* turret = getTurret();
  if (pulled == m_Firing || !turret)
    return;
  m_Firing = pulled;
  turret->pullTrigger(pulled);
  turret->pullSecondTrigger(pulled);
}

bool CTurretAI::isOnTarget()
{
  CTurret* turret = getTurret();
  const CTurretsPos* pos = turret->getCurrentPos();
  float yaw = 0.0f, pitch = 0.0f;
  if (!pos || !isStanding() || !turret->isPositionReady() || !getAiming()->getGunAngles(yaw, pitch))
    return false;
  // The coarsest axis decides: the guns lie on the solution within what the drives can hold.
  double precision = 0.0;
  // Axes of 0.5 and 1.0 give 1.0, which then bounds both yaw and pitch.
  for (const CTurretsAxis& axis : pos->getAxes())
    precision = std::max(precision, axis.m_dPrecisionAngle);
  return std::fabs(yaw) <= precision && std::fabs(pitch) <= precision && turret->isLineOfFireClear();
}

void CTurretAI::engage(CPhysicsBody& target, float dt)
{
  CTurret* turret = getTurret();
  CTurretAiming* aiming = getAiming();
  // With a time limit of 0 an error lasts as long as the target stays the same; with a limit of 5
  // it is redrawn once the steps add up to 5.
  m_fErrorAge += dt;
  // A new error with each target, and again once the last has run its time.
  if (target.getId() != m_iTarget || (m_fErrorTimeLimit > 0.0f && m_fErrorAge >= m_fErrorTimeLimit))
  {
    m_iTarget = target.getId();
    m_fErrorAge = 0.0f;
    aiming->newAimError(1.0f);
  }
  if (CBot* gunner = getCrewBot())
    gunner->setAiming(true);
  // Gun 0 speaks for the whole position: its state decides whether the reload is asked for.
  if (CTurretsGun* gun = turret->getPosGun(0); gun && gun->canReload())
    turret->reloadGuns();
  aiming->setAimingEnabled(true);
  // The rounds leave with the carrier's velocity: the lead is the target's motion relative to it.
  const Vec3f velocity = target.getWorldVelocity() - turret->getRootBody()->getWorldVelocity();
  aiming->setTarget(target.getWorldPosition(), velocity, target.getObjectType());
  aiming->aim(dt);
  holdTriggers(isOnTarget());
}

void CTurretAI::standDown(float dt)
{
  holdTriggers(false);
  // With the id cleared, the same aircraft picked up again gets a new aim error.
  m_iTarget = -1;
  if (CBot* gunner = getCrewBot())
    gunner->setAiming(false);
  CTurretAiming* aiming = getAiming();
  if (!aiming)
    return;
  aiming->setAimingEnabled(true);
  aiming->updateAimPoint();
  aiming->aim(dt);
}

void CTurretAI::controlStep(double dt)
{
  CTurretController::controlStep(dt);
  CTurret* turret = getTurret();
  CBot* gunner = getCrewBot();
  // These cases go through standDown instead of just returning, so a trigger held from the last
  // step is released when the gunner dies or the turret is locked.
  if (!turret || !gunner || gunner->isDead() || isLocked())
    return standDown(float(dt));
  CPhysicsBody* target = findTarget();
  if (target && turret->isAimingAllowed())
    return engage(*target, float(dt));
  standDown(float(dt));
}
} // namespace AI
