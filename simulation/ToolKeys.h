#pragma once
// The time and tool keys of the second input buffer as the world frame reads them, and the
// ground point of a view ray for the test explosion.
#include <cstdint>

namespace SimulationSystem
{
enum
{
  TK_RECORD = 0,
  TK_TIME_SLOWER = 1,
  TK_TIME_FASTER = 2,
  TK_TIME_PAUSE = 3,
  TK_EXPLOSION = 4,
  TK_COUNT = 5,
};

// A character control: its own byte, or the float of the value object linked to it.
struct SCharControl
{
  std::uint8_t m_uValue = 0;
  const float* m_pLinked = nullptr;
};

int readCharControl(const SCharControl& control);

// Ground height (m) under a horizontal point; the landscape answers it.
using GroundHeightFn = double (*)(double x, double z, void* context);

// Where the segment from start to end meets the ground: when end is below the ground and start
// above it, at most 32 halvings until a point within 0.5 m above the ground. False (point
// untouched) when the far end is above the ground or the start below it.
bool findGroundPoint(const double start[3], const double end[3], GroundHeightFn height, void* context,
                     double point[3]);
} // namespace SimulationSystem
