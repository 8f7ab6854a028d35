#pragma once
// The terrain state of a ground unit: its surface probes, support points, distortion corners and
// contact with ground and water.
#include "vehicles/SurfaceProbe.h"

#include <cstdint>

namespace SimulationSystem
{

struct SLandTerrain
{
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
};
} // namespace SimulationSystem
