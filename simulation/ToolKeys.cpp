/*
 * Reads a key's value from a linked float or its own byte, and bisects a view ray for a point just
 * above the ground.
 */
#include "simulation/ToolKeys.h"

namespace SimulationSystem
{
int readCharControl(const SCharControl& control)
{
  return control.m_pLinked ? int(*control.m_pLinked) : int(control.m_uValue);
}

bool findGroundPoint(const double start[3], const double end[3], GroundHeightFn height, void* context,
                     double point[3])
{
  // y is up.
  auto above = [&](const double* p) { return p[1] - height(p[0], p[2], context); };
  double low[3] = {end[0], end[1], end[2]};
  double high[3] = {start[0], start[1], start[2]};
  if (above(low) >= 0.0 || above(high) < 0.0)
    return false;
  double middle[3] = {high[0], high[1], high[2]};
  for (int halving = 0; halving < 32; ++halving)
  {
    for (int i = 0; i < 3; ++i)
      middle[i] = (low[i] + high[i]) * 0.5;
    double clearance = above(middle);
    if (clearance >= 0.0 && clearance <= 0.5)
      break;
    // The low end stays below the ground and the high end at or above it, so a crossing remains
    // between them; a point more than 0.5 m up becomes the new high end.
    double* keep = clearance < 0.0 ? low : high;
    for (int i = 0; i < 3; ++i)
      keep[i] = middle[i];
  }
  for (int i = 0; i < 3; ++i)
    point[i] = middle[i];
  return true;
}
} // namespace SimulationSystem
