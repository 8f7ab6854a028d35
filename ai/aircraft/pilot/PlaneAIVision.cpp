/*
 * Keeps a running picture of the terrain for the pilot: the highest point found by its scans, and
 * the steepest rise and fall along the track. Each update counts down two timers; the first, or
 * leaving the direction of the stored point, starts a height scan, and the second starts a slope
 * check at low height when the type asks for it. Both sample ground heights through the aircraft,
 * so an aircraft has to exist whenever they run.
 */
#include "ai/aircraft/pilot/PlaneAIVision.h"

#include "ai/common/AIMath.h"
#include "aircraft/object/Plane.h"

#include <algorithm>
#include <cmath>

namespace AI
{
namespace
{
constexpr float SCAN_PROBE = 2500.0f;
constexpr float SLOPE_PROBE = 1000.0f;

// The horizontal direction of v, zero when it has none.
Vec3f horizontal(const Vec3f& v)
{
  const float length = std::sqrt(v.x * v.x + v.z * v.z);
  return length > 0.0f ? Vec3f{v.x / length, 0.0f, v.z / length} : Vec3f{};
}

float dot(const Vec3f& a, const Vec3f& b)
{
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3f cross(const Vec3f& a, const Vec3f& b)
{
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
} // namespace

CPlaneAI::CVision::CVision(CPlaneAI* pilot) : m_pPilot(pilot)
{
  // Seeds the highest point with the ground below, so later comparisons start from a real height.
  if (const SimulationSystem::CPlane* plane = pilot->getAircraft())
  {
    const auto position = plane->getWorldPosition();
    m_fHighestTerrain = scanHeight(float(position.x), float(position.z));
    m_HighestPoint = {float(position.x), m_fHighestTerrain, float(position.z)};
  }
}

float CPlaneAI::CVision::scanHeight(float x, float z) const
{
  // Turns a clearance measured from a fixed height into a ground height: 2200 m of clearance below
  // the 2500 m probe means ground at 300 m.
  return SCAN_PROBE - m_pPilot->getAircraft()->getTrueAltitudeAt({x, SCAN_PROBE, z});
}

float CPlaneAI::CVision::slopeHeight(float x, float z) const
{
  return SLOPE_PROBE - m_pPilot->getAircraft()->getTrueAltitudeAt({x, SLOPE_PROBE, z});
}

void CPlaneAI::CVision::update(float dt)
{
  const SimulationSystem::CPlane* plane = m_pPilot->getAircraft();
  if (!plane)
    return;
  m_fScanTimer -= dt;
  m_fSlopeTimer -= dt;
  const auto position = plane->getWorldPosition();
  const Vec3f track = horizontal(plane->getWorldVelocity());
  const Vec3f toPoint{m_HighestPoint.x - float(position.x), 0.0f, m_HighestPoint.z - float(position.z)};
  const Vec3f e = horizontal(toPoint);
  // Right above the point no direction exists, and the dot product below becomes 0.
  const Vec3f toward = e.x == 0.0f && e.z == 0.0f ? toPoint : e;
  const bool offTrack = dot(track, toward) < TRACK_COSINE;
  if (m_fScanTimer <= 0.0f || offTrack)
    scan(offTrack);
  const SPlaneTypeAIConfig* config = m_pPilot->getTypeConfig();
  if (config && config->m_bTakeoffSurfaceSlope && plane->getTrueAltitude() < SLOPE_HEIGHT)
  {
    const float speed = float(Math::length(plane->getWorldVelocity())) * 3.6f;
    // 0 at 5 km/h or less, 1 from the lowest cruise speed up: if that is 105 km/h, 55 km/h gives
    // 0.5.
    const float r = std::clamp((speed - 5.0f) / (config->m_fMinCruiseCAS - 5.0f), 0.0f, 1.0f);
    const float u = (1.0f - r) * m_fScanTimer + r * SLOPE_PERIOD_AT_SPEED;
    // Can only shorten the wait, so a shorter period takes effect at once.
    m_fSlopeTimer = std::min(m_fSlopeTimer, u);
    if (m_fSlopeTimer <= 0.0f)
    {
      m_fSlopeTimer = u;
      checkSlope(track);
    }
  }
}

void CPlaneAI::CVision::scan(bool offTrack)
{
  const SimulationSystem::CPlane* plane = m_pPilot->getAircraft();
  m_fScanTimer = SCAN_PERIOD;
  const auto position = plane->getWorldPosition();
  const float x = float(position.x), z = float(position.z);
  const float below = scanHeight(x, z);
  // Off the track the old point is forgotten, however high it was.
  if (offTrack || below > m_fHighestTerrain)
  {
    m_fHighestTerrain = below;
    m_HighestPoint = {x, below, z};
  }
  Vec3f forward;
  plane->getHorizontalForwardDirection(forward);
  // Samples from far to near along the nose direction; each step multiplies the distance, so the
  // points lie closer together near the aircraft. SAMPLE_RATIO has to stay below 1 for the loop to
  // end.
  for (float distance = FIRST_SAMPLE; distance > LAST_SAMPLE; distance *= SAMPLE_RATIO)
    consider(x + forward.x * distance, z + forward.z * distance);
}

void CPlaneAI::CVision::consider(float x, float z)
{
  const float height = scanHeight(x, z);
  if (height > m_fHighestTerrain)
  {
    m_fHighestTerrain = height;
    m_HighestPoint = {x, height, z};
  }
}

void CPlaneAI::CVision::checkSlope(const Vec3f& track)
{
  const SimulationSystem::CPlane* plane = m_pPilot->getAircraft();
  const auto position = plane->getWorldPosition();
  const auto& matrix = plane->getWorldMatrix();
  const auto lateralRow = matrix.getRow3(2);
  const Vec3f lateral{float(lateralRow.x), float(lateralRow.y), float(lateralRow.z)};
  Vec3f previous{float(position.x), 0.0f, float(position.z)};
  previous.y = slopeHeight(previous.x, previous.z);
  for (int i = 1; i < SLOPE_SAMPLES; ++i)
  {
    const float along = float(i) * SLOPE_SPACING;
    Vec3f sample{float(position.x) + track.x * along, 0.0f, float(position.z) + track.z * along};
    sample.y = slopeHeight(sample.x, sample.z);
    Vec3f step = sample - previous;
    step = step * (1.0f / float(Math::length(step)));
    Vec3f axis = cross(track, step);
    // Turns the axis to the aircraft's lateral side. The raw cross product would give rises and
    // falls the same sign.
    if (dot(axis, lateral) < 0.0f)
      axis = axis * -1.0f;
    const float angle = -signedAngleDegrees(track, step, axis);
    // The first segment overwrites the results of the previous check.
    m_fSteepestRise = i == 1 ? angle : std::max(m_fSteepestRise, angle);
    m_fSteepestFall = i == 1 ? angle : std::min(m_fSteepestFall, angle);
    previous = sample;
  }
}
} // namespace AI
