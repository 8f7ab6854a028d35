// Filters, timers, limits, interpolation, attitude matrices and the constants.
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/Filters.h"
#include "interfaces/flightmodel/Mathematics.h"
#include "interfaces/flightmodel/Orientation.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "interfaces/flightmodel/Timer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TVK;

// Both the answer and the value passed in by reference must carry the new figure. The move is the
// size of rate times step, cut off where it would pass the target.
TEST(FlightModelFilters, LinearIncrementNeverOvershoots)
{
  struct SCase
  {
    double m_dValue, m_dTarget, m_dRate, m_dStep, m_dExpected;
  };
  // From 1 towards -1 at 5 per second, 0.1 s moves 0.5 to 0.5, while a whole second would move 5
  // and so stops at -1. A rate of -2 counts by its size and still climbs to 0.2, and a negative
  // step leaves the value alone.
  const SCase cases[] = {
    {0.0, 1.0, 2.0, 0.1, 0.2},   {0.0, 1.0, 2.0, 10.0, 1.0}, {1.0, -1.0, 5.0, 0.1, 0.5},
    {1.0, -1.0, 5.0, 1.0, -1.0}, {3.0, 3.0, 1.0, 1.0, 3.0},  {0.0, 1.0, -2.0, 0.1, 0.2},
    {0.0, 1.0, 2.0, -1.0, 0.0},
  };
  for (const SCase& c : cases)
  {
    double value = c.m_dValue;
    EXPECT_DOUBLE_EQ(CLinearFilter::linearIncrement(value, c.m_dTarget, c.m_dRate, c.m_dStep, false), c.m_dExpected);
    EXPECT_DOUBLE_EQ(value, c.m_dExpected);
  }
  float level = 0.0f;
  int steps = 0;
  // The loop counts the calls that answer "not there yet". One step moves up to 60 * 0.02 = 1.2,
  // more than the distance of 1, so the first call already answers true and the count stays 0.
  while (!CSimulatedObject::simulateValue(level, 1.0f, 60.0f, 0.02f, false))
    ++steps;
  EXPECT_EQ(level, 1.0f);
  EXPECT_EQ(steps, 0) << "60 per second covers 1 in one 0.02 s step";
}

TEST(FlightModelFilters, AperiodicFilterReachesSixtyThreePercentAfterOneTimeConstant)
{
  // The same half second is run as 1, 25 and 500 steps. With a step as long as the time constant,
  // a plain Euler step would jump to 1.0, so the tolerance of about 0.006 demands the exact
  // exponential at each step size.
  const double steps[] = {0.5, 0.02, 0.001};
  for (double dt : steps)
  {
    CAperiodicFilter filter(0.5);
    filter.reset(0.0);
    filter.setIn(1.0);
    // Rounding the quotient keeps a result a hair under 500 from losing a step to truncation.
    for (int i = 0; i < int(std::lround(0.5 / dt)); ++i)
      filter.simulate(dt);
    EXPECT_NEAR(filter.getOut(), 1.0 - std::exp(-1.0), 0.01 * 0.632) << dt;
  }
  double value = 2.0;
  EXPECT_DOUBLE_EQ(CAperiodicFilter::aperiodicIncrement(value, 5.0, 0.0, 0.02), 5.0) << "no time constant: jump";
  float pain = 0.0f;
  // 1000 steps make 20 s. An exponential approach to 0.8 needs about 11.3 time constants to come
  // within 1e-5, as ln(0.8 / 1e-5) = 11.29.
  for (int i = 0; i < 1000; ++i)
    CAperiodicFilter::aperiodicIncrement(pain, 0.8f, CAperiodicFilter::s_fAperiodicFilterStandardTimeConstantRate * 20.0f,
                                         0.02f);
  EXPECT_NEAR(pain, 0.8f, 1e-5f);
}

TEST(FlightModelFilters, SecondOrderFilterSettlesWithoutOvershoot)
{
  CSecondOrderFilter filter(0.2);
  // The reset puts the output at 1 before the input jumps to 3, so the response starts from a
  // settled state.
  filter.reSet(1.0);
  filter.setIn(3.0);
  double last = filter.getOut();
  // 200 steps of 0.02 s are 4 s, 20 times the 0.2 s constant. The output may neither fall back nor
  // pass 3 on the way, and the assertions stop at the first step that breaks this.
  for (int i = 0; i < 200; ++i)
  {
    filter.simulate(0.02);
    ASSERT_GE(filter.getOut(), last);
    ASSERT_LE(filter.getOut(), 3.0);
    last = filter.getOut();
  }
  EXPECT_NEAR(last, 3.0, 1e-6);
}

TEST(FlightModelTimer, FiresOncePerPeriod)
{
  struct SCase
  {
    double m_dPeriod, m_dStep;
    int m_iSteps, m_iEvents;
  };
  // Binary fractions, so the sums are exact.
  const SCase cases[] = {{0.125, 0.03125, 40, 10}, {0.125, 0.125, 10, 10}, {0.5, 0.25, 39, 19}};
  // A case expects its whole run time over the period, rounded down: 39 steps of 0.25 s are 9.75
  // s, which holds 19 periods of 0.5 s and half of another. At most one event is taken after a
  // step, so no case uses a step longer than its period.
  for (const SCase& c : cases)
  {
    CTimer timer;
    timer.setPeriod(c.m_dPeriod);
    int events = 0;
    for (int i = 0; i < c.m_iSteps; ++i)
    {
      timer.simulate(c.m_dStep);
      events += timer.isEvent(true) ? 1 : 0;
    }
    EXPECT_EQ(events, c.m_iEvents) << c.m_dPeriod << " " << c.m_dStep;
  }
  CTimer late;
  late.setPeriod(0.5);
  // 1.25 s holds two whole periods with 0.25 s left over, so exactly two consuming calls answer
  // true. The look before them must leave both owed.
  late.simulate(1.25);
  EXPECT_TRUE(late.isEvent(false)) << "a look does not consume";
  EXPECT_TRUE(late.isEvent(true));
  EXPECT_TRUE(late.isEvent(true)) << "a long step owes two periods";
  EXPECT_FALSE(late.isEvent(true));
}

TEST(FlightModelTimer, ShakesStayWithinTheirAmplitude)
{
  // A set seed makes the random swings repeat, so the lower bounds on the peak and on the number
  // of changes cannot fail by chance.
  CRandomizer::instance()->seed(3);
  CShake shake;
  shake.init(0.4, 7.0);
  CFFB_Shake ffb;
  ffb.init(0.4, 7.0, 0.1);
  double peak = 0.0;
  int changes = 0;
  double held = ffb.getValue();
  // 500 steps of 0.02 s are 10 s, room for 100 hold periods of 0.1 s. The lower bounds after the
  // loop catch a shake that stays near zero or a device value that hardly moves.
  for (int i = 0; i < 500; ++i)
  {
    shake.simulate(0.02);
    ffb.simulate(0.02);
    ASSERT_LE(std::abs(shake.getValue()), 0.4);
    peak = std::max(peak, std::abs(shake.getValue()));
    changes += ffb.getValue() != held ? 1 : 0;
    held = ffb.getValue();
  }
  EXPECT_GT(peak, 0.15);
  EXPECT_LE(changes, 100) << "the device value changes at most once per 0.1 s";
  EXPECT_GT(changes, 50);
  CRandomizer::closeInstance();
}

TEST(FlightModelMaths, LimitsAndRanges)
{
  // With a single bound the limit is symmetric and its sign is ignored, so -1 still lets 0.3
  // through.
  EXPECT_EQ(CMathematics::limitValue(75.0, 60.0), 60.0);
  EXPECT_EQ(CMathematics::limitValue(-75.0, 60.0), -60.0);
  EXPECT_EQ(CMathematics::limitValue(0.3f, -1.0f), 0.3f);
  EXPECT_EQ(CMathematics::limitValue(5, 0, 3), 3);
  EXPECT_EQ(CMathematics::limitValue(-5, 3, 0), 0) << "bounds in either order";
  // The increase stops at the bound in the direction of the change: 0.9 + 0.3 gives 1.0 and 0.5 -
  // 0.7 gives 0.0. A value already beyond the bound, such as 1.5, is neither raised nor pulled
  // back.
  EXPECT_EQ(CMathematics::increaseValue(0.9, 0.3, 1.0), 1.0);
  EXPECT_EQ(CMathematics::increaseValue(1.5, 0.3, 1.0), 1.5);
  EXPECT_EQ(CMathematics::increaseValue(0.5, -0.7, 0.0), 0.0);

  struct SRange
  {
    double m_dValue, m_dMin, m_dMax, m_dExpected;
  };
  // The range includes its minimum and excludes its maximum, so a full turn becomes 0. Adding 1 to
  // -1e-18 rounds to exactly 1.0, the excluded end, so that case must come out as 0. An empty
  // range answers its minimum.
  const SRange ranges[] = {
    {7.0, 0.0, g_Pi2, 7.0 - g_Pi2}, {-1.0, 0.0, g_Pi2, g_Pi2 - 1.0}, {g_Pi2, 0.0, g_Pi2, 0.0},
    {190.0, -180.0, 180.0, -170.0}, {-1e-18, 0.0, 1.0, 0.0},          {5.0, 2.0, 2.0, 2.0},
  };
  for (const SRange& r : ranges)
  {
    const double reduced = CMathematics::reduceToRange(r.m_dValue, r.m_dMin, r.m_dMax);
    EXPECT_NEAR(reduced, r.m_dExpected, 1e-12) << r.m_dValue;
    // The empty range 2 to 2 has no value below its maximum, so the strict bound is checked for
    // the others only.
    if (r.m_dMax > r.m_dMin)
    {
      EXPECT_LT(reduced, r.m_dMax);
    }
  }
  // With the height equal to the diameter the volume is 2 π r³, so a volume of 2 π means r = 1 and
  // a dimension of 2. A negative volume answers 0.
  EXPECT_NEAR(CMathematics::calcIsometricCylinderDimension(g_Pi2), 2.0, 1e-12) << "r = 1, h = 2";
  EXPECT_EQ(CMathematics::calcIsometricCylinderDimension(-1.0), 0.0);
}

TEST(FlightModelMaths, ApproachLandsOnTheTarget)
{
  const struct
  {
    double m_dValue, m_dTarget, m_dStep, m_dResult;
  } cases[] = {{0.0, 1.0, 0.25, 0.25},  {0.9, 1.0, 0.25, 1.0},  {1.0, 0.0, 0.25, 0.75}, {0.1, 0.0, 0.25, 0.0},
               {0.5, 0.5, 0.25, 0.5},   {0.2, -1.0, 0.0, 0.2},  {0.3, 0.3 + 1e-17, 0.0, 0.3 + 1e-17}};
  // The comparison is exact because a value within one step must become the target itself: 0.9 +
  // 0.25 would pass 1.0 and answers 1.0. A zero step leaves 0.2 where it is.
  for (const auto& c : cases)
    EXPECT_EQ(CMathematics::approachValue(c.m_dValue, c.m_dTarget, c.m_dStep), c.m_dResult)
      << c.m_dValue << " -> " << c.m_dTarget << " by " << c.m_dStep;
  // Steps of a third land on 1 exactly, not a rounding short of it.
  double value = 0.0;
  for (int i = 0; i < 3; ++i)
    value = CMathematics::approachValue(value, 1.0, 1.0 / 3.0);
  EXPECT_EQ(value, 1.0);
}

TEST(FlightModelMaths, InterpolationAndCurves)
{
  EXPECT_DOUBLE_EQ(CInterpolationMethods::linearInterpolation(1.5, 1.0, 10.0, 2.0, 20.0), 15.0);
  // Both ends share x = 1, so there is no slope to divide by and the first y is the answer.
  EXPECT_DOUBLE_EQ(CInterpolationMethods::linearInterpolation(3.0, 1.0, 10.0, 1.0, 20.0), 10.0);
  CLinearInterpolatedCurve curve;
  // The points arrive out of order and the curve must sort them by x. The second point at 500
  // replaces the first, which leaves four points and makes 750 the middle of 186 and 190, so 188.
  curve.addPoint(100.0, 180.0);
  curve.addPoint(0.0, 179.0);
  curve.addPoint(1000.0, 190.0);
  curve.addPoint(500.0, 185.0);
  curve.addPoint(500.0, 186.0);
  EXPECT_EQ(curve.getPointsCount(), 4);
  struct SCase
  {
    double m_dX, m_dY;
  };
  // Outside its points the curve holds the end values instead of extrapolating: 179 below 0 and
  // 190 above 1000.
  const SCase cases[] = {{-50.0, 179.0}, {50.0, 179.5}, {500.0, 186.0}, {750.0, 188.0}, {4000.0, 190.0}};
  for (const SCase& c : cases)
    EXPECT_DOUBLE_EQ(curve.getValue(c.m_dX), c.m_dY) << c.m_dX;
  EXPECT_EQ(CLinearInterpolatedCurve().getValue(3.0), 0.0);
}

TEST(FlightModelMaths, AttitudeMatricesHaveTheObjectAxesInTheirRows)
{
  struct SCase
  {
    double m_dYaw, m_dPitch, m_dRoll;
    double m_Matrix[3][3];
  };
  const double q = g_Pi05;
  // Row 0 is the nose. A quarter turn of yaw swings it to -z and a quarter turn of pitch lifts it
  // to +y, while a quarter roll leaves it and carries own y to +z.
  const SCase cases[] = {
    {0, 0, 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {q, 0, 0, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
    {0, q, 0, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
    {0, 0, q, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
  };
  for (const SCase& c : cases)
  {
    double m[3][3];
    COrientationMethods::calcRotationMatrixByAngles(c.m_dYaw, c.m_dPitch, c.m_dRoll, m);
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(m[r][k], c.m_Matrix[r][k], 1e-12) << c.m_dYaw << " " << c.m_dPitch << " " << c.m_dRoll;
  }
  // Pitch stays inside a quarter turn and yaw and roll inside a half turn either way. Within these
  // bounds a matrix has just one set of angles, so the round trip must return the ones given.
  const double angles[][3] = {{0.3, -0.2, 1.1}, {-2.5, 0.7, -3.0}, {3.0, 1.2, 0.1}, {1.0, -1.4, -0.5}};
  for (const auto& a : angles)
  {
    double m[3][3], yaw, pitch, roll;
    COrientationMethods::calcRotationMatrixByAngles(a[0], a[1], a[2], m);
    COrientationMethods::calcAnglesByRotationMatrix(m, yaw, pitch, roll);
    EXPECT_NEAR(yaw, a[0], 1e-9);
    EXPECT_NEAR(pitch, a[1], 1e-9);
    EXPECT_NEAR(roll, a[2], 1e-9);
    double azimuth, elevation;
    CDirectionMethods::calcAzimuthAndElevationByVector3D(CVector3D(m[0]), azimuth, elevation);
    EXPECT_NEAR(azimuth, a[0], 1e-9) << "the nose's azimuth is the yaw";
    EXPECT_NEAR(elevation, a[1], 1e-9);
  }
  // Starting both at 1 shows that the zero vector writes zeros and does not merely leave the
  // outputs untouched.
  double azimuth = 1, elevation = 1;
  CDirectionMethods::calcAzimuthAndElevationByVector3D(CVector3D(), azimuth, elevation);
  EXPECT_EQ(azimuth, 0.0);
  EXPECT_EQ(elevation, 0.0);
  EXPECT_NEAR(CNormal3D(CVector3D(3, 0, 4)).vector().length(), 1.0, 1e-15);
  EXPECT_EQ(CNormal3D(CVector3D()).y(), 1.0) << "no direction: up";
}

TEST(FlightModelMaths, Constants)
{
  EXPECT_EQ(g_AirDensity, 1.225);
  EXPECT_EQ(g_AirPressure, 101325.0);
  EXPECT_EQ(g_AirTemperature, 288.15);
  EXPECT_EQ(g_AirSoundSpeed, 340.294);
  EXPECT_EQ(g_AbsoluteNullTemperature, -273.15);
  EXPECT_EQ(g_SeaLevelGravitation, 9.80665);
  EXPECT_DOUBLE_EQ(g_DegToRad, 0.017453292519943295);
  EXPECT_NEAR(g_RotationSpeedToRPM * g_Pi2, 60.0, 1e-12) << "one turn a second is 60 rpm";
  EXPECT_NEAR(g_HgToPascals * 760.0, g_AirPressure, 0.01);
  // 5 psi in mm of mercury, as the anti-g suit's pressure target converts it.
  EXPECT_NEAR(g_LbfSqInToKgSqCm * 5.0 * g_AtToPascals / g_HgToPascals, 258.57, 0.01);
  // The tolerance keeps a product of floats from truncating one short.
  const float share = 0.29f;
  // 0.29f lies just under 0.29, so 100 times it is about 28.9999992 and truncates to 28. Added to
  // the 100, g_NQ lifts the product over 29, yet is too small to turn the 50 below into 51.
  EXPECT_EQ(int(100.0 * share), 28);
  EXPECT_EQ(int((100.0 + g_NQ) * share), 29);
  EXPECT_EQ(int((100.0 + g_NQ) * 0.5f), 50);
  EXPECT_EQ(3 - int(3.0 * (1.0f / 3.0f) + g_NQ), 2);
}
