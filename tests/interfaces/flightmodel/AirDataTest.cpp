// Air data, loads, payload and the refusals of non-finite states and bad steps.
#include "tests/interfaces/flightmodel/FlightFixture.h"

#include <limits>

using namespace flighttest;

namespace
{
class AirDataTest : public FlightFixture
{
};

TEST_F(AirDataTest, TheInstrumentsShowTheAirTheAircraftFlies)
{
  const struct
  {
    // Metres and km/h. KMH turns the speed into m/s wherever the flight model takes it.
    double m_dAltitude;
    double m_dTAS;
  } cases[] = {{100.0, 300.0}, {1000.0, 400.0}, {5000.0, 500.0}, {9000.0, 600.0}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_dAltitude);
    auto plane = make("fighter_a");
    placeLevel(*plane, c.m_dAltitude, c.m_dTAS * KMH);
    const SInstruments& in = *plane->getPointerToInstruments();
    SAirState air;
    CAtmosphere::calcStandardAirState(c.m_dAltitude, air);
    EXPECT_NEAR(in.m_dTAS, c.m_dTAS, 1e-9);
    // Equivalent airspeed is the true airspeed times the root of the density ratio. The thinner
    // the air, the further it falls below the true airspeed.
    EXPECT_NEAR(in.m_dEAS, c.m_dTAS * std::sqrt(air.m_dDensity / g_AirDensity), 1e-9);
    const double q = plane->calcDynamicPressureInCoG(false);
    // Solves q = 0.5 * g_AirDensity * EAS^2 for the speed and turns m/s into km/h with 3.6. This
    // ties the instrument to the pressure that the flight model works out itself.
    EXPECT_NEAR(std::sqrt(2.0 * q / g_AirDensity) * 3.6, in.m_dEAS, 1e-9);
    EXPECT_DOUBLE_EQ(plane->m_dDynamicPressure, q);
    // Calibrated airspeed carries the impact pressure's compressibility: a little above EAS aloft.
    EXPECT_GE(in.m_dCAS, in.m_dEAS - 1e-6);
    EXPECT_LT(in.m_dCAS, in.m_dEAS * 1.06);
    EXPECT_NEAR(in.m_dMach, c.m_dTAS * KMH / air.m_dSoundSpeed, 1e-12);
    double alpha = 0.0, beta = 0.0;
    plane->calcAnglesOfAttackAndSlipInCoG(alpha, beta, false);
    EXPECT_NEAR(in.m_dAngleOfAttack, alpha / g_DegToRad, 1e-12);
    EXPECT_NEAR(beta, 0.0, 1e-12);
    EXPECT_NEAR(in.m_dAltitudeAboveGround, c.m_dAltitude, 1e-9);
    // In steady level flight the lift equals the weight, so the load factor and the pilot's load
    // are both close to 1.
    EXPECT_NEAR(plane->m_dNy, 1.0, 0.01);
    EXPECT_NEAR(plane->m_dPilotLoad, 1.0, 0.01);
  }
}

TEST_F(AirDataTest, WindMovesTheAirNotTheAircraft)
{
  auto plane = make("fighter_a");
  TTestAir air(CVector3D(-10.0, 0.0, 5.0));
  // The wind is set before the placement, so that the 100 m/s given to placeLevel becomes the
  // speed through the air and not the one over the ground.
  plane->setAtmosphere(&air);
  placeLevel(*plane, 1000.0, 100.0);
  CVector3D tas, wind, windOwn, eas, tasOwn;
  plane->getVectorTAS_wcs(tas);
  plane->getWindSpeed_wcs(wind);
  plane->getWindSpeed_ocs(windOwn);
  plane->getVectorEAS_wcs(eas);
  plane->getVectorTAS_ocs(tasOwn);
  // Airspeed is the body's speed minus the wind. A sign error here would turn a headwind into a
  // tailwind.
  EXPECT_LT((tas - (plane->getDynamicBody().getSpeed_bcs() - wind)).length(), 1e-12);
  EXPECT_NEAR(tas.length(), 100.0, 1e-9);
  EXPECT_NEAR(wind.length(), std::sqrt(125.0), 1e-12);
  // Turning a vector into the aircraft's own axes keeps its length, so the length is checked
  // without knowing the attitude: sqrt(10^2 + 5^2) = 11.18.
  EXPECT_NEAR(windOwn.length(), std::sqrt(125.0), 1e-12);
  EXPECT_NEAR(tasOwn.length(), 100.0, 1e-9);
  EXPECT_NEAR(eas.length(), 100.0 * std::sqrt(plane->getAirDensity() / g_AirDensity), 1e-9);
  EXPECT_NEAR(plane->getPointerToInstruments()->m_dWindSpeed, std::sqrt(125.0), 1e-12);
  // The ground speed leaves the wind out.
  const CVector3D ground = plane->getDynamicBody().getSpeed_bcs();
  // With true as argument the pressure is taken from the ground speed, with false from the
  // airspeed. The two differ as soon as there is wind.
  EXPECT_NEAR(plane->calcDynamicPressureInCoG(true), 0.5 * plane->getAirDensity() * ground.dot(ground), 1e-9);
}

TEST_F(AirDataTest, TheShakeGrowsNearTheStallAndWithSpeed)
{
  // Builds a new aircraft for each speed, so that no shake carries over from one measurement to
  // the next.
  const auto shakeAt = [this](double speed)
  {
    auto plane = make("fighter_a");
    placeLevel(*plane, 1000.0, speed * KMH);
    return plane->getAerodynamicShake();
  };
  const double cruise = shakeAt(300.0), fast = shakeAt(600.0), slow = shakeAt(175.0);
  EXPECT_GT(fast, cruise);
  // 175 km/h is slower than the cruise and still shakes more, so the shake cannot simply rise with
  // speed. It has a second part that grows towards the stall.
  EXPECT_GT(slow, cruise + 0.05);
  EXPECT_GE(cruise, 0.0);
  EXPECT_LE(slow, 1.0);
}

// The stick's force values follow the surfaces' throw and the dynamic pressure on them.
TEST_F(AirDataTest, StickForcesFollowThrowAndDynamicPressure)
{
  const struct
  {
    // The rows are compared by index below: 0 to 2 raise the elevator at one speed, while 1 and 3
    // share their controls and differ only in speed.
    double m_dSpeed, m_dElevator, m_dAileron;
  } cases[] = {{300.0, 0.0, 0.0}, {300.0, 0.5, 0.5}, {300.0, 1.0, -0.5}, {600.0, 0.5, 0.5}};
  double pitch[4] = {}, roll[4] = {};
  for (int i = 0; i < 4; ++i)
  {
    auto plane = make("fighter_a");
    placeLevel(*plane, 1000.0, cases[i].m_dSpeed * KMH);
    plane->setControl(CONTROL_ELEVATOR, cases[i].m_dElevator);
    plane->setControl(CONTROL_AILERON, cases[i].m_dAileron);
    // The forces are read after one step with the new controls in place.
    ASSERT_EQ(plane->simulate(0.02), RESULT_OK);
    pitch[i] = plane->m_dPitchForce, roll[i] = plane->m_dRollForce;
    EXPECT_LE(std::abs(pitch[i]), 1.0);
    EXPECT_LE(std::abs(roll[i]), 1.0);
  }
  // The pitch force is above zero even with the elevator at 0, while the roll force has no such
  // offset.
  EXPECT_GT(pitch[0], 0.0);
  EXPECT_GT(pitch[1], pitch[0]);
  EXPECT_GT(pitch[2], pitch[1]);
  // Twice the speed gives four times the dynamic pressure. Asking for more than three times the
  // force leaves room for a part that does not scale exactly.
  EXPECT_GT(pitch[3], 3.0 * pitch[1]);
  EXPECT_NEAR(roll[0], 0.0, 1e-12);
  EXPECT_GT(roll[1], 0.0);
  EXPECT_LT(roll[2], 0.0);
  EXPECT_GT(roll[3], 3.0 * roll[1]);
}

TEST_F(AirDataTest, CargoAndBombsChangeMassAndDrag)
{
  auto plane = make("bomber_a");
  placeLevel(*plane, 2000.0, 300.0 * KMH);
  // placeLevel sets the throttle that holds level flight, which makes the throttle a measure of
  // drag. The aircraft is placed again after each change of load to get a new value.
  const double clean = plane->getControl(CONTROL_THROTTLE);
  EXPECT_EQ(plane->unloadCargo(), RESULT_NOTHING_TO_DO);
  ASSERT_EQ(plane->loadCargo(800.0, 0.002), RESULT_OK);
  ASSERT_EQ(plane->loadBombs(4, 250.0, 0.003), RESULT_OK);
  // Empty mass, cargo and four bombs of 250 kg: 14800 kg.
  EXPECT_DOUBLE_EQ(plane->getMass(), 13000.0 + 800.0 + 1000.0);
  placeLevel(*plane, 2000.0, 300.0 * KMH);
  const double loaded = plane->getControl(CONTROL_THROTTLE);
  EXPECT_GT(loaded, clean * 1.05);
  EXPECT_EQ(plane->bombRelease(3), 3);
  // Release returns the number that really fell. After three of four are gone, a request for five
  // drops one and the next drops none.
  EXPECT_EQ(plane->bombRelease(5), 1);
  EXPECT_EQ(plane->bombRelease(1), 0);
  EXPECT_EQ(plane->getBombsCount(), 0);
  EXPECT_DOUBLE_EQ(plane->getMass(), 13800.0);
  EXPECT_EQ(plane->unloadCargo(), RESULT_OK);
  EXPECT_DOUBLE_EQ(plane->getMass(), 13000.0);
  placeLevel(*plane, 2000.0, 300.0 * KMH);
  // With both loads gone the throttle must return to its first value, so no mass or drag of theirs
  // may be left behind.
  EXPECT_NEAR(plane->getControl(CONTROL_THROTTLE), clean, 1e-9);
}

TEST_F(AirDataTest, StepsOutsideTheirRangeAreRefused)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 1000.0, 80.0);
  const CVector3D before = position(*plane);
  // NaN fails every comparison, so a check that only looked for steps below 0 or above 0.05 would
  // let it through. It needs a row of its own.
  const struct
  {
    double m_dStep;
    const char* m_szText;
  } cases[] = {
    {0.0, "The step 0 s is outside 0 .. 0.05 s!\n\nAirplane model name: \"Fighter A\""},
    {-0.02, "The step -0.02 s is outside 0 .. 0.05 s!\n\nAirplane model name: \"Fighter A\""},
    {0.0501, "The step 0.0501 s is outside 0 .. 0.05 s!\n\nAirplane model name: \"Fighter A\""},
    {std::numeric_limits<double>::quiet_NaN(), "The step nan s is outside 0 .. 0.05 s!\n\nAirplane model name: \"Fighter A\""},
    {std::numeric_limits<double>::infinity(), "The step inf s is outside 0 .. 0.05 s!\n\nAirplane model name: \"Fighter A\""},
  };
  for (const auto& c : cases)
  {
    // Reports pile up from call to call. Clearing them in each round makes the count of one belong
    // to this step alone.
    CDebugInfo::clearReports();
    EXPECT_EQ(plane->simulate(c.m_dStep), RESULT_OUT_OF_RANGE);
    const auto reports = CDebugInfo::getReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].m_sMethod, "TVK::CAeroplane::simulate");
    EXPECT_EQ(reports[0].m_sText, c.m_szText);
    EXPECT_EQ(position(*plane).x, before.x);
  }
  // The upper limit itself is allowed, while 0 is refused.
  EXPECT_EQ(plane->simulate(0.05), RESULT_OK);
}

TEST_F(AirDataTest, NonFiniteStatesAreRefusedAndNeverIntegrated)
{
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double INF = std::numeric_limits<double>::infinity();
  auto plane = make("fighter_a");
  placeLevel(*plane, 1000.0, 80.0);
  const CVector3D before = position(*plane);
  const std::string refused = "A non-finite value was refused!\n\nAirplane model name: \"Fighter A\"";
  const double ok[3] = {0.0, 1000.0, 0.0}, zero[3] = {}, speed[3] = {80.0, 0.0, 0.0};
  const double bad[3] = {0.0, NaN, 0.0}, infinite[3] = {INF, 0.0, 0.0};
  const struct
  {
    // Each row spoils exactly one of the four vectors, so a check left out for one of them shows
    // up as an accepted placement.
    const double *m_Position, *m_Angles, *m_Speed, *m_Rotation;
  } placements[] = {{bad, zero, speed, zero}, {ok, infinite, speed, zero}, {ok, zero, infinite, zero}, {ok, zero, speed, bad}};
  for (const auto& p : placements)
  {
    CDebugInfo::clearReports();
    EXPECT_EQ(plane->setInTheFlight(p.m_Position, p.m_Angles, p.m_Speed, p.m_Rotation, true), CAeroplane::PLACEMENT_REFUSED);
    const auto reports = CDebugInfo::getReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].m_sMethod, "TVK::CAeroplane::setInTheFlight");
    EXPECT_EQ(reports[0].m_sText, refused);
    EXPECT_EQ(position(*plane).y, before.y);
  }
  // Impossible states: below the ground, flying backwards.
  const double under[3] = {0.0, -5.0, 0.0}, backwards[3] = {-10.0, 0.0, 0.0};
  // These values are finite, so a finiteness check alone would accept them.
  EXPECT_EQ(plane->setInTheFlight(under, zero, speed, zero, true), CAeroplane::PLACEMENT_REFUSED);
  EXPECT_EQ(plane->setInTheFlight(ok, zero, backwards, zero, true), CAeroplane::PLACEMENT_REFUSED);

  CDebugInfo::clearReports();
  EXPECT_EQ(plane->setControl(CONTROL_ELEVATOR, NaN), RESULT_BAD_INPUT);
  plane->getPointerToDynamicBody()->setSpeedX_bcs(INF);
  plane->getPointerToDynamicBody()->getOrientation().setRoll(NaN);
  const auto reports = CDebugInfo::getReports();
  // Three refused calls give three reports in the order of the calls. The count is asserted first,
  // because the lines below index into the list.
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].m_sMethod, "TVK::CAeroplane::setControl");
  EXPECT_EQ(reports[1].m_sMethod, "TVK::CDynamicBody::setSpeedX_bcs");
  EXPECT_EQ(reports[1].m_sText, "A non-finite value was refused!");
  EXPECT_EQ(reports[2].m_sMethod, "TVK::COrientation::setRoll");
  // A refused setter keeps the old value, so the infinite speed never reaches the body.
  EXPECT_TRUE(std::isfinite(plane->getDynamicBody().getSpeed_bcs().x));
  EXPECT_EQ(plane->getControl(CONTROL_ELEVATOR), 0.0);

  // Air that turns non-finite: the step is refused and the last finite state kept.
  TTestAir broken(CVector3D(), NaN);
  // The NaN handed to the test air gets in through the atmosphere during the step, past the checks
  // on setters and placement. The step has to examine its own result.
  plane->setAtmosphere(&broken);
  const CVector3D kept = position(*plane);
  CDebugInfo::clearReports();
  EXPECT_EQ(plane->simulate(0.02), RESULT_BAD_INPUT);
  EXPECT_EQ(position(*plane).x, kept.x);
  ASSERT_EQ(CDebugInfo::getReports().size(), 1u);
  EXPECT_EQ(CDebugInfo::getReports()[0].m_sText, refused);
  plane->setAtmosphere(nullptr);
  // Without the test air the same aircraft flies on, which shows that the refused step left no
  // non-finite value in its state.
  EXPECT_EQ(plane->simulate(0.02), RESULT_OK);
  EXPECT_GT(position(*plane).x, kept.x);
}
} // namespace
