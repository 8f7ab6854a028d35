#pragma once
// What the robot and the mouse-control camera operators share: their keys, the axis mapping of
// field of view and shift-back, the smoothing, the target ids and the camera frame they publish.
#include "objects/WorldState.h"
#include "interfaces/math/Matrix.h"

#include <cstdint>

class CFGREADER;

namespace SimulationSystem
{
class CBot;
class CPhysicsBody;
class ICrewWorld;
class IObjectWorld;

// a + (0.5 − 0.5x)(b − a) clamped to [a, b]: x = 1 gives a, x = −1 gives b.
float axisToRange(float x, float a, float b);
// The inverse: 1 − 2(value − a)/(b − a).
double rangeToAxis(float value, float a, float b);

struct SCameraOperatorCore
{
  using Mat4d = Math::Matrix<4, double>;
  static constexpr float SMOOTHING = 0.1f;
  static constexpr float DEGREES = 0.017453292f;
  static constexpr std::int32_t FOCUS_FLAG = 0x4;
  static constexpr std::int32_t HIDDEN_INFO_FLAG = 0x10;

  // The keys both operators read after the body's own.
  void readKeys(CFGREADER* config);
  bool hasNewTarget() const { return m_iTarget >= 0 && m_iTarget != m_iStartTarget; }
  float fovMin() const { return m_fFovMinDeg * DEGREES; }
  float fovMax() const { return m_fFovMaxDeg * DEGREES; }
  void setFovFromAxis(float x) { m_fTargetFov = axisToRange(x, fovMin(), fovMax()); }
  double getFovAxisValue() const { return rangeToAxis(m_fTargetFov, fovMin(), fovMax()); }
  // Shift-back and field of view move a tenth of the way to their targets.
  void smooth();
  // The frame rows forward, up, side; the translation row stays zero. Copied to the output.
  void setFrame(const Vec3d& forward, const Vec3d& up, const Vec3d& side);
  Vec3d forward() const { return m_Frame.getRow3(0); }
  Vec3d up() const { return m_Frame.getRow3(1); }
  Vec3d side() const { return m_Frame.getRow3(2); }
  // The published pose: the final position and the output frame's rotation, at rest.
  void fillWorldState(SWorldState& state) const;
  // The crew figure of the target id, or null.
  CBot* resolveTarget(IObjectWorld* world) const;
  // The figure this machine controls (the parent of the head the view follows), or null.
  static CBot* findViewFigure(ICrewWorld* world, IObjectWorld* objects, CPhysicsBody** head);

  float m_fCorrectionSmooth = 0.005f;
  float m_fShiftBackMax = 15.0f;
  float m_fFovMaxDeg = 160.0f;
  float m_fShiftBackMin = 1.0f;
  float m_fFovMinDeg = 10.0f;
  float m_fShiftTop = 2.5f;
  float m_fCameraWidth = 0.5f;

  std::int32_t m_iTarget = -1;
  std::int32_t m_iStartTarget = -1;
  float m_fShiftBack = 0.0f;
  float m_fTargetShiftBack = 0.0f;
  float m_fFov = 0.0f;
  float m_fTargetFov = 0.0f;
  Mat4d m_Frame = Mat4d::identity();
  Mat4d m_OutputFrame = Mat4d::identity();
  Vec3d m_Desired{};
  Vec3d m_Position{};
  float m_fStepPullIn = 0.0f;
  float m_fPullIn = 0.0f;
};
} // namespace SimulationSystem
