#pragma once
// A field bot keeping a distance from a point or a body: closing in at a positive distance,
// getting away at a negative one (from a moving body along its path of the next seconds), backing
// up for short corrections, steering round bodies in the way, running when far and lying down at
// the goal when asked.
#include "crew/fieldbots/BFGlobalTask.h"

#include <cstdint>

namespace SimulationSystem
{
class CBFFollowTask : public CBFTask
{
public:
  enum EState : std::int32_t
  {
    FTS_IDLE = 0,
    FTS_MOVE = 1,
    FTS_MOVE_BACK = 2,
  };

  using CBFTask::CBFTask;

  void reset() override;
  bool pausesForSubTask(float dt) const override { return true; }
  void step(float dt) override;
  const char* getName() const override { return "CBFFollowTask"; }
  bool acceptsSubTask() const override { return false; }

  void setParams(const SBFFollowParams& params) { m_Params = params; }
  const SBFFollowParams& getParams() const { return m_Params; }
  // The point to walk to and the radius to reach it within; false without a goal (a target body
  // that is gone).
  bool computeGoal(Vec3d& goal, float& radius) const;

private:
  SBFFollowParams m_Params;
};
} // namespace SimulationSystem
