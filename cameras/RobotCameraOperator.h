#pragma once
// The view that follows the local crew figure at an aiming position (a gunner) from behind its
// look direction, pulled in at once by obstacles and let out again slowly. It draws nothing and
// sends nothing; it publishes its pose and its field of view.
#include "cameras/CameraOperatorCore.h"
#include "objects/PhysicsBody.h"

#include <cstdint>
#include <vector>

namespace SimulationSystem
{
class CBot;

class CRobotCameraOperator : public CPhysicsBody
{
public:
  struct SCameraOperatorState
  {
    float m_fShiftBack = 11.0f;
    float m_fCameraFov = 45.0f; // degrees
    bool m_bZoom = false;
    bool m_bFar = false;
    bool m_bDefault = false;
  };
  static constexpr double PROBE_AHEAD = 10.0;
  static constexpr double PROBE_RETRY = 5.0;
  static constexpr std::uint32_t PROBE_FILTER = 12;
  static constexpr float PULL_IN_SETTLED = 0.01f;

  CRobotCameraOperator(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void initNetChannels() override {}
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState& state) override { m_Core.fillWorldState(state); }

  bool hasNewTarget() const { return m_Core.hasNewTarget(); }
  void setFovFromAxis(float x) { m_Core.setFovFromAxis(x); }
  double getFovAxisValue() const { return m_Core.getFovAxisValue(); }
  void setShiftBackFromAxis(float x);
  double getShiftBackAxisValue() const;
  double getFov() const { return m_Core.m_fFov; }

  const SCameraOperatorCore& getCore() const { return m_Core; }
  const std::vector<SCameraOperatorState>& getStates() const { return m_States; }
  std::size_t getDefaultState() const { return m_uDefault; }

private:
  CBot* validTarget() const;
  CBot* acquireTarget();
  void buildFrame(CBot& figure);
  void probeObstacles(CBot& figure);
  void place();

  SCameraOperatorCore m_Core;
  std::vector<SCameraOperatorState> m_States;
  std::size_t m_uDefault = 0;
  Vec3d m_LookDirection{};
  Vec3d m_ProbeAhead{};
};
} // namespace SimulationSystem
