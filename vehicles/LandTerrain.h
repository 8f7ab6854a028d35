#pragma once
// The terrain state of a ground unit: its surface probes, support points, distortion corners and
// contact with ground and water.
#include "vehicles/SurfaceProbe.h"

#include <cstdint>

namespace SimulationSystem
{

struct SLandTerrain
{
  // The four probes: A the surface the body stands on, B the water surface, C the water surface
  // or the ground, D the ground under the water.
  enum EProbe
  {
    PROBE_A,
    PROBE_B,
    PROBE_C,
    PROBE_D,
  };
  // Radians a second an airborne body pitches over about its side axis (65 and 15 degrees).
  static constexpr float TUMBLE_RATE = 1.1344640f;
  static constexpr float TRAIN_TUMBLE_RATE = 0.2617994f;

  std::uint8_t m_InWater = 0;
  std::uint8_t m_Grounded = 1;
  std::uint8_t m_NearWater = 0;
  float m_fAirTime = 0.0f;
  float m_fLastGroundHeight = 0.0f;
  SSurfaceProbe m_Probes[4] = {SSurfaceProbe(5), SSurfaceProbe(4), SSurfaceProbe(6), SSurfaceProbe(129)};
  float m_SurfacePlane[4] = {};
  float m_fRoughness = 0.0f;
  float m_fRawRoughness = 0.0f;
  SSupportPoint m_Support[4];
  std::uint8_t m_DistortionEvaluated = 0;
  float m_fCornerBlend = 1.0f;
  double m_SideVector[3] = {0.0, 0.0, 1.0};
  double m_Corners[4][3] = {};
  float m_fTumbleRate = TUMBLE_RATE; // trains set their own
};
} // namespace SimulationSystem
