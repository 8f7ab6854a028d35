#pragma once
// Small vector helpers of the tower exchange: the record keeps float vectors, the world double.
#include "interfaces/mission/MissionObject.h"
#include "objects/WorldState.h"

#include <cmath>

namespace SimulationSystem
{
inline Vec3f toFloat(const Vec3d& v)
{
  return {float(v.x), float(v.y), float(v.z)};
}

inline Vec3f pointOf(const MissionManagerSpace::MAirfield::VPPPoint& p)
{
  return {float(p.x), float(p.y), float(p.z)};
}

inline double horizontalDistance(const Vec3d& a, const Vec3d& b)
{
  return std::hypot(a.x - b.x, a.z - b.z);
}

// The horizontal part of v made unit; fallback when it has no length.
inline Vec3f horizontalUnit(const Vec3f& v, const Vec3f& fallback)
{
  const float length = std::hypot(v.x, v.z);
  return length > 0.0f ? Vec3f{v.x / length, 0.0f, v.z / length} : fallback;
}

// The horizontal side axis of a runway direction (−dz, 0, dx).
inline Vec3f sideOf(const Vec3f& direction)
{
  return {-direction.z, 0.0f, direction.x};
}

// Distance of p from the line through origin along direction (not zero), at most 10 km.
inline float distanceToLine(const Vec3f& p, const Vec3f& origin, const Vec3f& direction)
{
  const Vec3f unit = direction / Math::length(direction);
  const Vec3f offset = p - origin;
  const Vec3f across = offset - unit * Math::dot(offset, unit);
  return std::fmin(Math::length(across), 10000.0f);
}
} // namespace SimulationSystem
