/*
 * Computes signed angles, table interpolation and input limits. Both interpolators share
 * limitedParameter, and signedTurnDegrees defers to signedAngleDegrees except for a goal exactly
 * behind.
 */
#include "ai/common/AIMath.h"

#include <cmath>

namespace AI
{
namespace
{
constexpr float DEGREES_PER_RADIAN = 57.295784f;

float limitedParameter(float x, const float table[4])
{
  // With {10, 1, 0, 5} and x = 2.5 this is -7.5 / -10 = 0.75, so lerp gives 1 + 4 * 0.75 = 4.
  return clamp01((x - table[0]) / (table[2] - table[0]));
}
} // namespace

float signedAngleDegrees(const Vec3f& u, const Vec3f& v, const Vec3f& axis)
{
  const float x = Math::dot(u, v);
  // Rounding can push the dot product of unit vectors past 1, where acos gives NaN.
  const float angle = x > 1.0f ? 0.0f : x < -1.0f ? 180.0f : std::acos(x) * DEGREES_PER_RADIAN;
  const float side = Math::dot(Math::cross(u, v), axis);
  return side > 0.0f ? -angle : side < 0.0f ? angle : 0.0f;
}

float signedTurnDegrees(const Vec3f& u, const Vec3f& v, const Vec3f& axis)
{
  if (Math::dot(u, v) <= -1.0f + 1e-6f && Math::dot(Math::cross(u, v), axis) == 0.0f)
    return 180.0f;
  return signedAngleDegrees(u, v, axis);
}

float lerp(float x, const float table[4])
{
  return table[1] + (table[3] - table[1]) * limitedParameter(x, table);
}

float lerpPow(float x, const float table[4], float p)
{
  return table[1] + (table[3] - table[1]) * std::pow(limitedParameter(x, table), p);
}

float clamp01(float x)
{
  return std::isnan(x) ? 0.0f : x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
}

float clampAbs(float x, float limit)
{
  return std::isnan(x) ? 0.0f : x < -limit ? -limit : x > limit ? limit : x;
}

float softLimit(float x)
{
  if (std::fabs(x) < 15.0f)
    return x / 3.0f;
  return x < 0.0f ? -5.0f : 5.0f;
}

float wrap180(float degrees)
{
  // fmod leaves a value between -360 and 360, so one correction is enough: 270 becomes -90.
  float wrapped = std::fmod(degrees, 360.0f);
  if (wrapped <= -180.0f)
    wrapped += 360.0f;
  else if (wrapped > 180.0f)
    wrapped -= 360.0f;
  return wrapped;
}
} // namespace AI
