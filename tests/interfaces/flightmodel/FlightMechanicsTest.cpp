// The dynamics against closed-form flight mechanics: trimmed flight, level turns, the glide, the
// phugoid and the vacuum parabola.
#include "tests/interfaces/flightmodel/FlightFixture.h"

#include "interfaces/flightmodel/Airscrew.h"

#include <vector>

using namespace flighttest;

namespace
{
class FlightMechanicsTest : public FlightFixture
{
};

TEST_F(FlightMechanicsTest, LeftAloneTheFighterHoldsItsAltitudeAndSpeed)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 1000.0, 300.0 * KMH);
  double low = 1e9, high = -1e9, slow = 1e9, fast = -1e9;
  fly(*plane, 60.0, [&](double)
      {
        low = std::min(low, position(*plane).y), high = std::max(high, position(*plane).y);
        slow = std::min(slow, speed(*plane)), fast = std::max(fast, speed(*plane));
      });
  EXPECT_GT(low, 950.0);
  EXPECT_LT(high, 1050.0);
  EXPECT_GT(slow, 0.85 * 300.0 * KMH);
  EXPECT_LT(fast, 1.15 * 300.0 * KMH);
  EXPECT_NEAR(plane->getNormalLoadFactor(), 1.0, 0.05);
}

TEST_F(FlightMechanicsTest, WithFullThrottleTheFighterClimbs)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 1000.0, 300.0 * KMH);
  plane->setControl(CONTROL_THROTTLE, 1.0);
  fly(*plane, 30.0);
  EXPECT_GT(position(*plane).y, 1200.0);
}

// n = 1/cos φ and one turn in 2πV/(g tan φ).
TEST_F(FlightMechanicsTest, ACoordinatedLevelTurnFollowsTheClosedForm)
{
  const struct
  {
    double m_dBank, m_dLoad, m_dPeriod;
  } cases[] = {{60.0, 2.0, 30.8}, {45.0, 1.414, 53.4}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_dBank);
    auto plane = make("fighter_a");
    const double v = 300.0 * KMH, bank = c.m_dBank * g_DegToRad;
    placeLevel(*plane, 1000.0, v);
    CAutopilot pilot(*plane, bank, 1000.0, v);
    fly(*plane, 40.0, [&](double) { pilot.step(0.02); });
    double load = 0.0, heading = 0.0, previous = 0.0;
    int samples = 0;
    const auto track = [&]
    {
      CVector3D tas;
      plane->getVectorTAS_wcs(tas);
      return std::atan2(tas.z, tas.x);
    };
    previous = track();
    fly(*plane, 10.0, [&](double)
        {
          pilot.step(0.02);
          const double now = track();
          heading += std::remainder(now - previous, g_Pi2);
          previous = now;
          load += std::sqrt(plane->m_dNx * plane->m_dNx + plane->m_dNy * plane->m_dNy + plane->m_dNz * plane->m_dNz);
          ++samples;
        });
    EXPECT_NEAR(load / samples, c.m_dLoad, 0.03 * c.m_dLoad);
    EXPECT_NEAR(g_Pi2 / (std::abs(heading) / 10.0), c.m_dPeriod, 0.03 * c.m_dPeriod);
    EXPECT_NEAR(position(*plane).y, 1000.0, 30.0);
  }
}

// Power off, a steady glide descends at atan(CD/CL) of the type's polar and its windmilling
// airscrew: steeper than the clean airframe's.
TEST_F(FlightMechanicsTest, APowerOffGlideFollowsThePolar)
{
  auto plane = make("fighter_a");
  const SAeroplaneData& data = plane->getData();
  placeLevel(*plane, 5000.0, 250.0 * KMH);
  plane->setControl(CONTROL_THROTTLE, 0.0);
  fly(*plane, 600.0);
  CVector3D tas;
  plane->getVectorTAS_ocs(tas);
  const double alpha = std::atan2(-tas.y, tas.x);
  const double lift = data.m_LiftPolar[0] + data.m_LiftPolar[1] * alpha;
  const double aspect = data.m_dSpan * data.m_dSpan / data.m_dWingArea;
  const double clean = data.m_DragPolar[0] + lift * lift / (g_Pi * data.m_dOswald * aspect);
  const double diameter = data.m_Airscrews[0].m_dDiameter;
  const double drag = clean + CAirscrew::WINDMILL_DRAG * 0.25 * g_Pi * diameter * diameter / data.m_dWingArea;
  const CVector3D& v = plane->getDynamicBody().getSpeed_bcs();
  const double path = std::atan2(-v.y, std::hypot(v.x, v.z));
  EXPECT_NEAR(path, std::atan(drag / lift), 0.03 * std::atan(drag / lift));
  EXPECT_GT(path, 1.1 * std::atan(clean / lift));
}

// The phugoid of the trimmed aircraft swings with a period near π√2·V/g.
TEST_F(FlightMechanicsTest, ThePhugoidPeriodIsLanchesters)
{
  auto plane = make("fighter_a");
  const double v = 300.0 * KMH;
  placeLevel(*plane, 2000.0, v);
  CDynamicBody* body = plane->getPointerToDynamicBody();
  body->setSpeedX_bcs(body->getSpeed_bcs().x + 5.0);
  body->calcSpeed_ocsBySpeed_bcs();
  std::vector<double> peaks;
  double rising = 0.0;
  fly(*plane, 150.0, [&](double t)
      {
        const double climb = body->getVerticalSpeed();
        if (rising > 0.0 && climb <= 0.0)
          peaks.push_back(t);
        rising = climb;
      });
  ASSERT_GE(peaks.size(), 3u);
  const double period = (peaks.back() - peaks.front()) / double(peaks.size() - 1);
  const double lanchester = g_Pi * std::sqrt(2.0) * v / G;
  EXPECT_NEAR(period, lanchester, 0.15 * lanchester);
}

// Without air a released body follows the vacuum parabola.
TEST_F(FlightMechanicsTest, WithoutAirABodyFollowsTheVacuumParabola)
{
  auto plane = make("bomber_a");
  TTestAir vacuum(CVector3D(), 0.0);
  plane->setAtmosphere(&vacuum);
  const double start[3] = {100.0, 3000.0, -50.0}, angles[3] = {0.3, 0.5, 0.2}, speed[3] = {120.0, 0.0, 0.0};
  const double rotation[3] = {};
  ASSERT_EQ(plane->setInTheFlight(start, angles, speed, rotation, false), RESULT_OK);
  const CVector3D v0 = plane->getDynamicBody().getSpeed_bcs();
  fly(*plane, 10.0);
  const double t = 10.0;
  const CVector3D expected(start[0] + v0.x * t, start[1] + v0.y * t - 0.5 * G * t * t, start[2] + v0.z * t);
  const CVector3D error = position(*plane) - expected;
  EXPECT_LT(error.length(), 1e-6 * (expected - CVector3D(start)).length());
  EXPECT_NEAR(plane->getDynamicBody().getSpeed_bcs().y, v0.y - G * t, 1e-6 * G * t);
}

// A tumble as fast as a violent hit can leave: without air and moments its angular momentum in own
// axes only turns, so its length holds; the step-sized gyroscopic push fed the spin, and within
// half a second the rates were no longer finite and every step was refused.
TEST_F(FlightMechanicsTest, WithoutAirAFastTumbleKeepsItsAngularMomentum)
{
  auto plane = make("fighter_a");
  TTestAir vacuum(CVector3D(), 0.0);
  plane->setAtmosphere(&vacuum);
  const double start[3] = {0.0, 3000.0, 0.0}, angles[3] = {}, speed[3] = {100.0, 0.0, 0.0};
  const double rotation[3] = {30.0, -12.0, 40.0};
  ASSERT_EQ(plane->setInTheFlight(start, angles, speed, rotation, false), RESULT_OK);
  const CDynamicBody& body = plane->getDynamicBody();
  const auto momentum = [&body] {
    const CVector3D& w = body.getRotationSpeed_ocs();
    return CVector3D(body.getInertiaX() * w.x, body.getInertiaY() * w.y, body.getInertiaZ() * w.z).length();
  };
  const double before = momentum();
  ASSERT_GT(before, 0.0);
  CDebugInfo::clearReports();
  fly(*plane, 5.0);
  EXPECT_NEAR(momentum(), before, 1e-6 * before);
  EXPECT_TRUE(CDebugInfo::getReports().empty());
}
} // namespace
