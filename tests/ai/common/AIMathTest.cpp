/*
 * Checks the angle, table and limiting helpers of AIMath. Random horizontal headings test that
 * turning one vector by the signed angle yields the other, while fixed vectors settle the equal
 * and opposite cases. A list of got and wanted values covers interpolation, clamping and wrapping,
 * NaN input included.
 */
#include "ai/common/AIMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
using AI::Vec3f;
constexpr Vec3f UP{0.0f, 1.0f, 0.0f};

Vec3f horizontal(float degrees)
{
  const float radians = degrees * 0.017453292f;
  return {std::cos(radians), 0.0f, std::sin(radians)};
}

// Turning (1, 0, 0) by theta about the vertical gives (cos theta, 0, sin theta).
Vec3f turned(const Vec3f& a, float degrees)
{
  const float c = std::cos(degrees * 0.017453292f), s = std::sin(degrees * 0.017453292f);
  return {a.x * c - a.z * s, 0.0f, a.x * s + a.z * c};
}

TEST(AIMathTest, TurningByTheSignedAngleBringsAOntoB)
{
  // The fixed seed makes a failure repeatable with the same standard library.
  std::mt19937 random(163);
  std::uniform_real_distribution<float> heading(-180.0f, 180.0f);
  for (int i = 0; i < 500; ++i)
  {
    const Vec3f a = horizontal(heading(random)), b = horizontal(heading(random));
    // Comparing the turned vector instead of the angle avoids trouble with the jump at 180
    // degrees.
    const Vec3f onto = turned(a, AI::signedAngleDegrees(a, b, UP));
    EXPECT_NEAR(onto.x, b.x, 2e-3f);
    EXPECT_NEAR(onto.z, b.z, 2e-3f);
    EXPECT_EQ(AI::signedTurnDegrees(a, b, UP), AI::signedAngleDegrees(a, b, UP));
  }
  // Fixes the sign, which the turn test shares with its helper: from +x to +z is positive about
  // UP.
  EXPECT_NEAR(AI::signedAngleDegrees(horizontal(0.0f), horizontal(90.0f), UP), 90.0f, 1e-3f);
}

TEST(AIMathTest, OppositeAndEqualVectors)
{
  const Vec3f a{1.0f, 0.0f, 0.0f}, back{-1.0f, 0.0f, 0.0f};
  // Opposite vectors give 0 just like equal ones; only signedTurnDegrees tells them apart.
  EXPECT_EQ(AI::signedAngleDegrees(a, back, UP), 0.0f);
  EXPECT_EQ(AI::signedAngleDegrees(a, a, UP), 0.0f);
  EXPECT_EQ(AI::signedTurnDegrees(a, back, UP), 180.0f);
  EXPECT_EQ(AI::signedTurnDegrees(a, a, UP), 0.0f);
}

TEST(AIMathTest, TablesAndLimits)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Read as x0, y0, x1, y1. For rising, 200 lies halfway, so lerp gives 1 + 0.5 * 4 = 3 and
  // lerpPow with exponent 2 gives 1 + 0.25 * 4 = 2. For falling, 250 is a quarter of the way from
  // 300 to 100, giving 2.
  const float rising[4] = {100.0f, 1.0f, 300.0f, 5.0f};
  const float falling[4] = {300.0f, 1.0f, 100.0f, 5.0f};
  struct SCase
  {
    float m_fGot, m_fWant;
  };
  const SCase cases[] = {
    {AI::lerp(0.0f, rising), 1.0f},
    {AI::lerp(200.0f, rising), 3.0f},
    {AI::lerp(900.0f, rising), 5.0f},
    {AI::lerp(nan, rising), 1.0f},
    {AI::lerp(250.0f, falling), 2.0f},
    {AI::lerp(50.0f, falling), 5.0f},
    {AI::lerpPow(200.0f, rising, 2.0f), 2.0f},
    {AI::clamp01(nan), 0.0f},
    {AI::clamp01(-2.0f), 0.0f},
    {AI::clamp01(0.25f), 0.25f},
    {AI::clamp01(3.0f), 1.0f},
    {AI::clampAbs(nan, 2.0f), 0.0f},
    {AI::clampAbs(-7.0f, 2.0f), -2.0f},
    {AI::clampAbs(1.5f, 2.0f), 1.5f},
    {AI::softLimit(9.0f), 3.0f},
    {AI::softLimit(-14.0f), -14.0f / 3.0f},
    {AI::softLimit(40.0f), 5.0f},
    {AI::softLimit(-15.0f), -5.0f},
    {AI::wrap180(180.0f), 180.0f},
    {AI::wrap180(-180.0f), 180.0f},
    {AI::wrap180(190.0f), -170.0f},
    {AI::wrap180(-540.0f), 180.0f},
    {AI::wrap180(725.0f), 5.0f},
  };
  // The values are computed before the loop, so the index is what leads back to the failing row.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_FLOAT_EQ(cases[i].m_fGot, cases[i].m_fWant) << "case " << i;
}
} // namespace
