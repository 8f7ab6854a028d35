// The camera system's frame: controls, switch commands, the current view and the operations
// through which the world and the camera operators steer it.
#include "cameras/CameraSnapshot.h"
#include "cameras/CameraSwitcher.h"
#include "cameras/CameraSystem.h"
#include "cameras/CameraWorld.h"
#include "cameras/CameraGeometry.h"
#include "cameras/MouseControlCameraOperator.h"
#include "crew/bot/Bot.h"
#include "interfaces/input/InputBuffer.h"
#include "interfaces/input/InputInterface.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

#include <algorithm>
#include <cstring>

using namespace SimulationSystem;

namespace
{
// The press bits lie three places above the release bits, so runCommand shifts them down by 3
// before passing them on: 0x10 becomes 2.
constexpr std::uint8_t RELEASES = 0x07;
constexpr std::uint8_t PRESSES = 0x38;
constexpr std::uint8_t HELD = 0x80;
constexpr int TURRET_COMMAND = 43;
constexpr int VISOR_COMMAND = 47;
constexpr int TRACK_COMMAND = 37;
// All five weights are below 1, so an average over held buttons also stays below 1 and
// setZoomPreset treats it as an active preset.
constexpr float FOV_VR_WEIGHTS[5] = {0.75f, 0.5f, 0.25f, 0.125f, 0.0f};
constexpr float FOV_DESKTOP_SHIFTS[5] = {-1.0f, -0.33f, 0.0f, 0.5f, 1.0f};
constexpr double DEFAULT_VIEW_HEIGHT = 400.0;
constexpr double DEFAULT_LOOK_HEIGHT = 600.0;
constexpr double DEFAULT_LOOK_DISTANCE = 600.0;

// The value as its response curve reads it, truncated back to the state byte.
std::uint8_t buttonState(const inputinterface::ControlValue<char>* control)
{
  return inputinterface::getButtonState(control);
}

bool wasPressed(const inputinterface::ControlValue<char>* control)
{
  return (buttonState(control) & PRESSES) != 0;
}

std::int32_t idOf(const CPhysicsBody* body)
{
  return body ? body->getId() : -1;
}

bool isMouseOperator(const CPhysicsBody* body)
{
  return body && body->getObjectType() == GOT_MOUSECONTROLCAMERAOPERATOR;
}

// The body's grandparent is a vehicle turret: a gunner's seat.
bool sitsInVehicleTurret(CPhysicsBody* body)
{
  CPhysicsBody* parent = body ? body->getParentBody() : nullptr;
  CPhysicsBody* grandparent = parent ? parent->getParentBody() : nullptr;
  return grandparent && grandparent->getObjectType() == GOT_VEHICLE_TURRET;
}
} // namespace

// The order matters: switching settles which camera is current, the buttons then act on that one,
// the switcher moves it, and only then is its view calculated. Before the system is ready only the
// frame counter advances.
void CCameraSystem::update(float dt)
{
  ++m_frameCount;
  if (!m_bReady)
    return;
  m_pInput->setAbsSnap(m_pCamera && m_pCamera->isAbsSnap());
  m_pInput->update(dt);
  updateShakeSources();
  // A freeze set by setCameraFromOperator skips commands, axes, the switcher's own hand-over and
  // the frame buttons. The camera is still updated and its view calculated below.
  if (!m_bInputFrozen && m_pSwitcher)
  {
    processSwitchCommands();
    readAxes();
    // A switcher that hands over makes the new camera current itself.
    CCameraSwitcher* previous = m_pSwitcher;
    if (CCameraSwitcher* next = m_pSwitcher->update(dt))
      m_pSwitcher = next;
    // previous is taken after the commands have run, so this sees only a hand-over made by the
    // switcher's update; runCommand deals with its own switches.
    if (m_pSwitcher != previous)
      leaveBombAim(previous);
    applyFrameButtons();
  }
  CPhysicsBody* target = m_pCamera ? m_pCamera->getTarget() : nullptr;
  // The profile depends on the camera and its target, so it is posted only when one of them
  // changes. The target is remembered by id, with -1 for none, so no pointer to a vanished body is
  // kept.
  if (m_pCamera != m_pPrevCamera || idOf(target) != m_iPrevTargetId)
  {
    postHeadMovementProfile();
    m_pPrevCamera = m_pCamera;
    m_iPrevTargetId = idOf(target);
  }
  if (m_pSwitcher)
    m_pSwitcher->updateCamera(dt);
  if (m_frameCount >= 2)
    updateViewedBody();
  calculateCurrentView();
}

void CCameraSystem::readAxes()
{
  for (const auto& [axis, control] : m_axisControls)
    m_axisValues[axis] = inputinterface::getCurvedAxisValue(control);
}

void CCameraSystem::applyFrameButtons()
{
  if (!m_pCamera)
    return;
  if (wasPressed(m_pResetButton) && m_pCamera->getCameraType() != CT_COCKPIT)
    m_pCamera->reset();
  int held = 0;
  float vrZoom = 0.0f;
  float shift = 0.0f;
  for (int i = 0; i < 5; ++i)
    if (buttonState(m_pFovButtons[i]) & HELD)
    {
      ++held;
      vrZoom += FOV_VR_WEIGHTS[i];
      shift += FOV_DESKTOP_SHIFTS[i];
    }
  // Several held buttons are averaged. The first two give vrZoom (0.75 + 0.5) / 2 = 0.625 and
  // shift -0.665, so zoom is (1 + 0.665) / 2 = 0.8325. The first alone gives zoom 1, the widest
  // limit, and the last alone gives 0. With none held, vrZoom 1 blends the preset out.
  if (held > 0)
    m_pCamera->setZoomPreset(vrZoom / float(held), (1.0f - shift / float(held)) * 0.5f);
  else
    m_pCamera->setZoomPreset(1.0f, 0.0f);
  if (wasPressed(m_pSnapButton))
    m_pCamera->toggleAbsSnap();
}

// The results of calculateView are read by the shake distance and by the models that hand their
// view over; nothing else calls it, so the frame does, once, for the current camera.
void CCameraSystem::calculateCurrentView()
{
  if (!m_pCamera)
    return;
  const CWorldCameraSnapshot snapshot(m_pSim);
  m_pCamera->calculateView(snapshot);
}

void CCameraSystem::updateViewedBody()
{
  CBaseCamera* camera = m_pSwitcher ? m_pSwitcher->getCamera() : nullptr;
  if (!camera)
    return;
  if (camera->getCameraType() != CT_MOUSE_CONTROL)
  {
    setViewedBody(camera->getTarget(), camera->isInterior());
    return;
  }
  CPhysicsBody* target = camera->getTarget();
  auto* mouse = isMouseOperator(target) ? dynamic_cast<CMouseControlCameraOperator*>(target) : nullptr;
  CBot* bot = mouse && m_pSim ? dynamic_cast<CBot*>(m_pSim->getObject(mouse->getBotId())) : nullptr;
  // The viewed body for a mouse-controlled bot is its head, not the operator the camera targets.
  // If the operator, bot or head is not found, the viewed body stays as it was.
  if (bot && bot->getHeadBody())
    setViewedBody(bot->getHeadBody(), camera->isInterior());
}

void CCameraSystem::leaveBombAim(CCameraSwitcher* previous)
{
  // PLACEHOLDER: the bomb-aim camera's sight switch arrives with that camera; leaving its
  // switcher has nothing to turn off until then.
  (void)previous;
}

// Returns true when the frame's command loop must stop, which does not always mean that the
// switcher changed. The owner gets the release first, then the press; only a press it does not
// handle itself goes on to the general switch, and then only if findCommand knows the command.
bool CCameraSystem::runCommand(int command, inputinterface::ControlValue<char>* control)
{
  const std::uint8_t state = buttonState(control);
  CCameraSwitcher* owner = findCommandOwner(command);
  if (!owner || !owner->isCommandAllowed(m_pSwitcher, command))
    return false;
  if ((state & RELEASES) && owner->onButtonReleased(m_pSwitcher, state & RELEASES, command))
    return true;
  if (!(state & PRESSES))
    return false;
  CCameraSwitcher* previous = m_pSwitcher;
  if (owner->onButtonPressed(m_pSwitcher, (state & PRESSES) >> 3, command))
  {
    if (m_pSwitcher != previous)
      leaveBombAim(previous);
    return true;
  }
  if (!findCommand(command))
    return false;
  // The outgoing switcher must be told while it is still m_pSwitcher, since makeCurrent may
  // replace it.
  m_pSwitcher->onLeave(owner, command);
  makeCurrent(owner->onCommand(m_pSwitcher, command));
  // A search that found nothing also ends the frame's commands.
  if (m_pSwitcher == previous)
    return true;
  if (command == TURRET_COMMAND || command == VISOR_COMMAND)
  {
    // The two requests exclude each other: the turret command sets the first flag and clears the
    // second, the visor command does the reverse, and other commands leave both alone.
    m_bTurretRequested = command == TURRET_COMMAND;
    m_bVisorRequested = command == VISOR_COMMAND;
  }
  leaveBombAim(previous);
  return true;
}

void CCameraSystem::processSwitchCommands()
{
  // One switch a frame: the first command that switches or is handled ends the loop.
  for (const auto& [command, control] : m_buttonControls)
    if (runCommand(command, control))
      return;
}

// The record's last byte is the world's own (its mouse-control permission) and stays.
void CCameraSystem::getView(SViewState& view) const
{
  const std::uint8_t flag = view.m_bFlag;
  if (m_bReady && m_pCamera)
  {
    view = m_pCamera->getViewState();
    // The kind comes from the camera's type, not its view record, so a model renumbered through
    // setCameraType reports its new number.
    view.m_iCameraKind = m_pCamera->getCameraType();
    view.m_bFlag = flag;
    return;
  }
  view = SViewState{};
  view.m_bFlag = flag;
  view.m_Position[1] = DEFAULT_VIEW_HEIGHT;
  // Both points have the same height, so the fallback view is level along the x axis. Only their
  // difference of (600, 0, 0) sets the direction; the position itself stays at height 400.
  const double from[3] = {0.0, DEFAULT_LOOK_HEIGHT, 0.0};
  const double to[3] = {DEFAULT_LOOK_DISTANCE, DEFAULT_LOOK_HEIGHT, 0.0};
  makeLookBasis(to, from, view.m_Matrix);
}

bool CCameraSystem::isInteriorView() const
{
  return m_pCamera && m_pCamera->isInterior();
}

// Picks the profile from the camera type and, in the cockpit, from what the target is: a mouse
// operator gives "all", a seat in a vehicle turret "gunnerall", anything else "pilotall". The
// mouse operator is tested first and so wins over the turret seat.
void CCameraSystem::postHeadMovementProfile()
{
  if (!m_pCamera)
    return;
  const std::int32_t type = m_pCamera->getCameraType();
  const char* name = "nobotheadmovement";
  if (type == CT_COCKPIT || type == CT_TURRET || type == CT_MOUSE_CONTROL || type == CT_VISOR)
  {
    CPhysicsBody* target = m_pCamera->getTarget();
    name = "pilotall";
    if (type == CT_TURRET || type == CT_VISOR)
      name = "gunnerall";
    else if (type == CT_MOUSE_CONTROL || (type == CT_COCKPIT && isMouseOperator(target)))
      name = "all";
    else if (type == CT_COCKPIT && sitsInVehicleTurret(target))
      name = "gunnerall";
    inputinterface::InputInterface* input = inputinterface::InputInterface::Instance;
    // With a headset "pilotall" becomes "vr_pilotall". "all" is sent without the prefix, as are
    // the names chosen for cameras outside this group.
    if (std::strcmp(name, "all") != 0 && input && input->getVRDevice())
    {
      postProfile((std::string("vr_") + name).c_str());
      return;
    }
  }
  else if (type == CT_BOMB_AIM)
    name = "bombsight";
  postProfile(name);
}

void CCameraSystem::postProfile(const char* name)
{
  m_sLastProfile = name;
  // The length counts the terminating zero, so the receiver gets a complete C string. The name is
  // remembered above even when there is no world to send it to.
  if (m_pSim)
    m_pSim->sendOutMessage(OUT_HEAD_PROFILE, name, std::int32_t(std::strlen(name) + 1), HEAD_PROFILE_PARAM, 0);
}

void CCameraSystem::setHandWeaponDrawn(bool drawn)
{
  if (drawn)
    postProfile("pistolall");
  else
    postHeadMovementProfile();
}

// Keeps at most one body marked as seen from inside, with m_pViewedBody as the record of which.
// The old body gets state 0 before another gets state 1, and a repeated call with the same body
// and interior view sends nothing. Going from body A to B with an interior view thus sends 0 to A
// and 1 to B; with an exterior view A gets 0 and nothing is kept.
void CCameraSystem::setViewedBody(CPhysicsBody* body, bool interior)
{
  CPhysicsBody* viewed = m_pViewedBody;
  if (!viewed)
  {
    if (body && interior)
    {
      m_pViewedBody = body;
      body->applyStateAtRoot(1);
    }
    return;
  }
  if (body == viewed)
  {
    if (!interior)
    {
      viewed->applyStateAtRoot(0);
      m_pViewedBody = nullptr;
    }
    return;
  }
  viewed->applyStateAtRoot(0);
  if (!interior)
  {
    m_pViewedBody = nullptr;
    return;
  }
  m_pViewedBody = body;
  // An interior camera without a target arrives here with null: the old mark is gone and no new
  // one is set.
  if (body)
    body->applyStateAtRoot(1);
}

// Does the switching part of runCommand without a button, so no press or permission is tested.
// False means that the current switcher did not change, including when the turret switcher found
// nothing to show.
bool CCameraSystem::switchToTurretCamera()
{
  CCameraSwitcher* turret = findSwitcher(SWITCHER_TURRET);
  if (!turret || !m_pSwitcher || !findCommand(TURRET_COMMAND))
    return false;
  CCameraSwitcher* previous = m_pSwitcher;
  m_pSwitcher->onLeave(turret, TURRET_COMMAND);
  makeCurrent(turret->onRequestedCommand(m_pSwitcher, TURRET_COMMAND));
  if (m_pSwitcher == previous)
    return false;
  leaveBombAim(previous);
  return true;
}

void CCameraSystem::selectTrackSwitcher()
{
  CCameraSwitcher* track = findSwitcher(SWITCHER_TRACK);
  // No press bits are passed, as this is a request and not a button event. The track switcher
  // becomes current only if it accepts.
  if (track && track->onButtonPressed(m_pSwitcher, 0, TRACK_COMMAND))
    makeCurrent(track);
}

// Drops the system's and its cameras' pointers to an object that is going away; any left behind
// would dangle. All cameras are searched, not just the current one, because each keeps its own
// targets. If the current camera loses its target, the id comparison in update notices and posts
// the profile again.
void CCameraSystem::forgetObject(CGameObject* object)
{
  if (!object)
    return;
  if (object == m_pExplicitTarget)
    m_pExplicitTarget = nullptr;
  if (object == m_pViewedBody)
    m_pViewedBody = nullptr;
  for (auto& [type, camera] : m_cameras)
  {
    if (camera->getTarget() == object)
      camera->setTarget(nullptr);
    if (camera->getSecondaryTarget() == object)
      camera->setSecondaryTarget(nullptr);
  }
}

// An unknown camera type changes nothing. Otherwise the order counts: the switcher receives the
// ids as given, the view is placed at the first target, and only then are the ids swapped for the
// padlock camera, whose targets are set before it is activated.
void CCameraSystem::setCameraFromOperator(std::int32_t type, std::int32_t targetId, std::int32_t secondaryId,
                                          bool freeze)
{
  CBaseCamera* camera = findCamera(type);
  if (!camera)
    return;
  // Switcher key t even where that key's switcher drives another camera: an operator may make the
  // map-limit switcher current this way. A missing key leaves the switcher as it is.
  if (CCameraSwitcher* switcher = findSwitcher(type))
  {
    m_pSwitcher = switcher;
    switcher->onOperatorCommand(targetId, secondaryId, freeze);
  }
  CPhysicsBody* target = m_pSim ? dynamic_cast<CPhysicsBody*>(m_pSim->getObject(targetId)) : nullptr;
  if (target)
  {
    SViewState view;
    const auto& matrix = target->getWorldMatrix();
    std::memcpy(view.m_Matrix, &matrix.m[0][0], sizeof(view.m_Matrix));
    // Elements 12 to 14 of the flat 4x4 matrix hold the translation, which the view record also
    // keeps as its position.
    std::copy(view.m_Matrix + 12, view.m_Matrix + 15, view.m_Position);
    camera->setViewState(view);
  }
  // PLACEHOLDER: the chase camera restarts its chase here once it is built.
  if (type == CT_PADLOCK)
    std::swap(targetId, secondaryId);
  camera->setTarget(m_pSim ? dynamic_cast<CPhysicsBody*>(m_pSim->getObject(targetId)) : nullptr);
  if (camera->usesSecondaryTarget())
    camera->setSecondaryTarget(m_pSim ? dynamic_cast<CPhysicsBody*>(m_pSim->getObject(secondaryId)) : nullptr);
  m_bInputFrozen = freeze;
  // The camera is set directly, so it is the requested one even when the switcher chosen above
  // drives another.
  m_pCamera = camera;
  camera->activate();
}

void CCameraSystem::setCurrentFov(float fov)
{
  if (m_bReady && m_pCamera)
    m_pCamera->setFov(fov);
}

std::int32_t CCameraSystem::getCurrentTargetId() const
{
  return idOf(m_pCamera ? m_pCamera->getTarget() : nullptr);
}

std::int32_t CCameraSystem::getCurrentSecondaryTargetId() const
{
  return idOf(m_pCamera ? m_pCamera->getSecondaryTarget() : nullptr);
}

std::int32_t CCameraSystem::getCurrentCameraType() const
{
  return m_pCamera ? m_pCamera->getCameraType() : 0;
}

// An explicit target wins over the camera's, and its position is the one stored by setTarget,
// which does not follow the object as it moves. Without one the camera target's present world
// position is used; with neither, position is left untouched and false is returned.
bool CCameraSystem::getTargetPosition(double position[3]) const
{
  if (m_pExplicitTarget)
  {
    std::copy(m_ExplicitTargetPosition, m_ExplicitTargetPosition + 3, position);
    return true;
  }
  CPhysicsBody* target = m_pCamera ? m_pCamera->getTarget() : nullptr;
  if (!target)
    return false;
  const auto world = target->getWorldPosition();
  position[0] = world.x;
  position[1] = world.y;
  position[2] = world.z;
  return true;
}

// A null object removes the override, so getTargetPosition falls back to the camera's target. An
// object given without a position is reported at the origin.
void CCameraSystem::setTarget(CGameObject* object, const double position[3])
{
  m_pExplicitTarget = object;
  for (int i = 0; i < 3; ++i)
    m_ExplicitTargetPosition[i] = position ? position[i] : 0.0;
}
