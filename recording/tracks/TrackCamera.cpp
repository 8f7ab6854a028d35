/*
 * Moves a replayed camera body along the recorded view and marks one nearby body of a viewpoint
 * type through its control state. A step copies position, orientation and field of view from the
 * tracker, after comparing the old position with the new one to flag a jump. The viewpoint is
 * searched again in the step after a jump, in the first tracked step, and when the inherited state
 * is set.
 */
#include "recording/tracks/TrackCamera.h"

#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"
#include "recording/tracks/CameraTracker.h"
#include "recording/tracks/TrackWorld.h"

#include <cmath>

namespace SimulationSystem
{
namespace
{
bool isViewpointType(std::int32_t type)
{
  return type == GOT_BOTHEAD || type == GOT_TURRETCAMERA || type == GOT_VISORCAMERA;
}
} // namespace

CTrackCamera::CTrackCamera(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_CAMERATRACKER)
{
}

CTrackCamera::~CTrackCamera() = default;

void CTrackCamera::setInheritedState(std::uint8_t state)
{
  CPhysicsBody::setInheritedState(state);
  refreshViewpoint();
}

std::int32_t CTrackCamera::findViewpoint() const
{
  auto* world = dynamic_cast<ITrackWorld*>(m_pWorld);
  if (!world || !hasInheritedState())
    return -1;
  for (CPhysicsBody* body : world->getBodies())
  {
    if (!isViewpointType(body->getGameObjectType()))
      continue;
    const Vec3d position = body->getWorldPosition();
    bool near = true;
    // The reach is tested per axis, so the match is a box and not a sphere: offsets of 0.4 on all
    // three axes still pass.
    for (int axis = 0; axis < 3; ++axis)
      near = near && std::fabs(position[axis] - m_Position[axis]) < VIEWPOINT_REACH;
    if (near)
      return body->getId();
  }
  return -1;
}

void CTrackCamera::refreshViewpoint()
{
  const std::int32_t previous = m_iMarked;
  m_iMarked = findViewpoint();
  // Control states are written only when the mark moves to another body.
  if (m_iMarked == previous || !m_pWorld)
    return;
  if (auto* body = dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(previous)))
    body->setControlState(0);
  if (auto* body = dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(m_iMarked)))
    body->setControlState(1);
}

void CTrackCamera::simulate(float step)
{
  CPhysicsBody::simulate(step);
  if (!m_pTracker)
    return;
  const STrackView& view = m_pTracker->getViewRecord();
  if (m_uJumpPending)
  {
    // m_Position still holds the place taken in the previous step, so the search runs where the
    // jump landed. This step makes no distance test of its own.
    refreshViewpoint();
    m_uFlags &= std::uint16_t(~FLAGS_JUMP);
    m_uJumpPending = 0;
  }
  else
  {
    double distance = 0.0;
    for (int axis = 0; axis < 3; ++axis)
      distance += (view.m_Position[axis] - m_Position[axis]) * (view.m_Position[axis] - m_Position[axis]);
    // The distance is squared: a move of 3, 4 and 1 gives 26 and is a jump, while exactly 5 m is
    // not.
    const bool jumped = distance > JUMP_SQUARED;
    m_uFlags = jumped ? std::uint16_t(m_uFlags | FLAGS_JUMP) : std::uint16_t(m_uFlags & ~FLAGS_JUMP);
    m_uJumpPending = jumped ? 1 : 0;
  }
  for (int axis = 0; axis < 3; ++axis)
    m_Position[axis] = view.m_Position[axis];
  const float* q = m_pTracker->getOrientation();
  for (int i = 0; i < 4; ++i)
    m_Orientation[i] = q[i];
  m_fFov = view.m_fFov;
  m_uInside = m_pTracker->isInsideView() ? 1 : 0;
}

void CTrackCamera::getWorldState(SWorldState& state)
{
  if (!m_pTracker)
    return;
  static_cast<SKinematicState&>(state) = SKinematicState();
  state.m_Animation.clear();
  state.m_Position = {m_Position[0], m_Position[1], m_Position[2]};
  state.m_Orientation = Quatf(m_Orientation[0], m_Orientation[1], m_Orientation[2], m_Orientation[3]);
}
} // namespace SimulationSystem
