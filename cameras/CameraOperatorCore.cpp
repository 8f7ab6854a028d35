/*
 * Holds the arithmetic and pose handling a camera operator builds on. Axis positions become target
 * values through axisToRange, smooth() moves the current values towards those targets a step per
 * call, and setFrame() stores the basis that fillWorldState() later publishes with the final
 * position. Targets are kept as object ids and looked up again on each use, so no body pointer is
 * held between calls.
 */
#include "cameras/CameraOperatorCore.h"

#include "crew/bot/Bot.h"
#include "crew/bot/CrewWorld.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/ObjectWorld.h"
#include "objects/RotationHelpers.h"

#include <algorithm>

namespace SimulationSystem
{
// The axis runs backwards: with a = 10 and b = 160, x = 1 gives 10, x = 0 gives 85 and x = −1
// gives 160. std::clamp needs a <= b, so a configured minimum must not exceed its maximum.
float axisToRange(float x, float a, float b)
{
  return std::clamp(a + (0.5f - 0.5f * x) * (b - a), a, b);
}

double rangeToAxis(float value, float a, float b)
{
  // An empty range would divide by zero, so it reports 1, the axis position of a.
  return b != a ? 1.0 - 2.0 * double(value - a) / double(b - a) : 1.0;
}

void SCameraOperatorCore::readKeys(CFGREADER* config)
{
  // "poismooth" and "positionsmooth" are accepted and have no effect; so is a "posdeviation"
  // block, whose shake no operator applies to its camera.
  m_fCorrectionSmooth = config->GetVarFloat("correctionsmooth", 0.005f);
  m_fShiftBackMax = config->GetVarFloat("shiftbackmax", 15.0f);
  m_fFovMaxDeg = config->GetVarFloat("camerafovmax", 160.0f);
  m_fShiftBackMin = config->GetVarFloat("shiftbackmin", 1.0f);
  m_fFovMinDeg = config->GetVarFloat("camerafovmin", 10.0f);
  m_fShiftTop = config->GetVarFloat("shifttop", 2.5f);
  m_fCameraWidth = config->GetVarFloat("camerawidth", 0.5f);
}

void SCameraOperatorCore::smooth()
{
  // The step is per call and takes no account of time: after ten calls about 35 % of the gap (0.9
  // to the tenth) is left.
  m_fShiftBack += (m_fTargetShiftBack - m_fShiftBack) * SMOOTHING;
  m_fFov += (m_fTargetFov - m_fFov) * SMOOTHING;
}

void SCameraOperatorCore::setFrame(const Vec3d& forward, const Vec3d& up, const Vec3d& side)
{
  m_Frame = Mat4d::identity();
  m_Frame.setRow3(0, forward);
  m_Frame.setRow3(1, up);
  m_Frame.setRow3(2, side);
  // The stored frames carry 0 in this corner, so whoever needs a proper homogeneous matrix must
  // set it to 1, as fillWorldState does on its copy.
  m_Frame.m[3][3] = 0.0;
  m_OutputFrame = m_Frame;
}

void SCameraOperatorCore::fillWorldState(SWorldState& state) const
{
  Mat4d rotation = m_OutputFrame;
  rotation.m[3][3] = 1.0;
  state.m_Position = m_Position;
  state.m_Orientation = matrixToQuaternion(rotation);
  state.m_Velocity = {};
  state.m_AngularVelocity = {};
}

CBot* SCameraOperatorCore::resolveTarget(IObjectWorld* world) const
{
  // The cast also gives null when the id now belongs to something other than a crew figure.
  return m_iTarget >= 0 && world ? dynamic_cast<CBot*>(world->getObject(m_iTarget)) : nullptr;
}

// The body this machine controls, as the world's view-target search finds it with relation −1:
// the first enabled, shown body in the map with the focus flag, else the last with flag 1; for
// figures its first child, the head.
CBot* SCameraOperatorCore::findViewFigure(ICrewWorld* world, IObjectWorld* objects, CPhysicsBody** head)
{
  if (head)
    *head = nullptr;
  if (!world)
    return nullptr;
  MissionManagerSpace::MissionManager* manager = objects ? objects->getMissionManager() : nullptr;
  const MissionManagerSpace::DBLandscape* land = manager ? manager->getDBLandscape() : nullptr;
  double limits[4] = {};
  // Without a landscape or its limits no body is left out for its position. With them the test is
  // strict, so a body exactly on the border is skipped.
  const bool limited = land && land->getMapLimits(limits[0], limits[1], limits[2], limits[3]);
  CPhysicsBody* own = nullptr;
  for (CPhysicsBody* body : world->getBodies())
  {
    if (!body || !body->isEnabled() || (body->getInfoFlags() & HIDDEN_INFO_FLAG))
      continue;
    const Vec3d p = body->getWorldPosition();
    if (limited && !(p.x > limits[0] && p.x < limits[2] && p.z > limits[1] && p.z < limits[3]))
      continue;
    if (body->getLocalFlags() & FOCUS_FLAG)
    {
      own = body;
      break;
    }
    if (body->getLocalFlags() & 1)
      own = body;
  }
  if (!own)
    return nullptr;
  // The figure returned is the parent of the body found. For a body without children that body
  // itself goes out as head, and head may be set even when the parent is no CBot and the result is
  // null.
  CPhysicsBody* found = own->getChildren().empty() ? own : own->getChildren().begin()->first;
  if (head)
    *head = found;
  return dynamic_cast<CBot*>(found->getParentBody());
}
} // namespace SimulationSystem
