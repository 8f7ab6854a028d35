// The bot's controllers, its seat, the controls of a controlled bot and its posture states.
#include "crew/bot/Bot.h"

#include "crew/bot/CrewWorld.h"
#include "interfaces/core/Printf.h"
#include "interfaces/input/ControlValue.h"
#include "interfaces/input/InputBuffer.h"
#include "interfaces/input/InputInterface.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/Controller.h"
#include "objects/DistortedHeightProperty.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// Keeps the bot's controllers and the one now in charge, follows the seat as the parent changes,
// and turns control input into posture states and walking. setParent and clearParent update
// m_pSeat first, because the choice of controller reads the seat's type, and load the input snaps
// last. runControls needs a current controller; it handles aiming, passes a bot without a parent
// to runFreeControls, and updates the head if the bot has the control focus. The state, heading
// and walk velocity carry over from one step to the next.
constexpr float ATTACH_REACH = 1.5f;
constexpr std::int32_t INDICATOR_AUTOPILOT = 7;

bool isPressed(const CBot& bot, std::int32_t type, std::int32_t id)
{
  return inputinterface::isPressed(bot.getControl(type, id));
}

bool isDown(const CBot& bot, std::int32_t type, std::int32_t id)
{
  return inputinterface::isDown(bot.getControl(type, id));
}
} // namespace

void CBot::addController(CController* controller)
{
  if (!controller)
    return;
  m_Controllers.push_back(controller);
  controller->setControlledBody(this);
}

// The controller is taken off the list but not deleted. If it is the current one it is deactivated
// first, so that m_pCurrentController does not keep pointing at a controller the bot no longer
// has.
void CBot::removeController(CController* controller)
{
  auto found = std::find(m_Controllers.begin(), m_Controllers.end(), controller);
  if (found == m_Controllers.end())
    return;
  if (!controller->isArtificial() && isHumanControlled())
    if (inputinterface::InputBuffer* input = m_pWorld ? m_pWorld->getInputBuffer() : nullptr)
      input->saveLoadedSnaps();
  if (controller == m_pCurrentController)
    deactivateController();
  m_Controllers.erase(found);
  controller->clearControlledBody();
}

// Prefers the sort of controller, human or AI, that isControllerArtificial reports, and tries the
// other sort if that fails. Set m_pSeat before calling: activateController takes the type from the
// seat again and replaces a different one given here.
bool CBot::selectControllerForType(std::int32_t type)
{
  for (CController* controller : m_Controllers)
    controller->setActiveType(type);
  const bool artificial = isControllerArtificial();
  return activateController(artificial ? CONTROLLER_AI : CONTROLLER_HUMAN) ||
         activateController(artificial ? CONTROLLER_HUMAN : CONTROLLER_AI);
}

// The old controller is released before the search, so a false result leaves the bot with no
// current controller. Callers that need one must try the other sort, as setHumanControlled does.
bool CBot::activateController(std::int32_t artificial)
{
  deactivateController();
  const std::int32_t type = m_pSeat ? m_pSeat->getGameObjectType() : 0;
  // A seat taken while its vehicle was still being built gave its controllers no kind yet.
  for (CController* controller : m_Controllers)
    if (controller->getActiveType() != type)
      controller->setActiveType(type);
  for (CController* controller : m_Controllers)
    if (controller->isArtificial() == (artificial != CONTROLLER_HUMAN) && controller->isControlledType(type))
    {
      m_pCurrentController = controller;
      controller->setControlActive(true);
      return true;
    }
  return false;
}

bool CBot::deactivateController()
{
  if (m_pCurrentController)
    m_pCurrentController->setControlActive(false);
  m_pCurrentController = nullptr;
  return true;
}

inputinterface::IControlValue* CBot::getControl(std::int32_t type, std::int32_t id) const
{
  CController* controller = getAnsweringController();
  return controller ? controller->getControlledObject(type, id) : nullptr;
}

bool CBot::sendControlValue(std::int32_t type, std::int32_t id, const inputinterface::SControlData& value)
{
  if (!m_pCurrentController || !m_pCurrentController->isControlledType(type))
    return false;
  m_pCurrentController->sendControlValue(type, id, value);
  return true;
}

// On false the caller's value is left untouched.
bool CBot::getControlValue(std::int32_t type, std::int32_t id, inputinterface::SControlData& value) const
{
  if (!m_pCurrentController || !m_pCurrentController->isControlledType(type))
    return false;
  const inputinterface::SControlData* read = m_pCurrentController->getControlValue(type, id);
  if (!read)
    return false;
  value = *read;
  return true;
}

// Only a bot that is seated or looking out can be knocked out; in other states the request is
// dropped. On waking, the posture comes from the canopy rather than from the earlier state:
// exactly 1.0 with m_CanLookout set gives the lookout, anything else the seat.
void CBot::setKnockedOut(bool knockedOut)
{
  if (knockedOut == (m_iState == BS_KNOCKED_OUT))
    return;
  if (knockedOut)
  {
    if (m_iState == BS_SEATED || m_iState == BS_LOOKOUT)
      setState(BS_KNOCKED_OUT);
    return;
  }
  setState(getSeatCanopyOpening() != 1.0f || !m_CanLookout ? BS_SEATED : BS_LOOKOUT);
}

// Type 0 asks whether a human controller handles the type it is currently set to.
bool CBot::hasHumanControllerFor(std::int32_t type) const
{
  for (const CController* controller : m_Controllers)
    if (!controller->isArtificial() && (type == 0 ? controller->isControlledType(controller->getActiveType())
                                                  : controller->isControlledType(type)))
      return true;
  return false;
}

// Without a seat the answer is 1, fully open.
float CBot::getSeatCanopyOpening() const
{
  return m_pSeat ? m_pSeat->getCanopyOpening() : 1.0f;
}

void CBot::takePlayerInput()
{
  activateController(CONTROLLER_HUMAN);
  if (m_pCurrentController)
    m_pCurrentController->setSuspended(false);
}

void CBot::setParent(CPhysicsBody* parent)
{
  CControlled::setParent(parent);
  // A parent that is not a CControlled leaves m_pSeat null although the bot has a parent, so the
  // two have to be tested separately.
  m_pSeat = dynamic_cast<CControlled*>(parent);
  m_Position = {};
  m_Heading = Quatf();
  m_Tilt = Quatf();
  m_SightDirection = {};
  // A replica chooses neither controller nor state here.
  if (!isNetworkReplica())
  {
    if (m_pSeat)
      selectControllerForType(m_pSeat->getGameObjectType());
    setState(m_pSeat && m_pSeat->getCanopyOpening() == 1.0f && m_CanLookout ? BS_LOOKOUT : BS_SEATED);
  }
  loadControlSnaps();
}

void CBot::clearParent(CPhysicsBody* parent)
{
  CControlled::clearParent(parent);
  m_iFreeSteps = 0;
  if (parent && parent == m_pSeat)
  {
    // The seat is cleared before the selection, so activateController sees type 0.
    m_pSeat = nullptr;
    selectControllerForType(0);
  }
  // A bot already leaving is not set tumbling again.
  if (!isNetworkReplica() && m_iState != BS_LEAVING)
  {
    m_Tumbling = 1;
    setState(BS_LEAVING);
  }
  if ((m_LocalFlags & LOCAL_CONTROL_FOCUS) != 0)
    applyStateAtRoot(0);
  loadControlSnaps();
}

// True is returned only when a body within reach refuses the attachment; an attachment made and no
// body within reach both give false. The first body within reach ends the search, even if a later
// one is nearer.
bool CBot::tryAttachToNearbyBody()
{
  auto* crewWorld = dynamic_cast<ICrewWorld*>(m_pWorld);
  if (getParentBody() || !crewWorld)
    return false;
  for (CPhysicsBody* body : crewWorld->getBodies())
  {
    const std::int32_t type = body ? body->getGameObjectType() : 0;
    if (!body || body->isNetworkReplica() || (type != GOT_PLANE && type != GOT_AIRSHIP && type != GOT_VEHICLE))
      continue;
    // The body's world position is already translated: the matrix is not applied to it again.
    const Vec3d p = body->getWorldPosition();
    const double dx = double(float(p.x)) - m_Position.x;
    const double dz = double(float(p.z)) - m_Position.z;
    // Height is ignored. Offsets of 1 and 1 give 1.41 and are within reach; 1.2 and 1.2 give 1.70
    // and are not.
    const double distance = std::sqrt(dx * dx + dz * dz);
    CPrintf::print("Distance=%f ", distance);
    if (distance > ATTACH_REACH)
    {
      CPrintf::print("Too far to attach\n");
      continue;
    }
    if (body->attachChild(this, 0))
    {
      CPrintf::print("Attached true\n");
      if (crewWorld->isCameraInteriorView())
        body->applyStateAtRoot(1);
      return false;
    }
    CPrintf::print("Attached false\n");
    setState(BS_STANDING, 0);
    return true;
  }
  return false;
}

void CBot::runControls(float dt)
{
  const std::int32_t type = m_pCurrentController->getActiveType();
  // A bot without a seat may aim. In a seat that forbids it the flag is cleared, so aiming begun
  // earlier does not carry on.
  if (!m_pSeat || m_pSeat->allowsCrewAiming())
  {
    if (isDown(*this, type, BC_AIMING))
      m_Aiming = m_Aiming ? 0 : 1;
  }
  else
    m_Aiming = 0;
  if (isHumanControlled() && m_pCurrentController->isArtificial() && m_pWorld)
    m_pWorld->setControlValue(INDICATOR_AUTOPILOT, 1.0f);
  if (!getParentBody())
    runFreeControls();
  if ((m_LocalFlags & LOCAL_CONTROL_FOCUS) != 0)
    updateHead(type, dt);
}

void CBot::runFreeControls()
{
  const std::int32_t type = m_pCurrentController->getActiveType();
  ++m_iFreeSteps;
  // Taken before the keys are handled, so the walking decision below rests on the state at the
  // start of the step, even if a key has just changed it.
  const bool still = m_iState == BS_FALLING || m_iState == BS_LEAVING || m_iState == BS_PARACHUTE;
  if (CDamage::getHealth() > 0.001f)
  {
    if (isDown(*this, type, BC_DOWN_DOWN))
      setState(BS_LOW);
    if (isDown(*this, type, BC_DOWN_UP))
      setState(BS_STANDING, 0);
    if (isDown(*this, type, BC_LIE) && getStateClass(m_iState) != SC_NONE)
    {
      // Lying down from a run starts a forward push of twice the run speed, which
      // applyWalkControls then lets fade.
      if (m_iState == BS_RUN_FORWARD)
        m_WalkImpulse = {2.0f * m_RunSpeed[0], 0.0f, 0.0f};
      setState(BS_LYING);
    }
    if (!still)
      applyWalkControls({isPressed(*this, type, BC_GO_FORWARD), isPressed(*this, type, BC_GO_BACKWARD),
                         isPressed(*this, type, BC_GO_LEFT_STRAFE), isPressed(*this, type, BC_GO_RIGHT_STRAFE),
                         isPressed(*this, type, BC_GO_LEFT), isPressed(*this, type, BC_GO_RIGHT),
                         isPressed(*this, type, BC_RUN)});
  }
  else if (!still)
    m_Velocity = {};
  m_fExposure = 0.0f;
}

// The classes group the moving states with their resting posture. A state outside these ranges
// gives SC_NONE, for which applyWalkControls sets no target speed and picks no new state.
std::int32_t CBot::getStateClass(std::int32_t state)
{
  if (state == BS_STANDING || (state >= 23 && state <= 32))
    return SC_UPRIGHT;
  if (state == BS_LOW || (state >= 17 && state <= 22))
    return SC_LOW;
  if (state == BS_LYING || (state >= 11 && state <= 16))
    return SC_PRONE;
  return SC_NONE;
}

void CBot::applyWalkControls(const SWalkControls& c)
{
  const std::int32_t u = getStateClass(m_iState);
  const bool lying = m_iState == BS_LYING;
  // Opposite keys cancel each other. BS_LYING blocks going and turning but not strafing.
  const bool forward = c.m_bForward && !c.m_bBackward && !lying;
  const bool backward = c.m_bBackward && !c.m_bForward && !lying;
  const bool turnLeft = c.m_bTurnLeft && !c.m_bTurnRight && !lying;
  const bool turnRight = c.m_bTurnRight && !c.m_bTurnLeft && !lying;
  const bool strafeLeft = c.m_bLeftStrafe && !c.m_bRightStrafe;
  const bool strafeRight = c.m_bRightStrafe && !c.m_bLeftStrafe;
  std::int32_t state = m_iState;
  float target = 0.0f;
  if (!forward && !backward && !strafeLeft && !strafeRight && !turnLeft && !turnRight)
  {
    // This table and the two below are indexed by state class in the order none, prone, low,
    // upright. The class values must keep that order, or a bot would change posture when it starts
    // or stops moving.
    static constexpr std::int32_t IDLE[4] = {-1, BS_LYING, BS_LOW, BS_STANDING};
    if (u != SC_NONE)
      state = IDLE[u];
  }
  else if (forward && u != SC_NONE)
  {
    static constexpr std::int32_t FORWARD[4] = {-1, BS_CRAWL_FORWARD, BS_LOW_FORWARD, BS_WALK_FORWARD};
    state = (u == SC_UPRIGHT && c.m_bRun) ? BS_RUN_FORWARD : FORWARD[u];
    target = u == SC_UPRIGHT ? (c.m_bRun ? m_RunSpeed[0] : m_WalkSpeed[0]) : m_CrawlSpeed[0];
  }
  else if (backward && u != SC_NONE)
  {
    static constexpr std::int32_t BACKWARD[4] = {-1, BS_CRAWL_BACKWARD, BS_LOW_BACKWARD, BS_WALK_BACKWARD};
    state = BACKWARD[u];
    target = u == SC_UPRIGHT ? m_WalkSpeed[1] : m_CrawlSpeed[1];
  }
  float side = 0.0f;
  if ((strafeLeft || strafeRight) && u != SC_NONE)
    side = (strafeLeft ? -1.0f : 1.0f) * (u == SC_UPRIGHT ? m_WalkSpeed[0] : m_CrawlSpeed[0]);
  // Turning goes by call, not by time: 40 calls add 1.0 to the heading when upright, 2.0 with the
  // run key. Low or prone the step is 0.0125 whether running or not.
  const float turnStep = (c.m_bRun ? 2.0f : 1.0f) * 0.025f;
  if (turnLeft || turnRight)
  {
    const float sign = turnLeft ? -1.0f : 1.0f;
    if (u == SC_PRONE || u == SC_LOW)
    {
      m_fHeading += sign * 0.0125f;
      if (!forward && !backward)
        state = turnLeft ? BS_PRONE_TURN_LEFT : BS_PRONE_TURN_RIGHT;
    }
    else if (u == SC_UPRIGHT)
    {
      m_fHeading += sign * turnStep;
      if (!forward && !backward)
        state = turnLeft ? BS_TURN_LEFT : BS_TURN_RIGHT;
    }
  }
  const auto* landscape = getWorldLandscape(m_pWorld);
  // Sampled at the position before this step's move, from 1 above it. Without a landscape the
  // ground is 0.
  const double ground =
    landscape ? landscape->getHeight(m_Position.x, m_Position.y + 1.0, m_Position.z, nullptr, m_uSurfaceFlags) : 0.0;
  const float(&gains)[2] = c.m_bRun ? m_RunAccel : m_WalkAccel;
  // The gain follows the forward target alone. Pure strafing has target 0 and so uses the same
  // gain as coming to rest: 0.2, or 0.1 with the run key.
  const float k = target > 0.1f ? gains[0] : target < -0.1f ? gains[1] : (c.m_bRun ? 0.1f : 0.2f);
  // Copied before the decay so that this step gets the full push. A tenth is lost per call, which
  // leaves about 35% after ten.
  const Vec3f impulse = m_WalkImpulse;
  m_WalkImpulse = m_WalkImpulse * 0.9f;
  // Each component closes the share k of its gap to the wanted speed. Strafing from rest at a side
  // speed of 2 without the run key gives 0.4, then 0.72.
  m_WalkVelocity[0] += (impulse.x + target - m_WalkVelocity[0]) * k;
  m_WalkVelocity[1] += (impulse.y - m_WalkVelocity[1]) * k;
  m_WalkVelocity[2] += (impulse.z + side - m_WalkVelocity[2]) * k;
  // Only the first three rows of the matrix are used, which turns the walk velocity into world
  // axes without adding the translation.
  const Mat4d& m = getWorldMatrix();
  for (int i = 0; i < 3; ++i)
    m_Velocity[i] = float(m_WalkVelocity[0] * m.m[0][i] + m_WalkVelocity[1] * m.m[1][i] + m_WalkVelocity[2] * m.m[2][i]);
  m_Position += Math::convert<double>(m_Velocity) * double(m_fLastStep);
  // Overwrites the height that the velocity gave, so a walking bot stays at foot length above the
  // sampled ground.
  m_Position.y = ground + m_fFootLength;
  // Only a wish to move wakes the body; standing still does not keep it from being frozen.
  if (length(Vec3f{impulse.x + target, impulse.y, impulse.z + side}) > 0.01f)
    unfreeze();
  m_Heading.setAngleAxis(m_fHeading, Vec3f{0.0f, 1.0f, 0.0f});
  setState(state, 0);
}

void CBot::setHeading(float heading)
{
  m_fHeading = heading;
  m_Heading.setAngleAxis(m_fHeading, Vec3f{0.0f, 1.0f, 0.0f});
}

void CBot::updateSeatPosture()
{
  if (getParentBody() && m_pCurrentController)
  {
    const float k = m_pSeat ? m_pSeat->getCanopyOpening() : 0.0f;
    const float k0 = m_fLastCanopy;
    if (isPressed(*this, m_pCurrentController->getActiveType(), BC_STAND_INSIDE))
    {
      if (m_iState == BS_SEATED || m_iState == BS_LOOKOUT)
        setState(BS_STANDING_INSIDE);
      else if (m_iState == BS_STANDING_INSIDE)
        setState(BS_SEATED);
    }
    // The thresholds depend on the last opening, so that small canopy movements do not flip the
    // posture. Opening from 0 to 0.2 brings the bot up, and it then stays up until the opening
    // falls below 0.075. Closing from 1 to 0.85 sits it down, and it then stays down until the
    // opening passes 0.925.
    if (m_iState == BS_SEATED && m_pSeat && m_CanLookout && ((k0 <= 0.1f && k > 0.1f) || (k0 > 0.1f && k > 0.925f)))
      setState(BS_LOOKOUT);
    else if (m_iState == BS_LOOKOUT && m_pSeat && m_CanLookout &&
             ((k0 >= 0.9f && k < 0.9f) || (k0 < 0.9f && k < 0.075f)))
      setState(BS_SEATED);
  }
  // Stored on every call, even with no parent or controller, so that the next comparison starts
  // from the latest opening.
  m_fLastCanopy = m_pSeat ? m_pSeat->getCanopyOpening() : 0.0f;
}

void CBot::setHumanControlled(bool human)
{
  // Both bits are cleared first, so passing false removes the focus along with the human seat.
  std::int32_t flags = m_LocalFlags & ~(LOCAL_HUMAN_SEAT | LOCAL_CONTROL_FOCUS);
  if (human)
    flags |= LOCAL_HUMAN_SEAT | LOCAL_CONTROL_FOCUS;
  setLocalFlags(flags);
  setInfoFlags(m_InfoFlags | INFO_LOGGED);
  if (!human)
    return;
  // The player's controller of the seat takes over from the AI's, or from none: a seat taken
  // while its vehicle was still being built chose its controller before the vehicle had its kind.
  if ((!m_pCurrentController || m_pCurrentController->isArtificial()) && !activateController(CONTROLLER_HUMAN))
    activateController(CONTROLLER_AI);
  if (CPhysicsBody* parent = getParentBody(); parent && m_pWorld)
  {
    const std::int32_t id = parent->getId();
    m_pWorld->queueMissionMessage(GMM_CREW_SEAT, &id, sizeof(id));
  }
  if (auto* crewWorld = dynamic_cast<ICrewWorld*>(m_pWorld))
    crewWorld->refreshCameraMode();
}

// The directory goes first, so that a dot in a folder name is not taken for the extension.
// "data/seat.gun.cfg" gives "seat.gun.svc", and a null path gives ".svc".
std::string CBot::snapFileName(const char* configPath)
{
  std::string name = configPath ? configPath : "";
  const std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos)
    name.erase(0, slash + 1);
  // The extension after the last dot; a name without one gains it.
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos)
    name.erase(dot);
  return name + ".svc";
}

// Does nothing unless the bot has the control focus. The file depends on the current parent, so
// this must run after the parent has changed.
void CBot::loadControlSnaps()
{
  if ((m_LocalFlags & LOCAL_CONTROL_FOCUS) == 0 || !m_pWorld)
    return;
  inputinterface::InputBuffer* input = m_pWorld->getInputBuffer();
  if (!input)
    return;
  CPhysicsBody* parent = getParentBody();
  input->loadBotSnaps(snapFileName(parent ? parent->getConfigFileName() : EMPTY_BOT_CONFIG).c_str());
  // A turret counts as free, just like having no parent.
  input->setParam(SNAP_PARAM_FREE, !parent || parent->getGameObjectType() == GOT_VEHICLE_TURRET ? 1 : 0);
}

// Saves the snaps, if a human controls the bot, and then loads them again for the current parent.
// Nothing happens while aiming.
void CBot::saveHeadPosition()
{
  // A server has no head device: there is no head position to keep.
  const inputinterface::InputInterface* device = inputinterface::InputInterface::Instance;
  if (m_Aiming || !m_pSeat || !m_pCurrentController || !device || !device->getHeadDevice())
    return;
  if (isHumanControlled())
    if (inputinterface::InputBuffer* input = m_pWorld ? m_pWorld->getInputBuffer() : nullptr)
      input->saveLoadedSnaps();
  loadControlSnaps();
}

bool CBot::controlQuery(std::int32_t, std::int32_t id, CControlled*)
{
  return (id == FFB_PITCH_OUTPUT || id == FFB_ROLL_OUTPUT) && isHumanControlled();
}

// Kind 1 stores a record, cut to RECORD_SIZE; other kinds store the first byte as a button state.
// The first value for a control creates its entry.
void CBot::controlInput(std::int32_t kind, std::int32_t control, const void* value, std::size_t size)
{
  if (!value || size == 0)
    return;
  SCrewControl& stored = m_Controls[control];
  if (kind == 1)
  {
    // A shorter value leaves the rest of the record zero rather than an older value's bytes.
    stored.m_Record = {};
    std::memcpy(stored.m_Record.data(), value, std::min(size, SCrewControl::RECORD_SIZE));
  }
  else
  {
    // The old state is kept before it is overwritten, so that a reader can tell a fresh press from
    // a held one.
    stored.m_WasDown = stored.m_Down;
    std::memcpy(&stored.m_Down, value, 1);
  }
}

// Null means that no value has arrived for this control.
const SCrewControl* CBot::getControlValue(std::int32_t control) const
{
  auto it = m_Controls.find(control);
  return it == m_Controls.end() ? nullptr : &it->second;
}
} // namespace SimulationSystem
