#pragma once
// The replayed camera: a body that follows the camera track's viewpoint, marks the viewpoint
// object it sits in, and flags the steps in which the view jumped.
#include "objects/PhysicsBody.h"

namespace SimulationSystem
{
class CCameraTracker;

class CTrackCamera : public CPhysicsBody
{
public:
  enum : std::uint16_t
  {
    // A jump of more than 5 m in one step: the view is not to be blended.
    FLAGS_JUMP = 0x24,
    FLAGS_START = 9,
  };
  static constexpr double JUMP_SQUARED = 25.0;
  static constexpr double VIEWPOINT_REACH = 0.5;

  CTrackCamera(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CTrackCamera() override;

  void initNetChannels() override {}
  void setInheritedState(std::uint8_t state) override;
  void simulate(float step) override;
  void getWorldState(SWorldState& state) override;
  void initNetState(SWorldState& state) override { getWorldState(state); }

  void setTracker(CCameraTracker* tracker) { m_pTracker = tracker; }
  float getFieldOfView() const { return m_fFov; }
  std::uint8_t isInsideView() const { return m_uInside; }
  std::uint16_t getFlagWord() const { return m_uFlags; }
  std::int32_t getMarkedViewpoint() const { return m_iMarked; }
  const double* getPosition() const { return m_Position; }
  const float* getOrientation() const { return m_Orientation; }

private:
  void refreshViewpoint();
  std::int32_t findViewpoint() const;

  std::int32_t m_iMarked = -1;
  CCameraTracker* m_pTracker = nullptr;
  float m_Orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  double m_Position[3] = {};
  std::uint8_t m_uJumpPending = 1;
  float m_fFov = 0.0f;
  std::uint8_t m_uInside = 0;
  std::uint16_t m_uFlags = FLAGS_START;
};
} // namespace SimulationSystem
