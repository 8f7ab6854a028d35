// Piston engines through the real aeroplane: the power's lapse above the critical altitude, the
// rpm's lag behind the governor, the airscrews, the radiators and oil, the engine index checks.
#include "tests/interfaces/flightmodel/FlightFixture.h"

#include "interfaces/flightmodel/PistonEngine.h"

#include <cmath>

using namespace flighttest;

namespace
{
// Builds an aeroplane of a named type, sets its controls, damage or surroundings, flies it for a
// set time and compares its engine parts with values worked out beside the test. Many of those
// values are closed formulas, such as an exponential approach to a target or a ratio of air
// densities, so a case checks the law and not just a direction. Simulated time matters: some
// effects show right after a call, others need one step of 0.02 s, and slow ones need seconds or
// minutes. A few cases leave the aeroplane out and drive an oil system or a static calculation
// directly.
class EngineTest : public FlightFixture
{
protected:
  // Gives access to what CPistonEngine adds to the general engine. The type asked for must have a
  // piston engine at that number, and the reference is to the aeroplane's own engine, so the
  // aeroplane must outlive it.
  static CPistonEngine& piston(CAeroplane& plane, int engine = 1)
  {
    auto* p = dynamic_cast<CPistonEngine*>(plane.getPointerToEngine(engine));
    EXPECT_NE(p, nullptr);
    return *p;
  }
  static double standardDensity(double altitude)
  {
    SAirState air;
    CAtmosphere::calcStandardAirState(altitude, air);
    return air.m_dDensity;
  }
};

TEST_F(EngineTest, AtFullThrottleThePowerFallsWithTheDensityRatioAboveTheCriticalAltitude)
{
  // The fighter's data: 1111 kW up to 5200 m, then (ρ / ρ5200)^1.
  const double critical = standardDensity(5200.0);
  // Up to 5200 m the share stays at 1. At 7000 m the density ratio is about 0.82, which leaves
  // roughly 910 of the 1111 kW.
  const struct
  {
    double m_dAltitude;
    double m_dShare;
  } cases[] = {
    {0.0, 1.0}, {3000.0, 1.0}, {5200.0, 1.0},
    {7000.0, standardDensity(7000.0) / critical}, {9000.0, standardDensity(9000.0) / critical},
  };
  // Starts above any share, so the first comparison passes and the later ones check that the power
  // does not rise with altitude.
  double previous = 2.0;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_dAltitude);
    auto plane = make("fighter_a");
    placeLevel(*plane, c.m_dAltitude, 130.0);
    plane->setControl(CONTROL_THROTTLE, 1.0);
    // One step: the engine works in the air of the placement.
    fly(*plane, 0.02);
    CPistonEngine& engine = piston(*plane);
    const double share = c.m_dShare;
    EXPECT_NEAR(engine.getPower(), 1111000.0 * share, 1e-3);
    EXPECT_NEAR(engine.getAltitudeThrottle(), share, 1e-9);
    EXPECT_LE(share, previous);
    previous = share;
  }
}

TEST_F(EngineTest, TheRPMSettlesAtTheGovernedTargetWithinItsTimeConstant)
{
  // Idle 600, maximum 3000, time constant 1 s: the control at 0.5 asks for 1800 rpm.
  auto plane = make("fighter_a");
  placeLevel(*plane, 3000.0, 130.0);
  plane->setControl(CONTROL_THROTTLE, 1.0);
  CPistonEngine& engine = piston(*plane);
  // Brings the rpm to its maximum first, so the fall measured below starts from a known 3000.
  fly(*plane, 5.0);
  EXPECT_NEAR(engine.getRPM(), 3000.0, 1.0);
  // The pitch control sets the governor between idle and maximum: 600 + 0.5 * (3000 - 600) = 1800.
  // The target changes at once, while the rpm follows only as time is simulated.
  engine.getPointerToAirscrew()->getPitch().m_dControl = 0.5;
  EXPECT_DOUBLE_EQ(engine.getGovernedRPM(), 1800.0);
  fly(*plane, 1.0);
  // The gap starts at 3000 - 1800 = 1200 rpm. After one time constant a share of exp(-1), about
  // 0.37, is left, so the engine turns at about 2241 rpm.
  EXPECT_NEAR((engine.getRPM() - 1800.0) / 1200.0, std::exp(-1.0), 0.01) << "one time constant";
  fly(*plane, 4.0);
  // Five seconds have passed since the change, and exp(-5) of 1200 is about 8 rpm, inside the 12
  // allowed.
  EXPECT_NEAR(engine.getRPM(), 1800.0, 1200.0 * 0.01) << "five time constants";
  // The argument picks the unit: 0 gives radians per second, 1 gives revolutions per minute.
  EXPECT_NEAR(engine.getRPM(1), engine.getRPM(0) * 60.0 / g_Pi2, 1e-9);
}

TEST_F(EngineTest, CounterRotatingAirscrewsKeepTheirSignAndAdvanceTheirPhase)
{
  // The twin's airscrews turn against each other; gear ratio 0.5, three blades.
  auto plane = make("twin_a");
  placeLevel(*plane, 2000.0, 110.0);
  fly(*plane, 0.02);
  CAirscrew* left = plane->getPointerToAirscrew(1);
  CAirscrew* right = plane->getPointerToAirscrew(2);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_LT(left->getRPM(), 0.0);
  EXPECT_GT(right->getRPM(), 0.0);
  // Both engines run alike, so the two speeds differ in sign alone.
  EXPECT_DOUBLE_EQ(left->getRPM(), -right->getRPM());
  EXPECT_DOUBLE_EQ(std::abs(right->getRPM()), plane->getPointerToEngine(2)->getRPM() * 0.5);
  EXPECT_DOUBLE_EQ(right->calcPropArc(), right->getRPM() / g_RotationSpeedToRPM);

  right->setPhaseAngle(1.0);
  left->setPhaseAngle(1.0);
  // The angle in radians that the airscrew turns in one step, taking its speed as steady over that
  // step.
  const double turn = right->getRPM() / g_RotationSpeedToRPM * 0.02;
  plane->simulate(0.02);
  EXPECT_NEAR(right->getPhaseAngle(), std::fmod(1.0 + turn, g_Pi2), 1e-6);
  // The left airscrew turns backwards, and std::fmod keeps the sign of its first argument. The
  // eight added turns keep that argument positive without changing the angle: a turn of 2.5 gives
  // 1.0 - 2.5 = -1.5, which wraps to about 4.78.
  EXPECT_NEAR(left->getPhaseAngle(), std::fmod(1.0 - turn + 8.0 * g_Pi2, g_Pi2), 1e-6);
  // The setter wraps as well, so a negative angle reads back within one turn, here as about 5.78.
  right->setPhaseAngle(-0.5);
  EXPECT_NEAR(right->getPhaseAngle(), g_Pi2 - 0.5, 1e-12);
}

TEST_F(EngineTest, BlurBandsFollowTheBladePassingFrequency)
{
  // The first value is the flicker period in seconds, the rest are rpm bands at one, two, three
  // and four times a base speed. For the twin's three blades, 200 rpm pass 600 blades a minute,
  // one each 0.1 s, which is that period.
  const struct
  {
    const char* m_szClass;
    double m_Blur[5];
  } cases[] = {
    {"fighter_a", {0.1, 150.0, 300.0, 450.0, 600.0}},
    {"twin_a", {0.1, 200.0, 400.0, 600.0, 800.0}},
    {"biplane_a", {0.1, 300.0, 600.0, 900.0, 1200.0}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_szClass);
    auto plane = make(c.m_szClass);
    const SAirscrewBlurData* blur = plane->getPointerToAirscrew(1)->getAirscrewBlurData();
    ASSERT_NE(blur, nullptr);
    // Lines the fields up in the order of the table, so the index in a failure message names the
    // band.
    const double got[5] = {blur->m_dFlickerPeriod, blur->m_dSharpRPM, blur->m_dHalfBlurFromRPM, blur->m_dHalfBlurToRPM,
                           blur->m_dFullBlurRPM};
    for (int i = 0; i < 5; ++i)
      EXPECT_DOUBLE_EQ(got[i], c.m_Blur[i]) << i;
  }
}

TEST_F(EngineTest, EngineNumbersOutsideTheTypesAnswerTheNeutralValueWithAReport)
{
  auto plane = make("fighter_a");
  // The fighter has one engine and numbering starts at 1, so 0 is as wrong as 2. The method name
  // both selects the call to make and is the name expected in the report.
  const struct
  {
    int m_iEngine;
    const char* m_szMethod;
  } cases[] = {{0, "TVK::CAeroplane::getPointerToEngine"}, {2, "TVK::CAeroplane::getPointerToEngine"},
               {-1, "TVK::CAeroplane::getPointerToAirscrew"}, {5, "TVK::CAeroplane::getEngineThrottle"}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_iEngine);
    // Reports gather in one static store, so it is emptied before each call; the single report
    // found afterwards then belongs to that call.
    CDebugInfo::clearReports();
    const std::string method = c.m_szMethod;
    if (method == "TVK::CAeroplane::getPointerToEngine")
      EXPECT_EQ(plane->getPointerToEngine(c.m_iEngine), nullptr);
    else if (method == "TVK::CAeroplane::getPointerToAirscrew")
      EXPECT_EQ(plane->getPointerToAirscrew(c.m_iEngine), nullptr);
    else
      EXPECT_EQ(plane->getEngineThrottle(c.m_iEngine), 0.0);
    const auto reports = CDebugInfo::getReports();
    // Asserted, since the lines below read the first report.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].m_iLevel, RESULT_OUT_OF_RANGE);
    EXPECT_EQ(reports[0].m_sMethod, method);
    EXPECT_EQ(reports[0].m_sText, "The engine number " + std::to_string(c.m_iEngine) +
                                    " is out of range: [1...1]!\n\nAirplane model name: \"Fighter A\"");
  }
  // The counterpart: a valid number gives the engine and leaves no report.
  CDebugInfo::clearReports();
  EXPECT_NE(plane->getPointerToEngine(1), nullptr);
  EXPECT_TRUE(CDebugInfo::getReports().empty());
}

TEST_F(EngineTest, ARadiatorHoleDrainsTheWaterOverheatsAndStopsTheEngineAndRepairRestoresIt)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 2000.0, 130.0);
  // The pilot gets the altitude and speed of the placement. It acts only when stepped, so each
  // flight below steps it from the callback with the simulation's own 0.02 s.
  CAutopilot pilot(*plane, 0.0, 2000.0, 130.0);
  CEngine* engine = plane->getPointerToEngine(1);
  CCoolingSystem* water = engine->getPointerToCoolingSystem();
  ASSERT_NE(water, nullptr);
  fly(*plane, 5.0, [&](double) { pilot.step(0.02); });
  // Read before the damage, to show that the overheating below comes from the lost water.
  const double healthy = water->getWaterTemperature();
  EXPECT_NEAR(healthy, CCoolingSystem::NOMINAL_TEMPERATURE, 5.0) << "the automatic holds the nominal";
  EXPECT_DOUBLE_EQ(engine->getEfficiency(), 1.0);

  // The leak is a rate: 60 kg at 2 kg/s last 30 s, just the time flown next.
  water->hitHole(2.0);
  fly(*plane, 30.0, [&](double) { pilot.step(0.02); });
  EXPECT_DOUBLE_EQ(water->getWater(), 0.0) << "60 kg at 2 kg/s";
  EXPECT_DOUBLE_EQ(water->getWaterLeak(), 0.0) << "an empty radiator leaks no more";
  // The starting values lie outside what is looked for: -1 means not stopped yet, and the two
  // extremes give way to the first readings that pass them.
  double stoppedAt = -1.0, hottest = 0.0, lowest = 1.0;
  fly(*plane, 240.0, [&](double t)
      {
        pilot.step(0.02);
        hottest = std::max(hottest, water->getWaterTemperature());
        lowest = std::min(lowest, engine->getEfficiency());
        // Keeps the first moment the engine is found stopped; later steps leave it alone.
        if (stoppedAt < 0.0 && !engine->getState())
          stoppedAt = t;
      });
  EXPECT_GT(hottest, water->getMaxTemperature());
  EXPECT_DOUBLE_EQ(lowest, 0.0);
  EXPECT_GT(stoppedAt, 0.0) << "the engine seized";
  // The unit calls this a failure because the engine stopped by itself; a stop by command leaves
  // the flag clear.
  EXPECT_TRUE(engine->getPointerToAECS()->isEngineFailure());
  EXPECT_TRUE(engine->isNeedToRepair());
  EXPECT_TRUE(water->isNeedToRepair());

  // The ground crew's repair, then a start in the air.
  water->repair(1.0);
  // The cooling system and the engine keep damage of their own, so each needs its own repair. The
  // one for the water also refills it to capacity.
  engine->repair(1.0);
  EXPECT_FALSE(water->isNeedToRepair());
  EXPECT_FALSE(engine->isNeedToRepair());
  EXPECT_DOUBLE_EQ(water->getWater(), water->getCapacity());
  engine->startEngine();
  // 15 s are longer than the fighter's 12 s cold start, so the unit must be idle again by the end.
  fly(*plane, 15.0, [&](double) { pilot.step(0.02); });
  EXPECT_TRUE(engine->getState());
  EXPECT_EQ(engine->getPointerToAECS()->getStartMode(), 0u);
  EXPECT_DOUBLE_EQ(engine->getEfficiency(), 1.0);
}

TEST_F(EngineTest, WithoutOilTheEngineWearsOutInItsCriticalMode)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 2000.0, 130.0);
  CEngine* engine = plane->getPointerToEngine(1);
  COilSystem* oil = engine->getPointerToOilSystem();
  ASSERT_NE(oil, nullptr);
  oil->hitHole(5.0, false);
  fly(*plane, 10.0);
  EXPECT_DOUBLE_EQ(oil->getOil(), 0.0);
  // The critical mode is a set of bits, so the test looks at the oil bit alone and lets others be
  // set beside it.
  EXPECT_TRUE(engine->getCriticalMode() & CRITICAL_MODE_NO_OIL);
  // A lower bound, which leaves room for other causes that speed up the wear.
  EXPECT_GE(engine->getDamageTimeFactor(), CEngine::DRY_OIL_FACTOR);
  // Dry running shortens the wear time by the factor, so this flight would use up a whole engine
  // even without the wear from the 10 s before.
  fly(*plane, CEngine::WEAR_TIME / CEngine::DRY_OIL_FACTOR + 1.0);
  EXPECT_FALSE(engine->getState());
  EXPECT_EQ(engine->getEfficiency(), 0.0);
  // The stopped engine is still turned by the airstream, so a positive airscrew speed does not
  // mean that it runs.
  EXPECT_GT(plane->getPointerToAirscrew(1)->getRPM(), 0.0) << "the airscrew windmills";
}

TEST_F(EngineTest, TheSmokeThickensAsTheEngineLosesItsHealth)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 2000.0, 130.0);
  CEngine* engine = plane->getPointerToEngine(1);
  // The hits add up on one engine: 0.3 and then 0.4 make 0.7, and the smoke equals that sum. It
  // stays short of the 0.75 that would light a fire.
  const struct
  {
    double m_dDamage;
    double m_dSmoke;
    bool m_bHeavy;
  } cases[] = {{0.0, 0.0, false}, {0.3, 0.3, false}, {0.4, 0.7, true}};
  for (const auto& c : cases)
  {
    engine->hitDirect(c.m_dDamage);
    fly(*plane, 0.02);
    EXPECT_NEAR(engine->getSmoke(), c.m_dSmoke, 1e-9);
    EXPECT_EQ(engine->getSmoke() > 0.5, c.m_bHeavy);
    // The vibration grows with both the damage and the speed: smoke 0.7 at half the maximum 3000
    // rpm gives 0.35.
    EXPECT_NEAR(engine->getVibrationAmplitude(), c.m_dSmoke * engine->getRPM() / 3000.0, 1e-9);
  }
}

// The hit that leaves the engine a quarter of its life or less sets it on fire; hits on an engine
// already that low do not light it again once the fire is out.
TEST_F(EngineTest, TheHitThatTakesTheEngineToAQuarterOfItsLifeSetsItOnFire)
{
  auto plane = make("fighter_a");
  CEngine* engine = plane->getPointerToEngine(1);
  // The amounts are binary fractions, so the lives 0.5, 0.375, 0.25 and 0.125 come out exact and
  // can be compared for equality.
  engine->hitDirect(0.5);
  engine->hitExplosion(1, 0.125);
  EXPECT_EQ(engine->getDamageModel().getLife(), 0.375);
  EXPECT_EQ(engine->getDamageModel().getFire(), 0.0);
  // This hit takes the life from 0.375 to 0.25. Reaching the limit is enough; the life need not
  // fall below it.
  engine->hitExplosion(1, 0.125);
  EXPECT_EQ(engine->getDamageModel().getLife(), CEngine::FIRE_LIFE);
  EXPECT_EQ(engine->getDamageModel().getFire(), 1.0);
  // The fire is put out by hand, so the next hit starts from a life already at the limit and must
  // leave the fire at zero.
  engine->getDamageModel().setFire(0.0);
  engine->hitDirect(0.125);
  EXPECT_EQ(engine->getDamageModel().getFire(), 0.0);
  EXPECT_EQ(engine->getDamageModel().getLife(), 0.125);
}

TEST_F(EngineTest, TheWaterBoilsEarlierHigherUp)
{
  // The pressures are those of the standard atmosphere at sea level and at about 5000 and 10000 m.
  // Between the first and the last the boiling point drops by some 23.5 K, so less heat is needed
  // for the water to boil high up.
  const struct
  {
    double m_dPressure;
    double m_dKelvin;
  } cases[] = {{101325.0, 380.68}, {54020.0, 367.89}, {26436.0, 357.20}};
  for (const auto& c : cases)
    EXPECT_NEAR(CCoolingSystem::calcBoilingPoint(c.m_dPressure), c.m_dKelvin, 0.05) << c.m_dPressure;
}
} // namespace

namespace
{
TEST_F(EngineTest, EachTypeHasTheLeversOfItsEngines)
{
  // Throttle, altitude throttle, mixture, turbo, pitch, in and out cowl, oil and water radiators.
  const struct
  {
    // Each row is indexed by the axis number, so its flags must keep the order of the engine axes.
    const char* m_szClass;
    bool m_Has[ENGINE_AXES_COUNT];
  } cases[] = {
    {"fighter_a", {true, false, true, false, true, true, true, true, true}},
    {"bomber_a", {true, false, true, false, true, true, true, true, false}},
    {"biplane_a", {true, false, true, false, false, true, true, true, false}},
    {"drone_a", {true, false, false, false, false, false, false, false, false}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_szClass);
    auto plane = make(c.m_szClass);
    const CEngine& engine = *plane->getPointerToEngine(1);
    for (int axis = 0; axis < ENGINE_AXES_COUNT; ++axis)
    {
      EXPECT_EQ(CEngineLevers::hasAxis(engine, axis), c.m_Has[axis]) << axis;
      EXPECT_EQ(CEngineLevers::getLimitMin(engine, axis), 0.0);
      // A lever the engine lacks reports an empty range from 0 to 0, while a present one runs from
      // 0 to 1.
      EXPECT_EQ(CEngineLevers::getLimitMax(engine, axis), c.m_Has[axis] ? 1.0 : 0.0) << axis;
    }
  }
}

TEST_F(EngineTest, LeversMoveTheEngineAndTheEngineReSetsTheLeversItMovesItself)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 2000.0, 130.0);
  CEngine& engine = *plane->getPointerToEngine(1);
  // Taking the mark also clears it: the first call reports that the engine moved the lever, the
  // second finds nothing. This loop thereby also clears the marks left by the placement before the
  // rest of the test.
  for (int axis = 0; axis < ENGINE_AXES_COUNT; ++axis)
  {
    EXPECT_TRUE(engine.takeAxisReSet(axis)) << "placement moved every lever " << axis;
    EXPECT_FALSE(engine.takeAxisReSet(axis)) << "once";
  }
  EXPECT_FALSE(engine.takeAxisReSet(-1));
  EXPECT_FALSE(engine.takeAxisReSet(ENGINE_AXES_COUNT));

  // A setting outside the range is accepted and limited, so 2.0 becomes 1.0 and -1.0 becomes 0.0;
  // the call still answers true.
  const struct
  {
    int m_iAxis;
    double m_dSet;
    double m_dControl;
  } cases[] = {{ENGINE_AXIS_THROTTLE, 0.7, 0.7}, {ENGINE_AXIS_THROTTLE, 2.0, 1.0}, {ENGINE_AXIS_MIXTURE, 0.6, 0.6},
               {ENGINE_AXIS_PROP_PITCH, -1.0, 0.0}, {ENGINE_AXIS_OUT_COWL_SHUTTER, 0.25, 0.25}};
  for (const auto& c : cases)
  {
    EXPECT_TRUE(CEngineLevers::setSignal(engine, c.m_iAxis, c.m_dSet));
    EXPECT_DOUBLE_EQ(CEngineLevers::getControl(engine, c.m_iAxis), c.m_dControl) << c.m_iAxis;
  }
  // Refused outright, unlike a value out of range: a lever the fighter does not have, and a
  // setting that is not a number.
  EXPECT_FALSE(CEngineLevers::setSignal(engine, ENGINE_AXIS_TURBO_SUPERCHARGER, 0.5));
  EXPECT_FALSE(CEngineLevers::setSignal(engine, ENGINE_AXIS_THROTTLE, NAN));
  EXPECT_EQ(CEngineLevers::getControl(engine, ENGINE_AXIS_TURBO_SUPERCHARGER), 0.0);

  // The automatic keeps the water radiator and moves its lever each step; by hand the lever holds.
  CCoolingSystem& water = *engine.getPointerToCoolingSystem();
  const double automatic = water.getShutterControl();
  EXPECT_TRUE(CEngineLevers::setSignal(engine, ENGINE_AXIS_WATER_RADIATOR, 0.9));
  // The signal is accepted but does not move the control while the automatic has charge of it.
  EXPECT_DOUBLE_EQ(water.getShutterControl(), automatic);
  fly(*plane, 0.02);
  // Taking the mark here also clears it, so the later check in manual mode sees only what happens
  // after the switch.
  EXPECT_TRUE(engine.takeAxisReSet(ENGINE_AXIS_WATER_RADIATOR));
  water.setInbuiltAutomaticRadiatorManualMode(true);
  EXPECT_TRUE(CEngineLevers::setSignal(engine, ENGINE_AXIS_WATER_RADIATOR, 0.9));
  fly(*plane, 0.02);
  EXPECT_DOUBLE_EQ(water.getShutterControl(), 0.9);
  EXPECT_FALSE(engine.takeAxisReSet(ENGINE_AXIS_WATER_RADIATOR));
  // The lever moves at once but the shutter needs time to follow, hence the ten seconds.
  fly(*plane, 10.0);
  EXPECT_NEAR(water.getShutter(), 0.9, 1e-9) << "the shutter follows its lever";

  // This is the engine's own way to move a lever: it changes the throttle and leaves a mark, so
  // the lever outside can be brought into line. An axis the type lacks is refused.
  EXPECT_TRUE(engine.reSetEngineAxisCommand(ENGINE_AXIS_THROTTLE, 0.4));
  EXPECT_DOUBLE_EQ(engine.getThrottle(), 0.4);
  EXPECT_TRUE(engine.takeAxisReSet(ENGINE_AXIS_THROTTLE));
  EXPECT_FALSE(engine.reSetEngineAxisCommand(ENGINE_AXIS_ALTITUDE_THROTTLE, 0.4));
}
} // namespace

namespace
{
TEST_F(EngineTest, ACrewWarmsAColdEngineForTakeOff)
{
  auto plane = make("fighter_a");
  const double at[3] = {0.0, 1.6, 0.0};
  ASSERT_EQ(plane->setOnTheGround(at, 0.0, 12.0 * g_DegToRad, 0), RESULT_OK);
  CEngine& engine = *plane->getPointerToEngine(1);
  COilSystem& oil = *engine.getPointerToOilSystem();
  CCoolingSystem& water = *engine.getPointerToCoolingSystem();
  SAirState air;
  // Read after the placement, at the aeroplane's own height, since this air gives the cold
  // temperature that all the shares below are measured from.
  CAtmosphere::calcStandardAirState(position(*plane).y, air);
  const double cold = air.m_dTemperature;
  EXPECT_DOUBLE_EQ(oil.getOilTemperature(), cold) << "cold: the air's temperature";
  EXPECT_TRUE(oil.isNeedToWarming());
  EXPECT_TRUE(water.isNeedToWarming());
  const double half = cold + 0.5 * (CEngineFluidSystem::READY_TEMPERATURE - cold);
  // The cases run one after another on the same oil. The first warms it halfway to ready, the
  // invalid shares NAN and -1.0 must leave it there, and 1.0 brings it to ready.
  const struct
  {
    double m_dShare;
    double m_dKelvin;
  } cases[] = {{0.5, half}, {NAN, half}, {-1.0, half}, {1.0, CEngineFluidSystem::READY_TEMPERATURE}};
  for (const auto& c : cases)
  {
    oil.warming(c.m_dShare);
    EXPECT_DOUBLE_EQ(oil.getOilTemperature(), c.m_dKelvin) << c.m_dShare;
  }
  EXPECT_FALSE(oil.isNeedToWarming());
  // Oil and water are warmed separately, so ready oil says nothing about the water.
  EXPECT_TRUE(water.isNeedToWarming());
  water.warming(1.0);
  EXPECT_FALSE(water.isNeedToWarming());

  // Placed hot, the engine takes the short start; placed running it is warm already.
  ASSERT_EQ(plane->setOnTheGround(at, 0.0, 12.0 * g_DegToRad, 1), RESULT_OK);
  EXPECT_FALSE(oil.isNeedToWarming());
  // The hot placement replaces the cold state on the same aeroplane without any warming by the
  // crew.
  EXPECT_GE(engine.getEngineTemperature(), CEngineFluidSystem::READY_TEMPERATURE);
}

TEST_F(EngineTest, AWarmedEngineStandingStillCoolsSlowlyAndAsksForWarmingOnlyWellBelowReady)
{
  SEngineAir air;
  const double ambient = air.m_dTemperature, ready = CEngineFluidSystem::READY_TEMPERATURE;
  COilSystem oil(10.0);
  oil.setTemperature(ambient);
  ASSERT_TRUE(oil.isNeedToWarming());
  oil.warming(1.0);
  ASSERT_EQ(oil.getOilTemperature(), ready);
  ASSERT_FALSE(oil.isNeedToWarming());
  // Stopped, the oil nears the air with 60 times its running time constant.
  const double standing = COilSystem::TIME_CONSTANT * CEngineFluidSystem::STANDING_SLOWDOWN;
  // Solves the exponential cooling for the time at which the temperature has dropped from ready by
  // the hysteresis: the time constant times the logarithm of the starting gap to the air over the
  // gap left then.
  const double hold =
    standing * std::log((ready - ambient) / (ready - CEngineFluidSystem::WARM_HYSTERESIS - ambient));
  // Zero power stands for the stopped engine. At 0.9 of the time the oil is below ready but within
  // the hysteresis; the further 0.2 below make 1.1 and carry it past. One long step serves,
  // because the result follows the exponential exactly.
  oil.simulate(0.0, air, 0.9 * hold);
  EXPECT_NEAR(oil.getOilTemperature(), ambient + (ready - ambient) * std::exp(-0.9 * hold / standing), 1e-9);
  EXPECT_LT(oil.getOilTemperature(), ready);
  EXPECT_FALSE(oil.isNeedToWarming()) << "still warm within the hysteresis";
  oil.simulate(0.0, air, 0.2 * hold);
  EXPECT_TRUE(oil.isNeedToWarming()) << "cooled past the hysteresis";
  oil.warming(1.0);
  EXPECT_FALSE(oil.isNeedToWarming());

  // Stopped in an airstream it cools faster: at its own pace from 80 m/s on, halfway at 40 m/s.
  const struct
  {
    double m_dAirspeed;
    double m_dTimeConstant;
  } streams[] = {{80.0, COilSystem::TIME_CONSTANT},
                 {130.0, COilSystem::TIME_CONSTANT},
                 {40.0, COilSystem::TIME_CONSTANT * (1.0 + 0.5 * (CEngineFluidSystem::STANDING_SLOWDOWN - 1.0))}};
  for (const auto& c : streams)
  {
    // A new oil system for each airspeed, so each cooling starts from ready.
    COilSystem flying(10.0);
    flying.setTemperature(ready);
    SEngineAir stream;
    stream.m_dAirspeed = c.m_dAirspeed;
    flying.simulate(0.0, stream, 30.0);
    EXPECT_NEAR(flying.getOilTemperature(), ambient + (ready - ambient) * std::exp(-30.0 / c.m_dTimeConstant), 1e-9)
      << c.m_dAirspeed;
  }

  // Running, the oil keeps its own time constant toward its balance (shutter shut by the
  // automatic, still air: a quarter of the cooling at half the flow).
  COilSystem running(10.0);
  running.setTemperature(ambient);
  // A single step of one time constant at full power closes about 63 percent of the gap from the
  // air's temperature to the balance.
  running.simulate(1.0, air, COilSystem::TIME_CONSTANT);
  // The cooling left is 0.25 * 0.5 = 0.125, so the rise is 0.625 / 0.125 = 5 times the nominal
  // one.
  const double balance = ambient + COilSystem::NOMINAL_RISE * 0.625 / (0.25 * 0.5);
  EXPECT_NEAR(running.getOilTemperature(), balance + (ambient - balance) * std::exp(-1.0), 1e-9);
}

TEST_F(EngineTest, AStoppedEngineHoldsItsAirscrewInABreezeAndLetsItWindmillInFlight)
{
  auto plane = make("fighter_a");
  const CAirscrew& screw = *plane->getPointerToAirscrew(1);
  // Engine rpm for each m/s of airspeed when the airscrew turns freely: speed over advance ratio
  // and diameter gives the turns per second, 60 makes them minutes, and the gear ratio leads from
  // the airscrew back to the engine.
  const double windmillPerSpeed = 60.0 / (CAirscrew::WINDMILL_ADVANCE_RATIO * screw.getDiameter() * screw.getGearRatio());
  // The free speed is reduced by the breakaway pressure's share of the dynamic pressure, and the
  // result is zero where the air cannot overcome it. At 20 m/s the air gives 0.5 * 1.225 * 400 =
  // 245 Pa and the airscrew still stands; at 100 m/s it gives 6125 Pa. The last row has no density
  // and so no pressure, whatever the speed.
  const struct
  {
    double m_dAirspeed;
    double m_dDensity;
    double m_dRPM;
  } cases[] = {
    {2.0, 1.225, 0.0},
    {10.0, 1.225, 0.0},
    {20.0, 1.225, 0.0},
    {100.0, 1.225, 100.0 * windmillPerSpeed * (1.0 - CAirscrew::BREAKAWAY_PRESSURE / (0.5 * 1.225 * 100.0 * 100.0))},
    {130.0, 1.0066, 130.0 * windmillPerSpeed * (1.0 - CAirscrew::BREAKAWAY_PRESSURE / (0.5 * 1.0066 * 130.0 * 130.0))},
    {100.0, 0.0, 0.0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(screw.calcStoppedEngineRPM(c.m_dAirspeed, c.m_dDensity), c.m_dRPM, 1e-9) << c.m_dAirspeed;
  // In fast flight the breakaway costs less than 5 percent of the free windmilling speed.
  EXPECT_GT(screw.calcStoppedEngineRPM(100.0, 1.225), 0.95 * screw.calcWindmillEngineRPM(100.0));

  // Parked cold in the example's 2 m/s breeze and in a 10 m/s wind, the airscrew stays still.
  for (const double wind : {2.0, 10.0})
  {
    // Declared before the aeroplane that is given its address, so it is destroyed after it. It is
    // also set before the placement, so the aeroplane stands in the wind from the first step.
    TTestAir breeze(CVector3D(wind, 0.0, 0.0));
    auto parked = make("fighter_a");
    parked->setAtmosphere(&breeze);
    const double at[3] = {0.0, 1.6, 0.0};
    ASSERT_EQ(parked->setOnTheGround(at, 0.0, 12.0 * g_DegToRad, 0), RESULT_OK);
    fly(*parked, 10.0);
    // Exactly zero and not merely slow: the screw must be held, not creep.
    EXPECT_EQ(parked->getPointerToAirscrew(1)->getRPM(), 0.0) << wind;
    EXPECT_EQ(parked->getPointerToEngine(1)->getRPM(1), 0.0) << wind;
  }
}

TEST_F(EngineTest, AFeatheredAirscrewGivesNoThrustAndStopsWithItsEngine)
{
  auto plane = make("twin_a");
  placeLevel(*plane, 2000.0, 110.0);
  CEngine& engine = *plane->getPointerToEngine(2);
  CAirscrew& screw = *engine.getPointerToAirscrew();
  // Taken first, to show that the same power and speed give thrust until the airscrew is
  // feathered.
  EXPECT_GT(screw.calcThrust(500000.0, 110.0, 1.0), 0.0);
  engine.stopEngine();
  screw.getPitch().m_bFeathered = true;
  fly(*plane, 10.0);
  EXPECT_FALSE(engine.getState());
  EXPECT_EQ(screw.calcThrust(500000.0, 110.0, 1.0), 0.0);
  // The limit is on the magnitude, because the sign depends on the direction of turning, and a
  // slow rest of rotation is allowed.
  EXPECT_LT(std::abs(screw.getRPM()), 5.0) << "feathered, it stops";
  // Feathered, the blades stand 0.05 rad short of a right angle, at about 87 degrees.
  EXPECT_NEAR(screw.getPitch().m_dBladeAngle, g_Pi05 - 0.05, 1e-12);

  // By hand the pitch switch moves the governor's setting at its rate.
  CAirscrew& other = *plane->getPointerToAirscrew(1);
  other.getPitch().m_iMode = PROP_PITCH_MODE_MANUAL;
  // The switch gives a direction and not a position. Held at -1 for 2 s it lowers the setting from
  // 1.0 by twice the rate.
  other.getPitch().m_iDirectControl = -1;
  fly(*plane, 2.0);
  EXPECT_NEAR(other.getPitch().m_dControl, 1.0 - 2.0 * CAirscrew::DIRECT_CONTROL_RATE, 1e-9);

  // A strike costs the airscrew its share; a broken one gives nothing.
  other.collisionDamage(0.25);
  EXPECT_DOUBLE_EQ(other.getDamageModel().getLife(), 0.75);
  // Thrust is power times efficiency over airspeed, scaled by the life left: 500000 / 110 is about
  // 4545 N, of which 0.75 times the efficiency remains.
  EXPECT_NEAR(other.calcThrust(500000.0, 110.0, 1.0), 0.75 * other.calcEfficiency(110.0) * 500000.0 / 110.0, 1e-6);
  other.damageProp();
  EXPECT_TRUE(other.isBroken());
  EXPECT_EQ(other.calcThrust(500000.0, 110.0, 1.0), 0.0);
}
} // namespace

namespace
{
TEST_F(EngineTest, MagnetosAndTheBlipSwitchShapeThePowerAndTheIgnitionSwitchStopsTheEngine)
{
  auto plane = make("biplane_a");
  placeLevel(*plane, 500.0, 40.0);
  plane->setControl(CONTROL_THROTTLE, 1.0);
  CPistonEngine& engine = piston(*plane);
  fly(*plane, 0.02);
  // Taken with both magnetos on and the blip switch released; the shares below are measured
  // against it.
  const double full = engine.getPower();
  EXPECT_GT(full, 0.0);
  EXPECT_EQ(engine.getIgnitionMode(), IGNITION_BOTH);
  // The cases share one engine and their order counts. The blip case is followed by a plain one to
  // show that the full power returns, and the ignition goes off last because that stops the
  // engine.
  const struct
  {
    int m_iMode;
    bool m_bBlip;
    double m_dShare;
    bool m_bRunning;
  } cases[] = {{IGNITION_LEFT, false, CPistonEngine::SINGLE_MAGNETO, true}, {IGNITION_RIGHT, false, CPistonEngine::SINGLE_MAGNETO, true},
               {IGNITION_BOTH, true, 0.0, true}, {IGNITION_BOTH, false, 1.0, true}, {IGNITION_OFF, false, 0.0, false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_iMode);
    engine.setIgnitionMode(c.m_iMode);
    engine.setBlip(c.m_bBlip);
    // One step is enough for the switches to act, and so short that speed and air hardly change;
    // the tolerance of a thousandth covers that drift.
    fly(*plane, 0.02);
    EXPECT_NEAR(engine.getPower(), full * c.m_dShare, 1e-3 * full);
    // The blip switch takes all the power while the engine still counts as running; the ignition
    // switch takes the power and ends the running too.
    EXPECT_EQ(engine.getState(), c.m_bRunning);
  }
  EXPECT_FALSE(engine.getPointerToAECS()->isEngineFailure()) << "switched off, not broken";
}
} // namespace
