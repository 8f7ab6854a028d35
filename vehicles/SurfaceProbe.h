#pragma once
// Tracks the landscape under a moving point: it queries the landscape only now and then,
// extrapolates the surface between queries along the last plane, smooths that plane and eases a
// step up in over a few seconds so that the carrier does not jump.
#include <cstdint>

namespace MissionManagerSpace
{
class DBLandscape;
}

namespace SimulationSystem
{
struct SSurfaceProbe
{
  SSurfaceProbe() = default;
  explicit SSurfaceProbe(int mask) : m_iMask(mask) {}

  // One landscape query at the query point with the probe's mask (-1: terrain only).
  void query();
  // Re-anchors the probe at a point.
  void reset(double x, double y, double z, int mask);
  // The surface height under (x, y, z) after dt seconds; plane, when given, receives the smoothed
  // plane. Precise probes query more often and never ease a step.
  double sample(float dt, double x, double y, double z, float* plane, bool precise);

  const MissionManagerSpace::DBLandscape* m_pLandscape = nullptr;
  int m_iMask = 5;
  double m_SurfaceVelocity[3] = {};
  double m_SurfaceAcceleration[3] = {};
  float m_Plane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  float m_PreviousPlane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  double m_QueryPoint[3] = {};
  double m_StartPoint[3] = {};
  double m_CurrentPoint[3] = {};
  double m_PreviousPoint[3] = {};
  double m_dHeight = 0.0;
  double m_dStepOffset = 0.0; // -0.5 .. 0
  double m_SmoothedPlane[4] = {0.0, 1.0, 0.0, 0.0};
  float m_fAccumulatedTime = 10.0f; // seconds since the last query
  std::uint8_t m_bSampled = 0;      // set by a query inside sample; the reader clears it
  std::uint8_t m_bForceQuery = 0;
  std::int32_t m_iQueryCount = 0; // queries made so far
};

// A point of the body's underside that follows the surface with its own probe.
struct SSupportPoint
{
  float m_Offset[3] = {}; // in the body's axes
  double m_Position[3] = {};
  float m_Plane[4] = {}; // all zero until the probe is anchored
  SSurfaceProbe m_Probe;
  std::uint8_t m_Airborne = 0; // above the surface by more than the ground clearance
};
} // namespace SimulationSystem
