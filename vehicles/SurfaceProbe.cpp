/*
 * Estimates the surface height under a moving point while querying the landscape only when needed.
 * sample stores the new point, blends the last plane into the smoothed one and extends the last
 * plane to the point; if the last result is too old or too far off, query runs and its height
 * replaces the extended one. A rise found that way becomes a negative offset, which this and later
 * samples shrink to zero. A fresh probe starts with 10 s accumulated, past both age limits, so its
 * first sample queries even without reset.
 */
#include "vehicles/SurfaceProbe.h"

#include "interfaces/math/3DMath.h"
#include "interfaces/mission/DBLandscape.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
using Vec3d = Math::Vector<3, double>;

constexpr float FLAT_PLANE[4] = {0.0f, 1.0f, 0.0f, 0.0f};
constexpr double PLANE_SMOOTHING = 0.3;
constexpr float MOTION_TIME = 0.01f;
constexpr double LARGEST_STEP_OFFSET = -0.5;

struct SQueryLimits
{
  double m_dPredictionMiss; // squared metres between the predicted surface point and the query
  double m_dDistance;       // squared metres between the last surface point and the query
  float m_fAge;             // seconds since the last query
};
// As the distances are squares, a precise probe queries beyond 0.25 m of prediction miss or 0.5 m
// of travel, a coarse one beyond 0.5 m or 2.5 m.
constexpr SQueryLimits PRECISE_LIMITS{0.0625, 0.25, 1.0f};
constexpr SQueryLimits COARSE_LIMITS{0.25, 6.25, 3.0f};

double horizontalSquare(double x, double z)
{
  return x * x + z * z;
}
} // namespace

void SSurfaceProbe::query()
{
  ++m_iQueryCount;
  std::copy(std::begin(m_Plane), std::end(m_Plane), m_PreviousPlane);
  std::copy(std::begin(m_CurrentPoint), std::end(m_CurrentPoint), m_PreviousPoint);
  if (!m_pLandscape)
  {
    std::copy(std::begin(FLAT_PLANE), std::end(FLAT_PLANE), m_Plane);
    std::copy(std::begin(m_QueryPoint), std::end(m_QueryPoint), m_CurrentPoint);
    return;
  }
  double height = 0.0;
  // The terrain-only call takes no plane argument, so the flat plane is set by hand; otherwise one
  // from an earlier query would linger.
  if (m_iMask == -1)
  {
    height = m_pLandscape->getHeight(m_QueryPoint[0], m_QueryPoint[2], nullptr, 0u);
    std::copy(std::begin(FLAT_PLANE), std::end(FLAT_PLANE), m_Plane);
  }
  else
    height = m_pLandscape->getHeight(m_QueryPoint[0], m_QueryPoint[1], m_QueryPoint[2], m_Plane, unsigned(m_iMask));
  m_CurrentPoint[0] = m_QueryPoint[0];
  m_CurrentPoint[1] = height;
  m_CurrentPoint[2] = m_QueryPoint[2];

  const float t = m_fAccumulatedTime;
  // Dividing by a tiny interval would inflate the motion, so at 0.01 s or less the old velocity,
  // acceleration and running time stay.
  if (t > MOTION_TIME)
  {
    for (int i = 0; i < 3; ++i)
    {
      const float velocity = float((m_CurrentPoint[i] - m_PreviousPoint[i]) / t);
      // Needs the old velocity, so it comes before the overwrite: 2 m in 0.5 s gives 4 m/s, and
      // from 3 m/s that is 2 m/s².
      m_SurfaceAcceleration[i] = (velocity - float(m_SurfaceVelocity[i])) / t;
      m_SurfaceVelocity[i] = velocity;
    }
    m_fAccumulatedTime = 0.0f;
  }
}

void SSurfaceProbe::reset(double x, double y, double z, int mask)
{
  m_iMask = mask;
  m_QueryPoint[0] = x;
  m_QueryPoint[1] = y;
  m_QueryPoint[2] = z;
  query();
  // query has just read the jump from the old anchor as motion; without this the next prediction
  // would run off with it.
  std::fill(std::begin(m_SurfaceVelocity), std::end(m_SurfaceVelocity), 0.0);
  std::copy(std::begin(m_Plane), std::end(m_Plane), m_PreviousPlane);
  std::copy(std::begin(m_Plane), std::end(m_Plane), m_SmoothedPlane);
  std::copy(std::begin(m_CurrentPoint), std::end(m_CurrentPoint), m_PreviousPoint);
  std::copy(std::begin(m_CurrentPoint), std::end(m_CurrentPoint), m_StartPoint);
  m_dHeight = double(float(m_CurrentPoint[1]));
}

double SSurfaceProbe::sample(float dt, double x, double y, double z, float* plane, bool precise)
{
  m_QueryPoint[0] = x;
  m_QueryPoint[1] = y;
  m_QueryPoint[2] = z;
  m_fAccumulatedTime += dt;
  const double t = m_fAccumulatedTime;

  // Where the surface point would be now had it kept its motion.
  double predicted[3];
  for (int i : {0, 2})
    predicted[i] = m_CurrentPoint[i] + m_SurfaceVelocity[i] * t + 0.5 * m_SurfaceAcceleration[i] * t * t;

  double square = 0.0;
  for (int i = 0; i < 4; ++i)
  {
    // The blend is per sample, not per second: a component going from 0 to 1 reaches 0.3, then
    // 0.51, before normalising. A plane queried below enters only at the next sample.
    m_SmoothedPlane[i] += PLANE_SMOOTHING * (double(m_Plane[i]) - m_SmoothedPlane[i]);
    square += m_SmoothedPlane[i] * m_SmoothedPlane[i];
  }
  if (square > 0.0)
    for (double& component : m_SmoothedPlane)
      component /= std::sqrt(square);

  const SQueryLimits& limits = precise ? PRECISE_LIMITS : COARSE_LIMITS;
  const bool due = m_bForceQuery ||
                   horizontalSquare(predicted[0] - x, predicted[2] - z) > limits.m_dPredictionMiss ||
                   horizontalSquare(m_CurrentPoint[0] - x, m_CurrentPoint[2] - z) > limits.m_dDistance ||
                   m_fAccumulatedTime > limits.m_fAge;

  // The height of the query point on the last plane, its horizontal run kept.
  const Vec3d normal{double(m_Plane[0]), double(m_Plane[1]), double(m_Plane[2])};
  const Vec3d d{x - m_CurrentPoint[0], y - m_CurrentPoint[1], z - m_CurrentPoint[2]};
  Vec3d p1 = _3DMath::ProjectOnFace(d, normal);
  const double run = horizontalSquare(p1.x, p1.z);
  // Below 0.1 m of run the ratio would be unstable, so the projection stays unscaled.
  if (run > 0.01)
    p1 = p1 * std::sqrt(horizontalSquare(d.x, d.z) / run);
  const Vec3d p2 = _3DMath::ProjectOnFace(Vec3d{p1.x - d.x, 0.0, p1.z - d.z}, normal);
  double h = m_CurrentPoint[1] + p1.y + p2.y;

  if (due)
  {
    m_bSampled = 1;
    m_bForceQuery = 0;
    query();
    // h still comes from the old plane, while m_CurrentPoint is already new. A surface 0.2 m
    // higher gives -0.2; one 0.8 m higher is capped at -0.5, so 0.3 m shows at once. A drop gives
    // a positive value and is followed immediately.
    double offset = std::max(LARGEST_STEP_OFFSET, h - m_CurrentPoint[1] + m_dStepOffset);
    if (offset >= 0.0 || precise)
      offset = 0.0;
    m_dStepOffset = offset;
    h = m_CurrentPoint[1];
  }
  if (m_dStepOffset < 0.0)
  {
    // The root of the offset falls by dt/4 a sample.
    const double s = 4.0 * std::sqrt(std::fabs(m_dStepOffset));
    // s is the easing time left in seconds, about 2.8 for the largest offset.
    if (s <= dt)
      m_dStepOffset = 0.0;
    else
    {
      // From -0.25, s is 2; with dt 0.4 the offset becomes -1.6 * 1.6 / 16 = -0.16.
      m_dStepOffset = -(s - dt) * (s - dt) / 16.0;
      h += m_dStepOffset;
    }
  }
  m_dHeight = h;
  if (plane)
    for (int i = 0; i < 4; ++i)
      plane[i] = float(m_SmoothedPlane[i]);
  return h;
}
} // namespace SimulationSystem
