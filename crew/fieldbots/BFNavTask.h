#pragma once
// A field bot's walk along a list of points (one leg of a route): it steers toward each point in
// turn, looks ahead for bodies in the way, steps aside round them, and when no way round is found
// stands a while and tries again.
#include "crew/fieldbots/BFTask.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace SimulationSystem
{
struct SBFNavPoint
{
  double m_X = 0.0, m_Y = 0.0, m_Z = 0.0;
  // Arrival radius, metres.
  float m_fRadius = 1.0f;
};

class CBFNavTask : public CBFTask
{
public:
  enum EState : std::int32_t
  {
    NTS_IDLE = 0,
    NTS_MOVE = 1,
    NTS_DONE = 2,
    NTS_WAIT_SOLUTION = 3,
  };
  // Finished, as reported to the parent.
  static constexpr std::int32_t DONE_CODE = 1;

  using CBFTask::CBFTask;

  void reset() override;
  bool pausesForSubTask(float dt) const override { return true; }
  void step(float dt) override;
  const char* getName() const override { return "CBFNavTask"; }

  // A copy of the points, each lifted to 1 m above the ground; a new path version.
  void setPoints(const SBFNavPoint* points, std::size_t count);
  const std::vector<SBFNavPoint>& getPoints() const { return m_Points; }
  std::uint16_t getPathVersion() const { return m_uVersion; }
  std::int16_t getResumeIndex() const { return m_iResume; }
  void setResumeIndex(std::int16_t index) { m_iResume = index; }

private:
  std::vector<SBFNavPoint> m_Points;
  std::uint16_t m_uVersion = 0;
  std::int16_t m_iResume = -1;
};
} // namespace SimulationSystem
