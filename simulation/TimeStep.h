#pragma once
// Wall-clock frame length of the world: the clamps of a requested step. The simulated step is
// always 0.02 s; the frame length only sets how fast wall time drives it.
#include <cstdint>

namespace SimulationSystem
{
// The single-precision 0.02 widened: every caller passes this value and compares with it.
constexpr double FRAME_STEP = double(0.02f);
// 8x, 16x and 1/32x of real time.
constexpr double STEP_FAST_LIMIT = FRAME_STEP / 8.0;
constexpr double STEP_FASTEST = FRAME_STEP / 16.0;
constexpr double STEP_SLOWEST = FRAME_STEP * 32.0;

struct STimeStepLimits
{
  bool m_bFastTimeAllowed = false;
  // Track playback (mission modes 2 and 3) may always run faster than 8x.
  bool m_bPlayback = false;
  // A track or camera track is being written: no compression then.
  bool m_bRecording = false;
  float m_fMaxSpeed = 16.0f;
  float m_fMinSpeed = 0.03125f;
};

// The frame length that a request for step becomes. Every clamp compares the speed of the
// request, not of the step an earlier clamp chose.
double clampTimeStep(double step, const STimeStepLimits& limits);

// The speed factor the input sources are told: max(1, round(0.02 / step)).
std::int32_t inputSpeedFactor(double step);
} // namespace SimulationSystem
