/*
 * Runs a turret gunner's posture as a number from 1, seated, to 0, standing, and derives his
 * figure arguments and his bail-out from it. setActiveType binds the turret that the crew bot sits
 * in, and most of the other methods work on that pointer. Each controlStep moves the posture and
 * hands it to the turret, then checks for bail-out, then looks at the aiming, so a move requested
 * late in one step begins in the next. Once checkBailOut sets the lock, movePosture stands the
 * gunner up and then blends his arguments to the rest pose.
 */
#include "objects/turretcontrollers/TurretController.h"

#include "crew/bot/Bot.h"
#include "interfaces/input/InputBuffer.h"
#include "interfaces/mission/MissionMessages.h"
#include "objects/BodyNotification.h"
#include "objects/Damage.h"
#include "objects/ObjectWorld.h"
#include "turrets/Turret.h"
#include "turrets/TurretAiming.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
// Axes within 2 degrees of rest let the gunner sit down.
constexpr float SETTLED_ANGLE = 0.034906585f;
// Two argument values no further apart than this count as equal in restReached.
constexpr float REST_TOLERANCE = 0.001f;
// Info flag of a live crew member, local flag of a turret's player-flown root.
constexpr std::int32_t INFO_PLAYER_CRAFT = 0x01;
constexpr std::int32_t LOCAL_PLAYER_ROOT = 0x10;
// A body command that keeps the crew from bailing out.
constexpr std::int32_t CMD_NO_BAIL_OUT = 25003;

// The share of a move that a step makes; a move of no duration ends in its step.
float shareOf(float dt, float duration)
{
  return duration > 0.0f ? dt / duration : 1.0f;
}

CPhysicsBody* crewBodyOf(CControlled* body)
{
  ICrewMember* crew = body->getCrewMember();
  return crew ? crew->getCrewBody() : nullptr;
}

// A missing crew member counts as not alive, so an empty pilot seat lets the gunners go just as a
// dead pilot does.
bool isAlive(ICrewMember* crew)
{
  return crew && (crew->getCrewBody()->getInfoFlags() & ICrewMember::INFO_ACTIVE_CREW) != 0;
}

const SControlRegistration HEAD_CONTROLS[] = {
  {282, inputinterface::ICK_AXIS, "BC_HEAD_ZOOM", "LuaScripts/PCCurves/DEFAULT_AXIS.cfg"},
  {281, inputinterface::ICK_AXIS, "BC_HEAD_ROLL", nullptr},
  {280, inputinterface::ICK_AXIS, "BC_HEAD_PITCH", "LuaScripts/PCCurves/HEAD_AXIS_PITCH.cfg"},
  {279, inputinterface::ICK_AXIS, "BC_HEAD_YAW", "LuaScripts/PCCurves/HEAD_AXIS_YAW.cfg"},
  {276, inputinterface::ICK_AXIS, "BC_HEAD_TRANS_X", nullptr},
  {277, inputinterface::ICK_AXIS, "BC_HEAD_TRANS_Y", nullptr},
  {278, inputinterface::ICK_AXIS, "BC_HEAD_TRANS_Z", nullptr},
};
} // namespace

CTurretController::CTurretController(std::int32_t gid, IObjectWorld* world) : CController(gid, world)
{
  // The pose to blend to before ejecting: posture 0, which is standing, and the other arguments at
  // their middle value.
  m_RestArgs[ARG_POSTURE] = 0.0f;
  for (std::int32_t id = 22001; id <= 22007; ++id)
    m_RestArgs[id] = 0.5f;
}

CTurretController::~CTurretController() = default;

bool CTurretController::init(CFGREADER* config, const SObjectAttr* attr)
{
  initFromConfig(config, attr, SLOT_COUNT);
  m_iPostureArg = ARG_POSTURE;
  m_fPosture = 1.0f;
  m_Seating = m_StandingUp = 0;
  // These two keys are the whole live set: getDefaultArgValue refreshes existing entries and adds
  // none. The zeros differ from the 0.5 rest values, so restReached cannot report rest before the
  // first refresh.
  m_LiveArgs[22002] = 0.0f;
  m_LiveArgs[22003] = 0.0f;
  return true;
}

bool CTurretController::deinit()
{
  m_pAiming.reset();
  return CController::deinit();
}

void CTurretController::registerControls()
{
  registerTable(HEAD_CONTROLS);
  // The eject control is a member of this object, not a registered input, so checkBailOut can
  // press it itself.
  setSlot(CONTROL_EJECT, &m_Eject);
}

inputinterface::IControlValue* CTurretController::registerEntry(const SControlRegistration& entry)
{
  inputinterface::IControlValue* value = regControl(entry.m_iId, entry.m_iKind, entry.m_sName, entry.m_sCurve);
  // Only accepted names are listed, because unregisterTable takes back just what it finds here.
  if (value)
    m_Registered.push_back(entry.m_sName);
  return value;
}

void CTurretController::registerTable(std::span<const SControlRegistration> table)
{
  for (const SControlRegistration& entry : table)
    registerEntry(entry);
}

void CTurretController::unregisterTable(std::span<const SControlRegistration> table)
{
  inputinterface::InputBuffer* buffer = getInputBuffer();
  for (const SControlRegistration& entry : table)
  {
    // The list holds the table's own name pointers, and std::find compares addresses, not text.
    // Pass the same table that was registered, since an equal name stored elsewhere may not match.
    auto it = std::find(m_Registered.begin(), m_Registered.end(), entry.m_sName);
    if (it == m_Registered.end())
      continue;
    m_Registered.erase(it);
    // The value object goes with the name's last registration: no slot may keep it.
    setSlot(entry.m_iId, nullptr);
    if (buffer)
      buffer->unRegControl(entry.m_sName);
  }
}

CBot* CTurretController::getCrewBot() const
{
  return dynamic_cast<CBot*>(getControlledBody());
}

void CTurretController::releaseTrigger()
{
  if (m_pTurret)
    m_pTurret->pullTrigger(false);
}

void CTurretController::setActiveType(std::int32_t type)
{
  CController::setActiveType(type);
  // The aiming object is built for one turret, so it goes before the turret pointer changes.
  m_pAiming.reset();
  if (type == GOT_VEHICLE_TURRET)
  {
    CBot* gunner = getCrewBot();
    m_pTurret = gunner ? dynamic_cast<CTurret*>(gunner->getParentBody()) : nullptr;
    if (m_pTurret)
      m_pAiming = std::make_unique<CTurretAiming>(m_pTurret);
    return;
  }
  // The trigger is let go while the turret is still known; with the pointer cleared first,
  // releaseTrigger would do nothing.
  releaseTrigger();
  m_pTurret = nullptr;
}

void CTurretController::setControlActive(bool active)
{
  // Losing control puts the gunner back to fully seated and cancels a move in progress. Gaining it
  // takes the posture from the turret instead, so the figure carries on from there.
  if (!active)
  {
    m_fPosture = 1.0f;
    m_Seating = m_StandingUp = 0;
  }
  if (m_pTurret)
  {
    m_pTurret->pullTrigger(false);
    if (active)
      m_fPosture = m_pTurret->getSitAmount();
  }
  CController::setControlActive(active);
}

void CTurretController::setSuspended(bool suspended)
{
  CController::setSuspended(suspended);
  releaseTrigger();
}

void CTurretController::onNotification(const SBodyNotification* notification)
{
  if (!notification)
    return;
  switch (notification->m_iCommand)
  {
  case MissionManagerSpace::MSPM_CMD_BEHAVIOUR_VULNERABLE:
    if (m_pTurret)
      for (CPhysicsBody* body : {static_cast<CPhysicsBody*>(m_pTurret), crewBodyOf(m_pTurret)})
        if (CDamage* damage = body ? body->getDamage() : nullptr)
          damage->setDamageMode(notification->m_bFlag);
    break;
  case MissionManagerSpace::MSPM_CMD_BEHAVIOUR_LIMITAMMO:
    if (m_pTurret)
      m_pTurret->setLimitAmmo(notification->m_bFlag != 0);
    break;
  case MissionManagerSpace::MSPM_CMD_BEHAVIOUR_COUNTRY:
    m_Attr.m_CountryID = std::int16_t(notification->m_iParam);
    break;
  default:
    break;
  }
}

void CTurretController::startStandingUp()
{
  // Once locked, movePosture starts the rise itself. A gunner who is partly down turns back from
  // his current posture.
  if (m_Locked || isStanding())
    return;
  m_StandingUp = 1;
  m_Seating = 0;
  requestStandingPosition(m_pTurret);
}

void CTurretController::startSitting()
{
  // Sitting starts only from the full standing posture, so a call during a rise changes nothing.
  if (!isStanding())
    return;
  m_Seating = 1;
  m_StandingUp = 0;
  CTurretsPos* pos = m_pTurret ? m_pTurret->getCurrentPos() : nullptr;
  if (pos && m_pTurret->hasSeatedPos() && !pos->isSeatedPos())
    m_pTurret->requestSeatedPos(true);
}

void CTurretController::requestStandingPosition(CTurret* turret)
{
  CTurretsPos* pos = turret ? turret->getCurrentPos() : nullptr;
  if (pos && turret->hasStandingPos() && turret->hasSeatedPos() && !pos->isStandingPos())
    turret->requestStandingPos(true);
}

void CTurretController::rememberPilot()
{
  if (m_PilotCaptured || !m_pTurret)
    return;
  // The search is made once, at the first call with a turret bound. If it finds no human pilot,
  // m_iPilot stays -1 and no later call tries again.
  m_PilotCaptured = 1;
  CPhysicsBody* root = m_pTurret->getRootBody();
  if (!(root->getInfoFlags() & INFO_PLAYER_CRAFT) && !(root->getLocalFlags() & LOCAL_PLAYER_ROOT))
    return;
  auto* vehicle = dynamic_cast<CControlled*>(root);
  ICrewMember* pilot = vehicle ? vehicle->getCrewMember() : nullptr;
  if (pilot && pilot->isHumanControlled())
    m_iPilot = pilot->getCrewBody()->getId();
}

std::int32_t CTurretController::countGunnersAhead(CPhysicsBody* body, bool allSeats)
{
  auto* vehicle = body ? dynamic_cast<CControlled*>(body->getRootBody()) : nullptr;
  if (!vehicle)
    return -1;
  if (isAlive(vehicle->getCrewMember()))
    return -1;
  std::int32_t noBailOut = 0;
  if (vehicle->getCommandRaw(CMD_NO_BAIL_OUT, noBailOut) && noBailOut != 0)
    return -1;
  auto* own = dynamic_cast<CControlled*>(body);
  // A seat that need not wait gets 0 at once, even with live gunners before it.
  if (own && !own->isEjectOnlyAfterPreviousGunner())
    return 0;
  const auto& children = vehicle->getChildren();
  auto ownSeat = children.find(body);
  // A body that is not a direct child has no site number to compare, so all live seats count. This
  // also keeps the end iterator from being read below.
  const bool countAll = allSeats || ownSeat == children.end();
  std::int32_t count = 0;
  for (const auto& [child, link] : children)
  {
    auto* seat = dynamic_cast<CControlled*>(child);
    if (!seat || !seat->isEnabled() || !isAlive(seat->getCrewMember()))
      continue;
    // With live gunners at sites 2, 5 and 7, the seat at 7 gets 2 and the seat at 2 gets 0, so the
    // lowest site goes first.
    if (countAll || link.m_iAttachSiteID < ownSeat->second.m_iAttachSiteID)
      ++count;
  }
  return count;
}

float CTurretController::getDefaultArgValue(std::int32_t id)
{
  const float d = m_pTurret ? m_pTurret->getGunnerDeathFade() : 0.0f;
  float value = 0.0f;
  // The death fade pulls a standing gunner towards the seated value: posture 0 gives 0.5 at a fade
  // of 0.5, and 1 at a full fade.
  if (id == m_iPostureArg)
    value = d * (1.0f - m_fPosture) + m_fPosture;
  else
  {
    // All live arguments are refreshed, not just the requested one, because restReached reads them
    // later. Posture 0.25, a control value of 0.9 and no fade give 0.75 * 0.4 + 0.5 = 0.8.
    for (auto& [argId, live] : m_LiveArgs)
    {
      const float own = m_pTurret ? m_pTurret->getControlDefault(argId) : 0.0f;
      live = (1.0f - m_fPosture) * (own - 0.5f) * (1.0f - d) + 0.5f;
    }
    // Without a turret a seated, fit gunner: the configured defaults.
    auto live = m_LiveArgs.find(id);
    value = live != m_LiveArgs.end() ? live->second
                                     : (m_pTurret ? m_pTurret->getControlDefault(id) : CController::getDefaultArgValue(id));
  }
  // The blend changes the returned value but not the live map. A value of 0.8 with rest 0.5 and a
  // blend of 0.5 returns 0.65.
  if (m_fPreEjectBlend > 0.0f)
    if (auto rest = m_RestArgs.find(id); rest != m_RestArgs.end())
      value += (rest->second - value) * m_fPreEjectBlend;
  return value;
}

std::uint16_t CTurretController::getDefaultArgFlags(std::int32_t id)
{
  if (id == m_iPostureArg)
    return ARGF_POSE;
  if (!m_pTurret || m_LiveArgs.count(id))
    return ARGF_BLENDED;
  if (CTurretsPos* pos = m_pTurret->getCurrentPos())
  {
    // The flags pair with the position's argument ids by index, so both must keep the same order.
    static constexpr std::uint16_t POSITION_FLAGS[CTurretsPos::ARG_COUNT] = {
      ARGF_SWITCH, ARGF_POSE, ARGF_POSE, ARGF_POSE, ARGF_POSE, ARGF_BLENDED, ARGF_BLENDED, ARGF_POSE};
    const auto& ids = pos->getArgIds();
    for (std::size_t i = 0; i < ids.size(); ++i)
      if (ids[i] == id)
        return POSITION_FLAGS[i];
  }
  return ARGF_BLENDED;
}

bool CTurretController::restReached() const
{
  for (const auto& [id, rest] : m_RestArgs)
    if (auto live = m_LiveArgs.find(id); live != m_LiveArgs.end() && std::fabs(rest - live->second) > REST_TOLERANCE)
      return false;
  return true;
}

// Needs a bound turret, which controlStep checks. A rise in progress comes first, even when
// locked, and the lock overrides sitting down.
void CTurretController::movePosture(float dt)
{
  CTurret* turret = m_pTurret;
  if (m_StandingUp)
  {
    // With a stand duration of 2 seconds, a step of 0.05 takes off 0.025, so a full rise lasts
    // about 40 steps.
    m_fPosture -= shareOf(dt, turret->getStandDuration());
    if (m_fPosture <= 0.0f)
    {
      m_fPosture = 0.0f;
      m_StandingUp = 0;
    }
    return;
  }
  if (m_Seating && !m_Locked)
  {
    CTurretsPos* pos = turret->getCurrentPos();
    // m_Seating stays set and the posture holds until the turret has no seated request pending and
    // its aim has settled.
    if (!turret->isSeatedRequested() && pos && pos->isAimSettled(SETTLED_ANGLE))
    {
      if (m_fPosture < 1.0f)
        m_fPosture += shareOf(dt, turret->getSitDuration());
      if (m_fPosture >= 1.0f)
      {
        m_fPosture = 1.0f;
        m_Seating = 0;
      }
    }
  }
  else if (m_Locked && isStanding())
    blendPreEject(dt);
  else if (m_Locked)
  {
    // The flags are set directly because startStandingUp refuses a locked controller.
    m_StandingUp = 1;
    m_Seating = 0;
    requestStandingPosition(turret);
  }
}

void CTurretController::blendPreEject(float dt)
{
  m_fPreEjectBlend += shareOf(dt, m_pTurret->getPreEjectDuration());
  if (m_RestArgs.empty() || restReached() || m_fPreEjectBlend >= 1.0f)
    m_fPreEjectBlend = 1.0f;
}

void CTurretController::checkBailOut()
{
  // The counter advances on skipped steps too. It starts at 0, so the first check falls on the
  // 64th step.
  const std::int32_t counter = m_iUpdateCounter++;
  if (!m_pTurret || counter % BAIL_OUT_PERIOD != BAIL_OUT_PERIOD - 1 || m_Locked)
    return;
  CBot* gunner = getCrewBot();
  // A result of -1 blocks the bail-out just as a positive count does; 0 means that this gunner's
  // turn has come.
  if (!gunner || !dynamic_cast<CControlled*>(gunner->getRootBody()) || countGunnersAhead(m_pTurret, false) != 0)
    return;
  if (m_iPilot != -1 && !(m_pWorld && m_pWorld->getObject(m_iPilot)))
    return;
  // Nothing in this class clears the lock, so the eject press is stored once.
  m_Locked = 1;
  m_Eject.setStored(EJECT_PRESSED);
}

void CTurretController::followAiming()
{
  if (!m_pTurret)
    return;
  CBot* gunner = getCrewBot();
  if (gunner && gunner->isAiming())
  {
    // When aiming is not permitted, an unlocked gunner still rises if some position has an aim
    // point; with none, the sitting test below decides.
    if (m_pTurret->isAimingAllowed())
      return startStandingUp();
    if (m_Locked)
      return;
    if (m_pTurret->anyPosHasAimPoint())
      return startStandingUp();
  }
  float yaw = 0.0f, pitch = 0.0f;
  if (!m_Locked && !m_StandingUp && m_pAiming && m_pAiming->getGunAngles(yaw, pitch) &&
      m_pTurret->getUpdateCount() >= 6 && std::fabs(yaw) < SETTLED_ANGLE && std::fabs(pitch) < SETTLED_ANGLE &&
      isStanding())
    startSitting();
}

void CTurretController::controlStep(double dt)
{
  if (m_pTurret)
  {
    movePosture(float(dt));
    m_pTurret->setSitAmount(m_fPosture);
  }
  if (auto* standing = dynamic_cast<inputinterface::ControlValue<char>*>(slot(CONTROL_STANDING)))
    standing->setStored(isStanding() ? char(0xC0) : char(0));
  checkBailOut();
  followAiming();
}
} // namespace SimulationSystem
