#pragma once
// The pilot's look at the terrain: the highest point found ahead of the aircraft, rescanned each
// second or when the track swings away from it, and, close to the ground, the steepest rise and
// fall of the ground just ahead along the track.
#include "ai/aircraft/pilot/PlaneAI.h"

namespace AI
{
class CPlaneAI::CVision
{
public:
  static constexpr float SCAN_PERIOD = 1.0f;
  static constexpr float FIRST_SAMPLE = 5000.0f;
  static constexpr float SAMPLE_RATIO = 0.618f;
  static constexpr float LAST_SAMPLE = 100.0f;
  // cos 15 degrees: a stored point further off the track is forgotten.
  static constexpr float TRACK_COSINE = 0.96592f;
  static constexpr float SLOPE_HEIGHT = 10.0f;
  static constexpr float SLOPE_PERIOD_AT_SPEED = 0.04f;
  static constexpr int SLOPE_SAMPLES = 100;
  static constexpr float SLOPE_SPACING = 0.25f;

  explicit CVision(CPlaneAI* pilot);
  virtual ~CVision() = default;

  void update(float dt);

  const Vec3f& getHighestPoint() const { return m_HighestPoint; }
  float getHighestTerrain() const { return m_fHighestTerrain; }
  float getSteepestRise() const { return m_fSteepestRise; }
  float getSteepestFall() const { return m_fSteepestFall; }
  float getScanTimer() const { return m_fScanTimer; }
  float getSlopeTimer() const { return m_fSlopeTimer; }

private:
  // Terrain heights from the aircraft's true-altitude query at a probe height.
  float scanHeight(float x, float z) const;
  float slopeHeight(float x, float z) const;
  void scan(bool offTrack);
  void consider(float x, float z);
  void checkSlope(const Vec3f& track);

  CPlaneAI* m_pPilot;
  Vec3f m_HighestPoint{};
  float m_fHighestTerrain = 0.0f;
  float m_fSteepestRise = 0.0f;
  float m_fSteepestFall = 0.0f;
  float m_fScanTimer = 0.0f;
  float m_fSlopeTimer = 0.0f;
};
} // namespace AI
