/*
 * Steers a camera for a figure seated in a plane, placed either at its head or behind the
 * aircraft. Each simulate checks the stored target or looks for a new one, takes the figure's head
 * input, turns the view, builds the camera frame and lifts the position off the ground before
 * publishing it. The view passes through a chain of world directions: in normal aiming, input
 * moves m_Working, m_Smoothed follows it and m_Camera follows m_Smoothed. Mode changes and free
 * look rewrite parts of that chain between steps.
 */
#include "cameras/MouseControlCameraOperator.h"

#include "cameras/BotHead.h"
#include "crew/bot/Bot.h"
#include "crew/bot/CrewWorld.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace SimulationSystem
{
namespace
{
constexpr double TWO_PI = 2.0 * std::numbers::pi;
constexpr float PI = std::numbers::pi_v<float>;

// A world direction in a body's frame (rows forward, up, side) and back.
Vec3d toLocal(const CPhysicsBody& body, const Vec3d& d)
{
  const auto& m = body.getWorldMatrix();
  return {Math::dot(d, m.getRow3(0)), Math::dot(d, m.getRow3(1)), Math::dot(d, m.getRow3(2))};
}

Vec3d toWorld(const CPhysicsBody& body, const Vec3d& l)
{
  const auto& m = body.getWorldMatrix();
  return m.getRow3(0) * l.x + m.getRow3(1) * l.y + m.getRow3(2) * l.z;
}

// The gain is the share of the gap closed per call, not per second: (1, 0, 0) towards (0, 1, 0)
// with gain 0.5 gives (0.707, 0.707, 0).
Vec3d approach(const Vec3d& from, const Vec3d& to, double gain)
{
  return Math::normalized(from + (to - from) * gain);
}

bool isInAircraft(const CBot& figure)
{
  const CPhysicsBody* parent = figure.getParentBody();
  return parent && parent->getObjectType() == GOT_PLANE;
}

// The debugger output of this platform.
void debugText(const char* text)
{
  std::fputs(text, stderr);
}
} // namespace

CMouseControlCameraOperator::CMouseControlCameraOperator(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_MOUSECONTROLCAMERAOPERATOR)
{
}

bool CMouseControlCameraOperator::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CPhysicsBody::init(config, attr))
    return false;
  m_Core.readKeys(config);
  m_Core.m_fFov = m_Core.m_fTargetFov = m_Core.fovMin();
  m_Core.m_fShiftBack = m_Core.m_fTargetShiftBack = m_Core.m_fShiftBackMin;
  m_fShiftTop = m_fTargetShiftTop = m_Core.m_fShiftTop;
  enterCockpitMode();
  return true;
}

void CMouseControlCameraOperator::turnFigureToView()
{
  if (CBot* figure = m_Core.resolveTarget(getWorld()))
  {
    const Vec3d forward = m_Core.forward();
    figure->setLookDirection({float(forward.x), float(forward.y), float(forward.z)});
  }
}

void CMouseControlCameraOperator::enterExternalMode()
{
  if (m_iMode == MODE_EXTERNAL)
    return;
  m_iMode = MODE_EXTERNAL;
  m_Core.m_fShiftBack = m_Core.m_fTargetShiftBack = m_Core.m_fShiftBackMax;
  m_fShiftTop = m_Core.m_fShiftTop;
  m_Core.m_fPullIn = m_Core.m_fStepPullIn = 0.0f;
  // External mode steers by the figure's look direction, so the figure is turned to the present
  // view first; otherwise the view would swing to wherever it last looked.
  turnFigureToView();
}

void CMouseControlCameraOperator::enterCockpitMode()
{
  if (m_iMode == MODE_COCKPIT)
    return;
  // External mode leaves m_Working alone, so it catches up here; a stale value would pull the view
  // back.
  m_Working = m_Smoothed;
  m_iMode = MODE_COCKPIT;
  m_Core.m_fShiftBack = m_Core.m_fTargetShiftBack = 0.0f;
  m_fShiftTop = 0.0f;
  m_Core.m_fPullIn = m_Core.m_fStepPullIn = 0.0f;
  turnFigureToView();
  computeFreeLookAngles(m_Core.forward());
}

void CMouseControlCameraOperator::setFreeLook(bool pressed)
{
  const bool still = m_LookInput[0] == 0.0f && m_LookInput[1] == 0.0f && m_LookInput[2] == 0.0f;
  // Free look ends only once the button is up and all three inputs are zero, so a release in
  // mid-movement keeps it on until a later call.
  if (!pressed && still)
  {
    if (m_bFreeLook)
    {
      debugText("-> OFF\n");
      if (CBot* figure = m_Core.resolveTarget(getWorld()))
        figure->setLookDirection({float(m_Saved.x), float(m_Saved.y), float(m_Saved.z)});
      // m_Camera is left out, so the picture eases back to the saved direction instead of jumping.
      m_Working = m_Smoothed = m_Saved;
    }
    m_bFreeLook = false;
    return;
  }
  if (!m_bFreeLook)
  {
    debugText("-> ON\n");
    // Saved on entry only; repeated calls must not overwrite the direction to return to.
    m_Saved = m_Smoothed;
    computeFreeLookAngles(m_Smoothed);
  }
  m_bFreeLook = true;
}

// Yaw about the figure's up axis from its forward axis, pitch above its forward-side plane.
void CMouseControlCameraOperator::computeFreeLookAngles(const Vec3d& direction)
{
  CBot* figure = m_Core.resolveTarget(getWorld());
  const Vec3d local = figure ? toLocal(*figure, direction) : direction;
  m_fFreeYaw = float(std::atan2(local.z, local.x));
  // Rounding can push the component just past 1, where asin gives NaN. A local (0, 0, 1) gives yaw
  // 90 degrees and pitch 0.
  m_fFreePitch = float(std::asin(std::clamp(local.y, -1.0, 1.0)));
}

// A zero vector means no aim: during free look, in another view kind, or when the world is no
// ICrewWorld.
void CMouseControlCameraOperator::getAimDirection(double out[3]) const
{
  auto* world = dynamic_cast<ICrewWorld*>(getWorld());
  const bool aiming = !m_bFreeLook && world && world->getViewCameraKind() == AIM_VIEW_KIND;
  out[0] = aiming ? m_Smoothed.x : 0.0;
  out[1] = aiming ? m_Smoothed.y : 0.0;
  out[2] = aiming ? m_Smoothed.z : 0.0;
}

CBot* CMouseControlCameraOperator::validTarget() const
{
  CBot* figure = m_Core.resolveTarget(getWorld());
  if (!figure || !isInAircraft(*figure) || figure->isControllerArtificial() ||
      !(figure->getLocalFlags() & SCameraOperatorCore::FOCUS_FLAG))
    return nullptr;
  return figure;
}

CBot* CMouseControlCameraOperator::acquireTarget()
{
  CBot* figure = SCameraOperatorCore::findViewFigure(dynamic_cast<ICrewWorld*>(getWorld()), getWorld(), nullptr);
  if (!figure || !isInAircraft(*figure) || figure->isControllerArtificial() ||
      !(figure->getLocalFlags() & SCameraOperatorCore::FOCUS_FLAG))
    return nullptr;
  // A figure with fewer than two updates is not stored as target, so the next simulate searches
  // again.
  const bool ready = figure->getUpdateCount() >= 2;
  if (ready)
  {
    m_Core.m_iTarget = figure->getId();
    CPhysicsBody* root = figure->getRootBody();
    m_Core.m_fShiftBackMin = root->getShapeRadius(0) + 1.0f;
    // The whole chain starts at the aircraft's nose, so nothing eases in from the previous
    // target's direction.
    m_Working = m_Smoothed = m_Camera = m_Saved = root->getWorldMatrix().getRow3(0);
    // The frame must exist before enterCockpitMode, which reads m_Core.forward() to turn the
    // figure and set the free-look angles.
    buildFrame(*figure);
  }
  enterCockpitMode();
  return ready ? figure : nullptr;
}

void CMouseControlCameraOperator::simulate(float step)
{
  CPhysicsBody::simulate(step);
  // Taken before the target can be dropped or replaced below, so it holds the target this step
  // began with.
  m_Core.m_iStartTarget = m_Core.m_iTarget;
  CBot* figure = validTarget();
  if (auto* head = figure ? dynamic_cast<CBotHead*>(figure->getHeadBody()) : nullptr)
    head->copyAnimationValues(m_HeadValues);
  if (!figure)
  {
    m_Core.m_iTarget = -1;
    figure = acquireTarget();
  }
  if (figure)
    std::copy(figure->getHeadInput(), figure->getHeadInput() + 3, m_LookInput);
  m_Core.smooth();
  if (figure)
  {
    // The order matters: the frame needs the new direction, and the ground check corrects the
    // m_Desired that the frame produced.
    updateViewDirection(*figure);
    buildFrame(*figure);
    keepAboveGround(*figure);
  }
  m_Core.m_Position = m_Core.m_Desired;
}

void CMouseControlCameraOperator::updateViewDirection(CBot& figure)
{
  if (m_iMode == MODE_EXTERNAL)
  {
    const Vec3f look = figure.getLookDirection();
    m_Smoothed = approach(m_Smoothed, {look.x, look.y, look.z}, FAST_GAIN);
  }
  else if (m_bFreeLook)
  {
    // An input of 1 is a full turn, so 0.25 adds 90 degrees. The angles are relative to the
    // figure, so the view turns with it; yaw stops at half a turn either way and does not wrap.
    m_fFreePitch = std::clamp(m_fFreePitch + m_LookInput[1] * 2.0f * PI, -PITCH_LIMIT, PITCH_LIMIT);
    m_fFreeYaw = std::clamp(m_fFreeYaw + m_LookInput[0] * 2.0f * PI, -PI, PI);
    const double cp = std::cos(m_fFreePitch);
    const Vec3d local{cp * std::cos(m_fFreeYaw), std::sin(m_fFreePitch), cp * std::sin(m_fFreeYaw)};
    m_Smoothed = approach(m_Smoothed, toWorld(figure, local), FAST_GAIN);
  }
  else
  {
    // m_Working is stored in world space, so a turning figure leaves the aim where it was until
    // the cone's edge drags it along.
    Vec3d l = toLocal(figure, m_Working);
    // Yaw about the up axis comes first, then pitch in the forward-up plane on its result. From
    // (1, 0, 0), a first input of 0.25 gives (0, 0, 1).
    const double a = m_LookInput[0] * TWO_PI, b = -m_LookInput[1] * TWO_PI;
    l = {l.x * std::cos(a) - l.z * std::sin(a), l.y, l.x * std::sin(a) + l.z * std::cos(a)};
    l = {l.x * std::cos(b) - l.y * std::sin(b), l.x * std::sin(b) + l.y * std::cos(b), l.z};
    l = Math::normalized(l);
    if (std::acos(std::clamp(l.x, -1.0, 1.0)) > CONE_ANGLE)
    {
      // Beyond the cone the aim keeps its direction around the forward axis and moves to the edge:
      // up and side parts in ratio 3 to 4 stay so, scaled to length CONE_SIN.
      const Vec3d rest = Math::normalized(Vec3d{0.0, l.y, l.z}) * CONE_SIN;
      l = {CONE_COS, rest.y, rest.z};
    }
    // Storing the limited direction keeps input past the edge from piling up.
    m_Working = Math::normalized(toWorld(figure, l));
    m_Smoothed = approach(m_Smoothed, m_Working, SLOW_GAIN);
  }
  m_Camera = approach(m_Camera, m_Smoothed, FAST_GAIN);
}

void CMouseControlCameraOperator::buildFrame(CBot& figure)
{
  const bool cockpit = m_iMode == MODE_COCKPIT;
  CPhysicsBody* head = figure.getHeadBody();
  const CPhysicsBody& carrier = cockpit ? (head ? *head : figure) : *figure.getRootBody();
  m_Velocity = cockpit && head ? head->getWorldVelocity() : figure.getWorldVelocity();
  m_Base = carrier.getWorldPosition() + Math::convert<double>(m_Velocity) * LEAD_TIME;
  // The figure's up axis makes the cockpit view roll with the aircraft; the world's up keeps the
  // external view level.
  const Vec3d upReference = cockpit ? figure.getWorldMatrix().getRow3(1) : Vec3d{0.0, 1.0, 0.0};
  const Vec3d forward = m_Camera;
  const Vec3d side = Math::normalized(Math::cross(forward, upReference));
  const Vec3d up = Math::normalized(Math::cross(side, forward));
  m_Core.setFrame(forward, up, side);
  m_Core.m_Desired = m_Base + up * double(m_fShiftTop) - forward * double(m_Core.m_fShiftBack);
}

// At least a metre above the ground; a position pushed up too near the figure slides along the
// slope away from it until it is the aircraft's radius away, or 50 moves are spent.
void CMouseControlCameraOperator::keepAboveGround(CBot& figure)
{
  MissionManagerSpace::MissionManager* manager = getWorld()->getMissionManager();
  const MissionManagerSpace::DBLandscape* landscape = manager ? manager->getDBLandscape() : nullptr;
  if (!landscape)
    return;
  const CPhysicsBody* parent = figure.getParentBody();
  const double limit = parent && parent->getMainShape() ? parent->getShapeRadius(0) : DEFAULT_KEEP_AWAY;
  const Vec3d figurePosition = figure.getWorldPosition();
  Vec3d& p = m_Core.m_Desired;
  float plane[4] = {};
  double ground = landscape->getHeight(p.x, p.z, plane, GROUND_QUERY);
  int moves = 0;
  // The moves counter is shared by all rounds, so it caps the slides in total. The height is asked
  // again after each round because the slide may end over different ground.
  for (int round = 0; p.y - ground < GROUND_CLEARANCE && round <= MAX_GROUND_MOVES; ++round)
  {
    p.y = ground + GROUND_LIFT;
    const Vec3d normal{plane[0], plane[1], plane[2]};
    for (; moves < MAX_GROUND_MOVES; ++moves)
    {
      const Vec3d toFigure = figurePosition - p;
      const double distance = Math::length(toFigure);
      // This is the direction from the figure to the camera with its part along the normal
      // removed. With normal (0, 1, 0) and toFigure (3, 4, 0) it is (-1, 0, 0). At distance 5 and
      // limit 8 the camera moves 3, which makes the distance only 7.21, hence the repeated moves.
      const Vec3d away = Math::normalized(normal * Math::dot(normal, toFigure) - toFigure);
      if (distance >= limit || Math::length(away) == 0.0)
        break;
      p = p + away * (limit - distance);
    }
    ground = landscape->getHeight(p.x, p.z, plane, GROUND_QUERY);
  }
}

void CMouseControlCameraOperator::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  // Entries are appended with consecutive ids. The values are those of the last step that began
  // with a valid target having a CBotHead.
  for (int i = 0; i < HEAD_VALUES; ++i)
  {
    SAnimationVal value;
    value.m_iId = FIRST_HEAD_ARGUMENT + i;
    value.setValue(m_HeadValues[i]);
    list.push_back(value);
  }
}

void CMouseControlCameraOperator::getWorldState(SWorldState& state)
{
  m_Core.fillWorldState(state);
  CBot* figure = m_Core.resolveTarget(getWorld());
  // Set after fillWorldState so that the figure's velocity, or zero without a figure, is what
  // stands.
  state.m_Velocity = figure ? figure->getWorldVelocity() : Vec3f{};
}
} // namespace SimulationSystem
