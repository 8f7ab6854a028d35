// The fuel, oxygen and injection systems, the sirens, the synchroniser and the jet engines through
// the real aeroplane.
#include "tests/interfaces/flightmodel/FlightFixture.h"

#include "interfaces/flightmodel/Airscrew.h"
#include "interfaces/flightmodel/PistonEngine.h"
#include "interfaces/flightmodel/PulseJetEngine.h"
#include "interfaces/flightmodel/Synchronizer.h"
#include "interfaces/flightmodel/TurboJetEngine.h"
#include "tests/interfaces/common/TempDir.h"

#include <cmath>
#include <fstream>
#include <sstream>

using namespace flighttest;

namespace
{
class AircraftSystemsTest : public FlightFixture
{
};

TEST_F(AircraftSystemsTest, TheFuelStaysWithinNothingAndTheTanksCapacity)
{
  auto plane = make("fighter_a");
  CFuelSystem* fuel = plane->getPointerToFuelSystem();
  EXPECT_DOUBLE_EQ(fuel->getFuelSystemCapacity(), 732.0);
  EXPECT_DOUBLE_EQ(fuel->getFuel(), 732.0);
  // The rows build on each other. Values outside the range are clamped and still count as OK,
  // while NaN is refused, so its 732 is the fuel kept from the row before.
  const struct
  {
    double m_dSet;
    double m_dFuel;
    RESULT m_iResult;
  } cases[] = {{300.0, 300.0, RESULT_OK}, {-5.0, 0.0, RESULT_OK}, {1e9, 732.0, RESULT_OK}, {NAN, 732.0, RESULT_BAD_INPUT}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_dSet);
    EXPECT_EQ(fuel->setFuel(c.m_dSet, false), c.m_iResult);
    EXPECT_DOUBLE_EQ(fuel->getFuel(), c.m_dFuel);
  }
  // Tanks share the fuel by their capacity.
  fuel->setFuel(366.0, false);
  // 366 is half of 732, so each tank is half full: 116 in tank 0 stands for a capacity of 232, and
  // 125 in tank 1 for 250.
  EXPECT_DOUBLE_EQ(fuel->getTankFuel(0), 116.0);
  EXPECT_DOUBLE_EQ(fuel->getTankFuel(1), 125.0);
  // An index without a tank reads as empty.
  EXPECT_DOUBLE_EQ(fuel->getTankFuel(9), 0.0);

  CDebugInfo::clearReports();
  // A negative use would add fuel. It is refused and returns 0, so the caller books nothing as
  // burnt.
  EXPECT_EQ(fuel->consume(-1.0), 0.0);
  EXPECT_DOUBLE_EQ(fuel->getFuel(), 366.0);
  ASSERT_EQ(CDebugInfo::getReports().size(), 1u);
  EXPECT_EQ(CDebugInfo::getReports()[0].m_sText, "A negative fuel use -1.000000 was refused!");
  // consume returns what was really taken, here 366 of the 500 asked for. A caller can tell from
  // it that the fuel ran out.
  EXPECT_DOUBLE_EQ(fuel->consume(500.0), 366.0) << "no more than there is";
  EXPECT_DOUBLE_EQ(fuel->getFuel(), 0.0);
}

TEST_F(AircraftSystemsTest, ALeakStopsWhenTheTanksAreEmptyAndTheEngineStopsWithoutFuel)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 2000.0, 130.0);
  CFuelSystem* fuel = plane->getPointerToFuelSystem();
  CEngine* engine = plane->getPointerToEngine(1);
  fuel->setFuel(20.0, false);
  fuel->hitHole(1.0);
  // Neither a negative nor a NaN hole may touch the leak, so it stays at the 1.0 of the first hit.
  fuel->hitHole(-3.0);
  fuel->hitHole(NAN);
  EXPECT_DOUBLE_EQ(fuel->getFuelLeak(), 1.0);
  EXPECT_TRUE(fuel->isNeedToRepair());
  const double running = engine->getRPM();
  double emptyAt = -1.0;
  // A leak of 1.0 per second empties 20.0 in 20 s at the latest. The engine burns some as well, so
  // the tanks run dry a little earlier.
  fly(*plane, 20.0, [&](double t)
      {
        EXPECT_GE(fuel->getFuel(), 0.0);
        // Keeps only the first moment without fuel, as the callback goes on running until the
        // flight ends.
        if (emptyAt < 0.0 && fuel->getFuel() <= 0.0)
          emptyAt = t;
      });
  EXPECT_GT(emptyAt, 0.0);
  EXPECT_LT(emptyAt, 20.0);
  EXPECT_DOUBLE_EQ(fuel->getFuel(), 0.0);
  EXPECT_DOUBLE_EQ(fuel->getFuelLeak(), 0.0) << "nothing left to leak";
  EXPECT_FALSE(engine->getState());
  EXPECT_FALSE(engine->getPointerToAECS()->isEngineFailure()) << "out of fuel, not broken";
  fly(*plane, 5.0);
  EXPECT_LT(engine->getRPM(), 0.8 * running) << "the airscrew windmills down";
  EXPECT_GT(plane->getPointerToAirscrew(1)->getRPM(), 0.0);
  // No shaft power: the windmilling airscrew drags.
  const double disc = 0.25 * g_Pi * std::pow(plane->getData().m_Airscrews[0].m_dDiameter, 2);
  // The thrust is negative: the drag constant times the dynamic pressure at 130 m/s and density
  // 1.0, times the disc area.
  EXPECT_DOUBLE_EQ(engine->calcThrust(130.0, 1.0), -CAirscrew::WINDMILL_DRAG * 0.5 * 130.0 * 130.0 * disc);

  fuel->repair(1.0);
  EXPECT_FALSE(fuel->isNeedToRepair());
}

TEST_F(AircraftSystemsTest, TheEnginesBurnFuelByTheirPowerUnlessItIsUnlimited)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 2000.0, 130.0);
  plane->setControl(CONTROL_THROTTLE, 1.0);
  CFuelSystem* fuel = plane->getPointerToFuelSystem();
  const double before = fuel->getFuel();
  fly(*plane, 10.0);
  // 0.30 kg/kWh of 1111 kW and the idle's share: about 0.1 kg/s.
  const double flow = 0.30 * (1111.0 + 0.25 * 0.2 * 1111.0) / 3600.0;
  EXPECT_NEAR(before - fuel->getFuel(), 10.0 * flow, 0.02 * 10.0 * flow);
  EXPECT_NEAR(plane->getPointerToEngine(1)->getFuelFlow(), flow, 1e-9);
  fuel->setUnlimitedFuel(true);
  const double kept = fuel->getFuel();
  fly(*plane, 2.0);
  EXPECT_DOUBLE_EQ(fuel->getFuel(), kept);
  // Unlimited fuel is still on here. The selector has to starve the engine all the same, because
  // unlimited fuel only stops the amount from falling.
  fuel->setFuelSelector(FUEL_SELECTOR_OFF);
  fly(*plane, 0.1);
  EXPECT_FALSE(plane->getPointerToEngine(1)->getState()) << "the selector shut the fuel off";
}

TEST_F(AircraftSystemsTest, DumpingIndicatorAndTankFires)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 2000.0, 130.0);
  CFuelSystem* fuel = plane->getPointerToFuelSystem();
  // Unlimited fuel takes the engine's burn out of the sum, so the loss after two seconds is the
  // dumping alone.
  fuel->setUnlimitedFuel(true);
  fuel->setFuelDump(true);
  fly(*plane, 2.0);
  EXPECT_NEAR(fuel->getFuel(), 732.0 - 2.0 * CFuelSystem::DUMP_RATE, 1e-6) << "dumping takes what unlimited fuel keeps";
  EXPECT_EQ(fuel->setFuelIndicator(1), RESULT_OK);
  EXPECT_DOUBLE_EQ(fuel->getFuelIndicatorValue(), fuel->getTankFuel(1));
  // This aircraft has tanks 0 to 2. A refused choice leaves the indicator on the tank chosen
  // before.
  EXPECT_EQ(fuel->setFuelIndicator(3), RESULT_OUT_OF_RANGE);
  EXPECT_EQ(fuel->getFuelIndicator(), 1);
  EXPECT_EQ(fuel->setTankFire(2, 2.0), RESULT_OK);
  // The fire's strength is clamped to 1.0, although 2.0 was asked for.
  EXPECT_DOUBLE_EQ(fuel->getTankFire(2), 1.0);
  EXPECT_EQ(fuel->setTankFire(-1, 0.5), RESULT_OUT_OF_RANGE);
  const double left = fuel->getFuel();
  // The explosion returns the fuel it used up and leaves the tanks empty.
  EXPECT_DOUBLE_EQ(fuel->explosion(), left);
  EXPECT_DOUBLE_EQ(fuel->getFuel(), 0.0);
}

TEST_F(AircraftSystemsTest, OxygenFlowsWithTheValveHighUpAndTheBottleRunsLow)
{
  auto plane = make("fighter_a");
  EXPECT_EQ(make("biplane_a")->getPointerToOxygenSystem(), nullptr) << "no oxygen in a WWI aircraft";
  placeLevel(*plane, 8000.0, 160.0);
  COxygenSystem* oxygen = plane->getPointerToOxygenSystem();
  ASSERT_NE(oxygen, nullptr);
  fly(*plane, 0.1);
  EXPECT_DOUBLE_EQ(oxygen->getOxygenFlow(), 0.0) << "valve shut";
  oxygen->setOxygenValve(1.0);
  fly(*plane, 0.1);
  // Demand starts at 2000 m and grows by height: at 8000 m it is 6000 / 8000 = 0.75 of the full
  // flow. The height is read after the flight, since the aircraft may have drifted from where it
  // was placed.
  const double demand = (position(*plane).y - 2000.0) / 8000.0;
  EXPECT_NEAR(oxygen->getOxygenFlow(), COxygenSystem::FULL_FLOW * demand, 0.05);
  EXPECT_TRUE(oxygen->isOxygenSupplied());
  EXPECT_FALSE(oxygen->isOxygenPressureLow());
  oxygen->getDamageModel().damage(0.5);
  EXPECT_TRUE(oxygen->isNeedToRepair());
  // Five minutes with the valve open bring the pressure down to the warning.
  fly(*plane, 300.0);
  EXPECT_TRUE(oxygen->isOxygenPressureLow());
  // A full repair also refills the bottle, so the pressure is back at 1.0.
  oxygen->repair(1.0);
  EXPECT_DOUBLE_EQ(oxygen->getOxygenPressure(), 1.0);
  EXPECT_FALSE(oxygen->isNeedToRepair());
}

TEST_F(AircraftSystemsTest, InjectionFeedsTheBoostAndADamagedSystemSpills)
{
  auto plane = make("twin_a");
  placeLevel(*plane, 2000.0, 110.0);
  plane->setControl(CONTROL_THROTTLE, 1.0);
  auto* engine = dynamic_cast<CPistonEngine*>(plane->getPointerToEngine(1));
  ASSERT_NE(engine, nullptr);
  CInjectionSystem* injection = engine->getPointerToInjectionSystem();
  ASSERT_NE(injection, nullptr);
  EXPECT_EQ(make("fighter_a")->getPointerToEngine(1)->getPointerToInjectionSystem(), nullptr);
  fly(*plane, 0.1);
  // Power without boost, taken at full throttle, serves as the yardstick for both the boosted and
  // the dry engine.
  const double plain = engine->getPower();
  engine->setBoostControl(true);
  fly(*plane, 1.0);
  // Boost adds a tenth to the power for as long as there is fluid to inject.
  EXPECT_NEAR(engine->getPower(), plain * 1.1, 1.0);
  EXPECT_NEAR(injection->getFluid(), 40.0 - 1.0 * CInjectionSystem::FLOW, 0.01);
  EXPECT_DOUBLE_EQ(injection->getFluidSpill(), 0.0);
  injection->getDamageModel().damage(1.0);
  // Damage causes a spill on top of the normal use. The spill drops to zero once the fluid is
  // gone, like the fuel leak with empty tanks.
  EXPECT_DOUBLE_EQ(injection->getFluidSpill(), CInjectionSystem::SPILL);
  fly(*plane, 150.0);
  EXPECT_DOUBLE_EQ(injection->getFluid(), 0.0);
  EXPECT_DOUBLE_EQ(injection->getFluidSpill(), 0.0);
  EXPECT_NEAR(engine->getPower(), plain, 0.05 * plain) << "no fluid, no boost";
}

TEST_F(AircraftSystemsTest, SirensTurnWithTheAirspeed)
{
  auto plane = make("bomber_a");
  EXPECT_EQ(make("fighter_a")->getPointerToImpeller(0), nullptr);
  // Sirens count from 0, unlike engines and airscrews, so 1 is the second siren and 2 does not
  // exist.
  ASSERT_NE(plane->getPointerToImpeller(1), nullptr);
  EXPECT_EQ(plane->getPointerToImpeller(2), nullptr);
  placeLevel(*plane, 2000.0, 100.0);
  fly(*plane, 10.0);
  CImpeller* siren = plane->getPointerToImpeller(0);
  // The airspeed divided by the circumference pi * 0.35 gives turns per second, and 60 makes it
  // RPM. At 100 m/s that is about 5460 before the slip factor. Ten seconds are flown first to let
  // the siren come up to speed.
  EXPECT_NEAR(siren->getRPM(), CImpeller::SLIP * speed(*plane) / (g_Pi * 0.35) * 60.0, 20.0);
  EXPECT_EQ(siren->getBladesCount(), 6);
  EXPECT_DOUBLE_EQ(siren->getLowerThreshold(), 1000.0);
  EXPECT_DOUBLE_EQ(siren->getUpperThreshold(), 2500.0);
}

TEST_F(AircraftSystemsTest, TheSynchroniserHoldsFireWhileABladeCoversTheMuzzle)
{
  auto plane = make("fighter_a");
  CAirscrew* screw = plane->getPointerToAirscrew(1);
  const CSynchronizer gun(screw, 0.3);
  // The gun fires past the angle 0.3. Blocked phases repeat after a quarter turn, as with four
  // blades: a blade 0.1 rad before the muzzle still blocks, one 0.2 rad past it no longer does,
  // and pi / 4 is the middle of the gap.
  const struct
  {
    double m_dPhase;
    bool m_bAllowed;
  } cases[] = {{0.3, false}, {0.3 + g_Pi05, false}, {0.3 + 0.2, true}, {0.3 + g_Pi05 - 0.1, false}, {0.3 + g_Pi / 4.0, true}};
  for (const auto& c : cases)
  {
    screw->setPhaseAngle(c.m_dPhase);
    EXPECT_EQ(gun.isShotAllowed(), c.m_bAllowed) << c.m_dPhase;
  }
  // Puts a blade back in front of the muzzle, so that only the loss of the blades can explain the
  // shot being allowed.
  screw->setPhaseAngle(0.3);
  screw->damageProp();
  EXPECT_TRUE(gun.isShotAllowed()) << "no blades left";
  // A gun without an airscrew has nothing to wait for.
  EXPECT_TRUE(CSynchronizer(nullptr, 0.0).isShotAllowed());
}

TEST_F(AircraftSystemsTest, APulseJetGivesItsRatedThrustByTheDensityRatioAndItsBeat)
{
  auto plane = make("drone_a");
  placeLevel(*plane, 1000.0, 150.0);
  auto* engine = dynamic_cast<CPulseJetEngine*>(plane->getPointerToEngine(1));
  ASSERT_NE(engine, nullptr);
  // A pulse jet has neither airscrew nor oil system. Code that goes through the engines of an
  // aircraft must expect null from both getters.
  EXPECT_EQ(engine->getPointerToAirscrew(), nullptr);
  EXPECT_EQ(engine->getPointerToOilSystem(), nullptr);
  plane->setControl(CONTROL_THROTTLE, 1.0);
  fly(*plane, 5.0);
  const double sigma = plane->getAirDensity() / g_AirDensity;
  // The rated 3300 N shrink with the air density. Near 1000 m the ratio is about 0.91, which
  // leaves about 3000 N.
  EXPECT_NEAR(engine->calcThrust(150.0, plane->getAirDensity()), 3300.0 * sigma, 5.0);
  EXPECT_NEAR(engine->getRPM(), CPulseJetEngine::FULL_BEAT_RPM, 1.0);
  EXPECT_NEAR(engine->getParameters().getAirConsumption(), 3300.0 * sigma / CPulseJetEngine::SPECIFIC_THRUST, 0.05);
}

// A fighter with a turbojet, written beside the shipped types into a scratch folder.
class TurboJetTest : public FlightFixture
{
protected:
  // The types are held by CAeroplane itself and not by the fixture. They are cleared after the
  // base set-up and before loading, so that fighter_a comes from the changed copy.
  void SetUp() override
  {
    FlightFixture::SetUp();
    CAeroplane::clearPlaneTypes();
    for (const char* name : {"PlaneTypes.txt", "fighter_a.txt", "bomber_a.txt", "twin_a.txt", "biplane_a.txt", "drone_a.txt"})
    {
      std::ifstream in(sourceFile(std::string("data/FlightModels/") + name));
      std::ostringstream text;
      text << in.rdbuf();
      std::string s = text.str();
      if (std::string(name) == "fighter_a.txt")
      {
        const std::string from = "Engine = 1, 0, \"piston\", 1111.0, 3000.0";
        // If the text is not found, find returns npos and replace throws std::out_of_range. A
        // change to this line in the data file therefore stops the test here instead of letting it
        // run on a piston engine.
        s.replace(s.find(from), from.size(), "Engine = 1, 0, \"jet\", 8.8, 9000.0");
        const std::string spec = "EngineSpec = 1, 5200, 1.0, 600,";
        // The 3000 set here is the idle speed that the test below expects. Full speed is the 9000
        // of the edit above, and its 8.8 is the rated thrust in kN.
        s.replace(s.find(spec), spec.size(), "EngineSpec = 1, 0, 1.0, 3000,");
      }
      m_Dir.write(std::string("FlightModels/") + name, s);
    }
    // Six files are copied but five types load, as PlaneTypes.txt is only the list that names the
    // others.
    ASSERT_EQ(CAeroplane::loadPlaneTypes(m_Dir.file("FlightModels/PlaneTypes.txt").c_str()), 5);
  }

  // Lives as long as the test, so the files stay in place until the test has ended.
  CTempDir m_Dir;
};

TEST_F(TurboJetTest, ThrustFollowsTheRPMAndASlammedThrottleStallsTheCompressor)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 1000.0, 150.0);
  auto* engine = dynamic_cast<CTurboJetEngine*>(plane->getPointerToEngine(1));
  ASSERT_NE(engine, nullptr);
  const double density = plane->getAirDensity();
  plane->setControl(CONTROL_THROTTLE, 0.0);
  // Ten seconds let the engine settle at idle, so the slam that follows starts from a known speed.
  fly(*plane, 10.0);
  EXPECT_NEAR(engine->getRPM(), 3000.0, 1.0) << "idle";
  EXPECT_NEAR(engine->calcThrust(150.0, density), 0.0, 1.0);
  EXPECT_FALSE(engine->isTurboJetEngineStallSound());

  plane->setControl(CONTROL_THROTTLE, 1.0);
  // A single step is enough for the stall to show, while the RPM is still close to idle.
  fly(*plane, 0.02);
  EXPECT_TRUE(engine->isTurboJetEngineStallSound());
  EXPECT_DOUBLE_EQ(engine->getTurboJetEngineStallPeriod(), CTurboJetEngine::STALL_PERIOD);
  const double rpm = engine->getRPM();
  // Thrust grows with the square of the RPM between idle and full speed: 0 at 3000, 1 at 9000, and
  // at 6000 it is (36 - 9) / (81 - 9) = 0.375.
  const double share = (rpm * rpm - 3000.0 * 3000.0) / (9000.0 * 9000.0 - 3000.0 * 3000.0);
  // The stalled compressor gives half the thrust that its RPM would otherwise bring.
  EXPECT_NEAR(engine->calcThrust(150.0, density), 0.5 * 8800.0 * density / g_AirDensity * share, 1e-6);
  // Flies past the end of the stall with three seconds to spare, so the check does not hang on the
  // exact step in which it ends.
  fly(*plane, CTurboJetEngine::STALL_TIME + 3.0);
  EXPECT_FALSE(engine->isTurboJetEngineStallSound());
  EXPECT_DOUBLE_EQ(engine->getTurboJetEngineStallPeriod(), 0.0);
  fly(*plane, 3.0);
  EXPECT_NEAR(engine->getRPM(), 9000.0, 9.0);
  const double thrust = engine->calcThrust(150.0, plane->getAirDensity());
  // At full RPM the share is 1, so only the density ratio is left to reduce the 8800 N.
  EXPECT_NEAR(thrust, 8800.0 * plane->getAirDensity() / g_AirDensity, 0.01 * thrust);
  EXPECT_NEAR(engine->getParameters().getAirConsumption(), thrust / CTurboJetEngine::SPECIFIC_THRUST, 1e-6);
  EXPECT_GT(engine->getEngineTemperature(), 900.0);
}
} // namespace

namespace
{
// The ground crew repairs a system through its damage model: whole again, its holes are sealed
// (and an engine's oil or water refilled; fuel waits for the refuelling).
TEST_F(AircraftSystemsTest, ADamageModelRepairedWholeSealsTheHoles)
{
  auto plane = make("fighter_a");
  placeLevel(*plane, 2000.0, 130.0);
  CEngine* engine = plane->getPointerToEngine(1);
  COilSystem* oil = engine->getPointerToOilSystem();
  CFuelSystem* fuel = plane->getPointerToFuelSystem();
  oil->hitHole(0.5, false);
  fuel->hitHole(0.5);
  // One hit opens a leak and also takes a fixed part of the system's life. The damage model can
  // then be repaired on its own, without a call to the system's repair.
  EXPECT_DOUBLE_EQ(oil->getDamageModel().getLife(), 1.0 - CEngineFluidSystem::HOLE_DAMAGE);
  EXPECT_DOUBLE_EQ(fuel->getDamageModel().getLife(), 1.0 - CFuelSystem::HOLE_DAMAGE);
  fly(*plane, 10.0);
  // 0.5 per second over ten seconds takes 5 of the 50.
  EXPECT_NEAR(oil->getOil(), 50.0 - 5.0, 0.01);
  const double fuelLeft = fuel->getFuel();
  oil->getDamageModel().repair(0.5);
  fuel->getDamageModel().repair(0.5);
  // One step is flown after each repair, so the systems can take notice of their damage model
  // before the leaks are read.
  fly(*plane, 0.02);
  EXPECT_DOUBLE_EQ(oil->getOilLeak(), 0.5) << "half a repair seals nothing";
  EXPECT_DOUBLE_EQ(fuel->getFuelLeak(), 0.5);
  oil->getDamageModel().repair(1.0);
  fuel->getDamageModel().repair(1.0);
  fly(*plane, 0.02);
  EXPECT_DOUBLE_EQ(oil->getOilLeak(), 0.0);
  EXPECT_DOUBLE_EQ(oil->getOil(), 50.0);
  EXPECT_FALSE(oil->isNeedToRepair());
  EXPECT_DOUBLE_EQ(fuel->getFuelLeak(), 0.0);
  EXPECT_FALSE(fuel->isNeedToRepair());
  // fuelLeft was read before the repairs, so a refill to the full 732 would lift the fuel above
  // it.
  EXPECT_LT(fuel->getFuel(), fuelLeft) << "the engine burns on; the tanks are not refilled";
}
} // namespace
