// The bot's health rules: head hits, blasts, contact impulses, overload, the vehicle's crew
// switches, burning, and death.
#include "crew/bot/Bot.h"

#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "crew/bot/CrewWorld.h"
#include "interfaces/flightmodel/Filters.h"
#include "objects/Controller.h"
#include "objects/StaticBody.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// Turns hits, blasts, contacts, acceleration and fire into loss of health. The hit and blast
// handlers lend CDamageCommObj another armour set for one call and then put m_SavedArmor back, so
// that member has to hold the bot's normal set. The other paths lower m_fHealth themselves and
// stop at 0. updateDeathState turns the health into the dead flag, and only a change of that flag
// reaches setKilled, which deals with controllers, focus and posture.
constexpr float OVERLOAD_TIME_CONSTANT = 0.1f;
constexpr float OVERLOAD_STEP = 0.02f;

// An empty prefix matches nothing, so a bot without a head prefix takes all hits as body hits.
bool startsWith(const Collision::CConvex* part, const std::string& prefix)
{
  return part && !prefix.empty() && part->getName().compare(0, prefix.size(), prefix) == 0;
}
} // namespace

SArmorSet CBot::swapArmor(const SArmorSet& set)
{
  const SArmorSet previous{m_pArmorBox, m_fArmor, m_fLifeRate, m_fLifeRateFrag};
  m_pArmorBox = set.m_pArmorBox;
  m_fArmor = set.m_fArmor;
  m_fLifeRate = set.m_fLifeRate;
  m_fLifeRateFrag = set.m_fLifeRateFrag;
  return previous;
}

CDamage::SHitResult CBot::processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                                     const double point[3], const float normal[3], const float velocity[3],
                                     std::int32_t key)
{
  if (!startsWith(part, m_sHeadPrefix))
  {
    CDamageCommObj::processHit(attacker, path, part, point, normal, velocity, key);
    return SHitResult();
  }
  // The head's set must be replaced again straight after the call, or later body hits would be
  // reckoned with it.
  swapArmor(m_HeadArmor);
  CDamageCommObj::processHit(attacker, path, part, point, normal, velocity, key);
  swapArmor(m_SavedArmor);
  return SHitResult();
}

void CBot::applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                          const Collision::CConvexInstance* convex, const double bodyPoint[3], const float normal[3])
{
  if (!explosion || !point || !convex || !bodyPoint || !normal || !getDamageMode())
    return;
  // W^(−2/3) is infinite for no charge, and at distance 0 the product would be NaN: no pain then.
  if (explosion->m_fTNTEquivalent > 0.0f)
  {
    const Vec3d at = getWorldPosition();
    const double dx = at.x - point[0], dy = at.y - point[1], dz = at.z - point[2];
    // This is the squared distance scaled by the charge. A charge of 8 at distance 10 gives 100 *
    // 0.25 = 25, and so a pain of 0.2.
    const double scaled = (dx * dx + dy * dy + dz * dz) * std::pow(double(explosion->m_fTNTEquivalent), -2.0 / 3.0);
    addPain(scaled == 0.0 ? 1.0f : float(5.0 / scaled));
  }
  float protection = 0.0f;
  CPhysicsBody* root = getRootBody();
  // The seat gives no protection when the attacker is the bot's own root body.
  if (m_pSeat && (!root || root->getId() != attacker))
    protection = m_pSeat->protectionAt(Vec3d{bodyPoint[0], bodyPoint[1], bodyPoint[2]});
  const bool head = startsWith(convex->getNode(), m_sHeadPrefix);
  // A head blast uses the head's own life rates; a body blast changes box and armour but keeps the
  // current rates. The seat's protection can then only raise the armour.
  SArmorSet blast = head ? m_HeadBlastArmor
                         : SArmorSet{m_BodyBlastArmor.m_pArmorBox, m_BodyBlastArmor.m_fArmor, m_fLifeRate, m_fLifeRateFrag};
  blast.m_fArmor = std::max(blast.m_fArmor, protection);
  swapArmor(blast);
  CDamageCommObj::applyExplosion(explosion, point, attacker, convex, bodyPoint, normal);
  swapArmor(m_SavedArmor);
}

// Only a bot without a parent is hurt here, and only by a body that is not static and has mass.
// The result is false on all paths, whether or not health was lost.
bool CBot::handleContact(const SBodyContact& contact, int count)
{
  CPhysicsBody* other = contact.m_pOther;
  if (!getDamageMode() || getParentBody() || m_fHealth <= 0.0f || !other || dynamic_cast<CStaticBody*>(other))
    return false;
  const float otherMass = other->getMass();
  if (otherMass <= 0.0f)
    return false;
  const Vec3f closing = contact.m_OtherVelocity - contact.m_Velocity;
  // Closing speed times the reduced mass of the pair: against a body of the same mass, that is
  // half of MASS times the speed. The loss then grows linearly from the minimum impulse to the
  // destroying one, so halfway between them costs 0.5.
  const float impulse = -dot(closing, contact.m_Normal) / (1.0f / MASS + 1.0f / otherMass);
  const float loss =
    std::clamp((impulse - m_fImpulseMinimum) / (m_fImpulseToDestroy - m_fImpulseMinimum), 0.0f, 1.0f);
  m_fHealth = std::max(m_fHealth - loss, 0.0f);
  if (other->getId() != getLastHitter())
  {
    setLastHitter(other->getId());
    m_fAccumulated = 0.0f;
  }
  return false;
}

void CBot::applyOverload(float acceleration)
{
  if (m_fHealth == 0.0f)
    return;
  const float k = m_pSeat ? m_pSeat->getCockpitSafetyRate() : 1.0f;
  const float safe = k * m_fSafeAcceleration;
  const float deadly = k * m_fDeadlyAcceleration;
  if (acceleration <= safe)
    return;
  // Without a gap between the limits the divisions by span below would fail, so exceeding the safe
  // limit kills at once.
  if (deadly <= safe)
  {
    m_fHealth = 0.0f;
    return;
  }
  // If the last step was not an overload, the filter restarts at the safe limit, so the jolt is
  // not measured against a value from an earlier overload.
  if (m_iOverloadStep != m_UpdateCount - 1)
    m_fFilteredAcceleration = safe;
  TVK::CAperiodicFilter::aperiodicIncrement(m_fFilteredAcceleration, acceleration, OVERLOAD_TIME_CONSTANT,
                                            OVERLOAD_STEP);
  const float span = deadly - safe;
  const float bearable = std::max(0.0f, 1.0f - (acceleration - safe) / span);
  const float jolt = std::fabs(acceleration - m_fFilteredAcceleration) / span;
  // The first term is a ceiling, not a running loss; only the jolt adds up. With limits 10 and 20,
  // acceleration 15 and a filtered value of 12, the ceiling is 0.5 and the jolt 0.3, so full
  // health drops to 0.41.
  m_fHealth = std::max(0.0f, std::min(m_fHealth, bearable) - jolt * jolt);
  m_iOverloadStep = m_UpdateCount;
}

void CBot::applyVehicleSwitches()
{
  if (!m_pSeat)
    return;
  float value = 0.0f;
  if (m_pSeat->getCommandByte(CREW_SWITCH_COMMAND, 1, &value))
  {
    const std::uint8_t mode = value > 0.5f ? 1 : 0;
    if (mode != getDamageMode())
      setDamageMode(mode);
  }
  // Health goes back to full on each call while this switch reads 0.5 or less. updateDeathState
  // can then clear the dead flag, and setKilled lifts the suspension of the controllers.
  if (m_pSeat->getCommandByte(CREW_SWITCH_COMMAND, 0, &value) && value <= 0.5f)
    m_fHealth = 1.0f;
}

void CBot::burn(float dt)
{
  m_fHealth = std::max(m_fHealth - dt * m_fBurnLifeReduce, 0.0f);
}

bool CBot::killWithChildren()
{
  if (getBodyHealth(this) > 0.0f)
  {
    m_fHealth = 0.0f;
    // Published before updateDeathState, which on a replica replaces m_fHealth with the result of
    // getBodyHealth.
    publishBodyHealth(this, 0.0f, 0);
    updateDeathState();
  }
  return true;
}

void CBot::updateDeathState()
{
  if (isNetworkReplica())
    m_fHealth = getBodyHealth(this);
  const std::uint8_t dead = m_fHealth < DEAD_BELOW ? 1 : 0;
  if (dead == m_Dead)
    return;
  m_Dead = dead;
  if (!isNetworkReplica())
    setInfoFlags(dead ? (m_InfoFlags & ~INFO_ACTIVE_CREW) : (m_InfoFlags | INFO_ACTIVE_CREW));
  setKilled(dead != 0);
}

void CBot::setKilled(bool dead)
{
  if (isNetworkReplica())
    return;
  // Runs for both values, so a revived bot's controllers are released again; the steps after it
  // are for death only.
  for (CController* controller : m_Controllers)
    controller->setSuspended(dead);
  if (!dead)
    return;
  if ((m_LocalFlags & LOCAL_HUMAN_SEAT) != 0)
    if (auto* crewWorld = dynamic_cast<ICrewWorld*>(m_pWorld))
      crewWorld->queueLocalCraftStatus();
  if ((m_LocalFlags & LOCAL_CONTROL_FOCUS) != 0)
  {
    auto* root = dynamic_cast<CControlled*>(getRootBody());
    // A local vehicle gives up the focus through its own switch. If the root is the bot itself, a
    // replica or not a CControlled, the bot just drops its own focus bit.
    if (root && root != this && !root->isNetworkReplica())
      root->switchCrewFocus(nullptr);
    else
      setLocalFlags(m_LocalFlags & ~LOCAL_CONTROL_FOCUS);
  }
  // A bot with a parent keeps its posture, and one falling or under a parachute keeps its state.
  if (!getParentBody() && m_iState != BS_FALLING && m_iState != BS_PARACHUTE)
    setState(BS_LYING);
}
} // namespace SimulationSystem
