/*
 * Simulates a carried load of paratroopers that jump one after another from an aircraft.
 * detachFromCarrier() only starts the jumping; simulate() then counts down the delay and calls
 * jump(), which creates a figure and attaches it to the ejection place. m_iRemaining is derived by
 * countAvailable() from the total, the health and the jumps made, and it feeds the network
 * command, the animation argument and the reported mass. checkAcceleration() has to run before the
 * count, since it lowers the health the count is based on.
 */
#include "effects/scenery/ParatroopersCreator.h"

#include "crew/EjectionPlace.h"
#include "crew/bot/Bot.h"
#include "crew/character/BotCharacter.h"
#include "interfaces/common/CfgReader.h"
#include "objects/Controlled.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"
#include "objects/TrueAltitude.h"
#include "objects/WorldState.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr std::uint16_t QUANTITY_FLAGS = 0x80;
constexpr std::size_t PATH_LIMIT = 80;
} // namespace

CParatroopersCreator::CParatroopersCreator(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CAttachedObject(gid, typeId, world, GOT_TRASH)
{
}

bool CParatroopersCreator::init(CFGREADER* config, const SObjectAttr* attr)
{
  const bool made = CAttachedObject::init(config, attr);
  // The network knows the store by this name.
  setObjName("CParatrooperCreator");
  initFromConfig(config, this);
  if (!config)
    return made;
  m_iTotal = m_iRemaining = config->GetVarInt("ParatroopersTotal", 10);
  m_fMass = config->GetVarFloat("ParatrooperMass", 100.0f);
  m_fMinDropSpeed = config->GetVarFloat("minDropSpeed", 50.0f);
  m_fMinDropAltitude = config->GetVarFloat("minDropAltitude", 100.0f);
  m_iQuantityArg = config->GetVarInt("QuantityArg", 100);
  // Seconds become simulation steps: 2.0 * 50 = 100. The timer starts at the full delay, so the
  // first figure waits as well.
  m_iJumpDelay = m_iJumpTimer = std::int32_t(config->GetVarFloat("JumpDelay", 2.0f) * TICKS_PER_SECOND);
  // Without a three-value EscapePos the exit stays at the store's own origin.
  if (const CFGVARIABLE* escape = config->GetVar("EscapePos", 3))
    for (int i = 0; i < 3; ++i)
      m_EscapePos[i] = escape->getFloat(i);
  m_sParatrooper = config->GetVarString("Paratrooper", DEFAULT_PARATROOPER);
  if (m_sParatrooper.size() > PATH_LIMIT)
    m_sParatrooper.resize(PATH_LIMIT);
  m_fAccelerationSafe = config->GetVarFloat("Acceleration_safe", 385.0f);
  m_fAccelerationDeadly = config->GetVarFloat("Acceleration_deadly", 830.0f);
  return made;
}

bool CParatroopersCreator::deinit()
{
  CDamageCommObj::deinit();
  return CAttachedObject::deinit();
}

// Answers false even when jumping starts, because the store stays attached. Speed and altitude
// must both exceed their limits, but only at the moment of the request: once set, m_bJumping is
// not cleared here.
bool CParatroopersCreator::detachFromCarrier()
{
  CPhysicsBody* carrier = getParentBody();
  const auto* altitude = dynamic_cast<const ITrueAltitude*>(carrier);
  if (!m_bJumping && carrier && carrier->getObjectType() == GOT_PLANE && altitude &&
      Math::length(carrier->getWorldVelocity()) > m_fMinDropSpeed && altitude->getTrueAltitude() > m_fMinDropAltitude)
    m_bJumping = true;
  return false;
}

bool CParatroopersCreator::isUnloading() const
{
  // m_pPlace is found only inside jump(), so this stays false until the first jump has been tried.
  return getParentBody() && m_bJumping && m_iRemaining > 0 && m_pPlace;
}

// PLACEHOLDER: every 64th step the crew-place selection of the root vehicle (selectCrewPlace)
// answering 0 for the store starts the jumps; waits for the turret controller's crew-place
// selection.
void CParatroopersCreator::simulate(float step)
{
  checkAcceleration(step);
  countAvailable();
  if (m_bJumping && m_iRemaining > 0)
  {
    if (m_iJumpTimer > 0)
      --m_iJumpTimer;
    else
    {
      jump();
      ++m_iJumped;
      m_iJumpTimer = m_iJumpDelay;
      // Counted again so that the command sent below already reflects this jump.
      countAvailable();
    }
  }
  setCommandI(REMAINING_COMMAND, std::uint32_t(m_iRemaining), REMAINING_FLAGS);
  CDamageCommObj::update();
  CAttachedObject::simulate(step);
}

void CParatroopersCreator::checkAcceleration(float dt)
{
  CPhysicsBody* carrier = getParentBody();
  if (!carrier || m_fHealth <= 0.0f)
    return;
  const Vec3f velocity = carrier->getVelocity();
  // The first 100 updates only record the velocity, so speed changes while the carrier is being
  // set up do no harm.
  if (getUpdateCount() > SETTLE_UPDATES && dt > 0.0f)
  {
    const auto* controlled = dynamic_cast<const CControlled*>(carrier);
    const float k = controlled ? controlled->getCockpitSafetyRate() : 1.0f;
    const float a = Math::length(velocity - m_PreviousVelocity) / dt;
    const float safe = k * m_fAccelerationSafe;
    const float deadly = k * m_fAccelerationDeadly;
    // Health falls in proportion to the excess over the safe limit, in every step that exceeds it.
    // With limits 385 and 830, an acceleration of 607.5 costs (607.5 - 385) / 445 = 0.5. If the
    // deadly limit is not above the safe one, any excess kills the whole load, which also avoids
    // dividing by zero.
    if (a > safe)
      m_fHealth = deadly > safe ? std::max(m_fHealth - (a - safe) / (deadly - safe), 0.0f) : 0.0f;
  }
  m_PreviousVelocity = velocity;
}

void CParatroopersCreator::countAvailable()
{
  // The added half keeps rounding from losing a figure at full health: with 10 in total, health 1
  // gives floor(10.5) = 10 and health 0.5 gives floor(5.25) = 5. After 3 jumps, the latter leaves
  // 2.
  const std::int32_t available =
    std::max(std::min(m_iTotal, std::int32_t(std::floor(m_fHealth * (float(m_iTotal) + 0.5f)))), 0);
  m_iRemaining = m_iJumped < available ? available - m_iJumped : 0;
}

void CParatroopersCreator::jump()
{
  // Looked up again for each jump; if several ejection places are attached, the last one in the
  // child list is used.
  for (const auto& [child, link] : getChildren())
    if (auto* place = dynamic_cast<CEjectionPlace*>(child))
      m_pPlace = place;
  CPhysicsBody* carrier = getParentBody();
  if (m_sParatrooper.empty() || !m_pWorld || !carrier)
    return;
  SObjectAttr attr;
  attr.m_CountryID = carrier->getAttr().m_CountryID;
  attr.m_BelongsToID = carrier->getId();
  CGameObject* made = m_pWorld->createObject(m_sParatrooper.c_str(), 0, &attr);
  auto* bot = dynamic_cast<CBot*>(made);
  if (bot)
    bot->activateController(true);
  auto* figure = dynamic_cast<CBotCharacter*>(made);
  // A failed creation also ends here, because the cast of a null pointer is null.
  if (!figure || !m_pPlace || carrier->getObjectType() != GOT_PLANE)
  {
    // A figure that cannot be seated at the exit would stand where it was made: it goes again.
    if (made)
      m_pWorld->removeObject(made);
    return;
  }
  // EscapePos is given in the store's own space and moves with it into the world.
  const Vec3d exit = Math::transformPoint(Vec3d{m_EscapePos[0], m_EscapePos[1], m_EscapePos[2]}, getWorldMatrix());
  figure->setPosition(exit.x, exit.y, exit.z);
  figure->setInitialVelocity(carrier->getWorldVelocity());
  m_pPlace->attachChild(figure, 0);
  figure->activateController(true);
  figure->setOriginatorId(carrier->getId());
}

float CParatroopersCreator::quantityValue() const
{
  // Gives the middle of one of total + 1 equal bands, so the value stays clear of 0 and 1. With 10
  // in total, a full load gives 0.5 / 11 = 0.045 and an empty one 10.5 / 11 = 0.955.
  return (float(m_iTotal - m_iRemaining) + 0.5f) / float(m_iTotal + 1);
}

void CParatroopersCreator::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  CAttachedObject::getAnimationState(list);
  // A QuantityArg of 0 turns the animation argument off.
  if (m_iQuantityArg == 0)
    return;
  SAnimationVal value;
  value.m_iId = m_iQuantityArg;
  value.setValue(quantityValue());
  value.m_uFlags = QUANTITY_FLAGS;
  list.push_back(value);
}

void CParatroopersCreator::receiveNetArguments(CCommandMap& arguments)
{
  // A replica learns the count from the owner's command.
  std::int32_t remaining = 0;
  // If the command is not there, the last known count stays. It must be read before
  // quantityValue() is used below.
  if (getCommandRaw(REMAINING_COMMAND, remaining))
    m_iRemaining = remaining;
  CAttachedObject::receiveNetArguments(arguments);
  if (m_iQuantityArg == 0)
    return;
  SAnimationVal& entry = arguments.findOrInsert(m_iQuantityArg);
  entry.m_iId = m_iQuantityArg;
  entry.setValue(quantityValue());
  entry.m_uFlags = 0;
}

void CParatroopersCreator::getWorldState(SWorldState& state)
{
  // Only figures still on board weigh: 10 at 100 make 1000, and each jump takes 100 off.
  state.m_fMass = float(m_iRemaining) * m_fMass;
}

void CParatroopersCreator::initNetState(SWorldState& state)
{
  CAttachedObject::initNetState(state);
  // Set after the base class has filled the state, so the load's mass is the one that remains.
  state.m_fMass = float(m_iRemaining) * m_fMass;
}
} // namespace SimulationSystem
