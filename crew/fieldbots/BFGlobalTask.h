#pragma once
// The root task of a field bot: its current job (none, a route, following or fleeing a point or
// a body, escaping from the vehicle it came from) and the states that turn a job into subtasks and
// play what happens at route stops.
#include "crew/fieldbots/BFGraph.h"
#include "crew/fieldbots/BFTask.h"

#include <cstdint>
#include <vector>

namespace SimulationSystem
{
// Copied whole between the global task, its follow state and the follow task.
struct SBFFollowParams
{
  double m_Point[3] = {};
  // −1: the point.
  std::int32_t m_iTarget = -1;
  // Positive: stay this far, closing in; negative: get at least this far away.
  float m_fDistance = 1.0f;
  // Lie down once at the goal.
  std::uint8_t m_Lie = 0;
};

class CBFGlobalTask : public CBFTask
{
public:
  enum EJob : std::int32_t
  {
    GTJ_NONE = 0,
    GTJ_ROUTE = 1,
    GTJ_FOLLOW = 2,
    GTJ_ESCAPE = 3,
  };
  enum EState : std::int32_t
  {
    GTS_IDLE = 0,
    GTS_ROUTE = 1,
    GTS_FOLLOW = 2,
    GTS_ESCAPE = 3,
  };

  explicit CBFGlobalTask(CBotFieldController* owner);

  // The default job pending, the four states made, Idle current.
  void reset() override;
  void step(float dt) override;
  const char* getName() const override { return "CBFGlobalTask"; }

  // Each ends the current job first.
  void routeJob(const std::vector<SBFWaypoint>& waypoints);
  void followJob(std::int32_t target, float distance, bool lie, const double* point = nullptr);
  void setRunFlag(bool run) { m_Run = run ? 1 : 0; }
  bool getRunFlag() const { return m_Run != 0; }
  std::int32_t takeJob(bool clear);
  const std::vector<SBFWaypoint>& getWaypoints() const { return m_Waypoints; }
  const SBFFollowParams& getFollowParams() const { return m_Follow; }
  // 0 for an empty or unknown name.
  static std::int32_t jobCodeOfName(const char* name);

private:
  std::vector<SBFWaypoint> m_Waypoints;
  SBFFollowParams m_Follow;
  std::int32_t m_iPendingJob = GTJ_NONE;
  std::uint8_t m_Run = 0;
};
} // namespace SimulationSystem
