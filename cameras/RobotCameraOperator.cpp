/*
 * Places a camera behind a followed figure's look direction and shortens that distance when
 * something stands between them. Each simulate() first checks or replaces the target, then smooths
 * the core values, builds the view frame, probes for obstacles and finally sets the position. The
 * steps pass their results through m_Core: buildFrame() leaves the desired position and axes,
 * probeObstacles() the pull-in distances, and place() combines them. The order matters, since each
 * step reads what the one before it wrote.
 */
#include "cameras/RobotCameraOperator.h"

#include "cameras/BotAimingHead.h"
#include "crew/bot/Bot.h"
#include "crew/bot/CrewWorld.h"
#include "interfaces/common/CfgReader.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"

#include <cmath>

namespace SimulationSystem
{
namespace
{
// m_iOffset is the index of the camera corner that was probed, and m_dToAhead is the key by which
// hits compete.
struct SProbeHit
{
  bool m_bFound = false;
  int m_iOffset = 0;
  Vec3d m_Point{};
  Vec3d m_Normal{};
  double m_dToAhead = 0.0;
};
} // namespace

CRobotCameraOperator::CRobotCameraOperator(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_ROBOTCAMERAOPERATOR)
{
}

bool CRobotCameraOperator::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CPhysicsBody::init(config, attr))
    return false;
  m_Core.readKeys(config);
  for (int i = 0; i < config->GetAllBlocks(); ++i)
  {
    if (config->GetBlockID(i, "costate") != 0)
      continue;
    CFGREADER* block = config->GetBlock(i);
    SCameraOperatorState state;
    state.m_fShiftBack = block->GetVarFloat("shiftback", 11.0f);
    state.m_fCameraFov = block->GetVarFloat("camerafov", 45.0f);
    state.m_bZoom = block->GetVarInt("zoom", 0) != 0;
    state.m_bFar = block->GetVarInt("far", 0) != 0;
    state.m_bDefault = block->GetVarInt("default", 0) != 0;
    // Taken before the push, so it is the index of the state being added; with several defaults
    // the last one wins.
    if (state.m_bDefault)
      m_uDefault = m_States.size();
    m_States.push_back(state);
  }
  if (m_uDefault >= m_States.size())
    m_uDefault = 0;
  if (m_States.empty())
  {
    m_Core.m_fFov = m_Core.fovMin();
    m_Core.m_fShiftBack = m_Core.m_fShiftBackMin;
  }
  else
  {
    // Not clamped to the limits.
    m_Core.m_fFov = m_States[m_uDefault].m_fCameraFov * SCameraOperatorCore::DEGREES;
    m_Core.m_fShiftBack = m_States[m_uDefault].m_fShiftBack;
  }
  // Targets start equal to the current values, so the view does not drift after loading.
  m_Core.m_fTargetFov = m_Core.m_fFov;
  m_Core.m_fTargetShiftBack = m_Core.m_fShiftBack;
  return true;
}

void CRobotCameraOperator::setShiftBackFromAxis(float x)
{
  // Moves only the target distance; the getter below reads the target too, so the axis value does
  // not lag behind the moving camera.
  m_Core.m_fTargetShiftBack = axisToRange(x, m_Core.m_fShiftBackMin, m_Core.m_fShiftBackMax);
}

double CRobotCameraOperator::getShiftBackAxisValue() const
{
  return rangeToAxis(m_Core.m_fTargetShiftBack, m_Core.m_fShiftBackMin, m_Core.m_fShiftBackMax);
}

CBot* CRobotCameraOperator::validTarget() const
{
  CBot* figure = m_Core.resolveTarget(getWorld());
  // The cast also fails for a figure without a head body, so a target must have an aiming head and
  // the focus flag to be kept.
  if (!figure || !dynamic_cast<CBotAimingHead*>(figure->getHeadBody()) ||
      !(figure->getLocalFlags() & SCameraOperatorCore::FOCUS_FLAG))
    return nullptr;
  return figure;
}

CBot* CRobotCameraOperator::acquireTarget()
{
  CPhysicsBody* head = nullptr;
  CBot* figure = SCameraOperatorCore::findViewFigure(dynamic_cast<ICrewWorld*>(getWorld()), getWorld(), &head);
  // Same conditions as validTarget(), plus at least two updates of the figure; until then the
  // search is repeated on the next step.
  if (!figure || !dynamic_cast<CBotAimingHead*>(head) || !(figure->getLocalFlags() & SCameraOperatorCore::FOCUS_FLAG) ||
      figure->getUpdateCount() < 2)
    return nullptr;
  m_Core.m_iTarget = figure->getId();
  // The nearest distance depends on the figure: a root shape of radius 2.5 gives a minimum of 3.5.
  m_Core.m_fShiftBackMin = figure->getRootBody()->getShapeRadius(0) + 1.0f;
  buildFrame(*figure);
  // A new target is a cut, so the camera starts at the desired position instead of travelling
  // there.
  m_Core.m_Position = m_Core.m_Desired;
  return figure;
}

void CRobotCameraOperator::simulate(float step)
{
  CPhysicsBody::simulate(step);
  // Saved before the target can change below, so the two ids differ after a step that gained, lost
  // or switched its figure.
  m_Core.m_iStartTarget = m_Core.m_iTarget;
  CBot* figure = validTarget();
  if (!figure)
  {
    m_Core.m_iTarget = -1;
    figure = acquireTarget();
  }
  m_Core.smooth();
  // Cleared before probing, because probeObstacles() leaves it alone when nothing is hit; an old
  // obstacle would otherwise hold the camera in.
  m_Core.m_fStepPullIn = 0.0f;
  if (figure)
  {
    buildFrame(*figure);
    probeObstacles(*figure);
  }
  // Also runs without a figure: the step's pull-in is then zero, so a pull-in left from earlier
  // fades out.
  place();
}

void CRobotCameraOperator::buildFrame(CBot& figure)
{
  const Vec3f look = figure.getLookDirection();
  m_LookDirection = {look.x, look.y, look.z};
  const Vec3d& d = m_LookDirection;
  // World up with its part along d removed, for a look direction of unit length. For d = (0.8,
  // 0.6, 0) this is (-0.48, 0.64, 0), normalized to (-0.6, 0.8, 0), and the side below is (0, 0,
  // 1).
  const Vec3d up = Math::normalized(Vec3d{-d.x * d.y, d.x * d.x + d.z * d.z, -d.y * d.z});
  const double flat = std::sqrt(d.x * d.x + d.z * d.z);
  const Vec3d side = flat > 0.0 ? Vec3d{-d.z / flat, 0.0, d.x / flat} : Vec3d{-d.z, 0.0, d.x};
  m_Core.setFrame(d, up, side);
  m_Core.m_Desired = figure.getWorldPosition() + up * double(m_Core.m_fShiftTop) - d * double(m_Core.m_fShiftBack);
}

// Segments from the crossing point X out to the camera's corners; the hit nearest the point ahead
// tells how far in the camera must come.
void CRobotCameraOperator::probeObstacles(CBot& figure)
{
  auto* world = dynamic_cast<ICrewWorld*>(getWorld());
  if (!world)
    return;
  const Vec3d c = m_Core.m_Desired, forward = m_Core.forward();
  m_ProbeAhead = c + forward * PROBE_AHEAD;
  const Vec3d figureUp = figure.getWorldMatrix().getRow3(1);
  // The figure's plane contains its up axis and faces back along the view: forward (1, 0, 0) with
  // up (0, 1, 0) gives (-1, 0, 0).
  const Vec3d normal = Math::normalized(Math::cross(Math::cross(forward, figureUp), figureUp));
  const Vec3d figurePosition = figure.getWorldPosition();
  const Vec3d planePoint{figurePosition.x, c.y, figurePosition.z};
  Vec3d x = planePoint;
  const double along = Math::dot(normal, m_ProbeAhead - c);
  // X is where the camera axis crosses the figure's plane. With the plane 11 ahead of the camera
  // the quotient is -11 / -10 = 1.1, and 1.1 times the 10 units to the point ahead gives 11. A
  // view parallel to the plane has no crossing and keeps planePoint.
  if (along != 0.0)
    x = c + (m_ProbeAhead - c) * (Math::dot(normal, planePoint - c) / along);
  const double width = m_Core.m_fCameraWidth;
  // Two sides and the bottom are probed; the index into this array is what SProbeHit keeps.
  const Vec3d offsets[3] = {m_Core.side() * width, m_Core.side() * -width, m_Core.up() * -width};
  CPhysicsBody* parent = figure.getParentBody();
  const std::int32_t ignored = parent ? parent->getId() : -1;
  auto test = [&](const Vec3d& from, const Vec3d& to, int offset, SProbeHit& best) {
    const double a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
    double point[3];
    float n[3];
    if (!world->intersectSegment(a, b, point, n, PROBE_FILTER, ignored))
      return;
    const Vec3d hit{point[0], point[1], point[2]};
    const double distance = Math::length(hit - m_ProbeAhead);
    // On equal distances the earlier hit stays.
    if (best.m_bFound && !(distance < best.m_dToAhead))
      return;
    best = {true, offset, hit, Vec3d{n[0], n[1], n[2]}, distance};
  };
  SProbeHit best;
  for (int k = 0; k < 3; ++k)
    test(x, c + offsets[k], k, best);
  // The surface hit faces away from X, so X may lie behind or inside it. A second probe runs
  // forward from X, and its hit replaces the first only if there is one.
  if (best.m_bFound && Math::dot(best.m_Normal, x - (c + offsets[best.m_iOffset])) <= 0.0)
  {
    SProbeHit retry;
    for (int k = 0; k < 3; ++k)
      test(x, x + forward * PROBE_RETRY, k, retry);
    if (retry.m_bFound)
      best = retry;
  }
  if (!best.m_bFound)
    return;
  const Vec3d corner = c + offsets[best.m_iOffset];
  const double facing = -Math::dot(best.m_Normal, x - corner);
  // A surface facing X gives -1, which puts the camera behind X by the reach; one facing away
  // gives +1, ahead of X.
  const double sign = facing > 0.0 ? 1.0 : facing < 0.0 ? -1.0 : 0.0;
  const double reach = Math::length(x + offsets[best.m_iOffset] - best.m_Point);
  // With X 11 ahead of the desired position, a reach of 4 and sign -1, the camera belongs 7 ahead,
  // so the pull-in is 7.
  m_Core.m_fStepPullIn = float(Math::length(c - (x + forward * (sign * reach))));
  // Only ever raised here; place() lowers it.
  m_Core.m_fPullIn = std::max(m_Core.m_fPullIn, m_Core.m_fStepPullIn);
}

// An obstacle pulls the camera in at once; it returns by the correction gain per step.
void CRobotCameraOperator::place()
{
  SCameraOperatorCore& core = m_Core;
  // While the remembered pull-in exceeds this step's need it decays: from 7 with no obstacle and a
  // gain of 0.1 it goes to 6.3, then 5.67. Within 0.01 the step's own value is used directly.
  if (core.m_fPullIn - core.m_fStepPullIn > PULL_IN_SETTLED)
  {
    core.m_fPullIn += (core.m_fStepPullIn - core.m_fPullIn) * core.m_fCorrectionSmooth;
    core.m_Position = core.m_Desired + core.forward() * double(core.m_fPullIn);
  }
  else
    core.m_Position = core.m_Desired + core.forward() * double(core.m_fStepPullIn);
}

void CRobotCameraOperator::getAnimationState(CQuickVector<SAnimationVal>& list) const
{
  for (std::int32_t id : {10, 11})
  {
    SAnimationVal value;
    value.m_iId = id;
    value.setValue(0.0f);
    list.push_back(value);
  }
}
} // namespace SimulationSystem
