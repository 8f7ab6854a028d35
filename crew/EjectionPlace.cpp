/*
 * Runs a crew seat that hangs on a vehicle as a body of its own. A simulation step goes through
 * the base body first, then the tilt check, the hatch, the commands copied from the parent and
 * last the lean of the figure. The lean is two smoothed values that leave as animation arguments
 * in 0..1 and come back from the network through the inverse mapping. Air queries go to the root
 * body and fall back to fixed values when there is none to ask.
 */
#include "crew/EjectionPlace.h"

#include "crew/bot/Bot.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/input/ControlValue.h"
#include "objects/CommandMonitor.h"
#include "objects/Controller.h"
#include "objects/Damage.h"
#include "objects/Deviator.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <vector>

namespace SimulationSystem
{
namespace
{
constexpr float LEAN_GRAVITY = 9.8f;
constexpr float PRIORITY_START = 0.05f;
constexpr float PRIORITY_SPAN = 0.95f;
} // namespace

CEjectionPlace::CEjectionPlace(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CControlled(gid, typeId, world)
{
}

CEjectionPlace::~CEjectionPlace() = default;

bool CEjectionPlace::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CControlled::init(config, attr))
    return false;
  if (config)
  {
    // Both factors are read from this one entry; without it the defaults of 0.05 stay.
    if (CFGVARIABLE* gas = config->GetVar("GunGasPoisoning", 2))
      m_GasFactors[0] = gas->getFloat(0), m_GasFactors[1] = gas->getFloat(1);
    // This block decides whether the seat leans at all: without a deviator updateLean returns at
    // once.
    if (CFGREADER* block = config->GetBlock("moveBotDeviator"))
    {
      m_pDeviator = std::make_unique<SMoveDeviator>();
      m_pDeviator->init(block);
      m_pDeviator->setAmplitude(1.0f);
      m_pDeviator->setFrequency(1.0f);
    }
    m_fDirK = config->GetVarFloat("accelBotDirK", m_fDirK);
    m_fDirSmooth = config->GetVarFloat("accelBotDirSmooth", m_fDirSmooth);
    m_fSideK = config->GetVarFloat("accelBotSideK", m_fSideK);
    m_fSideSmooth = config->GetVarFloat("accelBotSideSmooth", m_fSideSmooth);
    m_fPrioritySpeed = config->GetVarFloat("PriorityBotSpeed", m_fPrioritySpeed);
  }
  m_iAlongArg = config ? config->GetVarInt("alongBotArg", 662) : 662;
  m_iSideArg = config ? config->GetVarInt("sideBotArg", 663) : 663;
  CCrewEjector::init(config, this);
  return true;
}

void CEjectionPlace::setParent(CPhysicsBody* parent)
{
  CControlled::setParent(parent);
  if (!parent)
    return;
  // The vehicle's owner owns the place and its crew.
  const std::int32_t owner = parent->getAttr().m_BelongsToID;
  getAttr().m_BelongsToID = owner;
  if (ICrewMember* crew = getCrewMember())
    if (CControlled* body = crew->getCrewBody())
      body->getAttr().m_BelongsToID = owner;
}

void CEjectionPlace::simulate(float step)
{
  CControlled::simulate(step);
  CCrewEjector::update();
  updateEject();
  if (getParentBody())
  {
    copyParentCommand(CMD_CREW_SWITCHES);
    copyParentCommand(CMD_PARENT_STATE);
  }
  updateLean(step);
}

void CEjectionPlace::updateEject()
{
  std::uint8_t state = 0;
  if (ICrewMember* crew = getCrewMember())
    if (auto* bot = dynamic_cast<CBot*>(crew->getCrewBody()))
      if (CController* controller = bot->getCurrentController())
        state = inputinterface::getButtonState(bot->getControl(controller->getActiveType(), BC_EJECT));
  // A press sets the latch and only a state of zero clears it. Other non-zero bits leave it as it
  // was, so the hatch goes on opening until the control reads zero. Without a bot or a controller
  // the state is zero too.
  if (state & EJECT_PRESSES)
    m_EjectLatch = 1;
  else if (state == 0)
    m_EjectLatch = 0;
  // Covers a quarter of the remaining way per step: from 0 to 0.25, then 0.4375, then about 0.58.
  if (m_EjectLatch)
    setCanopyState(getCanopyState() + (1.0f - getCanopyState()) * HATCH_RATE);
}

// Needs a parent, which simulate checks before the call. A command the parent does not answer is
// not written here.
void CEjectionPlace::copyParentCommand(std::int32_t id)
{
  std::int32_t value = 0;
  if (getParentBody()->getCommandValue(id, &value))
    setCommandI(id, std::uint32_t(value), 0);
}

void CEjectionPlace::preProcessNetworkData(float step)
{
  CControlled::preProcessNetworkData(step);
  updateLean(step);
}

void CEjectionPlace::updateLean(float dt)
{
  // The acceleration below divides by dt, so a zero step must not get that far.
  if (!m_pDeviator || dt <= 0.0f)
    return;
  const Vec3f v = getWorldVelocity();
  const float p = m_fPrioritySpeed;
  // The shake fades in with speed: with the default m_fPrioritySpeed of 1 the factor is 0 up to
  // 0.05, 0.5 at 0.525 and 1 from 1 on.
  const float f = std::clamp((Math::length(v) - PRIORITY_START * p) / (PRIORITY_SPAN * p), 0.0f, 1.0f);
  m_pDeviator->setFrequency(f);
  m_pDeviator->update(dt);
  const Vec3f o = m_pDeviator->getOffset();
  const Mat4d& m = getWorldMatrix();
  // The world y parts of the seat's axes bring in gravity: nothing when level, 4.9 when the first
  // axis is raised by 30 degrees.
  const float gx = LEAN_GRAVITY * float(m.m[0][1]);
  const float gz = -LEAN_GRAVITY * float(m.m[2][1]);
  const float alongShake = (o.y + gx) * f;
  const float sideShake = (o.z + gz) * f;
  // The first two updates only record the velocity; a difference against the initial zero would
  // look like a jolt.
  if (m_iLeanUpdates < 2)
  {
    m_PreviousVelocity = v;
    ++m_iLeanUpdates;
  }
  const Vec3f a = (v - m_PreviousVelocity) / dt + Vec3f{gx, 0.0f, gz};
  m_PreviousVelocity = v;
  const float size = Math::length(a);
  float along = 0.0f, side = 0.0f;
  if (size != 0.0f)
  {
    const Vec3f forward = Math::normalized(Vec3f{float(m.m[0][0]), 0.0f, float(m.m[0][2])});
    const Vec3f across = Math::normalized(Vec3f{float(m.m[2][0]), 0.0f, float(m.m[2][2])});
    // The extra factor of size makes the lean grow with the square of the acceleration. With 0.3
    // for m_fDirK, an acceleration of 1 along the axis gives 0.3 and one of 2 gives 1.2, which the
    // clamp below cuts to 1.
    along = (a.x * forward.x + a.z * forward.z) * size * m_fDirK;
    side = -(a.x * across.x + a.z * across.z) * size * m_fSideK;
  }
  // Moves a fixed share towards the target per call, not scaled by dt: with 0.15 and a target of
  // 1, the lean goes from 0 to 0.15 and then 0.2775.
  m_fAlong += (std::clamp(along + alongShake, -1.0f, 1.0f) - m_fAlong) * m_fDirSmooth;
  m_fSide += (std::clamp(side + sideShake, -1.0f, 1.0f) - m_fSide) * m_fSideSmooth;
}

void CEjectionPlace::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  CControlled::getAnimationState(list);
  // Maps −1..1 to 0..1, so an upright figure gives 0.5. A negative id leaves that argument out.
  for (const auto& [id, value] : {std::pair{m_iAlongArg, m_fAlong}, std::pair{m_iSideArg, m_fSide}})
    if (id >= 0)
    {
      SAnimationVal entry;
      entry.m_iId = id;
      entry.setValue((value + 1.0f) * 0.5f);
      list.push_back(entry);
    }
}

void CEjectionPlace::receiveNetArguments(CCommandMap& arguments)
{
  CControlled::receiveNetArguments(arguments);
  // Undoes the mapping of getAnimationState: 0.75 becomes a lean of 0.5. An argument that did not
  // arrive keeps the old lean.
  for (auto [id, value] : {std::pair{m_iAlongArg, &m_fAlong}, std::pair{m_iSideArg, &m_fSide}})
    if (const int at = id >= 0 ? arguments.find(id) : -1; at >= 0)
      *value = arguments.valueAt(at).getValue() * 2.0f - 1.0f;
}

void CEjectionPlace::receiveObjectMessage(std::int32_t sender, const SObjectMessage& message)
{
  CControlled::receiveObjectMessage(sender, message);
  if (message.m_iCode != MSG_KILL_CREW)
    return;
  // Only this world's own bodies may order it: a peer's message comes through a replica.
  const auto* from = m_pWorld ? dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(sender)) : nullptr;
  if (from && from->isNetworkReplica())
    return;
  // The children are copied first, so the kills do not run while the live list is being walked.
  std::vector<CPhysicsBody*> crew;
  for (const auto& [child, link] : getChildren())
    crew.push_back(child);
  for (CPhysicsBody* child : crew)
    if (CDamage* damage = child->isNetworkReplica() ? nullptr : child->getDamage())
      damage->killWithChildren();
}

COxygenProvider* CEjectionPlace::rootProvider()
{
  CPhysicsBody* root = getParentBody() ? getRootBody() : nullptr;
  // The place itself is ruled out because the air methods below would otherwise call themselves
  // without end.
  return root && root != this ? dynamic_cast<COxygenProvider*>(root) : nullptr;
}

float CEjectionPlace::getPoisoningLevel()
{
  COxygenProvider* root = rootProvider();
  return root ? root->getPoisoningLevel() : 0.0f;
}

float CEjectionPlace::getVentilation()
{
  COxygenProvider* root = rootProvider();
  // The fallback of 1 lets getRecoveryRate return the second gas factor unreduced.
  return root ? root->getVentilation() : 1.0f;
}

int CEjectionPlace::addGunGas(void* source, float amount)
{
  COxygenProvider* root = rootProvider();
  return root ? root->addGunGas(source, amount) : 0;
}
} // namespace SimulationSystem
