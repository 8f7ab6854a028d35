#pragma once
// One part's armour against hits, read from a [PlanePartProtection] block of the aircraft.
namespace SimulationSystem
{
struct SPlanePartProtection
{
  float m_fDirectHitArmor = 0.0f;
  float m_fSphereHitProtection = 0.0f;
  // Back, front, bottom, top, left, right; below 0 = not given.
  float m_BoxArmor[6] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
  // Cosines of the back-front, bottom-top and side axis angles.
  float m_BoxAxisCos[3] = {};
  bool m_bHasBox = false;

  // The armour against a blast from the direction (aircraft axis rows forward, up, side).
  float directedArmor(const double direction[3], const double axes[3][3]) const;
};
} // namespace SimulationSystem
