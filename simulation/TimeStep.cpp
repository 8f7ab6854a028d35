/*
 * Bounds a requested frame length by clamps of which a later one overrides an earlier one, and
 * rounds a step to a whole speed factor.
 */
#include "simulation/TimeStep.h"

namespace SimulationSystem
{
double clampTimeStep(double step, const STimeStepLimits& limits)
{
  const float speed = 0.02f / float(step);
  if (!limits.m_bFastTimeAllowed && !limits.m_bPlayback && speed > 8.0f)
    step = STEP_FAST_LIMIT;
  // A 20x request that the 8x limit has just caught still leaves here at 16x.
  if (speed > 16.0f)
    step = STEP_FASTEST;
  else if (speed < 0.03125f)
    step = STEP_SLOWEST;
  if (speed > limits.m_fMaxSpeed)
    step = double(0.02f / limits.m_fMaxSpeed);
  else if (speed < limits.m_fMinSpeed)
    step = double(0.02f / limits.m_fMinSpeed);
  if (limits.m_bRecording && step < FRAME_STEP)
    step = FRAME_STEP;
  return step;
}

std::int32_t inputSpeedFactor(double step)
{
  std::int32_t factor = std::int32_t(0.02 / step + 0.5);
  return factor > 1 ? factor : 1;
}
} // namespace SimulationSystem
