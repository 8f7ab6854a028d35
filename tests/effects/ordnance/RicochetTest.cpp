// Ricochets of full-object projectiles off a level surface (normal up).
#include "effects/ordnance/Ricochet.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "platform/CrtRandom.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SimulationSystem;
using TVK::BulletParameters;
using TVK::CVector3D;

namespace
{
const CVector3D UP(0.0, 1.0, 0.0);

// Flies along +x while falling: 300 m/s at 5° gives about (298.9, −26.1, 0), and 90° is straight
// down onto the surface.
CVector3D incoming(double speed, double degreesBelow)
{
  const double a = degreesBelow * M_PI / 180.0;
  return CVector3D(std::cos(a), -std::sin(a), 0.0) * speed;
}

// Sets only the speed factor, which a default record lacks; without it no hit ricochets, as the
// first test shows.
BulletParameters ricocheting()
{
  BulletParameters record;
  record.m_fVelDecK = 0.8f;
  return record;
}
} // namespace

TEST(Ricochet, WithoutASpeedFactorNothingRicochets)
{
  CCrtRandom random;
  BulletParameters record;
  // Filled with 5s to show that a refusal overwrites the velocity with zero, which is how the
  // caller learns there was no ricochet.
  CVector3D velocity(5.0, 5.0, 5.0), direction;
  computeRicochet(&record, incoming(300.0, 5.0), UP, velocity, direction, random);
  EXPECT_EQ(velocity.length(), 0.0);
  EXPECT_EQ(direction.x, 1.0);
  EXPECT_EQ(direction.y, 0.0);
  EXPECT_EQ(direction.z, 0.0);
}

TEST(Ricochet, SteepOrSlowHitsDoNotRicochet)
{
  const struct
  {
    CVector3D m_Velocity;
    // Zero takes the random part out of the least speed, so the two slow cases do not depend on
    // the draw.
    float m_fLeastRandom;
    const char* m_sWhat;
  } cases[] = {{incoming(300.0, 90.0), 10.0f, "head-on"},
               {incoming(300.0, 41.0), 10.0f, "steeper than the largest angle with its whole random part"},
               {incoming(10.0, 1.0), 0.0f, "horizontal speed at the least"},
               {CVector3D(0.0, -1.0, 10.0), 0.0f, "across at the least speed"}};
  // The refusals must hold for every draw, so each case is repeated with 19 seeds.
  for (std::uint32_t seed = 1; seed < 20; ++seed)
    for (const auto& entry : cases)
    {
      CCrtRandom random(seed);
      BulletParameters record = ricocheting();
      record.m_fVelXMinRnd = entry.m_fLeastRandom;
      CVector3D velocity, direction;
      computeRicochet(&record, entry.m_Velocity, UP, velocity, direction, random);
      EXPECT_EQ(velocity.length(), 0.0) << entry.m_sWhat;
      EXPECT_EQ(direction.x, 1.0) << entry.m_sWhat;
    }
}

TEST(Ricochet, AGrazingHitLeavesAboveTheSurfaceSlower)
{
  for (std::uint32_t seed = 1; seed < 50; ++seed)
  {
    CCrtRandom random(seed);
    BulletParameters record = ricocheting();
    CVector3D velocity, direction;
    computeRicochet(&record, incoming(300.0, 5.0), UP, velocity, direction, random);
    EXPECT_GT(velocity.y, 0.0) << seed;
    EXPECT_GT(velocity.x, 0.0) << seed;
    // The factor caps the speed at 0.8 × 300 = 240 m/s; the random parts may only lower it.
    EXPECT_LE(velocity.length(), 0.8 * 300.0) << seed;
    EXPECT_GT(velocity.length(), 0.0) << seed;
    EXPECT_NEAR(direction.length(), 1.0, 1e-9);
    // Unarmed: no delayed action.
    EXPECT_EQ(record.m_iHitCount, 0);
  }
}

TEST(Ricochet, TheFirstArmedRicochetStartsTheDelayAndLaterOnesOnlyCount)
{
  CCrtRandom random(3);
  BulletParameters record = ricocheting();
  record.m_bVaneArmed = true;
  record.m_fHitDelay = 0.05f;
  CVector3D velocity, direction;
  computeRicochet(&record, incoming(300.0, 5.0), UP, velocity, direction, random);
  ASSERT_GT(velocity.length(), 0.0);
  EXPECT_EQ(record.m_iHitCount, 1);
  EXPECT_EQ(record.m_fDelayedActionTimer, 0.05f);
  // Stands for time passing between the two hits. The second ricochet must raise the count but
  // leave the timer at 0.01 rather than restart it at 0.05.
  record.m_fDelayedActionTimer = 0.01f;
  computeRicochet(&record, incoming(300.0, 5.0), UP, velocity, direction, random);
  ASSERT_GT(velocity.length(), 0.0);
  EXPECT_EQ(record.m_iHitCount, 2);
  EXPECT_EQ(record.m_fDelayedActionTimer, 0.01f);
}

TEST(Ricochet, WithoutScatterTheDirectionIsTheMirroredPathAtTheKeptAngle)
{
  // No yaw, pitch or orientation scatter, no random part of the factor or the angle: the hit at
  // 10° leaves at 10° along the velocity, with 0.8 × (1 − 10/30) of its speed.
  BulletParameters record = ricocheting();
  // With every random part at zero the result no longer depends on the generator, so exact values
  // can be expected.
  record.m_fVelDecKRnd = record.m_fVelDirKRnd = record.m_fVelPitchKRnd = 0.0f;
  record.m_fVelAngMaxRnd = record.m_fOrientDev = 0.0f;
  CVector3D velocity, direction;
  CCrtRandom random;
  computeRicochet(&record, incoming(300.0, 10.0), UP, velocity, direction, random);
  // The steeper the hit, the more speed is lost: 240 × (1 − 10/30) = 160 m/s. The largest angle is
  // held in radians, so the 10° are converted before dividing.
  const double speed = 0.8 * 300.0 * (1.0 - (10.0 * M_PI / 180.0) / double(record.m_fVelAngMax));
  EXPECT_NEAR(velocity.length(), speed, 1e-3);
  EXPECT_NEAR(std::asin(velocity.y / velocity.length()) * 180.0 / M_PI, 10.0, 1e-4);
  // Without orientation scatter the body points exactly along its new path.
  EXPECT_NEAR(direction.x, velocity.x / velocity.length(), 1e-9);
  EXPECT_NEAR(direction.y, velocity.y / velocity.length(), 1e-9);
}
